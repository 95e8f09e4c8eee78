// The preferences in the registry under the program's own key: every row of the schema by its
// place, name and type, round trips, and what loading makes of missing, foreign and
// out-of-domain values.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/prefs/PreferencesStore.h"
#include "app/prefs/VelomaPlayerPrefs.h"
#include "support/product_key.h"
#include "tests/common/support/kyv_same_list.h"

using namespace KYV::shell;

namespace {

enum Kind { kBool, kInt, kText, kColour, kRect };

struct Row {
    const wchar_t* subKey;  // below "Settings"; empty for none
    const wchar_t* name;
    Kind kind;
    std::function<void*(VelomaPlayerPrefs&)> field;
    int alternative = 0;  // for enumerations: a value of the list other than the default
};

#define FIELD(expr) [](VelomaPlayerPrefs& p) -> void* { return &p.expr; }

// The values of the schema in its order; the statistics list, which stands between the statistics
// group and the subtitles, is checked apart.
const std::vector<Row>& schema() {
    static const std::vector<Row> rows = {
        {L"", L"KeepWindowSize", kBool, FIELD(keepWindowSize)},
        {L"", L"DisableScreensaver", kBool, FIELD(disableScreensaver)},
        {L"", L"FullScreenRect", kRect, FIELD(fullScreenRect)},
        {L"", L"BackgroundColor", kColour, FIELD(backgroundColor)},
        {L"", L"BufferFileReading", kBool, FIELD(bufferFileReading)},
        {L"", L"PauseOnOpen", kBool, FIELD(pauseOnOpen)},
        {L"", L"PlayerFrameCacheSize", kInt, FIELD(playerFrameCacheSize)},
        {L"", L"CenterWhenZooming", kBool, FIELD(centerWhenZooming)},
        {L"", L"NumberOfDecodingThreads", kInt, FIELD(numberOfDecodingThreads)},
        {L"", L"FileBufferSize", kInt, FIELD(fileBufferSize)},
        {L"", L"AutoCalcPerformance", kBool, FIELD(autoCalcPerformance)},
        {L"Logging", L"OutputFile", kText, FIELD(logging.outputFile)},
        {L"Logging", L"Level", kInt, FIELD(logging.level)},
        {L"Logging", L"Format", kInt, FIELD(logging.format), 1},
        {L"StatsCsvLog", L"Enabled", kBool, FIELD(statsCsvLog.enabled)},
        {L"Console", L"AlwaysOnTop", kBool, FIELD(console.alwaysOnTop)},
        {L"Magnifier", L"AlwaysOnTop", kBool, FIELD(magnifier.alwaysOnTop)},
        {L"Windows", L"AppWindowRect", kRect, FIELD(windows.appWindowRect)},
        {L"Windows", L"ConsoleWindowRect", kRect, FIELD(windows.consoleWindowRect)},
        {L"Windows", L"PlaylistWindowRect", kRect, FIELD(windows.playlistWindowRect)},
        {L"Windows", L"StatsConfigWindowRect", kRect, FIELD(windows.statsConfigWindowRect)},
        {L"Windows", L"PropertiesWindowRect", kRect, FIELD(windows.propertiesWindowRect)},
        {L"Windows", L"MagnifierWindowRect", kRect, FIELD(windows.magnifierWindowRect)},
        {L"Windows", L"AppWindowMaximized", kBool, FIELD(windows.appWindowMaximised)},
        {L"Windows", L"PlaylistWindowMaximized", kBool, FIELD(windows.playlistWindowMaximised)},
        {L"Windows", L"StatsConfigWindowMaximized", kBool, FIELD(windows.statsConfigWindowMaximised)},
        {L"Windows", L"PropertiesWindowMaximized", kBool, FIELD(windows.propertiesWindowMaximised)},
        {L"Windows", L"MagnifierWindowMaximized", kBool, FIELD(windows.magnifierWindowMaximised)},
        {L"Libraries\\Roots", L"Folder0", kText, FIELD(libraryRoots[0])},
        {L"Libraries\\Roots", L"Folder1", kText, FIELD(libraryRoots[1])},
        {L"Libraries\\Roots", L"Folder2", kText, FIELD(libraryRoots[2])},
        {L"Libraries\\Roots", L"Folder3", kText, FIELD(libraryRoots[3])},
        {L"PlayerControls", L"VisibleWhenMouseOver", kBool, FIELD(playerControls.visibleWhenMouseOver)},
        {L"PlayerControls", L"MouseCanBeOutside", kBool, FIELD(playerControls.mouseCanBeOutside)},
        {L"PlayerControls", L"AutoHide", kBool, FIELD(playerControls.autoHide)},
        {L"PlayerControls", L"Position", kInt, FIELD(playerControls.position), 1},
        {L"PlaylistHandling", L"Loop", kBool, FIELD(playlistHandling.loop)},
        {L"PlaylistHandling", L"KeepWindowSize", kBool, FIELD(playlistHandling.keepWindowSize)},
        {L"PlaylistHandling", L"EditorApp", kText, FIELD(playlistHandling.editorApp)},
        {L"PlaylistHandling\\Window", L"AlwaysOnTop", kBool, FIELD(playlistHandling.window.alwaysOnTop)},
        {L"PlaylistHandling\\Window\\GridHeader", L"Bkgnd", kColour,
         FIELD(playlistHandling.window.gridHeaderBkgnd)},
        {L"PlaylistHandling\\Window\\GridHeader", L"TextBkgnd", kColour,
         FIELD(playlistHandling.window.gridHeaderTextBkgnd)},
        {L"PlaylistHandling\\Window\\GridHeader", L"Text", kColour,
         FIELD(playlistHandling.window.gridHeaderText)},
        {L"PlaylistHandling\\Window\\GridBody", L"Text", kColour,
         FIELD(playlistHandling.window.gridBodyText)},
        {L"PlaylistHandling\\Window\\GridBody", L"Bkgnd", kColour,
         FIELD(playlistHandling.window.gridBodyBkgnd)},
        {L"PlaylistHandling\\Window\\GridBody", L"SelectedText", kColour,
         FIELD(playlistHandling.window.gridBodySelectedText)},
        {L"PlaylistHandling\\Window\\GridBody", L"Selection", kColour,
         FIELD(playlistHandling.window.gridBodySelection)},
        {L"PlaylistHandling\\Window\\GridBody", L"TrackedItem", kColour,
         FIELD(playlistHandling.window.gridBodyTrackedItem)},
        {L"PlaylistHandling\\Window\\GridBody", L"DragTarget", kColour,
         FIELD(playlistHandling.window.gridBodyDragTarget)},
        {L"Properties", L"WndAlwaysOnTop", kBool, FIELD(properties.wndAlwaysOnTop)},
        {L"Statistics", L"Visible", kBool, FIELD(statistics.visible)},
        {L"Statistics", L"FontSizeFullScreen", kInt, FIELD(statistics.fontSizeFullScreen)},
        {L"Statistics", L"Font", kText, FIELD(statistics.fontName)},
        {L"Statistics", L"FontSize", kInt, FIELD(statistics.fontSize)},
        {L"Statistics", L"FontBold", kBool, FIELD(statistics.fontBold)},
        {L"Statistics", L"TextProtection", kInt, FIELD(statistics.textProtection), 3},
        {L"Statistics", L"DrawLines", kBool, FIELD(statistics.drawLines)},
        {L"Statistics", L"ConfWndAlwaysOnTop", kBool, FIELD(statistics.confWndAlwaysOnTop)},
        {L"Streams\\Subtitles", L"Font", kText, FIELD(subtitles.fontName)},
        {L"Streams\\Subtitles", L"FontSizeFullScreen", kInt, FIELD(subtitles.fontSizeFullScreen)},
        {L"Streams\\Subtitles", L"FontSize", kInt, FIELD(subtitles.fontSize)},
        {L"Streams\\Subtitles", L"FontBold", kBool, FIELD(subtitles.fontBold)},
        {L"Streams\\Subtitles", L"Speak", kBool, FIELD(subtitles.speak)},
        {L"Streams\\Subtitles", L"Enabled", kBool, FIELD(subtitles.enabled)},
        {L"Streams\\Subtitles", L"TextProtection", kInt, FIELD(subtitles.textProtection), 0},
        {L"Streams\\Subtitles", L"EditorApp", kText, FIELD(subtitles.editorApp)},
        {L"Streams\\Subtitles", L"FontColor", kColour, FIELD(subtitles.fontColor)},
        {L"Streams\\LocalNarration", L"Enabled", kBool, FIELD(localNarration.enabled)},
    };
    return rows;
}

std::wstring key_of(const Row& row) {
    std::wstring key = std::wstring(kRegKey) + L"\\Settings";
    if (*row.subKey) key += std::wstring(L"\\") + row.subKey;
    return key;
}

// A value of the row's field other than its default, distinct per row.
void set_alternative(VelomaPlayerPrefs& p, const Row& row, int index) {
    void* f = row.field(p);
    switch (row.kind) {
        case kBool:
            *static_cast<bool*>(f) = !*static_cast<bool*>(f);
            break;
        case kInt:
            *static_cast<int*>(f) = row.alternative ? row.alternative : 1000 + index;
            if (std::wstring(row.name) == L"TextProtection" &&
                std::wstring(row.subKey) == L"Streams\\Subtitles")
                *static_cast<int*>(f) = 0;
            break;
        case kText:
            *static_cast<KYV::string*>(f) = L"text of row " + std::to_wstring(index);
            break;
        case kColour:
            *static_cast<unsigned long*>(f) = RGB(index, 2 * index, 255 - index);
            break;
        case kRect:
            *static_cast<RECT*>(f) = RECT{index, -index, index + 100, 200 - index};
            break;
    }
}

std::wstring describe(VelomaPlayerPrefs& p, const Row& row) {
    void* f = row.field(p);
    switch (row.kind) {
        case kBool:
            return *static_cast<bool*>(f) ? L"true" : L"false";
        case kInt:
            return std::to_wstring(*static_cast<int*>(f));
        case kText:
            return *static_cast<KYV::string*>(f);
        case kColour:
            return std::to_wstring(*static_cast<unsigned long*>(f));
        case kRect: {
            const RECT& r = *static_cast<RECT*>(f);
            return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) +
                   L"," + std::to_wstring(r.bottom);
        }
    }
    return L"";
}

