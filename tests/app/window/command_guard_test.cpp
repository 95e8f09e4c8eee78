// Greyed commands do nothing whatever their source: every command with a greyed state, windowed
// and full screen, without a file, paused and playing, sent as the menus and context menu send it,
// as an accelerator's command and by its keys through the main loop's translation. What the window
// shows, holds and has asked for is compared before and after each one.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/program/ResourceModule.h"
#include "app/resources/resource.h"
#include "app/window/AppCommandTables.h"
#include "app/window/CommandStates.h"
#include "app/window/FrameSaving.h"
#include "support/box_watcher.h"
#include "support/full_screen_fixture.h"
#include "tests/common/support/kyv_same_list.h"
#include "ui/kyv_static_properties_dialog.h"

using namespace KYV::shell;

namespace apptest {
namespace {

int g_saveDialogs = 0;
BOOL WINAPI CancelSaveDialog(LPOPENFILENAMEW) {
    ++g_saveDialogs;
    return FALSE;
}

struct Key {
    UINT vk;
    bool ctrl;
};

// One greyable command: its keys of the accelerator table, and whether it is greyed in the three
// states of the open file, as "no file, paused, playing" ('G' greyed, '-' not), windowed and full
// screen.
struct Row {
    unsigned int id;
    std::vector<Key> keys;
    const char* windowed;
    const char* fullScreen;
};

std::vector<Row> Table() {
    std::vector<Row> rows = {
        {ID_FILE_PROPERTIES, {}, "G--", "G--"},
        {ID_FILE_CLOSE, {{'W', true}}, "G--", "G--"},
        {ID_FILE_OPEN_FOLDER, {}, "G--", "G--"},
        {ID_VIEW_GO_TO_FRAME, {{'G', true}}, "G--", "G--"},
        {ID_VIEW_ACTUAL_SIZE, {}, "G--", "G--"},
        // Leaving full screen needs no file.
        {ID_VIEW_FULLSCREEN, {{VK_F5, false}}, "G--", "---"},
        {ID_VIEW_VELOMA_ZOOM, {{VK_F3, false}}, "G--", "G--"},
        {ID_VIEW_CROP_BOTTOM, {}, "G--", "G--"},
        {ID_MODFILE_TOGGLE_ZOOM, {}, "G--", "G--"},
        {ID_MODFILE_DEFAULT_ZOOM_100, {}, "G--", "G--"},
        {ID_MODFILE_DEFAULT_ZOOM_200, {}, "G--", "G--"},
        {ID_MODFILE_DISPLAY_SIZE, {}, "G--", "G--"},
        {ID_RESIZE_FIT_CHILD, {}, "G--", "G--"},
        {ID_RESIZE_KEEP_CHILD, {}, "G--", "G--"},
        {ID_RESIZE_SCALE_CHILD, {}, "G--", "G--"},
        // A playing video has no frame that stays to be saved.
        {ID_FILE_SAVE_FRAME, {{VK_F8, false}, {'S', true}}, "G-G", "G-G"},
        // No playlist is active.
        {ID_ACCESS_PLAYLIST_FILE, {}, "GGG", "GGG"},
        {ID_SUBTITLE_ADD, {}, "G-G", "G-G"},
        // No subtitle covers the frame, none was edited, the clip has no side files.
        {ID_SUBTITLE_EDIT, {}, "GGG", "GGG"},
        {ID_SUBTITLE_DELETE, {}, "GGG", "GGG"},
        {ID_SUBTITLES_SAVE, {}, "GGG", "GGG"},
        {ID_ACCESS_SUBTITLE_FILE, {}, "GGG", "GGG"},
        {ID_ACCESS_NARRATION_FILE, {}, "GGG", "GGG"},
    };
    for (const FrameRateCommand& rate : g_frameRateCmds)
        rows.push_back({unsigned(rate.id), {}, "G--", "G--"});
    // The statistics and their font sizes are the open file's.
    rows.push_back({ID_VIEW_STATISTICS, {{VK_F10, false}}, "G--", "G--"});
    for (const StatsFontSizeCommand& size : g_statsFontSizes)
        rows.push_back({unsigned(size.id), {}, "G--", "G--"});
    return rows;
}

enum FileState { kNoFile = 0, kPaused = 1, kPlaying = 2 };
const char* const kStateNames[] = {"no file", "paused", "playing"};

class CommandGuardTest : public FullScreenTest {
protected:
    void SetUp() override {
        FullScreenTest::SetUp();
        Prefs().fullScreenRect = DesktopRect();
        Prefs().pauseOnOpen = false;
        g_saveDialogs = 0;
        previousDialog = SetSaveFileDialog(&CancelSaveDialog);
        clip = folder.path(L"clip.mkv");
        ASSERT_TRUE(CopyFileW(Sample().c_str(), clip.c_str(), FALSE));
        keys = LoadAcceleratorsW(ResourceModule(), MAKEINTRESOURCEW(AppWindow::kAcceleratorResource));
        ASSERT_NE(keys, nullptr);
    }
    void TearDown() override {
        if (keys) DestroyAcceleratorTable(keys);
        SetSaveFileDialog(previousDialog == &::GetSaveFileNameW ? nullptr : previousDialog);
        FullScreenTest::TearDown();
    }

