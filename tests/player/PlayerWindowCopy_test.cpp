// Decoded frames copied into pictures of the output size: straight copies equal the decoded pixels,
// scaled copies keep size and colours, and frames that hold fewer pixels than the copy reads are
// refused. Saves the screenshots of a frame copied straight and scaled and of a checkerboard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/player_fixture_files.h"
#include "support/player_test_host.h"
#include "support/synthetic_stream.h"
#include "support/test_player_window.h"
#include "tests/common/support/kyv_io_test_support.h"
#include "ui/support/kyv_window_capture.h"

using namespace KYV;
using playertest::DecodedFrame;
using playertest::FractalVideo;
using playertest::FractalVideoRecipe;
using playertest::TestPlayerWindow;

namespace {

// Fixes the thread count at two for the tests that open a clip, so their decoding doesn't depend
// on the default that OpenParameters sets.
DovivozEravereWindowCreationParameters Parameters(const std::wstring& path) {
    DovivozEravereWindowCreationParameters p = playertest::OpenParameters(path);
    p.threads = 2;
    return p;
}

// Rows of the surface against rows of the decoded frame, whose rows are sourceRow bytes apart.
int DifferingRows(const dibsection& surface, const std::vector<unsigned char>& decoded, size_t sourceRow) {
    int differing = 0;
    // Only the shown width is compared. A frame coded 72 pixels wide and shown at 64 has source
    // rows of 288 bytes, of which the first 256 count. sourceRow must be at least this large.
    const size_t rowBytes = size_t(surface.width()) * 4;
    for (int y = 0; y < surface.height(); ++y) {
        // The size test comes first, so a row that the decoded data doesn't hold in full counts as
        // differing and is not read.
        if ((y + 1) * sourceRow > decoded.size() || std::memcmp(surface.pixel_addr() + y * surface.rowbytes(),
                                                                &decoded[y * sourceRow], rowBytes) != 0)
            ++differing;
    }
    return differing;
}

// The same, by red, green and blue alone (a screen capture has no alpha).
int DifferingPixelsRgb(const dibsection& surface, const std::vector<unsigned char>& decoded,
                       size_t sourceRow) {
    // There is no size test here, unlike in DifferingRows: the caller must pass decoded data with
    // at least as many rows and columns as the surface, and a surface of 32 bits a pixel.
    int differing = 0;
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x) {
            const uint8_t* p = surface.pixel_addr() + y * surface.rowbytes() + x * 4;
            const unsigned char* q = &decoded[y * sourceRow + x * 4];
            // The fourth byte is left out, as it may differ in a capture whose colours are right.
            if (p[0] != q[0] || p[1] != q[1] || p[2] != q[2]) ++differing;
        }
    return differing;
}

// A display size of 0 means that the coded size is shown. The zoom multiplies the coded and the
// shown size alike.
struct StraightCase {
    const char* name;
    unsigned int width, height, displayWidth, displayHeight, zoom;
    int frames;  // decoded one after the other; the last one is compared
};

}  // namespace

// Each case writes a clip, opens it, decodes into a surface of the output size and compares the
// last frame byte for byte. For the last case, 72 x 56 coded, 64 x 50 shown and zoom 2, the output
// is 128 x 100, a source row has 72 * 2 * 4 = 576 bytes and the decoded frame 576 * 112 = 64,512.
TEST(PlayerWindowCopy, StraightCopiesEqualTheDecodedPixels) {
    const StraightCase cases[] = {
        {"block copy", 64, 48, 0, 0, 1, 3},
        {"block copy at zoom 2", 64, 48, 0, 0, 2, 2},
        {"coded wider than shown: row by row", 72, 48, 64, 0, 1, 2},
        {"coded wider and higher, zoom 2", 72, 56, 64, 50, 2, 1},
    };
    kyvtest::TempFolder folder;
    for (const StraightCase& c : cases) {
        SCOPED_TRACE(c.name);
        FractalVideoRecipe recipe;
        recipe.stream = playertest::SmallStream(c.width, c.height, 4, 4);
        recipe.stream.displayWidth = c.displayWidth;
        recipe.stream.displayHeight = c.displayHeight;
        recipe.stream.zoom = c.zoom;
        recipe.stream.blockWidth = 4;
        // All cases share one folder, so the index of the case gives each clip its own name:
        // clipa, clipb and so on. The subtraction works because c is a reference into the array,
        // not a copy.
        const FractalVideo video = playertest::WriteFractalVideo(
            folder.path(), std::wstring(L"clip") + wchar_t(L'a' + (&c - cases)), recipe);
        // Made inside the loop, the window is destroyed before the next case starts and before the
        // folder that holds its file.
        TestPlayerWindow window;
        window.Create(Parameters(video.path));
        const int outWidth = int((c.displayWidth ? c.displayWidth : c.width) * c.zoom);
        const int outHeight = int((c.displayHeight ? c.displayHeight : c.height) * c.zoom);
        ASSERT_EQ(window.VideoFrameWidth(), outWidth);
        ASSERT_EQ(window.VideoFrameHeight(), outHeight);
        dibsection surface;
        // The surface has exactly the output size, which is what makes the copy a straight one;
        // another size would have the picture scaled and the bytes would no longer match.
        surface.create32(outWidth, outHeight);
        std::vector<unsigned char> decoded;
        window.DecodeInto(surface, c.frames, &decoded);
        // The stride follows the coded width, not the shown one: the decoder's rows keep the
        // columns that are not shown.
        const size_t sourceRow = size_t(c.width) * c.zoom * 4;
        ASSERT_EQ(decoded.size(), sourceRow * c.height * c.zoom);
        EXPECT_EQ(DifferingRows(surface, decoded, sourceRow), 0);
    }
}

