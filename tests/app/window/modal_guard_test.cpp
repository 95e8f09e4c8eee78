// Nothing changes the open file beneath a modal dialog or box: each command's dialog is opened and,
// from inside it, the file is closed, another is opened (the open dialog and a recent file), one is
// dropped, the options window applies a change that reopens the file, the frame cache is resized,
// OK is pressed in every modeless dialog that stands open (go to a frame, crop, display height,
// full-screen rectangle, library folders), keys and clicks go to the picture (a step, a seek, the
// context menu, a Shift+click for the magnifier), the magnifier is told to zoom and to save its
// image, a box is shown over a dialog that the modal dialog holds, and the session asks to end.
// Every one of them is refused; the command then acts on the file it was opened for.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/dialogs/PlaySubrangeDialog.h"
#include "app/magnifier/MagnifierWindow.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "app/resources/resource.h"
#include "app/window/FrameSaving.h"
#include "common/kyv_filelib.h"
#include "support/box_watcher.h"
#include "support/command_fixture.h"
#include "support/dropped_files.h"
#include "support/inside_dialog.h"
#include "support/window_search.h"
#include "tests/media/support/SubtitleTestSupport.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_modal_scope.h"
#include "ui/kyv_property_rows.h"
#include "ui/kyv_property_window.h"
#include "ui/support/kyv_key_state_override.h"

using namespace KYV::shell;

