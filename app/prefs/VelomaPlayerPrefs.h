// Every user preference of the player in one object, divided into option groups. The shell
// reads the fields directly and changes them through Set; the options window edits the
// properties that mirror the editable ones, and "Apply" copies them back (UpdateFromProperties).
// The registry keeps the values under the current user (Load, Save: VelomaPlayerPrefsRegistry.cpp).
// Each stored preference is one row in PreferenceRows.h (its kind, default, registry place,
// label and what a change asks for); the classes here declare their fields and properties from
// those rows. GUI thread only.
#pragma once

#include <windows.h>

#include <optional>
#include <tuple>
#include <variant>
#include <vector>

#include "app/prefs/MemorySizing.h"
#include "app/prefs/PreferenceRows.h"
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

// The defaults the rows name.
inline constexpr RECT kNeverPlaced = {-1, -1, -1, -1};  // a window's place before it was ever shown
inline constexpr RECT kUnsetRect = {0, 0, 0, 0};
inline constexpr const wchar_t* kDefaultPlaylistEditor =
    L"C:\\Program Files\\ZUNK\\ZUNK_VELOMA_Playlist_Editor\\ZUNK_VELOMA_Playlist_Editor.exe";
// The temporary folder, then "VELOMA\logs\player".
KYV::string DefaultLogOutputFile();

// The option classes: each declares the fields and properties of its rows (PreferenceRows.h),
// and by hand only what no row holds.
class LoggingOptions {
public:
    KYV_DECLARE_ROWS(KYV_LOGGING_ROWS)
};

class StatsCsvLoggingOptions {
public:
    KYV_DECLARE_ROWS(KYV_STATS_CSV_LOG_ROWS)
};

class ConsoleWindowOptions {
public:
    KYV_DECLARE_ROWS(KYV_CONSOLE_ROWS)
};

class PlayerPropertiesOptions {
public:
    KYV_DECLARE_ROWS(KYV_PROPERTIES_WINDOW_ROWS)
};

class PlayerMagnifierOptions {
public:
    KYV_DECLARE_ROWS(KYV_MAGNIFIER_ROWS)
};

class PlayerWindowOptions {
public:
    KYV_DECLARE_ROWS(KYV_WINDOW_PLACE_ROWS)
};

class PlayerControlVisibilityOptions {
public:
    KYV_DECLARE_ROWS(KYV_PLAYER_CONTROLS_ROWS)
};

class PlayerStatisticsOptions {
public:
    KYV_DECLARE_ROWS(KYV_STATISTICS_ROWS)
    KYV::StatisticList statisticList;  // one row per statistic the player offers
    KYV::FontProperty fontProperty;    // "Font": face, size and bold
};

class PlayerSubtitleOptions {
public:
    KYV_DECLARE_ROWS(KYV_SUBTITLE_ROWS)
    KYV::FontProperty fontProperty;  // "Font": face, size and bold
};

class PlayerLocalNarrationOptions {
public:
    KYV_DECLARE_ROWS(KYV_LOCAL_NARRATION_ROWS)
};

class PlayerPlaylistWindowOptions {
public:
    KYV_DECLARE_ROWS(KYV_PLAYLIST_WINDOW_ROWS)
};

class PlayerPlaylistOptions {
public:
    KYV_DECLARE_ROWS(KYV_PLAYLIST_ROWS)
    PlayerPlaylistWindowOptions window;

    // Not kept in the registry: every start begins with this font.
    KYV::Font font{L"Segoe UI", false, false, 10, 14};
    KYV::FontProperty fontProperty;
    KYV::IntegerProperty itemSpacingProperty;  // "List item spacing": the font's leading
};

// One row's value as the registry held it when the preferences last read or wrote it; empty when
// the registry did not hold it whole.
using StoredPreference = std::variant<std::monostate, bool, int, KYV::string, unsigned long, RECT>;
// The statistics list as stored: each row's global identifier, location and visible flag, in order.
using StatisticsLayout = std::vector<std::tuple<int, int, bool>>;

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
    // Copies every property back into its value; a value outside its row's kind gives way to the
    // row's default, in the value and its property. performanceChanged: buffered reading, the
    // read-ahead buffer size, the frame-cache size or the thread count changed (a reopen takes
    // them); loggingChanged: the log output settings changed (a restart takes them). Outlined
    // statistics text protection is refused: it becomes shadowed, its property is refreshed and
    // a warning box, owned by the active window (the one whose "Apply" brought it), says so.
    void UpdateFromProperties(bool& performanceChanged, bool& loggingChanged);

    // Commands that change a preference use Set: the value and its property change together,
    // so that "Apply" in the options window does not restore an older value. field is one of
    // this object's fields; one without a property is only set. A value outside the field's kind
    // gives way to its default.
    template <class T, class V>
    void Set(T& field, const V& value) {
        field = value;
        refresh_property_of(&field);
    }
    // The commands' own names for Set.
    void SetBufferFileReading(bool value);
    void SetPlayerFrameCacheSize(int megabytes);
    void SetSubtitlesEnabled(bool value);
    void SetLocalNarrationEnabled(bool value);
    void SetStatisticsVisible(bool value);
    void SetStatisticsFontSize(int points);

    // The registry. settings: the product key opened for writing; subKey: kSettingsRegKey.
    // Load reads every value found (missing, wrong-type or out-of-kind values leave the
    // field's default), then refreshes the properties; Save writes every value that differs from
    // what this object last read or wrote there (all of them, before any load), and leaves the
    // properties alone. The statistics list counts as one value. Failures throw the registry's
    // narrow texts.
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
    KYV::string libraryRoots[4];  // their rows stand in the full list (PreferenceRows.h)
    KYV_DECLARE_ROWS(KYV_GENERAL_ROWS)

private:
    // Copies the field at this address into its property, if it has one.
    void refresh_property_of(const void* field);
    // Values outside their row's kind (an enumeration outside its list, a size, count or font
    // size of 0 or less, a rectangle with right < left) go back to the row's default.
    void mend_out_of_kind();

    bool statistics_held_whole(KYV::ApplicationSettings& settings, const KYV::string& items) const;

    // What the registry held, by row in the registry's order (VelomaPlayerPrefsRegistry.cpp).
    std::vector<StoredPreference> m_stored;
    std::optional<StatisticsLayout> m_stored_statistics;
};

}  // namespace KYV::shell