// The decoded frame keeps all 1088 rows, 1920 * 1088 * 4 = 8,355,840 bytes, while the surface
// takes the first 1080. The coded and shown widths are equal, so only rows at the bottom are
// dropped.
TEST(PlayerWindowCopy, AFrameCodedAt1088RowsAndShownAt1080IsCopiedExactly) {
    kyvtest::TempFolder folder;
    FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(1920, 1088, 1, 1);
    recipe.stream.displayHeight = 1080;
    recipe.stream.blockWidth = 16;
    const FractalVideo video = playertest::WriteFractalVideo(folder.path(), L"hd", recipe);
    TestPlayerWindow window;
    window.Create(Parameters(video.path));
    ASSERT_EQ(window.VideoFrameHeight(), 1080);
    dibsection surface;
    surface.create32(1920, 1080);
    std::vector<unsigned char> decoded;
    window.DecodeInto(surface, 1, &decoded);
    ASSERT_EQ(decoded.size(), size_t(1920) * 1088 * 4);
    EXPECT_EQ(DifferingRows(surface, decoded, 1920 * 4), 0);

    // With 8 more rows cropped at the bottom, the first 1072 rows.
    window.bottom_cropping = 8;
    // The surface is made again at 1080 - 8 = 1072 rows, so that the copy stays a straight one
    // after the cropping changed.
    surface.create32(1920, 1072);
    window.DecodeInto(surface, 1, &decoded);
    EXPECT_EQ(DifferingRows(surface, decoded, 1920 * 4), 0);
}

namespace {

// Written as 0xRRGGBB, the reverse of the byte order in a pixel, where blue comes first. The four
// differ strongly in at least one channel, so a swapped channel or quadrant can't pass within the
// tolerance.
constexpr uint32_t kRed = 0xE00000, kGreen = 0x00C000, kBlue = 0x0000D0, kWhite = 0xFFFFFF;

// A 64 x 48 frame of four uniform quadrants.
DecodedFrame Quadrants() {
    // The borders lie at half the width and height, where ExpectQuadrants looks for them at any
    // output size.
    DecodedFrame frame(64, 48);
    frame.Fill(0, 0, 32, 24, kRed);
    frame.Fill(32, 0, 64, 24, kGreen);
    frame.Fill(0, 24, 32, 48, kBlue);
    frame.Fill(32, 24, 64, 48, kWhite);
    return frame;
}

// Pixels of the rectangle whose channels lie within tolerance of the colour.
int PixelsNear(const dibsection& s, int left, int top, int right, int bottom, uint32_t rgb, int tolerance) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            // The pixel size comes from the surface's header, 3 bytes at 24 bits and 4 at 32, so
            // one function serves both depths.
            const uint8_t* p = s.pixel_addr() + y * s.rowbytes() + x * (s.header()->biBitCount / 8);
            // The casts to int keep the differences signed. Subtracting the unsigned value itself
            // would wrap round for a channel darker than the colour.
            if (std::abs(p[0] - int(rgb & 0xFF)) <= tolerance &&
                std::abs(p[1] - int((rgb >> 8) & 0xFF)) <= tolerance &&
                std::abs(p[2] - int((rgb >> 16) & 0xFF)) <= tolerance)
                ++n;
        }
    return n;
}