bool read_dword(const std::wstring& key, const wchar_t* name, DWORD& value) {
    DWORD size = sizeof(value);
    return RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_DWORD, nullptr, &value, &size) ==
           ERROR_SUCCESS;
}

bool read_text(const std::wstring& key, const wchar_t* name, std::wstring& value) {
    wchar_t buffer[1024] = L"";
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        return false;
    value = buffer;
    return true;
}

// The row as the registry holds it, in the form of describe; empty when it is not there.
std::wstring stored(const Row& row) {
    const std::wstring key = key_of(row);
    DWORD d = 0;
    std::wstring text;
    switch (row.kind) {
        case kBool:
            if (!read_dword(key, row.name, d)) return L"";
            return d == 1 ? L"true" : d == 0 ? L"false" : L"not 0 or 1";
        case kInt:
            return read_dword(key, row.name, d) ? std::to_wstring(int(d)) : L"";
        case kText:
            return read_text(key, row.name, text) ? text : L"(missing)";
        case kColour: {
            DWORD r = 0, g = 0, b = 0;
            const std::wstring sub = key + L"\\" + row.name;
            if (!read_dword(sub, L"Red", r) || !read_dword(sub, L"Green", g) || !read_dword(sub, L"Blue", b))
                return L"";
            if (r > 255 || g > 255 || b > 255) return L"component above 255";
            return std::to_wstring(RGB(r, g, b));
        }
        case kRect: {
            DWORD l = 0, t = 0, r = 0, b = 0;
            const std::wstring sub = key + L"\\" + row.name;
            if (!read_dword(sub, L"Left", l) || !read_dword(sub, L"Top", t) ||
                !read_dword(sub, L"Right", r) || !read_dword(sub, L"Bottom", b))
                return L"";
            return std::to_wstring(int(l)) + L"," + std::to_wstring(int(t)) + L"," + std::to_wstring(int(r)) +
                   L"," + std::to_wstring(int(b));
        }
    }
    return L"";
}