namespace apptest {
namespace {

InsideNextDialog* g_inside = nullptr;
std::wstring g_savePath;

// The save dialog of "Save Current Frame": the interference from inside it, then the path chosen.
// As the system's dialog does, it holds its owner disabled while it is open.
BOOL WINAPI SaveDialogWithInterference(LPOPENFILENAMEW record) {
    EnableWindow(record->hwndOwner, FALSE);
    if (g_inside) g_inside->RunNow(nullptr);
    EnableWindow(record->hwndOwner, TRUE);
    wcsncpy(record->lpstrFile, g_savePath.c_str(), record->nMaxFile);
    record->nFilterIndex = 2;  // "Windows bitmap", after "Veloma image"
    return TRUE;
}

// Counts the menus that the thread shows and closes each as a person would, by Escape: a menu
// opened beneath a dialog would otherwise hold the case in its loop.
class MenuCloser {
public:
    explicit MenuCloser(DWORD thread) : m_thread(thread) {
        m_worker = std::thread([this] {
            std::vector<HWND> seen;
            while (!m_stop) {
                if (HWND menu = ShownMenu(m_thread)) {
                    if (std::find(seen.begin(), seen.end(), menu) == seen.end()) {
                        seen.push_back(menu);
                        ++m_seen;
                    }
                    PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 0);
                }
                Sleep(10);  // polling for a menu to appear, not timing anything
            }
        });
    }
    ~MenuCloser() {
        m_stop = true;
        m_worker.join();
    }
    size_t Seen() const { return m_seen; }

private:
    DWORD m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<size_t> m_seen{0};
    std::thread m_worker;
};

unsigned long long SizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

void SetField(HWND dialog, int id, const wchar_t* text) { SetDlgItemTextW(dialog, id, text); }
void Press(HWND dialog, int id) { PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }

class ModalGuardTest : public CommandTest {
public:
    // For the table's rows.
    using AppWindowTest::window;
    using CommandTest::Command;

protected:
    void SetUp() override {
        CommandTest::SetUp();
        Prefs().Set(Prefs().pauseOnOpen, true);
        clip = folder.path(L"clip.mkv");
        other = folder.path(L"other.mkv");
        ASSERT_TRUE(CopyFileW(Sample().c_str(), clip.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW(Sample().c_str(), other.c_str(), FALSE));
        g_savePath = folder.path(L"frame.bmp");
        previousSaveDialog = SetSaveFileDialog(&SaveDialogWithInterference);
    }
    void TearDown() override {
        SetSaveFileDialog(previousSaveDialog == &::GetSaveFileNameW ? nullptr : previousSaveDialog);
        g_inside = nullptr;
        CommandTest::TearDown();
    }

public:
    // The options window's row of buffered reading, set against the preference.
    void ChangeBufferedReadingInTheOptions() {
        VelomaPlayerOptionsWindow& options = *OptionsWindowOf(*window);
        for (KYV::PropertyWindow* item : options.GetPropertyList()->Items()) {
            auto* group = dynamic_cast<KYV::PropertyListWindow*>(item);
            if (!group) continue;
            for (KYV::PropertyWindow* row : group->Items()) {
                if (row->GetConstData() != &Prefs().bufferFileReadingProperty) continue;
                auto* check = dynamic_cast<KYV::BooleanPropertyWindow*>(row);
                ASSERT_NE(check, nullptr);
                SendMessageW(check->CheckBox(), BM_SETCHECK,
                             Prefs().bufferFileReading ? BST_UNCHECKED : BST_CHECKED, 0);
                return;
            }
        }
        FAIL() << "no row of buffered reading";
    }

public:
    void ApplyTheOptions() {
        SendMessageW(OptionsWindowOf(*window)->GetButton(VelomaPlayerOptionsWindow::kApplyButton), BM_CLICK,
                     0, 0);
    }

    // The modeless dialogs stand open over the clip, each holding values that would change the
    // clip, the window or the preferences; the hidden magnifier knows the clip.
    void OpenModelessDialogs() {
        const std::wstring root = folder.path(L"");
        const struct {
            unsigned int command;
            KYV::UserParametersDialog* dialog;
            std::vector<std::wstring> values;
        } dialogs[] = {
            {ID_VIEW_GO_TO_FRAME, &window->frame_commands().go_to_frame_dialog(), {L"9"}},
            {ID_VIEW_CROP_BOTTOM, &window->size_commands().crop_dialog(), {L"16"}},
            {ID_FULLSCREEN_MANUAL,
             &window->size_commands().fullscreen_dialog(),
             {L"1", L"2", L"300", L"400"}},
            {ID_MODFILE_DISPLAY_SIZE, &window->zoom_commands().display_size_dialog(), {L"100"}},
            {ID_LIBRARIES_FOLDERS, &window->library_commands().dialog(), {root, root, root, root}},
        };
        modeless.clear();
        for (const auto& d : dialogs) {
            Command(d.command);
            ASSERT_TRUE(IsWindow(d.dialog->GetHwnd())) << d.command;
            for (size_t i = 0; i < d.values.size(); ++i)
                SetWindowTextW(d.dialog->GetField(int(i)), d.values[i].c_str());
            modeless.push_back(d.dialog->GetHwnd());
        }
        // A tool window is made when first shown; this one stands made and hidden, as after a
        // person closed it, so that its commands have a window to reach.
        if (!MagnifierWindowOf(*window)) window->tools().create(ID_TOGGLE_MAGNIFIER, false);
        MagnifierWindowOf(*window)->DrawFrame(window->player());
    }
    void CloseModelessDialogs() {
        for (HWND dialog : modeless)
            if (IsWindow(dialog)) SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        modeless.clear();
    }

    // What the window shows and holds that the probe's roads would change.
    struct State {
        int frame = 0;
        unsigned long long file = 0;
        bool magnifierShown = false;
        double magnifierScale = 0;
        RECT fullScreen{};
        std::vector<std::wstring> roots;
    };
    State Now() const {
        State state;
        state.frame = window->player() ? window->player()->CurrentLogicalVideoFrame() : 0;
        state.file = window->file_serial();
        state.magnifierShown = IsWindowVisible(*MagnifierWindowOf(*window)) != FALSE;
        state.magnifierScale = MagnifierWindowOf(*window)->GetScale();
        state.fullScreen = window->prefs().fullScreenRect;
        for (const KYV::string& root : window->prefs().libraryRoots) state.roots.push_back(root);
        return state;
    }

protected:
    // What a person or another program can send while the dialog is open.
    void Interfere() {
        before = Now();
        DialogsOpened opened;
        HWND main = *window;
        SendMessageW(main, WM_COMMAND, ID_FILE_CLOSE, 0);
        SendMessageW(main, WM_COMMAND, ID_FILE_OPEN, 0);
        SendMessageW(main, WM_COMMAND, ID_FILE_MRU_1, 0);
        SendMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(other)), 0);
        ChangeBufferedReadingInTheOptions();
        ApplyTheOptions();
        SendMessageW(main, WM_COMMAND, cacheCommand, 0);
        // The modeless dialogs' OK, as a click and as Enter give it.
        for (HWND dialog : modeless) {
            HWND ok = GetDlgItem(dialog, IDOK);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
            SendMessageW(dialog, WM_COMMAND, IDOK, 0);
        }
        // The picture's keys and clicks: a step, a seek, the context menu, a Shift+click.
        if (KYV::DovivozEravereWindow* player = window->player()) {
            HWND picture = player->GetHwnd();
            SendMessageW(picture, WM_KEYDOWN, VK_RIGHT, 1);
            SendMessageW(picture, WM_KEYUP, VK_END, 1);
            SendMessageW(picture, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
            SendMessageW(picture, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
            kyvtest::KeyStateOverride keys;
            keys.Hold(VK_SHIFT);
            SendMessageW(picture, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(30, 30));
            SendMessageW(picture, WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(30, 30));
        }
        SendMessageW(main, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(main), MAKELPARAM(-1, -1));
        // The magnifier's commands: a zoom, and its save dialog.
        HWND magnifier = *MagnifierWindowOf(*window);
        SendMessageW(magnifier, WM_COMMAND, MagnifierWindow::kCmd800, 0);
        SendMessageW(magnifier, WM_COMMAND, MagnifierWindow::kCmdSaveMagnifierImage, 0);
        // A box over a dialog that the modal dialog holds leaves that dialog held.
        KYV::ShowMessageBox(modeless.front(), L"A probe's box.", kProbeBox, MB_OK);
        heldAfterBox = !IsWindowEnabled(modeless.front());
        // The session's end asks nothing: unsaved edits keep the session, until the dialog is done.
        endSession = SendMessageW(main, WM_QUERYENDSESSION, 0, 0);
        during = Now();
        openedInside = opened.Captions();
        interfered = true;
        scopeOpen = KYV::ModalScope::IsOpen();
    }
    static constexpr const wchar_t* kProbeBox = L"Probe";

    std::vector<HWND> modeless;
    State before, during;
    std::vector<std::wstring> openedInside;
    bool heldAfterBox = false;
    LRESULT endSession = -1;

    kyvtest::TempFolder folder;
    std::wstring clip, other;
    KYV::FileDialogFunction previousSaveDialog = nullptr;
    unsigned int cacheCommand = ID_CACHE_TINY;
    bool interfered = false;
    bool scopeOpen = false;
};

struct Row {
    const char* name;
    // Before the command, with the clip open and paused.
    std::function<void(ModalGuardTest&)> prepare;
    // The command, as its menu item or key sends it.
    std::function<void(ModalGuardTest&)> command;
    // What the person does in the dialog once the messages have arrived.
    std::function<void(HWND dialog)> answer;
    // The caption of the dialog answered from inside, and of the boxes the command shows after it.
    std::wstring own;
    std::vector<std::wstring> after;
    // Whether the clip is still open afterwards (a reopen keeps it) and what the command did to it.
    bool clipOpen;
    std::function<void(ModalGuardTest&)> check;
};

std::vector<Row> Rows() {
    auto post = [](unsigned int id) { return [id](ModalGuardTest& t) { t.Command(id); }; };
    auto button = [](int id) { return [id](HWND dialog) { Press(dialog, id); }; };
    auto subtitle = [](const wchar_t* text) {
        return [text](HWND dialog) {
            SetField(dialog, IDC_SUBTITLE_TEXT, text);
            Press(dialog, IDOK);
        };
    };
    auto addSubtitleAtTheFrame = [](ModalGuardTest& t) {
        t.window->player()->AddSubtitle(kyvtest::item(L"on screen", 0, 400));
        t.window->subtitle_commands().mark_edits();
        t.window->update_menus();
    };
    auto texts = [](ModalGuardTest& t) {
        std::vector<std::wstring> out;
        const KYV::Subtitles& list = t.window->player()->GetConstSubtitles();
        for (int i = 0; i < list.Count(); ++i) out.push_back(list.GetConst(i).GetText());
        return out;
    };
    return {
        {"Add Subtitle",
         nullptr,
         post(ID_SUBTITLE_ADD),
         subtitle(L"added inside"),
         L"Add New Subtitle",
         {},
         true,
         [texts](ModalGuardTest& t) { EXPECT_EQ(texts(t), std::vector<std::wstring>{L"added inside"}); }},
        {"Edit Subtitle",
         addSubtitleAtTheFrame,
         post(ID_SUBTITLE_EDIT),
         subtitle(L"edited inside"),
         L"Edit Subtitle",
         {},
         true,
         [texts](ModalGuardTest& t) { EXPECT_EQ(texts(t), std::vector<std::wstring>{L"edited inside"}); }},
        {"Save Current Frame",
         nullptr,
         post(ID_FILE_SAVE_FRAME),
         nullptr,
         L"",
         {L"VELOMA WQN 3.1 Video Player"},
         true,
         [](ModalGuardTest&) { EXPECT_GT(SizeOf(g_savePath), 0u); }},
        {"Play Range",
         nullptr,
         post(ID_SET_PLAYBACK_RANGE),
         [](HWND dialog) {
             SetField(dialog, PlaySubrangeDialog::kStartField, L"00:00:00.000");
             SetField(dialog, PlaySubrangeDialog::kEndField, L"00:00:00.200");
             Press(dialog, IDOK);
         },
         L"Play Subrange",
         {},
         true,
         nullptr},
        {"Frame cache size",
         nullptr,
         post(ID_CACHE_SMALL),
         button(IDYES),
         L"Rewind file?",
         {},
         true,
         [](ModalGuardTest& t) { EXPECT_EQ(t.window->prefs().playerFrameCacheSize, 512); }},
        {"Buffered reading",
         nullptr,
         post(ID_BUFFERED_READING),
         button(IDYES),
         L"Rewind file?",
         {},
         true,
         nullptr},
        {"Options Apply",
         nullptr,
         [](ModalGuardTest& t) {
             t.ChangeBufferedReadingInTheOptions();
             t.ApplyTheOptions();
             kyvtest::PumpMessages();
         },
         button(IDYES),
         L"File Reopen Required",
         {},
         true,
         nullptr},
        {"Open",
         nullptr,
         post(ID_FILE_OPEN),
         button(IDCANCEL),
         L"Open Media File for Playing",
         {},
         true,
         nullptr},
        {"Close with unsaved edits",
         addSubtitleAtTheFrame,
         post(ID_FILE_CLOSE),
         button(IDNO),
         L"Unsaved Subtitles",
         {},
         false,
         nullptr},
    };
}

TEST_F(ModalGuardTest, NothingReachesTheFileBeneathACommandsDialog) {
    Create();
    window->tools().create(ID_WINDOW_OPTIONS, false);  // its Apply is pressed beneath each dialog
    window->mru_list().Add(other);
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(OpenPaused(clip));
        if (row.prepare) row.prepare(*this);
        ASSERT_NO_FATAL_FAILURE(OpenModelessDialogs());
        const bool unsaved = window->has_unsaved_subtitle_edits();
        const bool buffered = Prefs().bufferFileReading;
        const int cache = Prefs().playerFrameCacheSize;
        cacheCommand = cache == 256 ? ID_CACHE_MEDIUM : ID_CACHE_TINY;
        interfered = scopeOpen = false;
        // A dialog or box that anything else opened is cancelled by a person at once; the command's
        // own is answered from inside.
        MenuCloser menus(GetCurrentThreadId());
        BoxWatcher others(GetCurrentProcessId(), GetCurrentThreadId(), IDYES, {}, modeless);
        InsideNextDialog inside([&](HWND dialog) {
            Interfere();
            if (dialog && row.answer) row.answer(dialog);
        });
        g_inside = &inside;
        row.command(*this);
        kyvtest::PumpMessages();
        g_inside = nullptr;
        ASSERT_TRUE(interfered);
        EXPECT_TRUE(scopeOpen);
        EXPECT_EQ(menus.Seen(), 0u);
        // No dialog opened beneath the command's, the probe's own box aside.
        EXPECT_EQ(openedInside, std::vector<std::wstring>{kProbeBox});
        EXPECT_TRUE(heldAfterBox);
        EXPECT_EQ(endSession, unsaved ? FALSE : TRUE);
        // The command's own dialog was the only one; nothing asked to rewind or reopen beneath it.
        std::vector<std::wstring> captions;
        // (A box read as it went has no caption left to read.)
        for (const BoxWatcher::Box& box : others.Boxes())
            if (box.caption != row.own && box.caption != kProbeBox && !box.caption.empty())
                captions.push_back(box.caption);
        EXPECT_EQ(captions, row.after);
        // Neither the dropped nor the recent file was opened, nor the cache or reading changed from
        // beneath; the command acted on the clip.
        EXPECT_EQ(window->file_is_open(), row.clipOpen);
        if (row.clipOpen) {
            EXPECT_EQ(window->file_path(), clip);
        }
        const std::string name = row.name;
        if (name != "Buffered reading" && name != "Options Apply") {
            EXPECT_EQ(Prefs().bufferFileReading, buffered);
        }
        if (name != "Frame cache size") {
            EXPECT_EQ(Prefs().playerFrameCacheSize, cache);
        }
        if (row.check) row.check(*this);
        // Nothing of the modeless dialogs, the picture's input or the magnifier reached the clip,
        // the window or the preferences while the dialog was open.
        EXPECT_EQ(during.frame, before.frame);
        EXPECT_EQ(during.file, before.file);
        EXPECT_EQ(during.magnifierShown, before.magnifierShown);
        EXPECT_EQ(during.magnifierScale, before.magnifierScale);
        EXPECT_TRUE(EqualRect(&during.fullScreen, &before.fullScreen));
        EXPECT_EQ(during.roots, before.roots);
        for (HWND dialog : modeless) {
            EXPECT_TRUE(IsWindow(dialog));
            EXPECT_TRUE(IsWindowEnabled(dialog));
        }
        CloseModelessDialogs();
        EXPECT_FALSE(KYV::ModalScope::IsOpen());
        // Every window takes input again.
        EXPECT_TRUE(IsWindowEnabled(*window));
        EXPECT_TRUE(IsWindowEnabled(*OptionsWindowOf(*window)));
        if (window->file_is_open()) {
            window->subtitle_commands().player_closed();
            window->command_close_file();
        }
        if (KYV::file_exists(g_savePath)) DeleteFileW(g_savePath.c_str());
    }
}

}  // namespace
}  // namespace apptest