    // Everything a command could change or ask for, as one text: two differ where a command did
    // something.
    std::wstring Seen() {
        std::wostringstream out;
        KYV::DovivozEravereWindow* player = window->player();
        out << L"caption=" << Text(*window) << L" full=" << window->is_full_screen() << L" policy="
            << int(window->resize_policy()) << L" window=" << RectText(WindowRect(*window))
            << L" saveDialogs=" << g_saveDialogs << L" shell=" << ShellCalls().size() << L" boxes="
            << boxes.Boxes().size() << L" dialogs=" << dialogs->Count() << L" goTo="
            << (window->frame_commands().go_to_frame_dialog().GetHwnd() != nullptr) << L" crop="
            << (window->size_commands().crop_dialog().GetHwnd() != nullptr) << L" rectangle="
            << (window->size_commands().fullscreen_dialog().GetHwnd() != nullptr) << L" height="
            << (window->zoom_commands().display_size_dialog().GetHwnd() != nullptr) << L" properties="
            << (window->frame_commands().properties_dialog() != nullptr) << L" file=" << FileTime() << L" player="
            << static_cast<void*>(player);
        if (player) {
            out << L" paused=" << player->IsPaused() << L" zoom=" << player->CurrentZoomScale() << L" rate="
                << player->PlayerVideoFrameRate() << L" rect=" << RectText(ChildRect(Player()))
                << L" subtitles=" << player->GetConstSubtitles().Count() << L" narration="
                << player->GetConstNarration().Count() << L" dirty=" << player->GetConstSubtitles().IsDirty()
                << player->GetConstNarration().IsDirty();
        }
        return out.str();
    }
    unsigned long long FileTime() const {
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(clip.c_str(), GetFileExInfoStandard, &data)) return 0;
        return (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) |
               data.ftLastWriteTime.dwLowDateTime;
    }
    static RECT WindowRect(HWND hwnd) {
        RECT r{};
        GetWindowRect(hwnd, &r);
        return r;
    }

    // The key through the main loop's translation, Control held as the thread's key state says.
    void Press(const Key& key) {
        BYTE state[256] = {};
        GetKeyboardState(state);
        const BYTE control = state[VK_CONTROL];
        state[VK_CONTROL] = key.ctrl ? 0x80 : 0;
        SetKeyboardState(state);
        MSG message{Player() ? Player() : window->GetHwnd(), WM_KEYDOWN, key.vk, 1, 0, {}};
        window->process_message(message, keys);
        state[VK_CONTROL] = control;
        SetKeyboardState(state);
        kyvtest::PumpMessages();
    }

