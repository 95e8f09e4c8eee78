// The preferences model: defaults, binding to the value lists, and the copies between values and
// their properties, as the options window's "Apply" and the shell's commands use them.
#include <gtest/gtest.h>

#include "app/prefs/ChoiceLists.h"
#include "app/prefs/MemorySizing.h"
#include "app/prefs/VelomaPlayerPrefs.h"
#include "support/modal_box_watcher.h"

using namespace KYV::shell;

namespace {

// Preferences bound to their value lists, the state Apply works on. The tests that edit many
// values build a fresh one for each table row, so no edit leaks into the next. Copying one would
// leave the copy's preferences pointing at the lists of the source.
struct BoundPrefs {
    BoundPrefs() {
        // Runs in the constructor's body, when both members exist. Init keeps the addresses of
        // these lists and finishes by copying the field values into the properties.
        prefs.Init(lists.bufferSizes, lists.fontNames, lists.textProtections, lists.controlPositions,
                   lists.fontSizes, lists.logFormats);
    }
    // Declared before prefs, so it is built first and destroyed last; prefs holds pointers into
    // it. The 8192 is memory in MiB, the same 8 GiB that the stubbed machine figures give as 8ull
    // << 30 bytes. The read-ahead rows of the range test rest on it: half of it, 4096, is kept,
    // and 8192 gives way to the default.
    ChoiceLists lists{8192};
    VelomaPlayerPrefs prefs;
};

// GetTempPathA returns a path that ends in a backslash, so callers append the rest directly. Each
// byte becomes one wide character, with no code page conversion.
KYV::string temp_path() {
    char temp[260] = "";
    GetTempPathA(260, temp);
    std::string narrow(temp);
    return KYV::string(narrow.begin(), narrow.end());
}

}  // namespace

TEST(PrefsModel, DefaultsOfEveryGroup) {
    // Some defaults come from the machine, so fixed figures stand in for the real ones. The last
    // figure, 4, is what numberOfDecodingThreads is expected to start with below. The call hands
    // back the source it replaces, which is needed to restore it.
    const MachineFiguresSource previous = SetMachineFiguresSource([] {
        return MachineFigures{true, 8ull << 30, 4};
    });
    VelomaPlayerPrefs p;
    // The figures are read while p is constructed, so the real source can return before the first
    // check and later tests do not see the stub.
    SetMachineFiguresSource(previous);
    EXPECT_EQ(p.playerFrameCacheSize, 1024);
    // The list pointers stay null until Init binds them.
    EXPECT_EQ(p.bufferSizeChoices, nullptr);
    EXPECT_TRUE(p.autoCalcPerformance);
    EXPECT_TRUE(p.disableScreensaver);
    EXPECT_FALSE(p.keepWindowSize);
    EXPECT_TRUE(p.bufferFileReading);
    EXPECT_FALSE(p.pauseOnOpen);
    EXPECT_TRUE(p.centerWhenZooming);
    EXPECT_EQ(p.fileBufferSize, 64);
    EXPECT_EQ(p.numberOfDecodingThreads, 4);
    EXPECT_EQ(p.backgroundColor, 0u);
    // Only the width is checked: the full-screen rectangle starts with zero width, while the
    // window rectangles further down start with edges of -1.
    EXPECT_EQ(p.fullScreenRect.right - p.fullScreenRect.left, 0);
    EXPECT_EQ(p.logging.outputFile, temp_path() + L"VELOMA\\logs\\player");
    EXPECT_EQ(p.logging.level, 200);
    EXPECT_EQ(p.logging.format, 0);
    EXPECT_TRUE(p.statsCsvLog.enabled);
    // Joined checks: a failure here says that one of the three flags is off, but not which one.
    EXPECT_TRUE(p.console.alwaysOnTop && p.properties.wndAlwaysOnTop && p.magnifier.alwaysOnTop);
    EXPECT_EQ(p.windows.magnifierWindowRect.left, -1);
    EXPECT_EQ(p.windows.appWindowRect.bottom, -1);
    EXPECT_TRUE(p.playerControls.visibleWhenMouseOver && p.playerControls.mouseCanBeOutside &&
                p.playerControls.autoHide);
    EXPECT_EQ(p.playerControls.position, 0);
    EXPECT_EQ(p.statistics.fontName, L"Arial");
    EXPECT_EQ(p.statistics.fontSize, 16);
    EXPECT_EQ(p.statistics.fontSizeFullScreen, 36);
    EXPECT_EQ(p.statistics.textProtection, 1);
    EXPECT_FALSE(p.statistics.visible);
    EXPECT_EQ(p.subtitles.fontSize, 24);
    EXPECT_TRUE(p.subtitles.fontBold);
    EXPECT_EQ(p.subtitles.textProtection, 2);
    EXPECT_EQ(p.subtitles.fontColor, RGB(255, 255, 0));
    EXPECT_TRUE(p.localNarration.enabled);
    EXPECT_EQ(p.playlistHandling.font.faceName, L"Segoe UI");
    EXPECT_EQ(p.playlistHandling.font.size, 10);
    EXPECT_EQ(p.playlistHandling.font.leading, 14);
    EXPECT_EQ(p.playlistHandling.editorApp,
              L"C:\\Program Files\\ZUNK\\ZUNK_VELOMA_Playlist_Editor\\ZUNK_VELOMA_Playlist_Editor.exe");
    EXPECT_EQ(p.playlistHandling.window.gridBodySelectedText, RGB(255, 255, 120));
    EXPECT_EQ(p.playlistHandling.window.gridHeaderText, RGB(192, 192, 192));
    // The groups' properties hold their defaults from construction on.
    EXPECT_EQ(KYV::Font(p.subtitles.fontProperty).size, 24);
    // The spacing property stands for the leading of the playlist font, so it shows the same 14 as
    // font.leading above.
    EXPECT_EQ(int(p.playlistHandling.itemSpacingProperty), 14);
    EXPECT_EQ(static_cast<unsigned long>(p.playlistHandling.window.gridBodyTextProperty), RGB(190, 190, 190));
}