void write_dword(const std::wstring& key, const wchar_t* name, DWORD value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_DWORD, &value, sizeof(value)),
              ERROR_SUCCESS);
}

void write_text(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name, REG_SZ, value.c_str(),
                              DWORD((value.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

const Row& row_named(const wchar_t* subKey, const wchar_t* name) {
    for (const Row& row : schema())
        if (std::wstring(row.subKey) == subKey && std::wstring(row.name) == name) return row;
    throw std::runtime_error("no such row");
}

const std::wstring kSettings = std::wstring(kRegKey) + L"\\Settings";

}  // namespace

TEST(PrefsRegistry, SavingWritesEverySchemaRowAtItsPlaceWithItsType) {
    kyvtest::ProductKeyGuard key;
    VelomaPlayerPrefs defaults;
    SavePreferences(defaults);
    for (const Row& row : schema())
        EXPECT_EQ(stored(row), describe(defaults, row)) << key_of(row) << " " << row.name;

    VelomaPlayerPrefs changed;
    for (size_t i = 0; i < schema().size(); ++i) set_alternative(changed, schema()[i], int(i + 1));
    SavePreferences(changed);
    for (const Row& row : schema())
        EXPECT_EQ(stored(row), describe(changed, row)) << key_of(row) << " " << row.name;
    // The playlist font is nowhere (the statistics list is checked with rows of its own below).
    std::wstring text;
    EXPECT_FALSE(read_text(kSettings + L"\\PlaylistHandling", L"Font", text));
    EXPECT_FALSE(kyvtest::ProductKeyGuard::KeyExists(L"Settings\\PlaylistHandling\\Font"));
}

// Every value below a key and its sub-keys, as the sub-key's path below the first key, a bar and
// the value's name.
void collect_values(HKEY parent, const std::wstring& path, std::vector<std::wstring>& out) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    std::vector<std::wstring> subKeys;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        out.push_back(L"|" + std::wstring(name, length));
    }
    for (DWORD i = 0;; ++i) {
        DWORD length = 256;
        if (RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        subKeys.emplace_back(name, length);
    }
    for (const std::wstring& sub : subKeys) {
        std::vector<std::wstring> inner;
        collect_values(key, sub, inner);
        for (const std::wstring& v : inner) out.push_back(sub + (v[0] == L'|' ? L"" : L"\\") + v);
    }
    RegCloseKey(key);
}

TEST(PrefsRegistry, SavingWritesExactlyTheSchemasValues) {
    // A preference added to the program but not to the schema above fails here, named, so its
    // place, type and round trip get checked; a row of the schema that is not written fails too.
    kyvtest::ProductKeyGuard key;
    VelomaPlayerPrefs prefs;
    SavePreferences(prefs);
    std::vector<std::wstring> values;
    collect_values(HKEY_CURRENT_USER, kSettings, values);
    std::vector<std::wstring> expected;
    for (const Row& row : schema()) {
        const std::wstring path = *row.subKey ? std::wstring(row.subKey) + L"\\" : std::wstring();
        // Colours and rectangles are sub-keys of their components.
        std::vector<const wchar_t*> parts;
        if (row.kind == kColour) parts = {L"Red", L"Green", L"Blue"};
        if (row.kind == kRect) parts = {L"Left", L"Top", L"Right", L"Bottom"};
        if (parts.empty()) expected.push_back(std::wstring(row.subKey) + L"|" + row.name);
        for (const wchar_t* part : parts) expected.push_back(path + row.name + L"|" + part);
    }
    std::vector<std::wstring> written;
    for (const std::wstring& v : values) {
        // The statistics list is checked with rows of its own below.
        if (v.rfind(L"Statistics\\ItemConfigs", 0) == 0) continue;
        written.push_back(v);
    }
    // The registry lists values in no particular order.
    EXPECT_TRUE(kyvtest::SameItems(written, expected, kyvtest::Narrow));
}

TEST(PrefsRegistry, EveryRowRoundTripsAndThePlaylistFontStartsOver) {
    kyvtest::ProductKeyGuard key;
    VelomaPlayerPrefs saved;
    for (size_t i = 0; i < schema().size(); ++i) set_alternative(saved, schema()[i], int(i + 1));
    saved.playlistHandling.font = KYV::Font(L"Verdana", true, false, 20, 30);
    SavePreferences(saved);
    VelomaPlayerPrefs loaded;
    LoadPreferences(loaded);
    for (const Row& row : schema()) EXPECT_EQ(describe(loaded, row), describe(saved, row)) << row.name;
    EXPECT_EQ(loaded.playlistHandling.font.faceName, L"Segoe UI");
    EXPECT_EQ(loaded.playlistHandling.font.leading, 14);
    // Loading refreshes the properties.
    EXPECT_EQ(int(loaded.playerFrameCacheSizeProperty), loaded.playerFrameCacheSize);
    EXPECT_EQ(KYV::string(loaded.subtitles.editorAppProperty), loaded.subtitles.editorApp);
    EXPECT_EQ(KYV::Font(loaded.statistics.fontProperty).faceName, loaded.statistics.fontName);
}

TEST(PrefsRegistry, WithoutAnyKeyLoadingKeepsTheDefaultsAndCreatesOnlyTheKeyChain) {
    kyvtest::ProductKeyGuard key;
    VelomaPlayerPrefs defaults, loaded;
    LoadPreferences(loaded);
    for (const Row& row : schema()) EXPECT_EQ(describe(loaded, row), describe(defaults, row)) << row.name;
    EXPECT_TRUE(kyvtest::ProductKeyGuard::KeyExists(L"Settings\\Statistics\\ItemConfigs"));
    EXPECT_FALSE(kyvtest::ProductKeyGuard::KeyExists(L"Settings\\Logging"));
    for (const Row& row : schema())
        EXPECT_EQ(stored(row), row.kind == kText ? L"(missing)" : L"") << row.name;
}

TEST(PrefsRegistry, MissingAndForeignValuesLeaveTheirFieldsAloneOnly) {
    kyvtest::ProductKeyGuard key;
    VelomaPlayerPrefs saved;
    for (size_t i = 0; i < schema().size(); ++i) set_alternative(saved, schema()[i], int(i + 1));
    SavePreferences(saved);
    // Damage a few rows: a text where a number belongs, a number where a text belongs, a value
    // gone, a colour with only its red part, a rectangle with a foreign left edge.
    write_text(kSettings, L"PlayerFrameCacheSize", L"2048");
    write_dword(kSettings + L"\\Logging", L"OutputFile", 5);
    ASSERT_EQ(
        RegDeleteKeyValueW(HKEY_CURRENT_USER, (kSettings + L"\\Streams\\Subtitles").c_str(), L"FontSize"),
        ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, (kSettings + L"\\BackgroundColor").c_str()), ERROR_SUCCESS);
    write_dword(kSettings + L"\\BackgroundColor", L"Red", 0x1234);  // only the low byte counts
    write_text(kSettings + L"\\FullScreenRect", L"Left", L"7");
    write_text(kSettings + L"\\PlayerControls", L"AutoHide", L"yes");

    VelomaPlayerPrefs defaults, loaded;
    LoadPreferences(loaded);
    const std::vector<std::pair<const wchar_t*, const wchar_t*>> damaged = {
        {L"", L"PlayerFrameCacheSize"}, {L"Logging", L"OutputFile"}, {L"Streams\\Subtitles", L"FontSize"},
        {L"", L"BackgroundColor"},      {L"", L"FullScreenRect"},    {L"PlayerControls", L"AutoHide"}};
    for (const Row& row : schema()) {
        bool isDamaged = false;
        for (const auto& d : damaged)
            isDamaged |= std::wstring(d.first) == row.subKey && std::wstring(d.second) == row.name;
        if (isDamaged) continue;
        EXPECT_EQ(describe(loaded, row), describe(saved, row)) << row.name;
    }
    EXPECT_EQ(loaded.playerFrameCacheSize, defaults.playerFrameCacheSize);
    EXPECT_EQ(loaded.logging.outputFile, defaults.logging.outputFile);
    EXPECT_EQ(loaded.subtitles.fontSize, 24);
    EXPECT_EQ(loaded.backgroundColor, RGB(0x34, 0, 0));  // the default black with the stored red
    const int fullScreenIndex = 3;                       // its alternative came from row number 3
    EXPECT_EQ(loaded.fullScreenRect.left, 0);            // kept from the default
    EXPECT_EQ(loaded.fullScreenRect.top, -fullScreenIndex);
    EXPECT_EQ(loaded.fullScreenRect.right, fullScreenIndex + 100);
    EXPECT_TRUE(loaded.playerControls.autoHide);
}

