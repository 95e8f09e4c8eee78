// The player window's geometry: output sizes, zoom steps, frame positions, scale factors, the
// visible rectangle, the base's size and paint messages, and the checkerboard of a fresh picture.
#include <gtest/gtest.h>

#include "support/player_test_host.h"
#include "support/synthetic_stream.h"
#include "support/test_player_window.h"
#include "ui/kyv_window_utils.h"

using namespace KYV;
using playertest::MakeStream;
using playertest::StreamShape;
using playertest::TestPlayerWindow;

// Checks the arithmetic and the window messages behind a player window's geometry. The stream
// tests shape a synthetic stream, hand it to a TestPlayerWindow through UseStream and read back
// sizes, zoom levels, frame positions and scales. The others create a bare child window, mostly in
// the host from SharedHost, then move it or send it messages and look at what it recorded. Because
// that host is shared, a callback set on it has to be taken off again. The last test calls
// resize_pixel_surface and examines the picture pixel by pixel.
TEST(PlayerWindowGeometry, OutputSizesFollowTheDisplaySizeZoomAndBottomCropping) {
    struct Case {
        // pixelHeight may exceed the display height, as with 1088 against 1080. The expected sizes
        // follow the display height alone.
        unsigned int width, height, pixelHeight;
        unsigned long long zoom;
        int cropping;
        int outWidth, outHeight;
    };
    // Cropping is counted in unzoomed rows and comes off before the zoom: (1080 - 8) * 2 = 2144,
    // and (75 - 1) * 2 = 148. The width is only multiplied, so 101 becomes 202.
    const Case cases[] = {
        {1920, 1080, 1080, 1, 8, 1920, 1072}, {1280, 720, 720, 2, 0, 2560, 1440},
        {1920, 1080, 1088, 2, 8, 3840, 2144}, {640, 360, 360, 4, 0, 2560, 1440},
        {101, 75, 75, 1, 0, 101, 75},         {101, 75, 80, 2, 1, 202, 148},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " zoom " << c.zoom);
        StreamShape shape;
        shape.displayWidth = c.width;
        shape.displayHeight = c.height;
        shape.pixelHeight = c.pixelHeight;
        // Small blocks and a top level of 4 let one stream shape serve the zooms 1, 2 and 4 used
        // in the table.
        shape.maxBlockWidth = 4;
        shape.zoomScale = 4;
        auto stream = MakeStream(shape);
        stream->SetScalingRatio(Ratio<unsigned long long>(c.zoom, 1));
        TestPlayerWindow window;
        window.UseStream(*stream);
        window.bottom_cropping = c.cropping;
        EXPECT_EQ(window.CurrentZoomScale(), double(c.zoom));
        // The native sizes stay free of both zoom and cropping; only the two output sizes below
        // take them in.
        EXPECT_EQ(window.NativeVideoFrameWidth(), int(c.width));
        EXPECT_EQ(window.NativeVideoFrameHeight(), int(c.height));
        EXPECT_EQ(window.VideoFrameWidth(), c.outWidth);
        EXPECT_EQ(window.VideoFrameHeight(), c.outHeight);
    }
}

