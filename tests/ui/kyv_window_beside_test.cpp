#include "ui/kyv_window_beside.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "kyv_message_pump.h"
#include "kyv_test_host.h"

namespace {

// Where a rectangle of a size goes for an anchor in a 1280 x 1024 screen less a task bar.
constexpr RECT kWork{0, 0, 1280, 994};

struct PlaceCase {
    const char* name;
    RECT (*place)(const RECT& anchor, int width, int height, const RECT& workArea);
    RECT anchor;
    int width, height;
    RECT expected;
};

class Placing : public testing::TestWithParam<PlaceCase> {};

TEST_P(Placing, PutsTheRectangleInsideTheWorkArea) {
    const PlaceCase& c = GetParam();
    const RECT r = c.place(c.anchor, c.width, c.height, kWork);
    EXPECT_EQ(r.left, c.expected.left);
    EXPECT_EQ(r.top, c.expected.top);
    EXPECT_EQ(r.right, c.expected.right);
    EXPECT_EQ(r.bottom, c.expected.bottom);
}

constexpr auto kOver = &KYV::RectOver;

INSTANTIATE_TEST_SUITE_P(
    Cases, Placing,
    testing::Values(
        // Over: centred on the anchor.
        PlaceCase{"over centred", kOver, {100, 50, 740, 530}, 280, 110, {280, 235, 560, 345}},
        // The anchor at the screen's corner: the dialog over it, not at 0, 0.
        PlaceCase{"over anchor at the corner", kOver, {0, 0, 648, 406}, 280, 110, {184, 148, 464, 258}},
        // An anchor reaching past the work area: moved back in.
        PlaceCase{
            "over anchor off the right", kOver, {1100, 50, 1700, 530}, 280, 110, {1000, 235, 1280, 345}},
        PlaceCase{"over anchor off the bottom", kOver, {100, 900, 740, 1400}, 280, 110, {280, 884, 560, 994}},
        PlaceCase{"over smaller anchor", kOver, {500, 500, 600, 540}, 280, 110, {410, 465, 690, 575}},
        PlaceCase{"over too large", kOver, {100, 50, 500, 400}, 2000, 1200, {0, 0, 1280, 994}}),
    [](const testing::TestParamInfo<PlaceCase>& info) {
        std::string name;
        for (const char* p = info.param.name; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

// The windows of the thread in z-order, highest first, of those asked about.
std::vector<HWND> Stacking(std::initializer_list<HWND> windows) {
    std::vector<HWND> order;
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        for (HWND asked : windows)
            if (w == asked) order.push_back(w);
    return order;
}

// A framed top-level window owned by owner, shown without taking the activation.
HWND MakeOwned(HWND owner, const wchar_t* title, int x) {
    HWND w = CreateWindowExW(0, L"kyvwindow", title, WS_OVERLAPPEDWINDOW, x, 60, 200, 150, owner, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ShowWindow(w, SW_SHOWNOACTIVATE);
    return w;
}

// However the owner comes to the top (raised, activated, or a click's focus given to its child),
// the windows it owns stay above it; a hidden one is left where it is.
TEST(OwnedWindows, StayAboveTheirOwnerWhenItComesToTheTop) {
    kyvtest::HostWindow owner(400, 300, L"owner");
    HWND child = CreateWindowExW(0, L"Static", L"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, owner, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    HWND lower = MakeOwned(owner, L"lower", 420);
    HWND upper = MakeOwned(owner, L"upper", 460);
    HWND hidden = MakeOwned(owner, L"hidden", 500);
    ShowWindow(hidden, SW_HIDE);
    // The X server's answers to the showing and activation come in asynchronously: the order is
    // read once they have been dispatched.
    const std::vector<HWND> expected{upper, lower, static_cast<HWND>(owner)};
    kyvtest::PumpUntil([&] { return Stacking({owner, lower, upper}) == expected; }, 5000);
    ASSERT_EQ(Stacking({owner, lower, upper}), expected);
    struct Way {
        const char* name;
        std::function<void()> raise;
    };
    const Way ways[] = {
        {"raised",
         [&] { SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }},
        {"activated after one of its windows",
         [&] {
             SetActiveWindow(upper);
             SetActiveWindow(owner);
         }},
        {"its child focused after one of its windows",
         [&] {
             SetActiveWindow(lower);
             SetFocus(child);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.raise();
        kyvtest::PumpUntil([&] { return Stacking({owner, lower, upper}).back() == static_cast<HWND>(owner); },
                           5000);
        // Activating an owned window rightly brings it above its siblings, so only the owner's
        // place is fixed: below every window it owns.
        const std::vector<HWND> order = Stacking({owner, lower, upper});
        ASSERT_EQ(order.size(), 3u);
        EXPECT_EQ(order.back(), static_cast<HWND>(owner));
    }
    EXPECT_FALSE(IsWindowVisible(hidden));
    for (HWND w : {lower, upper, hidden}) DestroyWindow(w);
}

// A toolkit window owned by owner (its moves in the order restack like the program's tool windows),
// shown without taking the activation.
class OwnedWindow : public KYV::Window {
public:
    OwnedWindow(HWND owner, const wchar_t* title, int x) {
        KYV::RegisterWindowClass(L"kyvwindow", CS_DBLCLKS, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        CreateWin32Window(0, L"kyvwindow", title, WS_OVERLAPPEDWINDOW, x, 60, 200, 150, owner, nullptr,
                          GetModuleHandleW(nullptr), nullptr);
        ShowWindow(m_hWnd, SW_SHOWNOACTIVATE);
    }
};

// Minimised and restored as its buttons do, the owner has the windows it owns above it again, in
// the order they had among themselves.
TEST(OwnedWindows, MinimiseAndRestoreKeepTheirOrder) {
    kyvtest::HostWindow owner(400, 300, L"owner");
    OwnedWindow first(owner, L"first", 420), second(owner, L"second", 460), third(owner, L"third", 500);
    const auto order = [&] { return Stacking({owner, first, second, third}); };
    const std::vector<HWND> expected{third, second, first, static_cast<HWND>(owner)};
    kyvtest::PumpUntil([&] { return order() == expected; }, 5000);
    ASSERT_EQ(order(), expected);
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        SendMessageW(owner, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        kyvtest::PumpUntil([&] { return IsIconic(owner) != FALSE; }, 5000);
        SendMessageW(owner, WM_SYSCOMMAND, SC_RESTORE, 0);
        kyvtest::PumpUntil([&] { return order() == expected && !IsIconic(owner); }, 5000);
        EXPECT_TRUE(IsWindowVisible(first) && IsWindowVisible(second) && IsWindowVisible(third));
        EXPECT_EQ(order(), expected);
    }
}

// Wine's own order among the windows an owner owns may change with no move on the display (an
// exposure read late lifts a window over those raised after it): a restack keeps them in the order
// the program gave them last, which the display shows. A window raised by a call the program is
// told of (a toolkit window's move, as a click on it makes) takes the highest place.
TEST(OwnedWindows, ARestackKeepsTheOrderTheProgramGaveThem) {
    kyvtest::HostWindow owner(400, 300, L"owner");
    HWND lower = MakeOwned(owner, L"lower", 420);
    HWND middle = MakeOwned(owner, L"middle", 460);
    OwnedWindow told(owner, L"told", 500);
    const auto order = [&] { return Stacking({owner, lower, middle, told}); };
    const std::vector<HWND> given{told, middle, lower, static_cast<HWND>(owner)};
    KYV::RestackOwnedWindows(owner);
    kyvtest::PumpUntil([&] { return order() == given; }, 5000);
    ASSERT_EQ(order(), given);
    // Lifted in Wine's order only, as a late exposure does (a plain window: nobody is told).
    SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    ASSERT_EQ(order().front(), lower);
    KYV::RestackOwnedWindows(owner);
    EXPECT_EQ(order(), given);
    // Raised by a move the program is told of, with a window of its own above it: it stays on top.
    HWND middlesOwn = MakeOwned(middle, L"middle's own", 540);
    SetWindowPos(middle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetWindowPos(middlesOwn, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    KYV::NoteOwnedWindowMoved(middle);
    KYV::RestackOwnedWindows(owner);
    EXPECT_EQ(order(), (std::vector<HWND>{middle, told, lower, static_cast<HWND>(owner)}));
    DestroyWindow(middlesOwn);
    SetWindowPos(told, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    KYV::RestackOwnedWindows(owner);
    EXPECT_EQ(order(), (std::vector<HWND>{told, middle, lower, static_cast<HWND>(owner)}));
    // Restacked while hidden, they come back in that order with their owner.
    SendMessageW(owner, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    kyvtest::PumpUntil([&] { return IsIconic(owner) != FALSE; }, 5000);
    SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW);
    SendMessageW(owner, WM_SYSCOMMAND, SC_RESTORE, 0);
    const std::vector<HWND> restored{told, middle, lower, static_cast<HWND>(owner)};
    kyvtest::PumpUntil([&] { return !IsIconic(owner) && order() == restored; }, 5000);
    EXPECT_EQ(order(), restored);
    for (HWND w : {lower, middle}) DestroyWindow(w);
}

// Wine may put an owner over the windows it owns without a message to any window (its order then
// follows the display's). Here, with plain windows that restack nothing themselves, a window made
// owned where it lies, under its new owner: the owner's watch puts it back above, the owner's
// other window staying on top.
TEST(OwnedWindows, TheWatchPutsThemBackAboveAnOwnerThatCameOverThemUnannounced) {
    HWND owner = CreateWindowExW(0, L"kyvwindow", L"owner", WS_OVERLAPPEDWINDOW, 400, 60, 400, 300, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ShowWindow(owner, SW_SHOWNOACTIVATE);
    HWND upper = MakeOwned(owner, L"upper", 460);
    HWND below = MakeOwned(nullptr, L"below", 420);
    const auto order = [&] { return Stacking({owner, below, upper}); };
    // Put under the owner once the display's answers to the showing have come in.
    kyvtest::PumpUntil([&] { return order() == std::vector<HWND>{below, upper, owner}; }, 5000);
    SetWindowPos(below, owner, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    kyvtest::PumpUntil([&] { return order() == std::vector<HWND>{upper, owner, below}; }, 5000);
    ASSERT_EQ(order(), (std::vector<HWND>{upper, owner, below}));
    KYV::WatchOwnedWindows(owner);
    SetWindowLongPtrW(below, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    ASSERT_EQ(GetWindow(below, GW_OWNER), owner);
    ASSERT_TRUE(KYV::CoversOwnedWindow(owner));
    const std::vector<HWND> expected{upper, below, owner};
    kyvtest::PumpUntil([&] { return order() == expected; }, 5000);
    EXPECT_EQ(order(), expected);
    for (HWND w : {below, upper, owner}) DestroyWindow(w);
}

// After a move the owned windows are restacked 50, 250 and 1,000 ms later; looks go between and
// after them, and once the first second is over each wait is no longer than the time since the
// move, so a late answer of the display is put right within as long as it took to come; the waits
// grow to the pace at rest and stay there.
TEST(OwnedWindows, TheStepsAfterAMoveRestackThenLookEverLessOften) {
    unsigned since = 0;
    std::vector<unsigned> restacks;
    int looksInTheFirstSecond = 0;
    for (int step = 0; step < 40; ++step) {
        SCOPED_TRACE(step);
        const KYV::OwnedWindowsStep s = KYV::OwnedWindowsStepAt(step);
        EXPECT_GT(s.waitMs, 0u);
        EXPECT_LE(s.waitMs, KYV::kOwnedWindowsRestMs);
        if (since >= 1000) {
            EXPECT_LE(s.waitMs, since);
        }
        since += s.waitMs;
        if (s.restack) restacks.push_back(since);
        else if (since < 1000) ++looksInTheFirstSecond;
        EXPECT_EQ(step < KYV::kOwnedWindowsStepsAfterAMove, since <= 1000);
    }
    EXPECT_EQ(restacks, (std::vector<unsigned>{50, 250, 1000}));
    EXPECT_GE(looksInTheFirstSecond, 2) << "the restacks' gaps are left unwatched";
    EXPECT_EQ(KYV::OwnedWindowsStepAt(40).waitMs, KYV::kOwnedWindowsRestMs);
    EXPECT_EQ(KYV::OwnedWindowsStepAt(100000).waitMs, KYV::kOwnedWindowsRestMs);
    EXPECT_FALSE(KYV::OwnedWindowsStepAt(100000).restack);
}

// Once the first second after a move is over, the owner goes on looking at rest as long as a window
// it owns is shown: an owner come over them unannounced long after the last move is put under them
// again. Once it owns no shown window, the looks stop and leave no timer.
TEST(OwnedWindows, TheLooksGoOnAtRestAndEndWithTheLastShownWindow) {
    kyvtest::HostWindow owner(400, 300, L"owner");
    OwnedWindow upper(owner, L"upper", 460);
    HWND below = MakeOwned(nullptr, L"below", 420);
    const auto order = [&] { return Stacking({owner, below, upper}); };
    kyvtest::PumpUntil([&] { return order() == std::vector<HWND>{below, upper, static_cast<HWND>(owner)}; },
                       5000);
    SetWindowPos(below, owner, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    const std::vector<HWND> apart{upper, static_cast<HWND>(owner), below};
    kyvtest::PumpUntil([&] { return order() == apart; }, 5000);
    ASSERT_EQ(order(), apart);
    KYV::WatchOwnedWindows(owner);
    EXPECT_EQ(KYV::WatchOf(owner), KYV::OwnedWindowsWatch::AfterAMove);
    ASSERT_TRUE(kyvtest::PumpUntil([&] { return KYV::WatchOf(owner) == KYV::OwnedWindowsWatch::AtRest; },
                                   60000))
        << "the looks did not slow down to their pace at rest";
    // Made owned where it lies, under the owner, with no message to any window.
    SetWindowLongPtrW(below, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(static_cast<HWND>(owner)));
    ASSERT_TRUE(KYV::CoversOwnedWindow(owner));
    const std::vector<HWND> expected{upper, below, static_cast<HWND>(owner)};
    kyvtest::PumpUntil([&] { return order() == expected; }, 3 * KYV::kOwnedWindowsRestMs);
    EXPECT_EQ(order(), expected);
    EXPECT_FALSE(KYV::CoversOwnedWindow(owner));
    // The look that found them apart started the steps after a move again.
    EXPECT_NE(KYV::WatchOf(owner), KYV::OwnedWindowsWatch::AtRest);
    // No shown window left: the looks stop.
    ShowWindow(upper, SW_HIDE);
    ShowWindow(below, SW_HIDE);
    EXPECT_TRUE(kyvtest::PumpUntil([&] { return KYV::WatchOf(owner) == KYV::OwnedWindowsWatch::None; },
                                   3 * KYV::kOwnedWindowsRestMs))
        << "the owner looks on with no window shown";
    EXPECT_FALSE(KillTimer(owner, KYV::kOwnedWindowsTimer)) << "a timer was left on the owner";
    // An owner that owns no shown window does not start to look.
    KYV::WatchOwnedWindows(owner);
    EXPECT_EQ(KYV::WatchOf(owner), KYV::OwnedWindowsWatch::None);
    DestroyWindow(below);
}

// An owner come over a window it owns with no message to any window, its watch's timer stopped:
// only what the next event does itself can put the window back above it. A plain window made owned
// where it lies, under the owner (as above).
class RestackAtOnce : public testing::Test {
protected:
    void SetUp() override {
        KYV::FollowFocusWithOwnedWindows();
        child = CreateWindowExW(0, L"Edit", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 80, 24, owner, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        SetForegroundWindow(owner);
        SetFocus(owner);
        kyvtest::PumpUntil([&] { return order() == std::vector<HWND>{below, upper, static_cast<HWND>(owner)}; },
                           5000);
        SetWindowPos(below, owner, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        kyvtest::PumpUntil([&] { return order() == std::vector<HWND>{upper, static_cast<HWND>(owner), below}; },
                           5000);
        ASSERT_EQ(order(), (std::vector<HWND>{upper, static_cast<HWND>(owner), below}));
    }
    void TearDown() override { DestroyWindow(below); }
    // The window owned where it lies, under the owner, and the owner's timer gone: what puts it
    // back must be the event itself.
    void CoverIt() {
        SetWindowLongPtrW(below, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(static_cast<HWND>(owner)));
        KillTimer(owner, KYV::kOwnedWindowsTimer);
        ASSERT_TRUE(KYV::CoversOwnedWindow(owner));
    }
    std::vector<HWND> order() { return Stacking({owner, below, upper}); }
    kyvtest::HostWindow owner{400, 300, L"owner"};
    OwnedWindow upper{owner, L"upper", 460};
    HWND below = MakeOwned(nullptr, L"below", 420);
    HWND child = nullptr;
};

// A change of the owner's frame (Wine raises it on the display) restacks the windows it owns at
// once, in the call that changed it. Without a redraw: the frame's paint looks at the order too.
TEST_F(RestackAtOnce, WhenTheOwnersFrameChanges) {
    ASSERT_NO_FATAL_FAILURE(CoverIt());
    SetWindowPos(owner, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_FALSE(KYV::CoversOwnedWindow(owner));
    EXPECT_EQ(order().back(), static_cast<HWND>(owner));
}

// The owner taking the focus restacks at once, in the call that gave it.
TEST_F(RestackAtOnce, WhenTheOwnerTakesTheFocus) {
    SetFocus(child);
    kyvtest::PumpMessages();
    ASSERT_EQ(GetFocus(), child);
    ASSERT_NO_FATAL_FAILURE(CoverIt());
    SetFocus(owner);
    EXPECT_FALSE(KYV::CoversOwnedWindow(owner));
    EXPECT_EQ(order().back(), static_cast<HWND>(owner));
}

// A control of the owner taking the focus (it tells the owner nothing) restacks once the system's
// word of the focus has come through the queue, with no timer of the owner's running.
TEST_F(RestackAtOnce, WhenAControlOfTheOwnerTakesTheFocus) {
    ASSERT_NO_FATAL_FAILURE(CoverIt());
    SetFocus(child);
    ASSERT_EQ(GetFocus(), child);
    // Only what is queued now; no timer, and no paint (whose look restacks an owner found over its
    // windows: that is not this event's doing).
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PAINT) ValidateRect(msg.hwnd, nullptr);
        if (msg.message == WM_TIMER || msg.message == WM_PAINT) continue;
        DispatchMessageW(&msg);
    }
    EXPECT_FALSE(KYV::CoversOwnedWindow(owner));
    EXPECT_EQ(order().back(), static_cast<HWND>(owner));
}

}  // namespace