TEST(PrefsRegistry, ValuesOutsideTheirDomainFallBackToTheFieldsDefault) {
    // The key is taken once for the whole table: taken again for each case, the table would wait
    // behind every other process's case each time (the mutex hands over in no order), and on a
    // busy machine those waits add up to many minutes. A case's own guard, taken by the thread
    // that holds the key already, still starts and ends it on an empty key.
    kyvtest::ProductKeyGuard whole;
    struct Case {
        const wchar_t* subKey;
        const wchar_t* name;
        int stored;
        bool kept;  // the value stays as stored
    };
    const Case cases[] = {
        {L"", L"FileBufferSize", 0, false},
        {L"", L"FileBufferSize", -64, false},
        {L"", L"FileBufferSize", 1, true},
        {L"", L"PlayerFrameCacheSize", -1, false},
        {L"", L"PlayerFrameCacheSize", 100000, true},
        {L"", L"NumberOfDecodingThreads", 0, false},
        {L"", L"NumberOfDecodingThreads", 64, true},
        {L"Logging", L"Level", -5, true},
        {L"Logging", L"Format", 2, false},
        {L"Logging", L"Format", -1, false},
        {L"Logging", L"Format", 1, true},
        {L"PlayerControls", L"Position", 2, false},
        {L"PlayerControls", L"Position", 1, true},
        {L"Statistics", L"TextProtection", 4, false},
        {L"Statistics", L"TextProtection", -1, false},
        {L"Statistics", L"TextProtection", 0, true},
        {L"Statistics", L"FontSize", 0, false},
        {L"Statistics", L"FontSize", 1, true},
        {L"Statistics", L"FontSizeFullScreen", -36, false},
        {L"Streams\\Subtitles", L"TextProtection", 7, false},
        {L"Streams\\Subtitles", L"TextProtection", 3, true},
        {L"Streams\\Subtitles", L"FontSize", 0, false},
        {L"Streams\\Subtitles", L"FontSizeFullScreen", 0, false},
        {L"Streams\\Subtitles", L"FontSizeFullScreen", 500, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::wstring(c.subKey) + L"\\" + c.name + L" = " + std::to_wstring(c.stored));
        kyvtest::ProductKeyGuard key;
        // A neighbour in domain, stored too, keeps its value.
        write_dword(kSettings, L"PauseOnOpen", 1);
        write_dword(kSettings + (*c.subKey ? L"\\" + std::wstring(c.subKey) : L""), c.name, DWORD(c.stored));
        VelomaPlayerPrefs defaults, loaded;
        LoadPreferences(loaded);
        const Row& row = row_named(c.subKey, c.name);
        EXPECT_EQ(describe(loaded, row), c.kept ? std::to_wstring(c.stored) : describe(defaults, row));
        EXPECT_TRUE(loaded.pauseOnOpen);
    }
}

