// Every user preference of the player in one object, divided into option groups. The shell
// reads the fields directly and changes them through Set; the options window edits the
// properties that mirror the editable ones, and "Apply" copies them back (UpdateFromProperties).
// The registry keeps the values under the current user (Load, Save: VelomaPlayerPrefsRegistry.cpp).
// Each stored preference is one row in PreferenceRows.h (its registry place, label and what a
// change asks for); its field, with the default as initializer, and its property are declared
// here. GUI thread only.
#pragma once

#include <windows.h>

#include "common/kyv_font.h"
#include "common/kyv_string.h"
#include "statistics/StatisticList.h"
#include "ui/kyv_choice_list.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_registry.h"

namespace KYV::shell {

// The product key under HKEY_CURRENT_USER and the sub-key of the preferences below it.
inline constexpr const wchar_t* kRegKey = L"Software\\ZUNK\\VELOMA Zuzidiv Udizev\\1.1";
inline constexpr const wchar_t* kSettingsRegKey = L"Settings";

// Text protection of overlay text, as the text-protection list numbers it.
enum TextProtectionStyle : int {
    kProtectNone = 0,
    kProtectShadowed = 1,
    kProtectOutlined = 2,
    kProtectBlocked = 3
};

class LoggingOptions {
public:
    LoggingOptions();

    KYV::string outputFile;  // the temporary folder, then "VELOMA\logs\player"
    int level = 200;
    int format = 0;  // log-format list

    KYV::TextProperty outputFileProperty;
    KYV::IntegerProperty levelProperty;
    KYV::IntegerProperty formatProperty;
};

class StatsCsvLoggingOptions {
public:
    bool enabled = true;
    KYV::BooleanProperty enabledProperty;
};

class ConsoleWindowOptions {
public:
    bool alwaysOnTop = true;
};

class PlayerPropertiesOptions {
public:
    bool wndAlwaysOnTop = true;  // the options window's keep-on-top state
};

class PlayerMagnifierOptions {
public:
    bool alwaysOnTop = true;
};

// Remembered outer rectangles in screen coordinates; -1, -1, -1, -1 means never placed.
class PlayerWindowOptions {
public:
    RECT appWindowRect = {-1, -1, -1, -1};
    RECT playlistWindowRect = {-1, -1, -1, -1};
    RECT statsConfigWindowRect = {-1, -1, -1, -1};
    RECT propertiesWindowRect = {-1, -1, -1, -1};
    RECT consoleWindowRect = {-1, -1, -1, -1};
    RECT magnifierWindowRect = {-1, -1, -1, -1};
};

class PlayerControlVisibilityOptions {
public:
    bool visibleWhenMouseOver = true;
    bool mouseCanBeOutside = true;
    bool autoHide = true;
    int position = 0;  // position list: 0 bottom, 1 top

    KYV::BooleanProperty visibleWhenMouseOverProperty;
    KYV::BooleanProperty mouseCanBeOutsideProperty;
    KYV::BooleanProperty autoHideProperty;
    KYV::IntegerProperty positionProperty;
};

class PlayerStatisticsOptions {
public:
    KYV::StatisticList statisticList;  // one row per statistic the player offers
    bool confWndAlwaysOnTop = true;    // the statistics manager's keep-on-top state
    KYV::string fontName = L"Arial";
    bool fontBold = false;
    int fontSize = 16;            // points
    int fontSizeFullScreen = 36;  // points
    bool visible = false;
    bool drawLines = true;
    int textProtection = kProtectShadowed;  // never outlined

    KYV::FontProperty fontProperty;  // "Font": face, size and bold
    KYV::BooleanProperty visibleProperty;
    KYV::BooleanProperty drawLinesProperty;
    KYV::IntegerProperty fontSizeFullScreenProperty;
    KYV::IntegerProperty textProtectionProperty;
};

class PlayerSubtitleOptions {
public:
    KYV::string fontName = L"Arial";
    int fontSize = 24;  // points
    bool fontBold = true;
    int fontSizeFullScreen = 36;  // points
    int textProtection = kProtectOutlined;
    bool speak = false;
    bool enabled = false;
    KYV::string editorApp;  // the outside program for subtitle and narration files
    unsigned long fontColor = RGB(255, 255, 0);

