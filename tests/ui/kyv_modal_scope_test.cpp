// Every modal dialog, box and chooser of the toolkit opens inside the one modal scope: while it is
// open the thread's other windows take no input and the scope says so to the program's guard, and
// afterwards every window is as it was. The system's own boxes and dialogs open centred over the
// window they serve, not where the system would put them.
#include "ui/kyv_modal_scope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "kyv_test_host.h"
#include "ui/kyv_color_button.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_file_dialogs.h"
#include "ui/kyv_message_box.h"
#include "ui/kyv_modal_dialog.h"
#include "ui/kyv_modal_property_dialog.h"
#include "ui/kyv_window_beside.h"
#include "ui_test_resources.h"

namespace {

using kyvtest::HostWindow;

// What the dialog's own code sees while it is open.
struct Inside {
    // The defaults are the reverse of what the test expects, so a dialog that opens without ever
    // running the look cannot pass.
    bool scopeOpen = false;
    bool otherEnabled = true;
    bool looked = false;
};

// The look taken from inside the dialog of the case being run.
std::function<void()> g_look;

// Stands in for the system's box. It takes the look while the toolkit's call is still in progress
// and answers at once, so no box appears and nobody has to click.
int LookingBox(HWND, const wchar_t*, const wchar_t*, unsigned int) {
    g_look();
    return IDOK;
}

// FALSE is how the system's file dialogs report both a cancel and a failure; the error function
// passed beside this one tells the two apart.
BOOL WINAPI LookingFileDialog(LPOPENFILENAMEW) {
    g_look();
    return FALSE;
}

// Zero as the extended error marks the FALSE above as the person's cancel, not a failure.
DWORD WINAPI NoError() { return 0; }

BOOL WINAPI LookingChooser(LPCHOOSECOLORW) {
    g_look();
    return FALSE;
}

// A real template dialog that ends itself. The cancel is posted, not sent, so it is handled only
// after OnInit has returned.
class LookingDialog : public KYV::ModalDialog {
public:
    bool OnInit(HWND dialog) override {
        KYV::ModalDialog::OnInit(dialog);
        g_look();
        PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        return true;
    }
};

// One way to open something modal. The test checks the windows right after open returns, so open
// must not return before its dialog has closed.
struct Entry {
    const char* name;
    std::function<void(HWND owner)> open;
};

std::vector<Entry> Entries() {
    return {
        {"message box",
         [](HWND owner) {
             // The setter hands back the function it replaces. It is put back after the call,
             // because a later test needs the system's real box.
             const KYV::MessageBoxFunction previous = KYV::SetMessageBoxFunction(&LookingBox);
             KYV::ShowMessageBox(owner, L"Sure?", L"Question", MB_YESNO);
             KYV::SetMessageBoxFunction(previous);
         }},
        {"open dialog",
         [](HWND owner) {
             KYV::string path;
             int index = 0;
             KYV::GetOpenFilespec(owner, path, {{L"Video", L"kyv"}}, index, L"Open", true, &LookingFileDialog,
                                  &NoError);
         }},
        {"save dialog",
         [](HWND owner) {
             KYV::string path;
             int index = 0;
             KYV::GetSaveFilespec(owner, path, {{L"Bitmap", L"bmp"}}, index, L"Save", &LookingFileDialog,
                                  &NoError);
         }},
        {"template dialog",
         [](HWND owner) {
             LookingDialog dialog;
             dialog.Perform(owner, IDD_UI_TEST_MODAL, L"Range");
         }},
        {"colour chooser",
         [](HWND owner) {
             const KYV::ChooseColorDialog previous = KYV::ColorButton::SetChooser(&LookingChooser);
             KYV::ColorButton button;
             button.Create(owner, 77, L"Text colour", 10, 10, 0, 0);
             // Sent messages return only once the button has handled them, so the chooser has come
             // and gone before the previous one is put back below.
             SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
             SendMessageW(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
             KYV::ColorButton::SetChooser(previous);
         }},
        {"property dialog",
         [](HWND owner) {
             KYV::TextProperty text;
             text.SetName(L"Name:");
             KYV::ModalPropertyDialog dialog;
             dialog.Create(owner, L"Properties");
             dialog.AddItem(text);
             // The idle function is a plain function pointer and can capture nothing, so what it
             // needs travels through its data pointer.
             struct Ender {
                 HWND dialog;
                 bool done = false;
             } ender{dialog.GetHwnd()};
             dialog.DoModal(
                 [](void* data) {
                     auto* e = static_cast<Ender*>(data);
                     // The loop may have another idle turn before it handles the posted Cancel;
                     // the flag keeps the look and the Cancel to one each.
                     if (e->done) return;
                     e->done = true;
                     g_look();
                     PostMessageW(e->dialog, WM_COMMAND, 11, 0);  // Cancel
                 },
                 &ender);
         }},
    };
}

TEST(ModalScope, EveryModalEntryDisablesTheOtherWindowsAndRestoresThem) {
    HostWindow owner(300, 200, L"owner");
    HostWindow other(200, 100, L"other");
    HostWindow disabledBefore(200, 100, L"disabled before");
    // This window is disabled before any scope opens. A scope that simply enabled every window on
    // closing would fail the last check of the loop.
    EnableWindow(disabledBefore, FALSE);
    for (const Entry& entry : Entries()) {
        SCOPED_TRACE(entry.name);
        Inside inside;
        // Set anew for each entry, because it writes into that turn's own record.
        g_look = [&] {
            inside.looked = true;
            inside.scopeOpen = KYV::ModalScope::IsOpen();
            inside.otherEnabled = IsWindowEnabled(other) != FALSE;
        };
        EXPECT_FALSE(KYV::ModalScope::IsOpen());
        entry.open(owner);
        ASSERT_TRUE(inside.looked);
        EXPECT_TRUE(inside.scopeOpen);
        EXPECT_FALSE(inside.otherEnabled);
        // Afterwards every window is as it was.
        EXPECT_FALSE(KYV::ModalScope::IsOpen());
        EXPECT_TRUE(IsWindowEnabled(other));
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_FALSE(IsWindowEnabled(disabledBefore));
    }
}

TEST(ModalScope, NestedScopesGiveBackOnlyWhatEachTook) {
    HostWindow owner(300, 200, L"owner");
    HostWindow other(200, 100, L"other");
    {
        KYV::ModalScope outer(owner);
        EXPECT_FALSE(IsWindowEnabled(other));
        EXPECT_TRUE(IsWindowEnabled(owner));  // the system's loop disables it, not the scope
        {
            // Without an owner to spare, the inner scope disables the owner too. It finds the
            // other window already disabled, so on closing it gives back the owner alone and
            // leaves the other window to the outer scope.
            KYV::ModalScope inner;
            EXPECT_FALSE(IsWindowEnabled(owner));
        }
        EXPECT_TRUE(KYV::ModalScope::IsOpen());
        EXPECT_TRUE(IsWindowEnabled(owner));
        EXPECT_FALSE(IsWindowEnabled(other));
    }
    EXPECT_FALSE(KYV::ModalScope::IsOpen());
    EXPECT_TRUE(IsWindowEnabled(other));
}

// The first shown dialog of the thread, as the person sees it, with the other window's state;
// it is then cancelled as a person would.
struct Watcher {
    // The system's dialog holds the test's thread in its own loop until it closes, so a second
    // thread has to find it, measure it and cancel it.
    explicit Watcher(HWND owner, HWND other) {
        // Taken here because inside the worker the same call would give the worker's own id.
        const DWORD thread = GetCurrentThreadId();
        worker = std::thread([this, thread, owner, other] {
            // After 60 seconds without a dialog the worker gives up and found stays false, which
            // the test reports.
            const ULONGLONG deadline = GetTickCount64() + 60000;
            while (!found && GetTickCount64() < deadline) {
                EnumThreadWindows(
                    thread,
                    [](HWND w, LPARAM data) {
                        auto* self = reinterpret_cast<Watcher*>(data);
                        wchar_t name[16] = L"";
                        GetClassNameW(w, name, 16);
                        // #32770 is the system's window class for dialog boxes. Hidden ones are
                        // passed over until they show, and only the first match is kept, since the
                        // enumeration goes on after it.
                        if (!self->found && std::wstring(name) == L"#32770" && IsWindowVisible(w)) {
                            self->dialog = w;
                            self->found = true;
                        }
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(this));
                if (!found) Sleep(10);  // polling for the dialog to show, not timing anything
            }
            if (!found) return;
            // Everything is read before the cancel is posted; afterwards the dialog is destroyed
            // and the other window enabled again.
            GetWindowRect(dialog, &rect);
            dialogOwner = GetWindow(dialog, GW_OWNER);
            otherEnabled = IsWindowEnabled(other) != FALSE;
            GetWindowRect(owner, &ownerRect);
            PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
        });
    }
    // Destroying a thread that is still joinable ends the program. The test normally joins first,
    // and then this does nothing.
    ~Watcher() {
        if (worker.joinable()) worker.join();
    }
    std::atomic<bool> found{false};
    // The worker writes these plain fields without a lock, so they may be read only after it has
    // been joined.
    HWND dialog = nullptr;
    HWND dialogOwner = nullptr;
    RECT rect{}, ownerRect{};
    bool otherEnabled = true;
    std::thread worker;
};

// A window near the screen's corner: the system's boxes would open far from it.
TEST(ModalScope, TheSystemsBoxesAndFileDialogsOpenCentredOverTheirOwner) {
    HostWindow owner(360, 240, L"owner in the corner");
    const RECT work = KYV::WorkAreaOf(owner);
    SetWindowPos(owner, nullptr, work.left + 30, work.top + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    HostWindow other(200, 100, L"other");
    SetWindowPos(other, nullptr, work.left + 700, work.top + 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    const std::vector<Entry> entries = {
        {"message box", [](HWND o) { KYV::ShowMessageBox(o, L"Saved.", L"Player", MB_OK); }},
        {"open dialog",
         [](HWND o) {
             KYV::string path;
             int index = 0;
             EXPECT_FALSE(KYV::GetOpenFilespec(o, path, {{L"Video", L"kyv"}}, index, L"Open", true));
         }},
        {"save dialog",
         [](HWND o) {
             KYV::string path = L"frame";
             int index = 0;
             EXPECT_FALSE(KYV::GetSaveFilespec(o, path, {{L"Bitmap", L"bmp"}}, index, L"Save"));
         }},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        // The watcher must be running before open is called, since open returns only when the
        // watcher has cancelled the dialog.
        Watcher watcher(owner, other);
        entry.open(owner);
        watcher.worker.join();
        ASSERT_TRUE(watcher.found);
        EXPECT_EQ(watcher.dialogOwner, owner.GetHwnd());
        EXPECT_FALSE(watcher.otherEnabled);
        const RECT& d = watcher.rect;
        // The size comes from the dialog itself, so only its position is tested. Near the corner
        // the work area matters too: a dialog 500 wide, centred on an owner 360 wide at 30, would
        // start at 30 + (360 - 500) / 2 = -40, off the work area.
        const RECT expected = KYV::RectOver(watcher.ownerRect, d.right - d.left, d.bottom - d.top, work);
        EXPECT_TRUE(EqualRect(&d, &expected))
            << d.left << "," << d.top << " instead of " << expected.left << "," << expected.top;
        EXPECT_TRUE(IsWindowEnabled(other));
    }
}

}  // namespace