TEST(PrefsRegistry, RectanglesWithRightBeforeLeftFallBackWhole) {
    // The key is taken once for the whole table: taken again for each case, the table would wait
    // behind every other process's case each time (the mutex hands over in no order), and on a
    // busy machine those waits add up to many minutes. A case's own guard, taken by the thread
    // that holds the key already, still starts and ends it on an empty key.
    kyvtest::ProductKeyGuard whole;
    struct Case {
        const wchar_t* subKey;
        const wchar_t* name;
        RECT stored;
        bool kept;
    };
    const Case cases[] = {
        {L"", L"FullScreenRect", {100, 0, 99, 50}, false},
        {L"", L"FullScreenRect", {100, 0, 100, 50}, true},  // zero width: kept, and unconfigured
        {L"", L"FullScreenRect", {0, 50, 100, 10}, true},   // bottom above top keeps what was stored
        {L"Windows", L"AppWindowRect", {10, 10, -5, 300}, false},
        {L"Windows", L"MagnifierWindowRect", {-300, -20, -100, 200}, true},
        {L"Windows", L"ConsoleWindowRect", {5, 5, 4, 5}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kyvtest::ProductKeyGuard key;
        const std::wstring sub =
            kSettings + (*c.subKey ? L"\\" + std::wstring(c.subKey) : L"") + L"\\" + c.name;
        write_dword(sub, L"Left", DWORD(c.stored.left));
        write_dword(sub, L"Top", DWORD(c.stored.top));
        write_dword(sub, L"Right", DWORD(c.stored.right));
        write_dword(sub, L"Bottom", DWORD(c.stored.bottom));
        VelomaPlayerPrefs defaults, loaded;
        LoadPreferences(loaded);
        const Row& row = row_named(c.subKey, c.name);
        if (c.kept) {
            const RECT& r = *static_cast<RECT*>(row.field(loaded));
            EXPECT_TRUE(r.left == c.stored.left && r.top == c.stored.top && r.right == c.stored.right &&
                        r.bottom == c.stored.bottom);
        } else {
            EXPECT_EQ(describe(loaded, row), describe(defaults, row));
        }
    }
}

TEST(PrefsRegistry, StoredOutlinedStatisticsLoadShadowedWhileSubtitlesStayOutlined) {
    kyvtest::ProductKeyGuard key;
    write_dword(kSettings + L"\\Statistics", L"TextProtection", 2);
    write_dword(kSettings + L"\\Streams\\Subtitles", L"TextProtection", 2);
    VelomaPlayerPrefs loaded;
    LoadPreferences(loaded);
    EXPECT_EQ(loaded.statistics.textProtection, 1);
    EXPECT_EQ(int(loaded.statistics.textProtectionProperty), 1);
    EXPECT_EQ(loaded.subtitles.textProtection, 2);
    // The registry itself is not rewritten by loading.
    DWORD stored = 0;
    ASSERT_TRUE(read_dword(kSettings + L"\\Statistics", L"TextProtection", stored));
    EXPECT_EQ(stored, 2u);
}

TEST(PrefsRegistry, TheTwoKeepWindowSizesAreIndependent) {
    kyvtest::ProductKeyGuard key;
    write_dword(kSettings, L"KeepWindowSize", 1);
    write_dword(kSettings + L"\\PlaylistHandling", L"KeepWindowSize", 0);
    write_dword(kSettings + L"\\Console", L"AlwaysOnTop", 0);
    write_dword(kSettings + L"\\Statistics", L"Visible", 7);  // any non-zero number is true
    VelomaPlayerPrefs loaded;
    LoadPreferences(loaded);
    EXPECT_TRUE(loaded.keepWindowSize);
    EXPECT_FALSE(loaded.playlistHandling.keepWindowSize);
    EXPECT_FALSE(loaded.console.alwaysOnTop);
    EXPECT_TRUE(loaded.magnifier.alwaysOnTop);
    EXPECT_TRUE(loaded.playlistHandling.window.alwaysOnTop);
    EXPECT_TRUE(loaded.statistics.visible);
}

namespace {

void fill_statistics(VelomaPlayerPrefs& p) {
    const wchar_t* names[] = {L"Bitrate", L"Frame rate", L"Zoom"};
    p.statistics.statisticList.resize(3);
    for (int i = 0; i < 3; ++i) {
        KYV::StatisticOption option;
        option.name = names[i];
        option.description = std::wstring(names[i]) + L" of the stream";
        option.globalId = 10 + i;
        p.statistics.statisticList[size_t(i)] = option;
    }
}

std::vector<int> ids(const VelomaPlayerPrefs& p) {
    std::vector<int> out;
    for (const KYV::StatisticOption& o : p.statistics.statisticList) out.push_back(o.globalId);
    return out;
}

}  // namespace

TEST(PrefsRegistry, TheStatisticsListKeepsItsOrderLocationsAndVisibility) {
    kyvtest::ProductKeyGuard key;
    VelomaPlayerPrefs saved;
    fill_statistics(saved);
    std::swap(saved.statistics.statisticList[0], saved.statistics.statisticList[2]);
    saved.statistics.statisticList[1].visible = false;
    saved.statistics.statisticList[0].location = 3;
    SavePreferences(saved);
    EXPECT_TRUE(kyvtest::ProductKeyGuard::KeyExists(L"Settings\\Statistics\\ItemConfigs\\12"));

    VelomaPlayerPrefs loaded;
    fill_statistics(loaded);
    LoadPreferences(loaded);
    EXPECT_EQ(ids(loaded), (std::vector<int>{12, 11, 10}));
    EXPECT_FALSE(loaded.statistics.statisticList[1].visible);
    EXPECT_EQ(loaded.statistics.statisticList[0].location, 3);

    // The statistics manager's own load and save touch the list only.
    std::swap(loaded.statistics.statisticList[0], loaded.statistics.statisticList[1]);
    loaded.pauseOnOpen = true;
    SaveStatisticsPreferences(loaded);
    VelomaPlayerPrefs again;
    fill_statistics(again);
    LoadStatisticsPreferences(again);
    EXPECT_EQ(ids(again), (std::vector<int>{11, 12, 10}));
    LoadPreferences(again);
    EXPECT_FALSE(again.pauseOnOpen);
}

TEST(PrefsRegistry, AnOperationOtherThanReadOrWriteIsRefused) {
    kyvtest::ProductKeyGuard key;
    KYV::ApplicationSettings settings(kRegKey, KYV::ApplicationSettings::Write);
    VelomaPlayerPrefs p;
    const auto bad = static_cast<KYV::ApplicationSettings::Operation>(2);
    EXPECT_THROW(p.GetOrSet(settings, kSettingsRegKey, bad), KYV::preferences_exception);
    EXPECT_THROW(p.GetOrSetStatisticsList(settings, L"Settings\\Statistics", bad),
                 KYV::preferences_exception);
    EXPECT_FALSE(kyvtest::ProductKeyGuard::KeyExists(L"Settings\\Statistics\\ItemConfigs"));
}

// Two copies of the program share the registry. Each loaded it; each changes half of the rows (and
// the second the statistics list) and saves, as each does after a command and at exit. The copy
// that saves last keeps the other's changes, and a second save of an unchanged copy writes nothing.
TEST(PrefsRegistry, ACopyWritesOnlyTheValuesItChanged) {
    kyvtest::ProductKeyGuard key;
    {
        VelomaPlayerPrefs everything;
        fill_statistics(everything);
        SavePreferences(everything);
    }
    VelomaPlayerPrefs first, second;
    fill_statistics(first);
    fill_statistics(second);
    LoadPreferences(first);
    LoadPreferences(second);
    for (size_t i = 0; i < schema().size(); ++i)
        set_alternative(i % 2 ? first : second, schema()[i], int(i + 1));
    std::swap(second.statistics.statisticList[0], second.statistics.statisticList[2]);
    second.statistics.statisticList[1].location = 2;
    SavePreferences(second);
    SavePreferences(first);
    SavePreferences(first);
    for (size_t i = 0; i < schema().size(); ++i) {
        const Row& row = schema()[i];
        EXPECT_EQ(stored(row), describe(i % 2 ? first : second, row)) << key_of(row) << " " << row.name;
    }
    VelomaPlayerPrefs again;
    fill_statistics(again);
    LoadPreferences(again);
    EXPECT_EQ(ids(again), (std::vector<int>{12, 11, 10}));
    EXPECT_EQ(again.statistics.statisticList[1].location, 2);
}

// A row the registry did not hold whole when it was read (missing, of another type, a colour or a
// rectangle with parts missing) is written whole by the next save, as on a first run; a row held
// whole and unchanged is not written again, so another copy's change to it stays.
TEST(PrefsRegistry, ASaveWritesTheRowsTheLoadDidNotFindWhole) {
    kyvtest::ProductKeyGuard key;
    {
        VelomaPlayerPrefs firstRun;
        LoadPreferences(firstRun);
        SavePreferences(firstRun);
        for (const Row& row : schema())
            EXPECT_EQ(stored(row), describe(firstRun, row)) << key_of(row) << " " << row.name;
    }
    write_text(kSettings, L"PlayerFrameCacheSize", L"2048");
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, (kSettings + L"\\Logging").c_str(), L"OutputFile"),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, (kSettings + L"\\BackgroundColor").c_str(), L"Blue"),
              ERROR_SUCCESS);
    ASSERT_EQ(RegDeleteKeyValueW(HKEY_CURRENT_USER, (kSettings + L"\\FullScreenRect").c_str(), L"Top"),
              ERROR_SUCCESS);
    VelomaPlayerPrefs loaded;
    LoadPreferences(loaded);
    write_dword(kSettings, L"PauseOnOpen", 1);  // another copy's change after this one loaded
    SavePreferences(loaded);
    for (const Row& row : schema()) {
        if (std::wstring(row.name) == L"PauseOnOpen") continue;
        EXPECT_EQ(stored(row), describe(loaded, row)) << key_of(row) << " " << row.name;
    }
    EXPECT_EQ(stored(row_named(L"", L"PauseOnOpen")), L"true");
}

// Rows the registry no longer holds at all (the product key deleted since they were read, or
// values removed) are written by the next save even when this copy never changed them: a save
// never leaves the preferences it holds missing, statistics list included.
TEST(PrefsRegistry, ASaveAfterTheKeyWasDeletedWritesEveryRowAgain) {
    kyvtest::ProductKeyGuard key;
    VelomaPlayerPrefs loaded;
    fill_statistics(loaded);
    SavePreferences(loaded);
    LoadPreferences(loaded);
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, KYV::shell::kRegKey), ERROR_SUCCESS);
    SavePreferences(loaded);
    for (const Row& row : schema())
        EXPECT_EQ(stored(row), describe(loaded, row)) << key_of(row) << " " << row.name;
    VelomaPlayerPrefs again;
    fill_statistics(again);
    std::reverse(again.statistics.statisticList.begin(), again.statistics.statisticList.end());
    LoadPreferences(again);
    EXPECT_EQ(ids(again), ids(loaded));
}
