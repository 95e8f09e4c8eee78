#include "ui/kyv_modal_property_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kyv_key_state_override.h"
#include "kyv_message_box_recorder.h"
#include "kyv_notification_recorder.h"
#include "kyv_test_host.h"
#include "kyv_trace_recorder.h"
#include "ui/kyv_data_property.h"
#include "ui/kyv_property_rows.h"
#include "ui/kyv_widget_helper.h"
#include "ui/kyv_window_error.h"
#include "ui/kyv_window_utils.h"

namespace {

using kyvtest::HostWindow;
using kyvtest::KeyStateOverride;
using kyvtest::TraceRecorder;

// Another top-level window of the thread that counts what reaches it.
class CountingWindow : public KYV::Window {
public:
    CountingWindow() {
        create(L"other window", 200, 100);
        SetWindowPos(m_hWnd, nullptr, 600, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        UpdateWindow(m_hWnd);
    }
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override {
        if (KYV::Window::handle_window_event(message, wParam, lParam, result)) return true;
        switch (message) {
            case WM_PAINT: {
                PAINTSTRUCT ps;
                BeginPaint(m_hWnd, &ps);
                EndPaint(m_hWnd, &ps);
                ++paints;
                result = 0;
                return true;
            }
            case WM_LBUTTONDOWN:
                ++clicks;
                return false;
            case WM_KEYDOWN:
                ++keys;
                return false;
            case WM_TIMER:
                ++ticks;
                return false;
            default:
                return false;
        }
    }
    int paints = 0, clicks = 0, keys = 0, ticks = 0;
};

// Steps run one per idle turn of the dialog's loop; each acts as the person would.
struct Script {
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    static void idle(void* data) {
        auto* script = static_cast<Script*>(data);
        if (script->next < script->steps.size()) script->steps[script->next++]();
    }
};

struct DialogFixture {
    DialogFixture() : owner(500, 400) {
        text.SetName(L"File to open:");
        text = KYV::string(L"thefile");
        colour.SetName(L"Color to apply:");
        colour = static_cast<unsigned long>(RGB(1, 2, 3));
        number.SetName(L"Count:");
        number = 4;
        dialog.Create(owner, L"KYV::ModalPropertyDialog Test");
        dialog.AddItem(text);
        dialog.AddItem(colour);
        dialog.AddItem(number);
        focusNotes.reaction = [this](KYV::Broadcaster&, int code) {
            if (code == KYV::kPropertyControlFocused) focused.push_back(GetFocus());
        };
        dialog.GetPropertyList().Subscribe(&focusNotes);
    }
    KYV::TextPropertyWindow& row(size_t i) {
        return *dynamic_cast<KYV::TextPropertyWindow*>(dialog.GetPropertyList().Items()[i]);
    }
    HostWindow owner;
    KYV::TextProperty text;
    KYV::RgbColorProperty colour;
    KYV::IntegerProperty number;
    // The controls the dialog focused, in order, each noted the moment it did so (1011).
    std::vector<HWND> focused;
    kyvtest::NotificationRecorder focusNotes;
    KYV::ModalPropertyDialog dialog;
    Script script;
};

// The other test programs share the desktop and may take the foreground, and with it this thread's
// focus, between two turns of the loop. A person's key goes to the control the dialog focused
// last: the script gives it the focus back if it was taken, and sends the key before the loop can
// see another focus change.
void type_into_focused(DialogFixture& f, wchar_t c) {
    HWND control = f.focused.back();
    if (GetFocus() != control) SetFocus(control);
    SendMessageW(control, WM_CHAR, c, 0);
}

// A key that needs no focus: posted to the control, it goes through the dialog's loop.
void post_key(HWND control, wchar_t c) { PostMessageW(control, WM_CHAR, c, 0); }

TEST(ModalPropertyDialog, EnterConfirmsWhileOtherWindowsRepaintButStayInert) {
    DialogFixture f;
    CountingWindow other;
    const int paintsBefore = other.paints;
    // Slow enough that its ticks leave the loop idle turns between them, even on a loaded machine.
    SetTimer(other, 1, 20, nullptr);
    f.script.steps = {
        [&] {
            InvalidateRect(other, nullptr, TRUE);
            PostMessageW(other, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
            PostMessageW(other, WM_KEYDOWN, 'A', 0);
        },
        [&] {
            // Idle turns come until the other window has painted and its timer has ticked.
            if (other.paints == paintsBefore || other.ticks == 0) {
                --f.script.next;
                return;
            }
            SetWindowTextW(f.row(0).ValueControl(), L"newfile");
            post_key(f.row(0).ValueControl(), 13);
        },
    };
    TraceRecorder trace;
    EXPECT_TRUE(f.dialog.DoModal(&Script::idle, &f.script));
    KillTimer(other, 1);
    ASSERT_FALSE(f.focused.empty());
    EXPECT_EQ(f.focused.front(), f.row(0).ValueControl());
    EXPECT_EQ(KYV::string(f.text), L"newfile");
    EXPECT_EQ(f.colour.GetValue(), static_cast<unsigned long>(RGB(1, 2, 3)));
    EXPECT_GT(other.paints, paintsBefore);
    EXPECT_GT(other.ticks, 0);
    EXPECT_EQ(other.clicks, 0);
    EXPECT_EQ(other.keys, 0);
    EXPECT_TRUE(trace.Contains(L"ModalPropertyDialog's Okay button clicked\n"));
}

TEST(ModalPropertyDialog, IsLaidOutAroundItsRowsAndKeepsItsMinimumSize) {
    DialogFixture f;
    RECT client{}, outer{}, ownerRect{};
    RECT list{}, ok{}, cancel{};
    int maxRight = 0;
    MINMAXINFO limits{};
    RECT shrunk{}, grown{};
    // The rows' extent once the list has its default width, from which the dialog is sized.
    KYV::PropertyListWindow& rows = f.dialog.GetPropertyList();
    SetWindowPos(rows, nullptr, 0, 0, rows.GetDefaultWidth(), rows.decorated_height(),
                 SWP_NOZORDER | SWP_NOMOVE);
    for (KYV::PropertyWindow* row : rows.Items())
        maxRight = std::max(maxRight, static_cast<int>(KYV::GetChildrenBounds(*row).right));
    RECT lastRow{};
    f.script.steps = {[&] {
        GetClientRect(f.dialog, &client);
        GetWindowRect(f.dialog, &outer);
        GetWindowRect(f.owner, &ownerRect);
        KYV::child_decorated_rect(f.dialog.GetPropertyList(), list);
        KYV::child_decorated_rect(f.dialog.OkButton(), ok);
        KYV::child_decorated_rect(f.dialog.CancelButton(), cancel);
        KYV::child_decorated_rect(*rows.Items().back(), lastRow);
        SendMessageW(f.dialog, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
        SetWindowPos(f.dialog, nullptr, 0, 0, 60, 60, SWP_NOMOVE | SWP_NOZORDER);
        GetWindowRect(f.dialog, &shrunk);
        SetWindowPos(f.dialog, nullptr, 0, 0, KYV::width(outer) + 100, KYV::height(outer) + 100,
                     SWP_NOMOVE | SWP_NOZORDER);
        GetWindowRect(f.dialog, &grown);
        post_key(f.row(0).ValueControl(), 27);
    }};
    EXPECT_FALSE(f.dialog.DoModal(&Script::idle, &f.script));
    EXPECT_EQ(list.left, 10);
    EXPECT_EQ(list.top, 10);
    EXPECT_EQ(client.right, maxRight + 20);
    EXPECT_EQ(client.bottom, (list.bottom - list.top) + 70);
    EXPECT_EQ(ok.left, client.right - 164);
    EXPECT_EQ(cancel.left, client.right - 85);
    EXPECT_EQ(cancel.top, client.bottom - 36);
    EXPECT_EQ(cancel.right - cancel.left, 75);
    EXPECT_EQ(cancel.bottom - cancel.top, 26);
    EXPECT_EQ(outer.left, ownerRect.left + (KYV::width(ownerRect) - KYV::width(outer)) / 2);
    EXPECT_EQ(outer.top, ownerRect.top + (KYV::height(ownerRect) - KYV::height(outer)) / 2);
    EXPECT_EQ(limits.ptMinTrackSize.x, KYV::width(outer));
    EXPECT_EQ(limits.ptMinTrackSize.y, KYV::height(outer));
    EXPECT_EQ(limits.ptMaxTrackSize.y, KYV::height(outer));
    EXPECT_EQ(KYV::width(shrunk), KYV::width(outer));
    EXPECT_EQ(KYV::height(shrunk), KYV::height(outer));
    EXPECT_EQ(KYV::width(grown), KYV::width(outer) + 100);
    EXPECT_EQ(KYV::height(grown), KYV::height(outer));
    EXPECT_EQ(KYV::string(f.text), L"thefile");
    // The rows stay inside the dialog.
    EXPECT_LE(list.left + lastRow.right, client.right);
    EXPECT_FALSE(IsWindowVisible(f.dialog));
}

TEST(ModalPropertyDialog, TabAndShiftTabWrapThroughTheControls) {
    DialogFixture f;
    KeyStateOverride keys;
    f.script.steps = {
        [&] {
            keys.Hold(VK_SHIFT);
            type_into_focused(f, 9);
        },
        [&] {
            keys.ReleaseAll();
            type_into_focused(f, 9);
        },
        [&] { type_into_focused(f, 9); },
        [&] { type_into_focused(f, 9); },
        [&] { type_into_focused(f, 27); },
    };
    EXPECT_FALSE(f.dialog.DoModal(&Script::idle, &f.script));
    HWND first = f.row(0).ValueControl();
    HWND swatch = f.dialog.GetPropertyList().Items()[1]->GetFirstFocusableElement();
    HWND last = f.row(2).ValueControl();
    // The start, then one control per Tab or Shift+Tab; Escape focuses nothing.
    EXPECT_EQ(f.focused, (std::vector<HWND>{first, last, first, swatch, last}));
}

TEST(ModalPropertyDialog, TheOkButtonConfirms) {
    DialogFixture f;
    f.script.steps = {[&] {
        SetWindowTextW(f.row(2).ValueControl(), L"12");
        PostMessageW(f.dialog.OkButton(), BM_CLICK, 0, 0);
    }};
    EXPECT_TRUE(f.dialog.DoModal(&Script::idle, &f.script));
    EXPECT_EQ(f.number.GetValue(), 12);
}

TEST(ModalPropertyDialog, ABadValueKeepsTheDialogOpenWithItsOwnErrorBoxAndTheFocusOnTheRow) {
    kyvtest::MessageBoxRecorder boxes;
    DialogFixture g;
    bool visibleAfterError = false;
    HWND focusAfterError = nullptr;
    g.script.steps = {
        [&] {
            SetWindowTextW(g.row(2).ValueControl(), L"twelve");
            SetFocus(g.row(0).ValueControl());
            PostMessageW(g.dialog.OkButton(), BM_CLICK, 0, 0);
        },
        [&] {
            visibleAfterError = IsWindowVisible(g.dialog) != FALSE;
            // What the dialog focused last (the desktop's other programs may take the focus).
            focusAfterError = g.focused.empty() ? nullptr : g.focused.back();
            SetWindowTextW(g.row(2).ValueControl(), L"13");
            PostMessageW(g.dialog.OkButton(), BM_CLICK, 0, 0);
        },
    };
    EXPECT_TRUE(g.dialog.DoModal(&Script::idle, &g.script));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].owner, HWND(g.dialog));
    EXPECT_EQ(boxes.Boxes()[0].text, L"'twelve' is not an integer");
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
    EXPECT_TRUE(visibleAfterError);
    EXPECT_EQ(focusAfterError, g.row(2).ValueControl());
    EXPECT_EQ(g.number.GetValue(), 13);
    EXPECT_FALSE(KYV::HasWindowError());
}

// OK with a bad value in a later row writes no row: the rows before it keep their properties'
// values (a Cancel then leaves everything as it was) while their fields keep what was typed.
// Corrected, OK writes every row.
TEST(ModalPropertyDialog, OkWritesEveryRowOrNone) {
    kyvtest::MessageBoxRecorder boxes;
    DialogFixture f;
    std::wstring textFieldAfterError;
    f.script.steps = {
        [&] {
            SetWindowTextW(f.row(0).ValueControl(), L"another file");
            SetWindowTextW(f.row(2).ValueControl(), L"twelve");
            PostMessageW(f.dialog.OkButton(), BM_CLICK, 0, 0);
        },
        [&] {
            wchar_t text[64] = L"";
            GetWindowTextW(f.row(0).ValueControl(), text, 64);
            textFieldAfterError = text;
            PostMessageW(f.dialog.CancelButton(), BM_CLICK, 0, 0);
        },
    };
    EXPECT_FALSE(f.dialog.DoModal(&Script::idle, &f.script));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"'twelve' is not an integer");
    EXPECT_EQ(textFieldAfterError, L"another file");
    KYV::string text;
    EXPECT_EQ(f.text.GetValue(text), L"thefile");
    EXPECT_EQ(f.colour.GetValue(), static_cast<unsigned long>(RGB(1, 2, 3)));
    EXPECT_EQ(f.number.GetValue(), 4);