TEST(PlayerWindowGeometry, ZoomStepsDefaultsAndWhetherTheStreamCanZoom) {
    StreamShape shape;
    shape.maxBlockWidth = 4;
    shape.zoomScale = 4;  // levels 1, 2 and 4
    shape.zoomDefaultScale = 2;
    auto stream = MakeStream(shape);
    TestPlayerWindow window;
    window.UseStream(*stream);
    EXPECT_EQ(window.content.video.zoom_scales, (std::vector<double>{1, 2, 4}));
    // The answer is the lowest level strictly above the given one, which need not be a level
    // itself: 3 leads to 4 and 0.5 to 1. From the top level or beyond, 0 says that there is no
    // further step.
    const std::pair<double, double> steps[] = {{1, 2}, {2, 4}, {4, 0}, {0.5, 1}, {3, 4}, {8, 0}};
    for (const auto& [from, to] : steps) EXPECT_EQ(window.NextAvailableZoomScale(from), to) << from;
    EXPECT_EQ(window.DefaultZoomScale(), 2.0);
    EXPECT_TRUE(window.IsZoomEncoded());
    EXPECT_TRUE(window.CanZoom());
    int a = 0, b = 0, c = 0, d = 0;
    window.VideoBlockSizes(a, b, c, d);
    EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({4, 4, 4, 4}));

    struct Case {
        unsigned int maxBlock;
        unsigned int zoomScale;
        bool zoomEncoded;
        bool canZoom, encoded;
    };
    // Being encoded for zoom is not enough to be able to zoom: the second row has the flag and a
    // level 2, yet its block width of 16 rules zooming out, while 15 still passes.
    const Case cases[] = {
        {15, 2, true, true, true},    // blocks below 16
        {16, 2, true, false, true},   // blocks of 16 cannot grow
        {8, 0, false, false, false},  // one level only
    };
    for (const Case& k : cases) {
        StreamShape other;
        other.maxBlockWidth = k.maxBlock;
        other.zoomScale = k.zoomScale;
        other.zoomEncoded = k.zoomEncoded;
        auto s = MakeStream(other);
        TestPlayerWindow w;
        w.UseStream(*s);
        EXPECT_EQ(w.CanZoom(), k.canZoom) << k.maxBlock;
        EXPECT_EQ(w.IsZoomEncoded(), k.encoded) << k.maxBlock;
        w.VideoBlockSizes(a, b, c, d);
        // The largest block width comes back in the second of the four output arguments; the other
        // three stay at 4 for these shapes.
        EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({4, int(k.maxBlock), 4, 4}));
    }
}

TEST(PlayerWindowGeometry, FramePositionsNormalisedAndPhysical) {
    auto stream = MakeStream(StreamShape());
    TestPlayerWindow window;
    window.UseStream(*stream, 100);
    EXPECT_EQ(window.NumberOfVideoFrames(), 100);
    // Frames count from 1, so the position is (frame - 1) / (count - 1): frame 50 of 100 gives 49
    // / 99. Frames outside the range are held at the ends, 0 giving 0.0 and 150 giving 1.0.
    const std::pair<int, double> normalised[] = {{1, 0.0}, {100, 1.0}, {50, 49.0 / 99}, {0, 0.0}, {150, 1.0}};
    for (const auto& [frame, position] : normalised)
        EXPECT_DOUBLE_EQ(window.NormalizedPosition(frame), position) << frame;
    // Logical frames run on past the end while physical ones wrap round, still counted from 1:
    // (250 - 1) % 100 + 1 = 50, and 101 is frame 1 again.
    const std::pair<int, int> physical[] = {{1, 1}, {100, 100}, {101, 1}, {250, 50}};
    for (const auto& [logical, frame] : physical) {
        window.logical_frame = logical;
        EXPECT_EQ(window.CurrentPhysicalVideoFrame(), frame) << logical;
    }
    window.logical_frame = 50;
    EXPECT_DOUBLE_EQ(window.CurrentNormalizedPosition(), 49.0 / 99);
    window.player_rate = 50;
    EXPECT_DOUBLE_EQ(window.SecondsPerVideoFrame(), 0.02);

    // With a single frame the divisor count - 1 would be zero, so the position has to be a plain
    // 0.0, and every logical frame falls on physical frame 1.
    TestPlayerWindow one;
    one.UseStream(*stream, 1);
    EXPECT_EQ(one.NormalizedPosition(1), 0.0);
    one.logical_frame = 7;
    EXPECT_EQ(one.CurrentPhysicalVideoFrame(), 1);
}

TEST(PlayerWindowGeometry, ScaleFactorsAndBottomCroppingMoveTheWindow) {
    StreamShape shape;
    shape.displayWidth = 160;
    shape.displayHeight = 90;
    auto stream = MakeStream(shape);
    TestPlayerWindow window;
    window.UseStream(*stream);
    window.CreateBare(playertest::SharedHost(), 1, 1);
    // The stretch differs by axis so that a mix-up would show: 320 / 160 = 2.0 across and 45 / 90
    // = 0.5 down.
    MoveWindow(window, 10, 10, 320, 45, FALSE);
    EXPECT_DOUBLE_EQ(window.CurrentScaleX(), 2.0);
    EXPECT_DOUBLE_EQ(window.CurrentScaleY(), 0.5);

    // Forget the sizes recorded so far, so that the entry found below can only come from the
    // cropping call.
    window.sizes.clear();
    // Cropping does more than lower the frame height to 90 - 10 = 80. It also puts the window at
    // the parent's origin in the new output size, which undoes the stretch and brings the vertical
    // scale back to 1.0.
    window.SetBottomVideoCropping(10);
    EXPECT_EQ(window.VideoFrameHeight(), 80);
    RECT r{};
    child_rect(window, r);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(window.width(), 160);
    EXPECT_EQ(window.height(), 80);
    ASSERT_FALSE(window.sizes.empty());
    EXPECT_EQ(window.sizes.back(), std::make_pair(160, 80));
    EXPECT_DOUBLE_EQ(window.CurrentScaleY(), 1.0);
}

