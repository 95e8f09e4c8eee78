// The scroll-request arithmetic the toolkit's scrolling windows share, and the process brushes.
#include "ui/kyv_scroll_request.h"

#include <gtest/gtest.h>

#include "ui/kyv_process_brush.h"

namespace {

// A starting fraction, one request and the fraction it must give; position is in the bar's own
// units and counts only for the two thumb requests.
struct Case {
    const char* name;
    double from;
    int request;
    int position;
    double expected;
};

TEST(ScrollRequest, EachRequestMovesTheFractionAndTheResultStaysWithinTheTrack) {
    // A bar of range 10 .. 110, lines of 0.1, pages of 0.25.
    const Case cases[] = {
        {"line down", 0.5, SB_LINEDOWN, 0, 0.6},
        {"line up", 0.5, SB_LINEUP, 0, 0.4},
        {"page down", 0.5, SB_PAGEDOWN, 0, 0.75},
        {"page up", 0.5, SB_PAGEUP, 0, 0.25},
        {"line up at the top", 0.05, SB_LINEUP, 0, 0.0},
        {"page down at the end", 0.9, SB_PAGEDOWN, 0, 1.0},
        {"thumb position", 0.0, SB_THUMBPOSITION, 35, 0.25},
        {"thumb track", 0.0, SB_THUMBTRACK, 110, 1.0},
        {"thumb below the range", 0.5, SB_THUMBTRACK, 0, 0.0},
        {"top", 0.7, SB_TOP, 0, 0.0},
        {"bottom", 0.2, SB_BOTTOM, 0, 1.0},
        {"end of scrolling", 0.3, SB_ENDSCROLL, 0, 0.3},
    };
    // Position 35 on the bar 10 .. 110 gives (35 - 10) / 100 = 0.25. Position 0 would give -0.1
    // and must come back as 0, just as 0.9 plus a page of 0.25 must stop at 1.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(KYV::ScrolledFraction(c.from, c.request, c.position, 10, 110, 0.1, 0.25), c.expected)
            << c.name;
}

// With both ends at 20 the track has no length to divide by, so the thumb's position cannot be
// turned into a fraction and 0 must come back.
TEST(ScrollRequest, AnEmptyRangePutsTheThumbAtTheTop) {
    EXPECT_DOUBLE_EQ(KYV::ScrolledFraction(0.5, SB_THUMBTRACK, 40, 20, 20, 0.1, 0.25), 0.0);
}

TEST(ProcessBrush, OneBrushOfItsColourPerColourForTheProcess) {
    HBRUSH grey = KYV::ProcessBrush(RGB(200, 201, 202));
    HBRUSH blue = KYV::ProcessBrush(RGB(0, 83, 186));
    ASSERT_NE(grey, nullptr);
    ASSERT_NE(blue, nullptr);
    EXPECT_NE(grey, blue);
    // Asking again for a colour must give the same handle, not merely an equal brush.
    EXPECT_EQ(KYV::ProcessBrush(RGB(200, 201, 202)), grey);
    LOGBRUSH described{};
    // GetObjectW returns the number of bytes it stored, so the full size shows that the handle is
    // a live brush.
    ASSERT_EQ(GetObjectW(grey, sizeof described, &described), int(sizeof described));
    EXPECT_EQ(described.lbStyle, UINT(BS_SOLID));
    EXPECT_EQ(described.lbColor, RGB(200, 201, 202));
}

}  // namespace
