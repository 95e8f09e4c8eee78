/*
 * Checks the waiting animation and the scoped GDI helpers. Timing and square positions are
 * compared as plain numbers, while the drawing tests paint into an 80 by 80 picture filled with
 * 0x40 and read back the blue byte, so another value marks a painted pixel. GdiFlush has to come
 * between drawing and reading, because GDI may hold calls back in a batch.
 */
#include "common/kyv_drawing_scoped.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/dibsection.h"

namespace {

TEST(WaitingGraphic, PositionAdvancesTwelveTimesASecond)
{
    EXPECT_EQ(KYV::WaitingGraphic::position_at(0.0), 0);
    EXPECT_EQ(KYV::WaitingGraphic::position_at(1.0 / 12), 1);
    // The position is the time times 12, rounded and wrapped at 8: 0.25 gives 3, and 0.62 gives
    // 7.44 and so 7.
    EXPECT_EQ(KYV::WaitingGraphic::position_at(0.25), 3);
    EXPECT_EQ(KYV::WaitingGraphic::position_at(0.7), 0);  // round(8.4) = 8
    EXPECT_EQ(KYV::WaitingGraphic::position_at(0.62), 7);
}

TEST(WaitingGraphic, SquaresRingTheCentreClockwise)
{
    KYV::WaitingGraphic graphic;
    // Squares 10 wide start 13 apart, which leaves a gap of 3: one ends at -8 and the next begins
    // at -5. The ring runs from -18 to 18 and leaves out the middle cell.
    const int expected[8][2] = {{-18, -18}, {-5, -18}, {8, -18}, {8, -5}, {8, 8}, {-5, 8}, {-18, 8}, {-18, -5}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(graphic.square(i).left, expected[i][0]) << i;
        EXPECT_EQ(graphic.square(i).top, expected[i][1]) << i;
        EXPECT_EQ(graphic.square(i).Width(), 10) << i;
        EXPECT_EQ(graphic.square(i).Height(), 10) << i;
    }
}

TEST(WaitingGraphic, OneSquareIsHighlighted)
{
    KYV::dibsection canvas;
    canvas.create32(80, 80);
    std::memset(canvas.pixel_addr(), 0x40, size_t(canvas.rowbytes()) * 80);
    KYV::WaitingGraphic graphic;
    graphic.draw_frame(canvas.dc(), 40, 40);
    GdiFlush();
    auto blue = [&](int x, int y) { return canvas.pixel_addr()[y * canvas.rowbytes() + x * 4]; };
    int highlighted = 0;
    for (int i = 0; i < 8; ++i) {
        const KYV::Rect& r = graphic.square(i);
        const int x = 40 + r.left, y = 40 + r.top;
        EXPECT_EQ(blue(x, y), 255) << i;  // white frame corner
        // draw_frame is given no step, so the test does not say which square is lit, just that
        // exactly one is.
        if (blue(x + 5, y + 5) == 255) {
            ++highlighted;
            EXPECT_EQ(blue(x - 3, y - 3), 255) << i;  // 16 x 16 from three pixels up and left
            EXPECT_EQ(blue(x + 12, y + 12), 255) << i;
        } else {
            EXPECT_EQ(blue(x + 5, y + 5), 0) << i;  // black inside
            EXPECT_EQ(blue(x + 8, y + 8), 0) << i;
            EXPECT_EQ(blue(x + 9, y + 9), 255) << i;  // framed in white
        }
    }
    EXPECT_EQ(highlighted, 1);
    EXPECT_EQ(blue(40, 40), 0x40);  // the centre stays untouched
}

TEST(WaitingGraphic, ItsExtentHoldsEveryPixelOfEveryStepAndNoMore)
{
    // A redraw of the animation alone redraws its extent: every pixel of every step lies inside,
    // and each edge of it is painted by some step.
    KYV::WaitingGraphic graphic;
    // The ring's 18 plus the 3 pixels by which a lit square outgrows its own. Right and bottom are
    // exclusive, so the last painted column is 20.
    const KYV::Rect e = graphic.extent();
    EXPECT_EQ(e.left, -21);
    EXPECT_EQ(e.top, -21);
    EXPECT_EQ(e.right, 21);
    EXPECT_EQ(e.bottom, 21);
    // Gathered over all steps, because one step lights a single square, which cannot reach all
    // four edges.
    bool painted[80][80] = {};
    for (int step = 0; step < KYV::WaitingGraphic::kPositions; ++step) {
        KYV::dibsection canvas;
        canvas.create32(80, 80);
        std::memset(canvas.pixel_addr(), 0x40, size_t(canvas.rowbytes()) * 80);
        graphic.draw_frame_at(canvas.dc(), 40, 40, step);
        GdiFlush();
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 80; ++x)
                if (canvas.pixel_addr()[y * canvas.rowbytes() + x * 4] != 0x40) painted[y][x] = true;
    }
    bool left = false, top = false, right = false, bottom = false;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            if (!painted[y][x]) continue;
            const int dx = x - 40, dy = y - 40;
            EXPECT_TRUE(dx >= e.left && dx < e.right && dy >= e.top && dy < e.bottom) << dx << ", " << dy;
            left |= dx == e.left;
            top |= dy == e.top;
            right |= dx == e.right - 1;
            bottom |= dy == e.bottom - 1;
        }
    EXPECT_TRUE(left && top && right && bottom);
}

TEST(ScopedGdi, GdiplusStartsAndWindowDcIsUsable)
{
    {
        KYV::GdiplusLibrary gdiplus;
        EXPECT_NE(gdiplus.token(), 0u);
    }
    KYV::GDI_device_context dc(GetDesktopWindow());
    ASSERT_NE(static_cast<HDC>(dc), nullptr);
    EXPECT_GT(GetDeviceCaps(dc, LOGPIXELSY), 0);
}

}  // namespace