TEST(PlayerWindowGeometry, SizeMinMaxPaintAndCommandMessages) {
    TestPlayerWindow window;
    window.CreateBare(playertest::SharedHost(), 50, 40);
    window.sizes.clear();
    // Minimizing arrives as a size of 0 x 0. It must only set the flag and not be passed on as a
    // new size.
    SendMessageW(window, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(0, 0));
    EXPECT_TRUE(window.minimized);
    EXPECT_TRUE(window.sizes.empty());
    SendMessageW(window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(70, 30));
    EXPECT_FALSE(window.minimized);
    EXPECT_EQ(window.sizes, (std::vector<std::pair<int, int>>{{70, 30}}));

    // The structure goes in zeroed, so the values checked below have to be filled in while the
    // message is handled.
    MINMAXINFO info{};
    EXPECT_EQ(SendMessageW(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.ptMaxSize.x, 1024);
    EXPECT_EQ(info.ptMaxSize.y, 1024);
    EXPECT_EQ(info.ptMaxPosition.x, 1024);
    EXPECT_EQ(info.ptMinTrackSize.x, GetSystemMetrics(SM_CXMINTRACK));
    EXPECT_EQ(info.ptMaxTrackSize.y, GetSystemMetrics(SM_CYMAXTRACK));

    const int paints = window.paints;
    InvalidateRect(window, nullptr, FALSE);
    // UpdateWindow delivers the pending WM_PAINT before it returns, so the count can be compared
    // without pumping messages.
    UpdateWindow(window);
    EXPECT_EQ(window.paints, paints + 1);

    // Commands go to the parent, posted.
    struct Seen {
        std::vector<std::pair<WPARAM, LPARAM>> commands;
    } seen;
    kyvtest::HostWindow& host = playertest::SharedHost();
    // The lambda captures nothing and reaches the local record through the data pointer, so the
    // callback must be removed before that record goes out of scope.
    host.SetRawCallback(
        [](Window&, unsigned int message, unsigned long long wParam, long long lParam, void* data) {
            if (message == WM_COMMAND) static_cast<Seen*>(data)->commands.emplace_back(wParam, lParam);
        },
        &seen);
    SendMessageW(window, WM_COMMAND, 4711, 17);
    // SendMessageW returns only after the window has handled the command. A command forwarded by
    // sending would already be recorded here; a posted one waits for the pump.
    EXPECT_TRUE(seen.commands.empty());
    kyvtest::PumpMessages();
    host.SetRawCallback(nullptr, nullptr);
    EXPECT_EQ(seen.commands, (std::vector<std::pair<WPARAM, LPARAM>>{{4711, 17}}));
}

TEST(PlayerWindowGeometry, TheVisibleRectangleIsLimitedByTheParentAndTheVirtualScreen) {
    kyvtest::HostWindow& host = playertest::SharedHost();
    TestPlayerWindow window;
    window.CreateBare(host, 1, 1);
    // Larger than the space the parent leaves, so that the parent's client area sets the right and
    // bottom limits.
    MoveWindow(window, 100, 50, 800, 600, FALSE);
    RECT hostClient{};
    GetClientRect(host, &hostClient);
    window.RelationshipToParentHasChanged();
    EXPECT_EQ(window.visible_rect.left, 0);
    EXPECT_EQ(window.visible_rect.top, 0);
    // The rectangle is in the window's own client coordinates, hence the window's offset of 100
    // and 50 comes off the parent's client size.
    EXPECT_EQ(window.visible_rect.right, hostClient.right - 100);
    EXPECT_EQ(window.visible_rect.bottom, hostClient.bottom - 50);

    // A virtual screen that ends 300 x 200 pixels into the parent's client area.
    POINT origin{0, 0};
    // The virtual screen is given in screen coordinates, so the parent's client origin is
    // converted first. It starts 500 pixels before that origin, leaving only its right and bottom
    // edges to cut: 300 - 100 = 200 and 200 - 50 = 150.
    ClientToScreen(host, &origin);
    window.GetSubtitles().SetDirty(false);
    window.SetVirtualScreenRectangle(RECT{origin.x - 500, origin.y - 500, origin.x + 300, origin.y + 200});
    EXPECT_EQ(window.visible_rect.left, 0);
    EXPECT_EQ(window.visible_rect.top, 0);
    EXPECT_EQ(window.visible_rect.right, 200);
    EXPECT_EQ(window.visible_rect.bottom, 150);
    EXPECT_TRUE(window.GetSubtitles().IsDirty());  // the visible width changed: subtitles wrap again

    // Recalculating with nothing moved yields the same visible width, and the subtitles must then
    // stay clean rather than be wrapped again for nothing.
    window.GetSubtitles().SetDirty(false);
    window.RelationshipToParentHasChanged();
    EXPECT_FALSE(window.GetSubtitles().IsDirty());

    // An empty rectangle is no virtual screen.
    window.SetVirtualScreenRectangle(RECT{0, 0, 0, 0});
    EXPECT_EQ(window.visible_rect.right, hostClient.right - 100);
}

TEST(PlayerWindowGeometry, AWindowWithoutParentHasNoVisibleRectangle) {
    TestPlayerWindow window;
    window.CreateBare(nullptr, 20, 20);
    try {
        window.calc_visible_rect();
        // Reached only if the call returns normally, which would otherwise let the test pass
        // without checking anything.
        ADD_FAILURE() << "nothing thrown";
    } catch (const null_pointer_exception& e) {
        EXPECT_NE(e.describe_simple().find(L"child window has no parent"), std::wstring::npos);
    }
}

namespace {

bool IsWhite(const dibsection& s, int x, int y) {
    // Four bytes per pixel, with rowbytes as the step from row to row. The fourth byte is left out
    // of the comparison.
    const uint8_t* p = s.pixel_addr() + y * s.rowbytes() + x * 4;
    return p[0] == 255 && p[1] == 255 && p[2] == 255;
}

bool IsBlack(const dibsection& s, int x, int y) {
    const uint8_t* p = s.pixel_addr() + y * s.rowbytes() + x * 4;
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
}

// Every pixel: white exactly when its 64-pixel square has an even row plus column.
void ExpectCheckerboard(const dibsection& s, int width, int height) {
    // A failed ASSERT leaves only this helper, before any pixel is read; the calling test carries
    // on.
    ASSERT_TRUE(s.exists());
    ASSERT_EQ(s.width(), width);
    ASSERT_EQ(s.height(), height);
    EXPECT_EQ(s.header()->biBitCount, 32);
    // Wrong pixels are counted and reported once, instead of one failure for each pixel.
    int wrong = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const bool white = ((x / 64) + (y / 64)) % 2 == 0;
            if (white ? !IsWhite(s, x, y) : !IsBlack(s, x, y)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

}  // namespace

TEST(PlayerWindowGeometry, AFreshPictureIsACheckerboardOfSixtyFourPixelSquares) {
    TestPlayerWindow window;
    dibsection plain;
    // 100 x 70 just reaches into the second column and row of squares, so all four corners of the
    // pattern at 64 are present.
    window.resize_pixel_surface(plain, 100, 70);
    ExpectCheckerboard(plain, 100, 70);
    EXPECT_TRUE(IsWhite(plain, 0, 0));
    EXPECT_TRUE(IsBlack(plain, 64, 0));
    EXPECT_TRUE(IsBlack(plain, 0, 64));
    EXPECT_TRUE(IsWhite(plain, 64, 64));
    window.resize_pixel_surface(plain, 200, 130);  // made anew at the new size
    ExpectCheckerboard(plain, 200, 130);

    // A picture with text gets the default font as well.
    window.resize_pixel_surface(window.dib(), 129, 65);
    ExpectCheckerboard(window.dib(), 129, 65);
    EXPECT_NE(window.dib().font(), nullptr);
    string face;
    int size = 0;
    // Starts as true, so that the false expected below must have been written by get_font.
    bool bold = true;
    window.dib().get_font(face, size, bold);
    EXPECT_EQ(face, L"Segoe UI");
    EXPECT_FALSE(bold);

    window.resize_pixel_surface(plain, 0, 10);  // no picture, nothing painted
    EXPECT_FALSE(plain.exists());
}
