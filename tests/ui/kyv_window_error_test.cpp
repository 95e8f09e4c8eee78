/*
 * Exercises how an exception thrown while a window handles a message is kept and thrown again
 * later, outside the handler. A test window throws from its handler, the test sees SendMessageW or
 * resize return normally, and the kept error is then taken either by RethrowWindowError directly
 * or by the message loop. The kept error is state shared between tests and outlives the window
 * that caused it, so each test begins by discarding whatever is left.
 */
#include "ui/kyv_window_error.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/kyv_error.h"
#include "kyv_message_pump.h"
#include "ui/kyv_window.h"

namespace {

constexpr UINT kThrowNow = WM_APP + 40;

// Throws from its handling: on WM_SIZE (which SetWindowPos sends from inside the system)
// and on a posted message, with whatever the test chose.
class ThrowingWindow : public KYV::Window {
public:
    bool handle_window_event(unsigned int message, unsigned long long wParam, long long lParam,
                             long long& result) override {
        // The base class goes first, and a message it reports as handled never reaches the
        // throwing branch.
        if (KYV::Window::handle_window_event(message, wParam, lParam, result)) return true;
        if ((message == WM_SIZE && throwOnSize) || (message == WM_CLOSE && throwOnClose) ||
            message == kThrowNow) {
            // Counted before the call, because a thrower that throws never comes back here.
            ++throws;
            thrower();
        }
        return false;
    }
    bool throwOnSize = false;
    bool throwOnClose = false;
    int throws = 0;
    std::function<void()> thrower = [] { KYV_THROW(KYV::data_exception, L"size refused"); };
};

// The text of whatever RethrowWindowError throws.
std::wstring rethrown_text() {
    // Taking the error also clears it, so a second call in a row gives "<nothing>". The handlers
    // turn each kind of exception into wide text that can be compared; an int such as 42 matches
    // none of the typed ones and ends as "<other>".
    try {
        KYV::RethrowWindowError();
    } catch (const KYV::exception& e) {
        return e.describe_simple();
    } catch (const char* text) {
        return KYV::string(text);
    } catch (const wchar_t* text) {
        return text;
    } catch (const std::wstring& text) {
        return text;
    } catch (...) {
        return L"<other>";
    }
    return L"<nothing>";
}

struct ThrownCase {
    const char* name;
    std::function<void()> thrower;
    const wchar_t* text;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// ThrownCase; otherwise a failure prints the raw bytes of the struct.
void PrintTo(const ThrownCase& c, std::ostream* os) { *os << c.name; }

class WindowErrorCases : public testing::TestWithParam<ThrownCase> {};

TEST_P(WindowErrorCases, AnErrorOfASentWmSizeReachesTheLoopAndTheProcessGoesOn) {
    KYV::DiscardWindowError();
    ThrowingWindow window;
    window.create(L"throwing", 200, 200);
    window.thrower = GetParam().thrower;
    // Set only after create, so that a WM_SIZE sent during creation does not throw.
    window.throwOnSize = true;
    window.resize(150, 120);  // SetWindowPos sends WM_SIZE through the system
    EXPECT_GE(window.throws, 1);
    EXPECT_TRUE(KYV::HasWindowError());
    EXPECT_EQ(rethrown_text(), GetParam().text);
    EXPECT_FALSE(KYV::HasWindowError());
    // The window and the thread carry on.
    window.throwOnSize = false;
    window.resize(160, 130);
    EXPECT_EQ(window.width(), 160);
    EXPECT_EQ(rethrown_text(), L"<nothing>");
}

// Each name becomes part of a test's name, so it must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Kinds, WindowErrorCases,
    testing::Values(ThrownCase{"Family", [] { KYV_THROW(KYV::data_exception, L"size refused"); },
                               L"data error: size refused"},
                    ThrownCase{"NarrowText", [] { throw "cannot update registry value"; },
                               L"cannot update registry value"},
                    ThrownCase{"WideText", [] { throw L"wide refusal"; }, L"wide refusal"},
                    ThrownCase{"StringObject", [] { throw KYV::string(L"'x' is not an integer"); },
                               L"'x' is not an integer"},
                    ThrownCase{"Other", [] { throw 42; }, L"<other>"}),
    [](const testing::TestParamInfo<ThrownCase>& info) { return info.param.name; });

TEST(WindowError, TheFirstErrorIsKeptAndLaterOnesDropped) {
    KYV::DiscardWindowError();
    ThrowingWindow window;
    window.create(L"twice", 200, 200);
    window.thrower = [] { throw "first"; };
    SendMessageW(window, kThrowNow, 0, 0);
    window.thrower = [] { throw "second"; };
    SendMessageW(window, kThrowNow, 0, 0);
    // Both throws did happen, so "first" below shows that the second error was dropped, not that
    // its handler was skipped.
    EXPECT_EQ(window.throws, 2);
    EXPECT_EQ(rethrown_text(), L"first");
    EXPECT_EQ(rethrown_text(), L"<nothing>");
}

TEST(WindowError, AMessageLoopThrowsTheErrorRightAfterTheDispatch) {
    KYV::DiscardWindowError();
    ThrowingWindow window;
    window.create(L"posted", 200, 200);
    // Empties the queue of messages left from creation before the two posted ones go in.
    kyvtest::PumpMessages();
    PostMessageW(window, kThrowNow, 0, 0);
    PostMessageW(window, WM_APP + 41, 0, 0);  // still queued when the loop throws
    try {
        kyvtest::PumpMessages();
        FAIL() << "no exception";
    } catch (const KYV::data_exception& e) {
        EXPECT_EQ(e.describe_simple(), L"data error: size refused");
    }
    // Finding the second message here proves that the loop stopped straight after dispatching the
    // first.
    MSG msg;
    EXPECT_TRUE(PeekMessageW(&msg, window, WM_APP + 41, WM_APP + 41, PM_REMOVE));
}

TEST(WindowError, CallKeepingWindowErrorKeepsWhatTheCallThrows) {
    KYV::DiscardWindowError();
    EXPECT_TRUE(KYV::CallKeepingWindowError([] {}));
    EXPECT_FALSE(KYV::HasWindowError());
    EXPECT_FALSE(KYV::CallKeepingWindowError([] { throw L"dialog failure"; }));
    EXPECT_EQ(rethrown_text(), L"dialog failure");
}

TEST(WindowError, AFailingCloseLeavesTheWindowAsItWas) {
    KYV::DiscardWindowError();
    ThrowingWindow window;
    window.create(L"close refused", 200, 200);
    window.throwOnClose = true;
    window.thrower = [] { throw L"close refused"; };
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(window.throws, 1);
    // The default answer to WM_CLOSE destroys the window, so its survival shows that the default
    // was not applied after the throw.
    EXPECT_TRUE(IsWindow(window));
    EXPECT_TRUE(window.exists());
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(rethrown_text(), L"close refused");

    // A close that succeeds still gets the default answer.
    window.throwOnClose = false;
    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(window.exists());
}

}  // namespace
