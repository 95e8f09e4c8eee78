// The player's notification codes are an interface: the shell, the active playlist and stored
// expectations compare with the numbers, so each name keeps its value.
#include "player/PlayerNotifications.h"

#include <gtest/gtest.h>

namespace {

using namespace KYV::PlayerNotification;

struct Documented {
    Code code;
    int value;
    bool mouse;  // the data is the mouse tracker
};

// The mouse rows run without a gap from 10 to 20, while 2 has no row at all. A new code needs its
// own row, because the two compile-time checks below see only the codes listed here.
constexpr Documented kDocumented[] = {
    {kPaused, 0, false},          {kPlaying, 1, false},          {kNoFramesLeft, 3, false},
    {kFrameDue, 4, false},        {kFrameAdvanced, 5, false},    {kCacheRefilling, 6, false},
    {kRedraw, 7, false},          {kUpdate, 8, false},           {kEscape, 9, false},
    {kLeftPressed, 10, true},     {kRightPressed, 11, true},     {kMoved, 12, true},
    {kLeftClick, 13, true},       {kRightClick, 14, true},       {kLeftDragMove, 15, true},
    {kRightDragMove, 16, true},   {kLeftDragEnd, 17, true},      {kRightDragEnd, 18, true},
    {kLeftDoubleClick, 19, true}, {kRightDoubleClick, 20, true},
};

// Evaluated by the compiler, so a changed number stops the build instead of failing a run: with
// kNoFramesLeft at 2, the comparison with 3 returns false.
constexpr bool ValuesAreTheDocumentedOnes() {
    for (const Documented& d : kDocumented)
        if (static_cast<int>(d.code) != d.value) return false;
    return true;
}
static_assert(ValuesAreTheDocumentedOnes(), "a player notification code changed its value");

constexpr bool MouseCodesAreTheTrackerOnes() {
    for (const Documented& d : kDocumented)
        if (IsMouseCode(d.code) != d.mouse) return false;
    return true;
}
static_assert(MouseCodesAreTheTrackerOnes(), "the mouse codes are those whose data is the tracker");

// Plain integers are tried from below the table's 0 to beyond its 20, through the gap at 2. No row
// matches 2, so it must not be a mouse code; 9 matches a row, but its flag is false.
TEST(PlayerNotifications, NoCodeOutsideTheTableIsAMouseCode) {
    for (int value = -1; value <= 22; ++value) {
        bool listed = false;
        for (const Documented& d : kDocumented) listed = listed || (d.value == value && d.mouse);
        EXPECT_EQ(IsMouseCode(value), listed) << value;
    }
}

}  // namespace
