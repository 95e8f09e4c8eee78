/*
 * Keeps two copies of the preferences in step: plain fields the program reads, and properties the
 * options window edits. The constructor names and styles the properties, Init binds their choice
 * lists, and both end in UpdateProperties, which carries fields to properties.
 * UpdateFromProperties goes the other way and reports what kind of change it found, while
 * refresh_property_of follows a single field changed through Set. Most of the copying is one macro
 * expanded over the preference rows; fonts and the list item spacing, which don't map one field to
 * one property, are copied by hand beside it.
 */
#include "app/prefs/VelomaPlayerPrefs.h"

#include "ui/kyv_message_box.h"
#include "ui/kyv_window_error.h"

namespace KYV::shell {

namespace {

// What a changed value asks of the program (the rows' last column).
enum ApplyEffect { kNoRestart, kReopen, kRestart };

KYV::Font font_of(const KYV::string& name, int size, bool bold) { return KYV::Font(name, bold, false, size); }

// The reverse of font_of. Only face, size and bold survive the round trip: font_of passes a
// constant false as its third argument, and nothing else of the property's font is stored.
void copy_font_out(const KYV::FontProperty& property, KYV::string& name, int& size, bool& bold) {
    const KYV::Font font = property;
    name = font.faceName;
    size = font.size;
    bold = font.bold;
}

// Whether "Apply" changes a value. A file path that differs only in letter case names the same
// file: not a change.
template <class T>
bool differs(const T& value, const T& taken) {
    return value != taken;
}
// Overload resolution prefers this to the template for every KYV::string row, path or not. It
// decides only the change flags: with "c:\logs" stored and "C:\Logs" typed, UpdateFromProperties
// still takes the new spelling but reports no change.
bool differs(const KYV::string& value, const KYV::string& taken) { return !KYV::strequal_ci(value, taken); }

}  // namespace

KYV::string DefaultLogOutputFile() {
    char temp[260] = "";
    GetTempPathA(sizeof(temp), temp);
    // GetTempPathA ends its path with a backslash, so the literal starts without one: "C:\Temp\"
    // gives "C:\Temp\VELOMA\logs\player".
    std::string path = std::string(temp) + "VELOMA\\logs\\player";
    return KYV::string(path.begin(), path.end());
}

VelomaPlayerPrefs::VelomaPlayerPrefs() {
#define KYV_LABEL(owner, kind, name, initial, key, value, label, effect) owner.name##Property.SetName(label);
#define KYV_SKIP(...)
    // The first macro receives the rows that have a property, the second those that are only
    // stored, the third the statistics list; KYV_SKIP expands to nothing for the last two.
    KYV_PREFERENCE_ROWS(KYV_LABEL, KYV_SKIP, KYV_SKIP)
#undef KYV_LABEL
#undef KYV_SKIP

    // The properties made of several fields, or stored nowhere.
    statistics.fontProperty.SetName(L"Font");
    subtitles.fontProperty.SetName(L"Font");
    subtitles.fontProperty.SetSizeChoicesFixed(false);
    playlistHandling.fontProperty.SetName(L"Font");
    playlistHandling.itemSpacingProperty.SetName(L"List item spacing");
    playlistHandling.itemSpacingProperty.SetUnits(L"pts");

    // How the rows look in the options window.
    playerControls.positionProperty.SetChoicesFixed(true);
    playerControls.positionProperty.SetDefaultChoice(0);
    playerControls.positionProperty.SetMaxChars(15);
    statistics.fontSizeFullScreenProperty.SetUnits(L"pts");
    statistics.textProtectionProperty.SetChoicesFixed(true);
    statistics.textProtectionProperty.SetMaxChars(20);
    subtitles.fontSizeFullScreenProperty.SetUnits(L"pts");
    subtitles.textProtectionProperty.SetChoicesFixed(true);
    subtitles.textProtectionProperty.SetDefaultChoice(2);
    subtitles.textProtectionProperty.SetMaxChars(20);
    fileBufferSizeProperty.SetUnits(L"MiB");
    fileBufferSizeProperty.SetChoicesFixed(true);
    fileBufferSizeProperty.SetDefaultChoice(13);
    playerFrameCacheSizeProperty.SetUnits(L"MiB");
    logging.formatProperty.SetChoicesFixed(true);
    logging.formatProperty.SetDefaultChoice(0);
    logging.formatProperty.SetMaxChars(30);

    // Gives the properties the fields' initial values, so the two sides agree even before Init or
    // Load.
    UpdateProperties();
}

void VelomaPlayerPrefs::Init(KYV::ChoiceList& bufferSizes, KYV::ChoiceList& fontNames,
                             KYV::EnumeratedChoiceList& textProtections, KYV::EnumeratedChoiceList& positions,
                             KYV::ChoiceList& fontSizes, KYV::EnumeratedChoiceList& logFormats) {
    // Three of the six lists are also kept as members; the other three are only handed to the
    // properties below.
    bufferSizeChoices = &bufferSizes;
    fontNameChoices = &fontNames;
    textProtectionChoices = &textProtections;

    logging.formatProperty.SetChoiceList(&logFormats);
    statistics.textProtectionProperty.SetChoiceList(&textProtections);
    subtitles.textProtectionProperty.SetChoiceList(&textProtections);
    for (KYV::FontProperty* font :
         {&playlistHandling.fontProperty, &subtitles.fontProperty, &statistics.fontProperty}) {
        font->SetFontChoiceList(&fontNames);
        font->SetSizeChoiceList(&fontSizes);
    }
    subtitles.fontSizeFullScreenProperty.SetChoiceList(&fontSizes);
    statistics.fontSizeFullScreenProperty.SetChoiceList(&fontSizes);
    playerControls.positionProperty.SetChoiceList(&positions);
    fileBufferSizeProperty.SetChoiceList(&bufferSizes);

    UpdateProperties();
}

// Overwrites whatever the properties hold, so edits not yet taken by UpdateFromProperties are lost
// when this runs.
void VelomaPlayerPrefs::UpdateProperties() {
#define KYV_COPY_IN(owner, kind, name, initial, key, value, label, effect) owner.name##Property = owner.name;
#define KYV_SKIP(...)
    KYV_PREFERENCE_ROWS(KYV_COPY_IN, KYV_SKIP, KYV_SKIP)
#undef KYV_COPY_IN
#undef KYV_SKIP
    statistics.fontProperty = font_of(statistics.fontName, statistics.fontSize, statistics.fontBold);
    subtitles.fontProperty = font_of(subtitles.fontName, subtitles.fontSize, subtitles.fontBold);
    playlistHandling.fontProperty = playlistHandling.font;
    // The leading has a row of its own, apart from the font's; UpdateFromProperties joins the two
    // again.
    playlistHandling.itemSpacingProperty = playlistHandling.font.leading;
}

void VelomaPlayerPrefs::UpdateFromProperties(bool& performanceChanged, bool& loggingChanged) {
    performanceChanged = false;
    loggingChanged = false;
    // A value outside its row's kind gives way to the default, which the window then shows.
#define KYV_COPY_OUT(owner, kind, name, initial, key, value, label, effect)         \
    {                                                                               \
        auto taken = static_cast<KYV_PREFERENCE_FIELD(kind)>(owner.name##Property); \
        if (!preference_kind::kind.holds(taken)) {                                  \
            taken = initial;                                                        \
            owner.name##Property = taken;                                           \
        }                                                                           \
        if (differs(owner.name, taken)) {                                           \
            performanceChanged = performanceChanged || (effect) == kReopen;         \
            loggingChanged = loggingChanged || (effect) == kRestart;                \
        }                                                                           \
        owner.name = taken;                                                         \
    }
#define KYV_SKIP(...)
    // The kind check comes before the comparison, so a rejected entry counts as its default: if
    // the field already holds the default, no flag is raised. The flags accumulate over the rows,
    // and a kNoRestart row raises neither.
    KYV_PREFERENCE_ROWS(KYV_COPY_OUT, KYV_SKIP, KYV_SKIP)
#undef KYV_COPY_OUT
#undef KYV_SKIP
    copy_font_out(statistics.fontProperty, statistics.fontName, statistics.fontSize, statistics.fontBold);
    copy_font_out(subtitles.fontProperty, subtitles.fontName, subtitles.fontSize, subtitles.fontBold);
    playlistHandling.font = playlistHandling.fontProperty;
    // Must follow the line above, which replaces the whole font, leading included. If that font
    // carries 14 and the spacing row says 20, 20 wins; in the other order the edit would be lost.
    playlistHandling.font.leading = playlistHandling.itemSpacingProperty;

    // Statistics and subtitles share one protection list, so the outlined style can be picked for
    // both; only the statistics value is turned back, from 2 to 1.
    if (statistics.textProtection == kProtectOutlined) {
        // Done before the box opens, so field and property already agree while the box's loop
        // dispatches messages.
        Set(statistics.textProtection, int(kProtectShadowed));
        // Owned by the window whose "Apply" brought the value: the active one.
        KYV::ShowMessageBox(
            GetActiveWindow(),
            L"Statistics text protection cannot be set to outlined style; shadowed style will "
            L"be used instead.",
            L"Feature unavailable", MB_OK | MB_ICONWARNING);
        // The box's own message loop ran the windows; an error one of them kept surfaces here.
        KYV::RethrowWindowError();
    }
}

// Finds the row by address, so the caller must pass the member itself; the address of a copy
// matches nothing and no property is refreshed.
void VelomaPlayerPrefs::refresh_property_of(const void* changed) {
#define KYV_REFRESH(owner, kind, name, initial, key, value, label, effect) \
    if (changed == &owner.name) {                                          \
        KYV_MEND_PREFERENCE(owner, kind, name, initial)                    \
        owner.name##Property = owner.name;                                 \
        return;                                                            \
    }
#define KYV_MEND_STORED(owner, kind, name, initial, key, value) \
    if (changed == &owner.name) {                               \
        KYV_MEND_PREFERENCE(owner, kind, name, initial)         \
    }
#define KYV_SKIP(...)
    // A row with a property returns once refreshed. A stored-only row is mended but falls through,
    // so the font checks below still see its address and build the font from the mended value.
    KYV_PREFERENCE_ROWS(KYV_REFRESH, KYV_MEND_STORED, KYV_SKIP)
#undef KYV_REFRESH
#undef KYV_MEND_STORED
#undef KYV_SKIP
    // The font properties are made of three fields each.
    if (changed == &statistics.fontName || changed == &statistics.fontSize || changed == &statistics.fontBold)
        statistics.fontProperty = font_of(statistics.fontName, statistics.fontSize, statistics.fontBold);
    if (changed == &subtitles.fontName || changed == &subtitles.fontSize || changed == &subtitles.fontBold)
        subtitles.fontProperty = font_of(subtitles.fontName, subtitles.fontSize, subtitles.fontBold);
}

// These setters report no kind of change, and because Set leaves field and property equal, a later
// "Apply" finds no difference either. A caller that needs a reopen has to arrange it itself.
void VelomaPlayerPrefs::SetBufferFileReading(bool value) { Set(bufferFileReading, value); }
void VelomaPlayerPrefs::SetPlayerFrameCacheSize(int megabytes) { Set(playerFrameCacheSize, megabytes); }
void VelomaPlayerPrefs::SetSubtitlesEnabled(bool value) { Set(subtitles.enabled, value); }
void VelomaPlayerPrefs::SetLocalNarrationEnabled(bool value) { Set(localNarration.enabled, value); }
void VelomaPlayerPrefs::SetStatisticsVisible(bool value) { Set(statistics.visible, value); }
void VelomaPlayerPrefs::SetStatisticsFontSize(int points) { Set(statistics.fontSize, points); }

}  // namespace KYV::shell