TEST(PrefsModel, InitBindsTheListsAndLabelsTheGeneralProperties) {
    BoundPrefs b;
    VelomaPlayerPrefs& p = b.prefs;
    // Compares addresses, not contents: the model refers to the caller's lists instead of copying
    // them, so the lists must outlive it.
    EXPECT_EQ(p.bufferSizeChoices, &b.lists.bufferSizes);
    EXPECT_EQ(p.fontNameChoices, &b.lists.fontNames);
    EXPECT_EQ(p.textProtectionChoices, &b.lists.textProtections);
    EXPECT_EQ(p.fileBufferSizeProperty.GetName(), L"Read-ahead file buffer size");
    EXPECT_EQ(p.fileBufferSizeProperty.GetUnits(), L"MiB");
    EXPECT_EQ(p.fileBufferSizeProperty.GetChoiceList(), &b.lists.bufferSizes);
    EXPECT_TRUE(p.fileBufferSizeProperty.AreChoicesFixed());
    // The default choice is not the value: here it is 13, while the property itself holds 64, as
    // the check near the end of this test shows.
    EXPECT_EQ(p.fileBufferSizeProperty.GetDefaultChoice(), 13);
    EXPECT_EQ(p.playerFrameCacheSizeProperty.GetUnits(), L"MiB");
    // The frame cache has a unit but no list to choose from, so its number is typed freely; the
    // Apply tests use 333 and 900.
    EXPECT_EQ(p.playerFrameCacheSizeProperty.GetChoiceList(), nullptr);
    EXPECT_EQ(p.backgroundColorProperty.GetName(), L"Player background color");
    EXPECT_EQ(p.logging.formatProperty.GetChoiceList(), &b.lists.logFormats);
    EXPECT_EQ(p.logging.formatProperty.GetMaxChars(), 30);
    EXPECT_EQ(p.playerControls.positionProperty.GetChoiceList(), &b.lists.controlPositions);
    EXPECT_EQ(p.playerControls.positionProperty.GetMaxChars(), 15);
    EXPECT_EQ(p.statistics.textProtectionProperty.GetChoiceList(), &b.lists.textProtections);
    EXPECT_EQ(p.subtitles.textProtectionProperty.GetDefaultChoice(), 2);
    EXPECT_EQ(p.statistics.fontSizeFullScreenProperty.GetChoiceList(), &b.lists.fontSizes);
    EXPECT_EQ(p.statistics.fontSizeFullScreenProperty.GetUnits(), L"pts");
    EXPECT_EQ(p.subtitles.fontSizeFullScreenProperty.GetName(), L"Font size when fullscreen");
    // A font property refers to two lists, one for the face names and one for the sizes, and the
    // three groups share the same pair.
    for (const KYV::FontProperty* font :
         {&p.playlistHandling.fontProperty, &p.subtitles.fontProperty, &p.statistics.fontProperty}) {
        EXPECT_EQ(font->GetFontChoiceList(), &b.lists.fontNames);
        EXPECT_EQ(font->GetSizeChoiceList(), &b.lists.fontSizes);
    }
    // Init ends with the values in the properties.
    EXPECT_EQ(int(p.fileBufferSizeProperty), 64);
    EXPECT_TRUE(bool(p.autoCalcPerformanceProperty));
}