// The four quadrants of a w x h picture, each checked inside a margin of the given width.
void ExpectQuadrants(const dibsection& s, int margin) {
    const int w = s.width(), h = s.height();
    // Right and bottom are exclusive, so the four regions meet without overlapping.
    const struct {
        int left, top, right, bottom;
        uint32_t rgb;
    } regions[] = {{0, 0, w / 2, h / 2, kRed},
                   {w / 2, 0, w, h / 2, kGreen},
                   {0, h / 2, w / 2, h, kBlue},
                   {w / 2, h / 2, w, h, kWhite}};
    for (const auto& r : regions) {
        // The margin is taken off all four sides, because scaling blends the colours where
        // quadrants meet. At 96 x 72 with a margin of 3, the red region of 48 x 36 shrinks to 42 x
        // 30, and all its 1,260 pixels must be within 12 of the colour in each channel.
        const int left = r.left + margin, top = r.top + margin, right = r.right - margin,
                  bottom = r.bottom - margin;
        EXPECT_EQ(PixelsNear(s, left, top, right, bottom, r.rgb, 12), (right - left) * (bottom - top))
            << std::hex << r.rgb;
    }
}

}  // namespace

// No file is opened: the window gets a stream description and a frame built by hand, so the copy
// is tested without the decoder. The stream and the window are declared before the frame and the
// sample; the stream outlives the window.
TEST(PlayerWindowCopy, ScaledCopiesKeepTheirSizeAndColours) {
    playertest::StartGdiplus();
    auto stream = playertest::MakeStream(playertest::StreamShape());
    TestPlayerWindow window;
    window.UseStream(*stream);
    DecodedFrame frame = Quadrants();
    auto sample = frame.Sample();

    struct Case {
        int width, height, bits, margin;
    };
    // The second case stretches unevenly, 2.5 times across and 1.25 times down, and the third
    // shrinks to half. At 64 x 48 and 24 bits only the depth changes, so nothing blends and the
    // margin can be 0.
    const Case cases[] = {
        {96, 72, 32, 3}, {160, 60, 32, 4}, {32, 24, 32, 2}, {64, 48, 24, 0}, {128, 96, 24, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.bits << " bits");
        dibsection surface;
        surface.create(nullptr, c.bits, c.width, c.height);
        window.copy(*sample, surface);
        // The copy must fill the surface it is given and not replace it by one of the frame's
        // size.
        ASSERT_EQ(surface.width(), c.width);
        ASSERT_EQ(surface.height(), c.height);
        ExpectQuadrants(surface, c.margin);
    }
    // A straight copy of the same frame is exact.
    dibsection exact;
    exact.create32(64, 48);
    window.copy(*sample, exact);
    ExpectQuadrants(exact, 0);
    // Stricter than the quadrant check, which allows a tolerance: here all four bytes of each
    // pixel must match.
    EXPECT_EQ(DifferingRows(exact, frame.bytes, 64 * 4), 0);
}