    KYV::FontProperty fontProperty;
    KYV::IntegerProperty fontSizeFullScreenProperty;
    KYV::IntegerProperty textProtectionProperty;
    KYV::BooleanProperty speakProperty;
    KYV::BooleanProperty enabledProperty;
    KYV::TextProperty editorAppProperty;
    KYV::RgbColorProperty fontColorProperty;
};

class PlayerLocalNarrationOptions {
public:
    bool enabled = true;
    KYV::BooleanProperty enabledProperty;
};

class PlayerPlaylistWindowOptions {
public:
    bool alwaysOnTop = true;
    unsigned long gridHeaderBkgnd = RGB(0, 0, 0);
    unsigned long gridHeaderTextBkgnd = RGB(32, 32, 32);
    unsigned long gridHeaderText = RGB(192, 192, 192);
    unsigned long gridBodyBkgnd = RGB(0, 0, 0);
    unsigned long gridBodyText = RGB(190, 190, 190);
    unsigned long gridBodySelectedText = RGB(255, 255, 120);
    unsigned long gridBodySelection = RGB(32, 32, 32);
    unsigned long gridBodyTrackedItem = RGB(0, 0, 0);
    unsigned long gridBodyDragTarget = RGB(0, 0, 0);

    KYV::RgbColorProperty gridHeaderBkgndProperty;
    KYV::RgbColorProperty gridHeaderTextBkgndProperty;
    KYV::RgbColorProperty gridHeaderTextProperty;
    KYV::RgbColorProperty gridBodyBkgndProperty;
    KYV::RgbColorProperty gridBodyTextProperty;
    KYV::RgbColorProperty gridBodySelectedTextProperty;
    KYV::RgbColorProperty gridBodySelectionProperty;
    KYV::RgbColorProperty gridBodyTrackedItemProperty;
    KYV::RgbColorProperty gridBodyDragTargetProperty;
};

class PlayerPlaylistOptions {
public:
    // Not kept in the registry: every start begins with this font.
    KYV::Font font{L"Segoe UI", false, false, 10, 14};
    bool keepWindowSize = false;
    bool loop = true;
    KYV::string editorApp =
        L"C:\\Program Files\\ZUNK\\ZUNK_VELOMA_Playlist_Editor\\ZUNK_VELOMA_Playlist_Editor.exe";
    PlayerPlaylistWindowOptions window;

    KYV::FontProperty fontProperty;
    KYV::IntegerProperty itemSpacingProperty;  // "List item spacing": the font's leading
    KYV::TextProperty editorAppProperty;
    KYV::BooleanProperty keepWindowSizeProperty;
    KYV::BooleanProperty loopProperty;
};

class VelomaPlayerPrefs {
public:
    VelomaPlayerPrefs();
    VelomaPlayerPrefs(const VelomaPlayerPrefs&) = delete;
    VelomaPlayerPrefs& operator=(const VelomaPlayerPrefs&) = delete;

    // Binds the six lists (not owned; they must outlive every use of the properties). Called
    // once, before Load.
    void Init(KYV::ChoiceList& bufferSizes, KYV::ChoiceList& fontNames,
              KYV::EnumeratedChoiceList& textProtections, KYV::EnumeratedChoiceList& positions,
              KYV::ChoiceList& fontSizes, KYV::EnumeratedChoiceList& logFormats);

    // Copies every value into its property (each assignment notifies the property's editors).
    void UpdateProperties();
    // Copies every property back into its value. performanceChanged: buffered reading, the
    // read-ahead buffer size, the frame-cache size or the thread count changed (a reopen takes
    // them); loggingChanged: the log output settings changed (a restart takes them). Outlined
    // statistics text protection is refused: it becomes shadowed, its property is refreshed and
    // a warning box (no owner) says so.
    void UpdateFromProperties(bool& performanceChanged, bool& loggingChanged);

