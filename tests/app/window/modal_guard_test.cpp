// Nothing changes the open file beneath a modal dialog or box: each command's dialog is opened and,
// from inside it, the file is closed, another is opened (the open dialog and a recent file), one is
// dropped, the options window applies a change that reopens the file, and the frame cache is
// resized. Every one of them is refused; the command then acts on the file it was opened for.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/dialogs/PlaySubrangeDialog.h"
#include "app/prefs/VelomaPlayerOptionsWindow.h"
#include "app/resources/resource.h"
#include "app/window/FrameSaving.h"
#include "common/kyv_filelib.h"
#include "support/box_watcher.h"
#include "support/command_fixture.h"
#include "support/dropped_files.h"
#include "support/inside_dialog.h"
#include "tests/media/support/SubtitleTestSupport.h"
#include "ui/kyv_modal_scope.h"
#include "ui/kyv_property_rows.h"
#include "ui/kyv_property_window.h"

using namespace KYV::shell;

namespace apptest {
namespace {

InsideNextDialog* g_inside = nullptr;
std::wstring g_savePath;

// The save dialog of "Save Current Frame": the interference from inside it, then the path chosen.
BOOL WINAPI SaveDialogWithInterference(LPOPENFILENAMEW record) {
    if (g_inside) g_inside->RunNow(nullptr);
    wcsncpy(record->lpstrFile, g_savePath.c_str(), record->nMaxFile);
    record->nFilterIndex = 2;  // "Windows bitmap", after "Veloma image"
    return TRUE;
}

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
        VelomaPlayerOptionsWindow& options = *window->options_window();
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
        SendMessageW(window->options_window()->GetButton(VelomaPlayerOptionsWindow::kApplyButton), BM_CLICK,
                     0, 0);
    }

protected:
    // What a person or another program can send while the dialog is open.
    void Interfere() {
        HWND main = *window;
        SendMessageW(main, WM_COMMAND, ID_FILE_CLOSE, 0);
        SendMessageW(main, WM_COMMAND, ID_FILE_OPEN, 0);
        SendMessageW(main, WM_COMMAND, ID_FILE_MRU_1, 0);
        SendMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(other)), 0);
        ChangeBufferedReadingInTheOptions();
        ApplyTheOptions();
        SendMessageW(main, WM_COMMAND, cacheCommand, 0);
        interfered = true;
        scopeOpen = KYV::ModalScope::IsOpen();
    }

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
    window->create_tool_window(ID_WINDOW_OPTIONS, false);  // its Apply is pressed beneath each dialog
    window->mru_list().Add(other);
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        ASSERT_NO_FATAL_FAILURE(OpenPaused(clip));
        if (row.prepare) row.prepare(*this);
        const bool buffered = Prefs().bufferFileReading;
        const int cache = Prefs().playerFrameCacheSize;
        cacheCommand = cache == 256 ? ID_CACHE_MEDIUM : ID_CACHE_TINY;
        interfered = scopeOpen = false;
        // A dialog or box that anything else opened is cancelled by a person at once; the command's
        // own is answered from inside.
        BoxWatcher others(GetCurrentProcessId(), GetCurrentThreadId(), IDYES);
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
        // The command's own dialog was the only one; nothing asked to rewind or reopen beneath it.
        std::vector<std::wstring> captions;
        // (A box read as it went has no caption left to read.)
        for (const BoxWatcher::Box& box : others.Boxes())
            if (box.caption != row.own && !box.caption.empty()) captions.push_back(box.caption);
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
        EXPECT_FALSE(KYV::ModalScope::IsOpen());
        // Every window takes input again.
        EXPECT_TRUE(IsWindowEnabled(*window));
        EXPECT_TRUE(IsWindowEnabled(*window->options_window()));
        if (window->file_is_open()) {
            window->subtitle_commands().player_closed();
            window->command_close_file();
        }
        if (KYV::file_exists(g_savePath)) DeleteFileW(g_savePath.c_str());
    }
}

}  // namespace
}  // namespace apptest
