/*
 * Writes small bitmaps to a scratch folder, has KYV::PictureWindow load them inside a host window,
 * and compares the captured pixels with the colours that were written. Where a picture is shown,
 * the file is written first, Create makes the window, show(true) makes it visible, and only then
 * is its client area captured. The failing cases hand Create a wrong extension, an absent path or
 * a truncated file; they check which exception comes out and that neither the picture nor any
 * child of the host is left behind.
 */
#include "ui/kyv_picture_window.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "kyv_bmp_writer.h"
#include "kyv_scratch_folder.h"
#include "kyv_test_host.h"
#include "kyv_window_capture.h"

namespace {

using kyvtest::CapturedImage;

constexpr COLORREF kTopLeft = RGB(220, 20, 30);
constexpr COLORREF kTopRight = RGB(20, 200, 40);
constexpr COLORREF kBottomLeft = RGB(30, 40, 210);
constexpr COLORREF kBottomRight = RGB(240, 220, 10);

// Integer halves decide the border: with width 41, columns 0 to 19 are left and 20 to 40 right.
// The rectangles checked in the capture divide the same way, so the odd column belongs to the
// right half in both.
COLORREF quadrant(int x, int y, int width, int height) {
    const bool right = x >= width / 2, bottom = y >= height / 2;
    return bottom ? (right ? kBottomRight : kBottomLeft) : (right ? kTopRight : kTopLeft);
}

// Counts direct children only; a host without children gives 0 because GW_CHILD is then null.
int child_count(HWND parent) {
    int n = 0;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) ++n;
    return n;
}

class PictureOrientation : public testing::TestWithParam<bool> {};

TEST_P(PictureOrientation, FourQuadrantsShowRightSideUp) {
    const bool topDown = GetParam();
    kyvtest::ScratchFolder folder;
    const std::wstring path = folder.file(L"quadrants.bmp");
    // A row takes 41 x 3 = 123 bytes and is padded to 124; ignoring the padding would shear the
    // picture.
    const int w = 41, h = 30;  // odd width: rows are padded in the file
    ASSERT_TRUE(kyvtest::WriteBmp24(path, w, h, topDown, [&](int x, int y) { return quadrant(x, y, w, h); }));
    kyvtest::HostWindow host(200, 150);
    KYV::PictureWindow picture;
    picture.Create(500, 700, path, false, host, L"kyv_pic_window");
    EXPECT_FALSE(IsWindowVisible(picture));
    picture.show(true);
    EXPECT_EQ(picture.width(), w);  // the picture's size, whatever the two ints said
    EXPECT_EQ(picture.height(), h);
    RECT placed{};
    GetWindowRect(picture, &placed);
    // Turns both corners of the screen rectangle into host client coordinates, a RECT being read
    // as two POINTs.
    MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.top, 0);
    CapturedImage image;
    kyvtest::CaptureClientArea(picture, image);
    ASSERT_EQ(image.width(), w);
    EXPECT_TRUE(image.uniform(RECT{0, 0, w / 2, h / 2}, kTopLeft));
    EXPECT_TRUE(image.uniform(RECT{w / 2, 0, w, h / 2}, kTopRight));
    EXPECT_TRUE(image.uniform(RECT{0, h / 2, w / 2, h}, kBottomLeft));
    EXPECT_TRUE(image.uniform(RECT{w / 2, h / 2, w, h}, kBottomRight));
    if (!topDown) kyvtest::SaveScreenshot(host, L"picture_window");
}

INSTANTIATE_TEST_SUITE_P(Rows, PictureOrientation, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "TopDownFile" : "BottomUpFile";
                         });

TEST(PictureWindow, ATinyPictureKeepsEveryPixel) {
    kyvtest::ScratchFolder folder;
    const std::wstring path = folder.file(L"tiny.BMP");
    // Indexed row first, hence pixels[y][x]. Colours such as (1, 2, 3) differ in each channel, so
    // exchanged red and blue would show.
    const COLORREF pixels[2][3] = {{RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)},
                                   {RGB(1, 2, 3), RGB(250, 251, 252), RGB(128, 64, 32)}};
    ASSERT_TRUE(kyvtest::WriteBmp24(path, 3, 2, false, [&](int x, int y) { return pixels[y][x]; }));
    kyvtest::HostWindow host(100, 100);
    KYV::PictureWindow picture;
    picture.Create(0, 0, path, true, host, L"kyv_pic_window");
    picture.show(true);
    CapturedImage image;
    kyvtest::CaptureClientArea(picture, image);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(image.at(x, y), pixels[y][x]) << x << "," << y;
}

TEST(PictureWindow, OnlyBmpFilesAreShown) {
    kyvtest::HostWindow host(100, 100);
    KYV::PictureWindow picture;
    // The test writes no such file, yet a file type error is expected, so the type has to be
    // judged before the file is looked for.
    try {
        picture.Create(0, 0, L"c:\\pictures\\frame.png", false, host, L"kyv_pic_window");
        FAIL() << "no exception";
    } catch (const KYV::bad_filetype_exception& e) {
        EXPECT_EQ(e.describe_simple(),
                  L"file type is not what was expected: I/O error: unsupported bitmap format");
    }
    EXPECT_FALSE(picture.exists());
    EXPECT_EQ(child_count(host), 0);
}

TEST(PictureWindow, AMissingPictureIsNotFound) {
    kyvtest::ScratchFolder folder;
    kyvtest::HostWindow host(100, 100);
    KYV::PictureWindow picture;
    EXPECT_THROW(picture.Create(0, 0, folder.file(L"absent.bmp"), false, host, L"kyv_pic_window"),
                 KYV::file_not_found);
    EXPECT_FALSE(picture.exists());
    EXPECT_EQ(child_count(host), 0);
}

TEST(PictureWindow, ADamagedPictureCannotBeRead) {
    kyvtest::ScratchFolder folder;
    const std::wstring path = folder.file(L"damaged.bmp");
    ASSERT_TRUE(kyvtest::WriteBmp24(path, 8, 8, false, [](int, int) { return RGB(9, 9, 9); }));
    // Cut the file in the middle of its header.
    FILE* f = _wfopen(path.c_str(), L"r+b");
    ASSERT_NE(f, nullptr);
    // Thirty bytes keep the 14-byte file header and 16 bytes of the header after it, so no pixel
    // data is left.
    ASSERT_EQ(_chsize(_fileno(f), 30), 0);
    fclose(f);
    kyvtest::HostWindow host(100, 100);
    KYV::PictureWindow picture;
    try {
        picture.Create(0, 0, path, false, host, L"kyv_pic_window");
        FAIL() << "no exception";
    } catch (const KYV::cant_read_file& e) {
        // Only the file name is searched for, as the folder part of the path depends on the
        // scratch folder.
        EXPECT_NE(e.describe_simple().find(L"damaged.bmp"), std::wstring::npos);
    }
    EXPECT_FALSE(picture.exists());
    EXPECT_EQ(child_count(host), 0);
}

}  // namespace