    // Commands that change a preference use Set: the value and its property change together,
    // so that "Apply" in the options window does not restore an older value. field is one of
    // this object's fields; one without a property is only set.
    template <class T, class V>
    void Set(T& field, const V& value) {
        field = value;
        refresh_property_of(&field);
    }
    // The commands' own names for Set.
    void SetKeepWindowSize(bool value);
    void SetPauseOnOpen(bool value);
    void SetBufferFileReading(bool value);
    void SetPlayerFrameCacheSize(int megabytes);
    void SetSubtitlesEnabled(bool value);
    void SetLocalNarrationEnabled(bool value);
    void SetStatisticsVisible(bool value);
    void SetStatisticsFontSize(int points);

    // The registry. settings: the product key opened for writing; subKey: kSettingsRegKey.
    // Load reads every value found (missing, wrong-type or out-of-domain values leave the
    // field's default), then refreshes the properties; Save writes every value and leaves the
    // properties alone. Failures throw the registry's narrow texts.
    void Load(KYV::ApplicationSettings& settings, const KYV::string& subKey);
    void Save(KYV::ApplicationSettings& settings, const KYV::string& subKey);
    void GetOrSet(KYV::ApplicationSettings& settings, const KYV::string& subKey,
                  KYV::ApplicationSettings::Operation operation);
    // Only the statistics list, below subKey\Statistics (the statistics manager's Revert, Apply).
    void LoadStatisticsList(KYV::ApplicationSettings& settings, const KYV::string& subKey);
    void SaveStatisticsList(KYV::ApplicationSettings& settings, const KYV::string& subKey);
    // The list below key\ItemConfigs.
    void GetOrSetStatisticsList(KYV::ApplicationSettings& settings, const KYV::string& key,
                                KYV::ApplicationSettings::Operation operation);

    // Not owned; null until Init.
    KYV::ChoiceList* bufferSizeChoices = nullptr;
    KYV::ChoiceList* fontNameChoices = nullptr;
    KYV::EnumeratedChoiceList* textProtectionChoices = nullptr;

    LoggingOptions logging;
    StatsCsvLoggingOptions statsCsvLog;
    ConsoleWindowOptions console;
    PlayerPropertiesOptions properties;
    PlayerMagnifierOptions magnifier;
    PlayerWindowOptions windows;
    PlayerControlVisibilityOptions playerControls;
    PlayerStatisticsOptions statistics;
    PlayerSubtitleOptions subtitles;
    PlayerLocalNarrationOptions localNarration;
    PlayerPlaylistOptions playlistHandling;
    KYV::string libraryRoots[4];
    RECT fullScreenRect = {0, 0, 0, 0};  // configured only when its width is above 0
    bool autoCalcPerformance = true;
    bool disableScreensaver = true;
    bool keepWindowSize = false;
    bool bufferFileReading = true;
    bool pauseOnOpen = false;
    bool centerWhenZooming = true;
    int fileBufferSize = 64;   // MiB
    int playerFrameCacheSize;  // MiB, DefaultFrameCacheSizeMB() at construction
    int numberOfDecodingThreads = 4;
    unsigned long backgroundColor = RGB(0, 0, 0);

    KYV::BooleanProperty autoCalcPerformanceProperty;
    KYV::BooleanProperty disableScreensaverProperty;
    KYV::BooleanProperty keepWindowSizeProperty;
    KYV::BooleanProperty bufferFileReadingProperty;
    KYV::BooleanProperty pauseOnOpenProperty;
    KYV::BooleanProperty centerWhenZoomingProperty;
    KYV::IntegerProperty fileBufferSizeProperty;
    KYV::IntegerProperty playerFrameCacheSizeProperty;
    KYV::IntegerProperty numberOfDecodingThreadsProperty;
    KYV::RgbColorProperty backgroundColorProperty;

private:
    // Copies the field at this address into its property, if it has one.
    void refresh_property_of(const void* field);
    // Values outside their field's domain (an enumeration outside its list, a size, count or
    // font size of 0 or less, a rectangle with right < left) go back to the field's default.
    void mend_out_of_domain();
};

}  // namespace KYV::shell