// The limit is tested from both sides: frames that hold just enough must be copied, and those
// short by a byte, a row or more must throw a data_exception, whether the copy is straight or
// scaled.
TEST(PlayerWindowCopy, FramesThatHoldLessThanTheCopyReadsAreRefused) {
    playertest::StartGdiplus();
    struct Case {
        const char* name;
        playertest::StreamShape shape;
        unsigned long long zoom;
        int cropping;
        int frameWidth, frameHeight;
        long long claimed;  // data size the sample claims; -1: its whole buffer
        bool refused;
    };
    auto shape = [](unsigned int w, unsigned int h, unsigned int pw, unsigned int ph) {
        playertest::StreamShape s;
        s.displayWidth = w;
        s.displayHeight = h;
        s.pixelWidth = pw;
        s.pixelHeight = ph;
        return s;
    };
    // At 64 x 48 the copy reads 64 * 48 * 4 = 12,288 bytes, so a claim of 12,287 is refused. Zoom
    // 2 needs 128 * 96 * 4 = 49,152 from the same frame. A cropping of -8 asks for rows past the
    // last one. With 40 rows shown of 48 coded, 40 * 256 = 10,240 bytes suffice, and 39 rows give
    // only 9,984.
    const Case cases[] = {
        {"whole frame", shape(64, 48, 0, 0), 1, 0, 64, 48, -1, false},
        {"one byte short", shape(64, 48, 0, 0), 1, 0, 64, 48, 64 * 48 * 4 - 1, true},
        {"a frame at zoom 1 for an output at zoom 2", shape(64, 48, 0, 0), 2, 0, 64, 48, -1, true},
        {"rows beyond the coded frame", shape(64, 48, 0, 0), 1, -8, 64, 48, -1, true},
        {"shown wider than coded", shape(80, 48, 64, 48), 1, 0, 64, 48, -1, true},
        {"coded higher than shown: the shown rows suffice", shape(64, 40, 64, 48), 1, 0, 64, 40, -1, false},
        {"coded higher than shown: one shown row missing", shape(64, 40, 64, 48), 1, 0, 64, 39, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = playertest::MakeStream(c.shape);
        stream->SetScalingRatio(Ratio<unsigned long long>(c.zoom, 1));
        TestPlayerWindow window;
        window.UseStream(*stream);
        window.bottom_cropping = c.cropping;
        DecodedFrame frame(c.frameWidth, c.frameHeight);
        auto sample = frame.Sample(c.claimed);
        // Seven extra columns are enough to turn the straight copy into a scaled one, so each case
        // goes through both.
        for (bool scaled : {false, true}) {
            dibsection surface;
            surface.create32(window.VideoFrameWidth() + (scaled ? 7 : 0), window.VideoFrameHeight());
            bool threw = false;
            try {
                window.copy(*sample, surface);
            } catch (const data_exception& e) {
                threw = true;
                // The text is checked too, so that a data_exception thrown for some other reason
                // doesn't pass as the refusal.
                EXPECT_NE(e.describe_simple().find(L"decoded video frame too small"), std::wstring::npos);
            }
            EXPECT_EQ(threw, c.refused) << (scaled ? "scaled" : "straight");
        }
    }
    // No pixels at all.
    auto stream = playertest::MakeStream(playertest::StreamShape());
    TestPlayerWindow window;
    window.UseStream(*stream);
    // The size given is the full 12,288 bytes that this picture needs, so a check of the size
    // alone would let the sample through; the null data must be refused by itself.
    BaseMediaSample empty(Time(), Time(), 1, true, 64 * 48 * 4, nullptr, kCopyModeBorrowed);
    dibsection surface;
    surface.create32(64, 48);
    EXPECT_THROW(window.copy(empty, surface), data_exception);
}

TEST(PlayerWindowCopy, ScreenshotsOfAFrameCopiedStraightAndScaledAndOfACheckerboard) {
    playertest::StartGdiplus();
    kyvtest::TempFolder folder;
    FractalVideoRecipe recipe;
    recipe.stream = playertest::SmallStream(320, 192, 2, 2);
    recipe.stream.blockWidth = 16;
    const FractalVideo video = playertest::WriteFractalVideo(folder.path(), L"shot", recipe);
    TestPlayerWindow window;
    window.Create(Parameters(video.path));
    // The window gets the size of the picture, so that the capture matches the decoded frame pixel
    // for pixel. DifferingPixelsRgb runs over the capture's size and relies on this.
    MoveWindow(window, 0, 0, 320, 192, TRUE);
    window.picture.create32(320, 192);
    std::vector<unsigned char> decoded;
    window.DecodeInto(window.picture, 2, &decoded);
    kyvtest::CapturedImage straight;
    kyvtest::CaptureClientArea(window, straight);
    EXPECT_EQ(DifferingPixelsRgb(straight.section(), decoded, 320 * 4), 0);
    EXPECT_TRUE(kyvtest::SaveScreenshot(window, L"player_frame_straight"));

    MoveWindow(window, 0, 0, 480, 288, TRUE);
    // The picture is 1.5 times the frame in both directions, so decoding into it scales. Only the
    // size of this capture is checked; its look is left to the screenshot.
    window.picture.create32(480, 288);
    window.DecodeInto(window.picture, 2);
    kyvtest::CapturedImage scaled;
    kyvtest::CaptureClientArea(window, scaled);
    EXPECT_EQ(scaled.width(), 480);
    EXPECT_EQ(scaled.height(), 288);
    EXPECT_TRUE(kyvtest::SaveScreenshot(window, L"player_frame_scaled"));

    MoveWindow(window, 0, 0, 300, 200, TRUE);
    // No frame is decoded after this call, so the capture shows what the resizing itself painted.
    // The three points below fall on white, black and white squares.
    window.resize_pixel_surface(window.picture, 300, 200);
    kyvtest::CapturedImage checkerboard;
    kyvtest::CaptureClientArea(window, checkerboard);
    EXPECT_EQ(checkerboard.at(10, 10), RGB(255, 255, 255));
    EXPECT_EQ(checkerboard.at(70, 10), RGB(0, 0, 0));
    EXPECT_EQ(checkerboard.at(130, 130), RGB(255, 255, 255));
    EXPECT_TRUE(kyvtest::SaveScreenshot(window, L"player_checkerboard"));
}