// UpdateFromProperties is the step behind Apply: it copies the properties into the fields and
// reports through its two arguments whether performance or logging settings changed.
TEST(PrefsModel, ApplyCopiesEveryPropertyBackAndReportsPerformanceChanges) {
    struct Row {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and the table
        // needs no std::function.
        void (*edit)(VelomaPlayerPrefs&);
        bool performance;
    };
    // The four settings for reading, buffering and decoding count as performance changes.
    // Switching automatic calculation off does not count by itself, and neither does an unrelated
    // value such as the background colour.
    const Row rows[] = {
        {"nothing", [](VelomaPlayerPrefs&) {}, false},
        {"buffered reading", [](VelomaPlayerPrefs& p) { p.bufferFileReadingProperty = false; }, true},
        {"read-ahead", [](VelomaPlayerPrefs& p) { p.fileBufferSizeProperty = 128; }, true},
        {"frame cache", [](VelomaPlayerPrefs& p) { p.playerFrameCacheSizeProperty = 333; }, true},
        {"threads", [](VelomaPlayerPrefs& p) { p.numberOfDecodingThreadsProperty = 2; }, true},
        {"auto-calculate alone", [](VelomaPlayerPrefs& p) { p.autoCalcPerformanceProperty = false; }, false},
        {"background", [](VelomaPlayerPrefs& p) { p.backgroundColorProperty = RGB(1, 2, 3); }, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoundPrefs b;
        row.edit(b.prefs);
        // Both flags start true, so a false afterwards proves that the call assigns them even when
        // nothing changed.
        bool performance = true, logging = true;
        b.prefs.UpdateFromProperties(performance, logging);
        EXPECT_EQ(performance, row.performance);
        EXPECT_FALSE(logging);
    }
    // The second half edits many groups at once and applies them together. Values differ from the
    // known defaults, so a property that is not copied shows up: pauseOnOpen goes from false to
    // true, position from 0 to 1, and statsCsvLog.enabled from true to false.
    BoundPrefs b;
    VelomaPlayerPrefs& p = b.prefs;
    p.pauseOnOpenProperty = true;
    p.centerWhenZoomingProperty = false;
    p.playerFrameCacheSizeProperty = 900;
    p.playerControls.positionProperty = 1;
    p.subtitles.editorAppProperty = KYV::string(L"C:\\ed.exe");
    p.subtitles.fontColorProperty = RGB(9, 8, 7);
    p.localNarration.enabledProperty = false;
    p.playlistHandling.loopProperty = false;
    p.playlistHandling.window.gridBodyDragTargetProperty = RGB(4, 5, 6);
    p.statsCsvLog.enabledProperty = false;
    bool performance = false, logging = false;
    p.UpdateFromProperties(performance, logging);
    EXPECT_TRUE(p.pauseOnOpen);
    EXPECT_FALSE(p.centerWhenZooming);
    EXPECT_EQ(p.playerFrameCacheSize, 900);
    EXPECT_EQ(p.playerControls.position, 1);
    EXPECT_EQ(p.subtitles.editorApp, L"C:\\ed.exe");
    EXPECT_EQ(p.subtitles.fontColor, RGB(9, 8, 7));
    EXPECT_FALSE(p.localNarration.enabled);
    EXPECT_FALSE(p.playlistHandling.loop);
    EXPECT_EQ(p.playlistHandling.window.gridBodyDragTarget, RGB(4, 5, 6));
    EXPECT_FALSE(p.statsCsvLog.enabled);
}

TEST(PrefsModel, LoggingChangesIgnoreTheLetterCaseOfTheFileButStoreIt) {
    struct Row {
        const char* name;
        void (*edit)(VelomaPlayerPrefs&);
        bool logging;
    };
    const Row rows[] = {
        {"case only",
         [](VelomaPlayerPrefs& p) {
             KYV::string upper = p.logging.outputFile;
             // The default path ends in "logs\player", which has lower-case letters, so the
             // upper-case text really differs from the stored one while naming the same file.
             for (wchar_t& c : upper) c = towupper(c);
             p.logging.outputFileProperty = upper;
         },
         false},
        {"another file",
         [](VelomaPlayerPrefs& p) { p.logging.outputFileProperty = KYV::string(L"C:\\x.log"); }, true},
        {"level", [](VelomaPlayerPrefs& p) { p.logging.levelProperty = 100; }, true},
        {"format", [](VelomaPlayerPrefs& p) { p.logging.formatProperty = 1; }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoundPrefs b;
        row.edit(b.prefs);
        // Taken before Apply, since Apply can write to properties as well. The field is later
        // compared with exactly what was entered; in the level and format rows that is the
        // unchanged path.
        const KYV::string edited = b.prefs.logging.outputFileProperty;
        // Starts as the opposite of the expected answer, so a call that left the flag alone would
        // fail in every row, whether true or false is expected.
        bool performance = true, logging = !row.logging;
        b.prefs.UpdateFromProperties(performance, logging);
        EXPECT_EQ(logging, row.logging);
        EXPECT_FALSE(performance);
        EXPECT_EQ(b.prefs.logging.outputFile, edited);
    }
}

// Subtitles and statistics keep a font as three fields, name, size and bold, so whatever else the
// property carries is lost. The playlist keeps a whole KYV::Font.
TEST(PrefsModel, FontsDropItalicsAndThePlaylistKeepsItsLeading) {
    BoundPrefs b;
    VelomaPlayerPrefs& p = b.prefs;
    // The arguments are face, bold, italic, size and leading. Of these, Georgia, not bold and 30
    // reach the subtitle fields; the italic flag and the leading of 40 have no field to go to.
    p.subtitles.fontProperty = KYV::Font(L"Georgia", false, true, 30, 40);
    p.statistics.fontProperty = KYV::Font(L"Tahoma", true, true, 12);
    // The font brings a leading of 3, but the item spacing set on the next line wins, so the
    // stored font ends with 20.
    p.playlistHandling.fontProperty = KYV::Font(L"Verdana", true, true, 11, 3);
    p.playlistHandling.itemSpacingProperty = 20;
    bool performance = false, logging = false;
    p.UpdateFromProperties(performance, logging);
    EXPECT_EQ(p.subtitles.fontName, L"Georgia");
    EXPECT_EQ(p.subtitles.fontSize, 30);
    EXPECT_FALSE(p.subtitles.fontBold);
    EXPECT_EQ(p.statistics.fontName, L"Tahoma");
    EXPECT_TRUE(p.statistics.fontBold);
    // Rebuilds the properties from the fields. The italic flag entered above has to be gone
    // afterwards, because no field of these two groups could have carried it over.
    p.UpdateProperties();
    EXPECT_FALSE(KYV::Font(p.subtitles.fontProperty).italic);
    EXPECT_FALSE(KYV::Font(p.statistics.fontProperty).italic);
    // The playlist font is taken whole, with the spacing as its leading.
    EXPECT_EQ(p.playlistHandling.font.faceName, L"Verdana");
    EXPECT_TRUE(p.playlistHandling.font.italic);
    EXPECT_EQ(p.playlistHandling.font.leading, 20);
}

TEST(PrefsModel, OutlinedStatisticsAreRefusedOnceWithAWarningWhileSubtitlesKeepThem) {
    BoundPrefs b;
    VelomaPlayerPrefs& p = b.prefs;
    // Among the protection values, 1 is shadowed, 2 is outlined and 3 is blocked. Both groups ask
    // for outlined here, but one warning is expected, for the statistics.
    p.statistics.textProtectionProperty = 2;
    p.subtitles.textProtectionProperty = 2;
    {
        // A modal box holds up the call that shows it, so the watcher has to exist before Apply
        // runs. The enclosing block ends it before the second watcher below starts, which keeps
        // the two counts apart.
        kyvtest::ModalBoxWatcher boxes;
        bool performance = false, logging = false;
        p.UpdateFromProperties(performance, logging);
        const auto shown = boxes.Boxes();
        // Fatal on purpose: the checks that follow read shown[0], which must exist.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].caption, L"Feature unavailable");
        EXPECT_EQ(shown[0].text,
                  L"Statistics text protection cannot be set to outlined style; shadowed style will be used "
                  L"instead.");
        EXPECT_EQ(shown[0].owner, nullptr);
    }
    EXPECT_EQ(p.statistics.textProtection, 1);
    // The replacement goes back into the property too. Had it stayed at 2, the next Apply would
    // find outlined again and repeat the warning.
    EXPECT_EQ(int(p.statistics.textProtectionProperty), 1);
    EXPECT_EQ(p.subtitles.textProtection, 2);
    // Blocked is accepted for both.
    p.statistics.textProtectionProperty = 3;
    // A fresh watcher, so an empty result speaks for this second Apply alone.
    kyvtest::ModalBoxWatcher none;
    bool performance = false, logging = false;
    p.UpdateFromProperties(performance, logging);
    EXPECT_EQ(p.statistics.textProtection, 3);
    EXPECT_TRUE(none.Boxes().empty());
}

// A number outside its row's range, typed in the options window or set by a command, gives way
// to the row's default, in the value and in what the window shows; one in range stays.
TEST(PrefsModel, ApplyAndSetGiveValuesOutsideTheirRangeTheDefault) {
    // The stub stays for the whole table, because each row constructs new preferences and the
    // expected defaults, such as 4 threads, depend on these figures.
    const MachineFiguresSource previous = SetMachineFiguresSource([] {
        return MachineFigures{true, 8ull << 30, 4};
    });
    struct Row {
        const char* name;
        // A pointer to member cannot reach into a nested group, so a row fills either this or the
        // accessor below and leaves the other null. The loop picks whichever is set.
        int VelomaPlayerPrefs::*field;  // a field of the preferences' own, or null
        int* (*nested)(VelomaPlayerPrefs&);
        KYV::IntegerProperty* (*property)(VelomaPlayerPrefs&);
        int typed;
        int kept;  // what Apply leaves: the typed value, or the default
    };
    const auto own = [](int VelomaPlayerPrefs::*f) { return f; };
    // Rows sit close to the limits where they can: for the threads 1 stays, and for the read-ahead
    // 0 gives 64. The frame cache refuses 0 but keeps 100000, and the log level has no lower limit
    // here, so -5 stays. A protection of 0 is a valid choice, not an empty one. Outlined
    // statistics are left out, since they raise a message box.
    const Row rows[] = {
        {"frame cache -1", own(&VelomaPlayerPrefs::playerFrameCacheSize), nullptr,
         [](VelomaPlayerPrefs& p) { return &p.playerFrameCacheSizeProperty; }, -1, 1024},
        {"frame cache 0", own(&VelomaPlayerPrefs::playerFrameCacheSize), nullptr,
         [](VelomaPlayerPrefs& p) { return &p.playerFrameCacheSizeProperty; }, 0, 1024},
        {"frame cache 100000", own(&VelomaPlayerPrefs::playerFrameCacheSize), nullptr,
         [](VelomaPlayerPrefs& p) { return &p.playerFrameCacheSizeProperty; }, 100000, 100000},
        {"threads -3", own(&VelomaPlayerPrefs::numberOfDecodingThreads), nullptr,
         [](VelomaPlayerPrefs& p) { return &p.numberOfDecodingThreadsProperty; }, -3, 4},
        {"threads 1", own(&VelomaPlayerPrefs::numberOfDecodingThreads), nullptr,
         [](VelomaPlayerPrefs& p) { return &p.numberOfDecodingThreadsProperty; }, 1, 1},
        {"read-ahead 0", own(&VelomaPlayerPrefs::fileBufferSize), nullptr,
         [](VelomaPlayerPrefs& p) { return &p.fileBufferSizeProperty; }, 0, 64},
        // Above the largest buffer the list offers (half of the 8 GiB machine).
        {"read-ahead 8192", own(&VelomaPlayerPrefs::fileBufferSize), nullptr,
         [](VelomaPlayerPrefs& p) { return &p.fileBufferSizeProperty; }, 8192, 64},
        {"read-ahead 4096", own(&VelomaPlayerPrefs::fileBufferSize), nullptr,
         [](VelomaPlayerPrefs& p) { return &p.fileBufferSizeProperty; }, 4096, 4096},
        {"controls position 2", nullptr, [](VelomaPlayerPrefs& p) { return &p.playerControls.position; },
         [](VelomaPlayerPrefs& p) { return &p.playerControls.positionProperty; }, 2, 0},
        {"log format -1", nullptr, [](VelomaPlayerPrefs& p) { return &p.logging.format; },
         [](VelomaPlayerPrefs& p) { return &p.logging.formatProperty; }, -1, 0},
        {"subtitle protection 7", nullptr, [](VelomaPlayerPrefs& p) { return &p.subtitles.textProtection; },
         [](VelomaPlayerPrefs& p) { return &p.subtitles.textProtectionProperty; }, 7, 2},
        {"subtitle protection 0", nullptr, [](VelomaPlayerPrefs& p) { return &p.subtitles.textProtection; },
         [](VelomaPlayerPrefs& p) { return &p.subtitles.textProtectionProperty; }, 0, 0},
        {"statistics full-screen font 0", nullptr,
         [](VelomaPlayerPrefs& p) { return &p.statistics.fontSizeFullScreen; },
         [](VelomaPlayerPrefs& p) { return &p.statistics.fontSizeFullScreenProperty; }, 0, 36},
        {"log level -5", nullptr, [](VelomaPlayerPrefs& p) { return &p.logging.level; },
         [](VelomaPlayerPrefs& p) { return &p.logging.levelProperty; }, -5, -5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoundPrefs b;
        VelomaPlayerPrefs& p = b.prefs;
        // A reference into p, so reading it after Apply gives the new value without looking the
        // field up again.
        int& value = row.field ? p.*row.field : *row.nested(p);
        KYV::IntegerProperty& property = *row.property(p);
        // Nothing has been edited yet, so this is the default, and comparing it with row.kept
        // tells whether the row ends where it began.
        const int before = value;
        property = row.typed;
        bool performance = false, logging = false;
        p.UpdateFromProperties(performance, logging);
        EXPECT_EQ(value, row.kept);
        EXPECT_EQ(int(property), row.kept);  // the window shows what was kept
        // A value put back to the default it had is no change.
        if (row.kept == before) {
            // For example, a frame cache of -1 becomes 1024, which it was before, so no change may
            // be reported. With a read-ahead of 4096 the value does move from 64, and the flags
            // are not checked.
            EXPECT_FALSE(performance);
            EXPECT_FALSE(logging);
        }
        // A command's value obeys the same range.
        BoundPrefs c;
        // Uses a second set of preferences, so the result of Apply cannot hide a fault in Set. The
        // reference must point into c.prefs itself: Set takes the field and finds the matching
        // property from it.
        int& commanded = row.field ? c.prefs.*row.field : *row.nested(c.prefs);
        c.prefs.Set(commanded, row.typed);
        EXPECT_EQ(commanded, row.kept);
        EXPECT_EQ(int(*row.property(c.prefs)), row.kept);
    }
    // The checks in the loop are not fatal, so a failing row still reaches this line and the real
    // source comes back for later tests.
    SetMachineFiguresSource(previous);
}

// A command's change reaches the property too, so a later "Apply" keeps it.
TEST(PrefsModel, CommandSettersKeepValueAndPropertyTogether) {
    BoundPrefs b;
    VelomaPlayerPrefs& p = b.prefs;
    p.Set(p.keepWindowSize, true);
    p.Set(p.pauseOnOpen, true);
    // The named setters must give the same result as Set: the field and its property change in one
    // call.
    p.SetBufferFileReading(false);
    p.SetPlayerFrameCacheSize(1330);
    p.SetSubtitlesEnabled(true);
    p.SetLocalNarrationEnabled(false);
    p.SetStatisticsVisible(true);
    // The font property combines name, size and bold, so changing the size must leave the others
    // alone. The checks below expect size 36 with the face still Arial.
    p.SetStatisticsFontSize(36);
    EXPECT_TRUE(bool(p.keepWindowSizeProperty));
    EXPECT_EQ(int(p.playerFrameCacheSizeProperty), 1330);
    EXPECT_EQ(KYV::Font(p.statistics.fontProperty).size, 36);
    EXPECT_EQ(KYV::Font(p.statistics.fontProperty).faceName, L"Arial");
    bool performance = true, logging = true;
    // Apply copies properties over fields, so a setter that had missed its property would lose its
    // value here: the frame cache would go from 1330 back to the old number.
    p.UpdateFromProperties(performance, logging);
    EXPECT_FALSE(performance);  // the properties already held the commands' values
    EXPECT_TRUE(p.keepWindowSize);
    EXPECT_TRUE(p.pauseOnOpen);
    EXPECT_FALSE(p.bufferFileReading);
    EXPECT_EQ(p.playerFrameCacheSize, 1330);
    EXPECT_TRUE(p.subtitles.enabled);
    EXPECT_FALSE(p.localNarration.enabled);
    EXPECT_TRUE(p.statistics.visible);
    EXPECT_EQ(p.statistics.fontSize, 36);
}

// Set keeps a field of each kind and its property in step, down to the nested groups and the
// fonts made of three fields; a field without a property is only set. "Apply" afterwards keeps
// every value.
TEST(PrefsModel, SetKeepsEveryKindOfFieldAndItsPropertyTogether) {
    BoundPrefs b;
    VelomaPlayerPrefs& p = b.prefs;
    // A colour two groups deep, to show that Set finds the property of a nested field as well as
    // of a direct one.
    p.Set(p.playlistHandling.window.gridBodyDragTarget, RGB(7, 8, 9));
    p.Set(p.logging.outputFile, KYV::string(L"C:\\logs\\x"));
    p.Set(p.playerControls.position, 1);
    // Bold and, on the next line, the name are separate fields behind one font property. Each call
    // has to keep what the other set, and the size stays at 24.
    p.Set(p.subtitles.fontBold, false);
    p.Set(p.subtitles.fontName, KYV::string(L"Tahoma"));
    // This is the field without a property: no property is checked for it, and Apply must leave
    // the value false.
    p.Set(p.console.alwaysOnTop, false);
    p.Set(p.centerWhenZooming, false);
    EXPECT_EQ(static_cast<unsigned long>(p.playlistHandling.window.gridBodyDragTargetProperty), RGB(7, 8, 9));
    EXPECT_EQ(KYV::string(p.logging.outputFileProperty), L"C:\\logs\\x");
    EXPECT_EQ(int(p.playerControls.positionProperty), 1);
    EXPECT_FALSE(KYV::Font(p.subtitles.fontProperty).bold);
    EXPECT_EQ(KYV::Font(p.subtitles.fontProperty).faceName, L"Tahoma");
    EXPECT_EQ(KYV::Font(p.subtitles.fontProperty).size, 24);
    EXPECT_FALSE(bool(p.centerWhenZoomingProperty));
    // The statistics font is another property: untouched.
    EXPECT_EQ(KYV::Font(p.statistics.fontProperty).faceName, L"Arial");

    bool performance = true, logging = false;
    // Any property that Set had left behind would now overwrite its field; the controls position,
    // for one, would fall from 1 back to 0.
    p.UpdateFromProperties(performance, logging);
    EXPECT_FALSE(performance);
    EXPECT_FALSE(logging);  // the property already held the new output file
    EXPECT_EQ(p.playlistHandling.window.gridBodyDragTarget, RGB(7, 8, 9));
    EXPECT_EQ(p.logging.outputFile, L"C:\\logs\\x");
    EXPECT_EQ(p.playerControls.position, 1);
    EXPECT_FALSE(p.subtitles.fontBold);
    EXPECT_EQ(p.subtitles.fontName, L"Tahoma");
    EXPECT_FALSE(p.console.alwaysOnTop);
    EXPECT_FALSE(p.centerWhenZooming);
}

// Every property the options window shows carries its label from the first moment, before the
// lists are bound.
TEST(PrefsModel, PropertiesAreLabelledAtConstruction) {
    // Built without BoundPrefs, so Init has not run and the labels can come only from
    // construction.
    VelomaPlayerPrefs p;
    const struct {
        // A pointer to the common base lets switches, numbers, colours and fonts share one table;
        // GetName is all the loop needs from them.
        const KYV::DataProperty* property;
        const wchar_t* label;
    } cases[] = {
        {&p.keepWindowSizeProperty, L"Keep application window size"},
        {&p.fileBufferSizeProperty, L"Read-ahead file buffer size"},
        {&p.logging.formatProperty, L"Log file format"},
        {&p.playerControls.mouseCanBeOutsideProperty,
         L"Controls visible if mouse over player's application window too"},
        {&p.statistics.fontSizeFullScreenProperty, L"Font size (fullscreen)"},
        {&p.subtitles.fontSizeFullScreenProperty, L"Font size when fullscreen"},
        {&p.subtitles.enabledProperty, L"Show"},
        {&p.subtitles.fontProperty, L"Font"},
        {&p.playlistHandling.itemSpacingProperty, L"List item spacing"},
        {&p.playlistHandling.window.gridHeaderTextBkgndProperty, L"Grid header text background"},
        {&p.localNarration.enabledProperty, L"Enable local narration"},
    };
    // The label texts are compared exactly, and similar ones differ between groups: statistics say
    // "Font size (fullscreen)", subtitles "Font size when fullscreen".
    for (const auto& c : cases) EXPECT_EQ(c.property->GetName(), c.label);
    // Compares the property with the field instead of a fixed value, so the check holds whatever
    // the default is: the two agree before Init as well.
    EXPECT_EQ(bool(p.autoCalcPerformanceProperty), p.autoCalcPerformance);
}