    // Every command greyed in this state: greyed in the menu bar when windowed (the menus and the
    // guard read one rule), and nothing changes when it is sent from a menu or the context menu, as
    // an accelerator's command, or by its keys.
    void ExpectGreyedDoNothing(FileState state) {
        const bool full = window->is_full_screen();
        SCOPED_TRACE(std::string(kStateNames[state]) + (full ? ", full screen" : ", windowed"));
        // No changes in the lists (a list never loaded, and a new subtitle size, count as changes
        // until saved): Save Subtitles is greyed.
        if (window->player()) {
            window->player()->GetSubtitles().SetDirty(false);
            window->player()->GetNarration().SetDirty(false);
            window->update_menus();
        }
        int greyed = 0;
        for (const Row& row : Table()) {
            SCOPED_TRACE(row.id);
            const bool expected = (full ? row.fullScreen : row.windowed)[state] == 'G';
            EXPECT_EQ(window->command_enabled(row.id), !expected);
            if (!full && Exists(row.id)) {
                EXPECT_EQ(Greyed(row.id), expected);
            }
            if (!expected) continue;
            ++greyed;
            for (WPARAM source : {WPARAM(0), WPARAM(1)}) {
                const std::wstring before = Seen();
                SendMessageW(*window, WM_COMMAND, MAKEWPARAM(row.id, source), 0);
                kyvtest::PumpMessages();
                EXPECT_EQ(Seen(), before) << (source ? "as an accelerator's command" : "as a menu's command");
            }
            for (const Key& key : row.keys) {
                const std::wstring before = Seen();
                Press(key);
                EXPECT_EQ(Seen(), before) << "by the key " << key.vk << (key.ctrl ? " with Control" : "");
            }
        }
        EXPECT_GT(greyed, 0);
    }

    kyvtest::TempFolder folder;
    std::wstring clip;
    HACCEL keys = nullptr;
    KYV::FileDialogFunction previousDialog = nullptr;
    // Any dialog that shows (a modal one is cancelled at once, so no command waits for a person).
    std::unique_ptr<BoxWatcher> dialogs =
        std::make_unique<BoxWatcher>(GetCurrentProcessId(), GetCurrentThreadId(), IDCANCEL);
};

// A command given a rule of greying but missing here is named, as is one of this table that has
// no rule.
TEST_F(CommandGuardTest, TheTableNamesEveryGreyableCommand) {
    std::vector<unsigned int> table, rule;
    for (const Row& row : Table()) table.push_back(row.id);
    for (unsigned int id : GreyableCommands()) rule.push_back(id);
    EXPECT_TRUE(
        kyvtest::SameItems(table, rule, [](unsigned int id) { return "command " + std::to_string(id); }));
}

TEST_F(CommandGuardTest, AGreyedCommandDoesNothingFromAnySourceWindowedOrFullScreen) {
    Create();
    ExpectGreyedDoNothing(kNoFile);

    window->open_file(clip, true, true, true);
    kyvtest::PumpMessages();
    ASSERT_TRUE(window->file_is_open());
    // The table's greys hold for the sample: two zoom levels, zoom encoded.
    ASSERT_TRUE(Player() && window->player()->CanZoom());
    ASSERT_TRUE(window->player()->IsZoomEncoded());
    window->player()->Pause();
    kyvtest::PumpMessages();
    ExpectGreyedDoNothing(kPaused);
    // The probe sees a command that is not greyed: F8 paused asks for the file to save to.
    const int asked = g_saveDialogs;
    Press({VK_F8, false});
    EXPECT_EQ(g_saveDialogs, asked + 1);

    window->player()->Play();
    kyvtest::PumpMessages();
    ExpectGreyedDoNothing(kPlaying);

    Press({VK_F5, false});
    ASSERT_TRUE(window->is_full_screen());
    ExpectGreyedDoNothing(kPlaying);
    window->player()->Pause();
    kyvtest::PumpMessages();
    ExpectGreyedDoNothing(kPaused);

    Press({'W', true});
    ASSERT_FALSE(window->file_is_open());
    ASSERT_TRUE(window->is_full_screen());
    ExpectGreyedDoNothing(kNoFile);
    // Without a file F5 still leaves full screen.
    Press({VK_F5, false});
    EXPECT_FALSE(window->is_full_screen());
    ExpectNoNewBox();
}

}  // namespace
}  // namespace apptest