    DialogFixture g;
    g.script.steps = {
        [&] {
            SetWindowTextW(g.row(0).ValueControl(), L"another file");
            SetWindowTextW(g.row(2).ValueControl(), L"twelve");
            PostMessageW(g.dialog.OkButton(), BM_CLICK, 0, 0);
        },
        [&] {
            SetWindowTextW(g.row(2).ValueControl(), L"12");
            PostMessageW(g.dialog.OkButton(), BM_CLICK, 0, 0);
        },
    };
    EXPECT_TRUE(g.dialog.DoModal(&Script::idle, &g.script));
    EXPECT_EQ(g.text.GetValue(text), L"another file");
    EXPECT_EQ(g.number.GetValue(), 12);
}

HWND g_closeLater = nullptr;
void CALLBACK close_later(HWND, UINT, UINT_PTR id, DWORD) {
    KillTimer(nullptr, id);
    PostMessageW(g_closeLater, WM_CLOSE, 0, 0);
}

TEST(ModalPropertyDialog, WithoutAnIdleFunctionItWaitsAndClosingCancels) {
    DialogFixture f;
    g_closeLater = f.dialog;
    SetTimer(nullptr, 0, 1, close_later);
    TraceRecorder trace;
    EXPECT_FALSE(f.dialog.DoModal(nullptr, nullptr));
    EXPECT_FALSE(f.dialog.exists());
    EXPECT_TRUE(trace.Contains(L"ModalPropertyDialog's Cancel button clicked\n"));
    // The quit that ended the loop went with the window; the outer loop sees none.
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST(ModalPropertyDialog, AQuitForTheThreadEndsItAndStaysForTheOuterLoop) {
    DialogFixture f;
    f.script.steps = {[] { PostQuitMessage(5); }};
    EXPECT_FALSE(f.dialog.DoModal(&Script::idle, &f.script));
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
}

}  // namespace
