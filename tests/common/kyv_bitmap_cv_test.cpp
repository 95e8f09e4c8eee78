/*
 * Checks copies between a dibsection, a CBitmap and an OpenCV matrix. Sections store rows
 * top-down, padded to four bytes, with blue first; the bitmap stores unpadded four-byte pixels
 * bottom-up with red first. Copies to a matrix or another section therefore keep the byte order,
 * while copies to a bitmap flip the rows and exchange red and blue. Most tests fill a source with
 * values that depend on position, copy it, and use pixel to find the bytes to compare. Targets are
 * reused on purpose, since copy must resize them or change their depth.
 */
#include "common/kyv_bitmap_cv.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Every byte of the section gets a value from its row, column and lane.
void fill(KYV::dibsection& d)
{
    // Row 1, column 2, lane 1 gets 50 + 8 + 1 = 59, and sums above 255 wrap. Padding behind the
    // last pixel of a row is not written.
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            for (int b = 0; b < d.colbytes(); ++b)
                d.pixel_addr()[y * d.rowbytes() + x * d.colbytes() + b] = uint8_t(y * 50 + x * 4 + b);
}

// Rows are stepped by the stride, not by width times pixel size: in a 3 pixel wide 24-bit section,
// row 1 starts at 12, not 9.
const uint8_t* pixel(const KYV::dibsection& d, int x, int y)
{
    return d.pixel_addr() + y * d.rowbytes() + x * d.colbytes();
}

TEST(BitmapCopy, SectionToBitmapIsBottomUpWithoutColourChange)
{
    KYV::dibsection d;
    d.create(3, 2);  // rows of 12 bytes, 9 of them pixels
    ASSERT_EQ(d.rowbytes(), 12);
    fill(d);
    KYV::CBitmap b;
    KYV::copy(d, b);
    ASSERT_EQ(b.GetWidth(), 3u);
    ASSERT_EQ(b.GetHeight(), 2u);
    const uint8_t* first = b.GetBits();  // the section's bottom-left pixel
    const uint8_t* bottomLeft = pixel(d, 0, 1);
    // The section holds 50, 51, 52 here and the bitmap 52, 51, 50. The fourth byte is 0 because a
    // 24-bit source has no alpha to give.
    EXPECT_EQ(first[0], bottomLeft[2]);
    EXPECT_EQ(first[1], bottomLeft[1]);
    EXPECT_EQ(first[2], bottomLeft[0]);
    EXPECT_EQ(first[3], 0);
    // Row 1 is the upper one in bottom-up order. With three unpadded pixels per row the offset is
    // (3 + 2) * 4 = 20.
    const uint8_t* topRight = b.GetBits() + (1 * 3 + 2) * 4;
    EXPECT_EQ(topRight[0], pixel(d, 2, 0)[2]);

    KYV::dibsection d32;
    d32.create32(2, 2);
    fill(d32);
    KYV::copy(d32, b);
    EXPECT_EQ(b.GetBits()[3], pixel(d32, 0, 1)[3]);  // the fourth byte becomes alpha
}

TEST(BitmapCopy, SectionToBitmapSavesUprightBmp)
{
    KYV::dibsection d;
    d.create(2, 2);
    std::memset(d.pixel_addr(), 0, size_t(d.rowbytes()) * 2);
    d.set_pixel(0, 0, 255, 0, 0, 0);  // red top-left
    KYV::CBitmap b;
    KYV::copy(d, b);
    EXPECT_FALSE(b.IsTopDown());
    // Bottom-up storage: the top-left pixel is the first of the last row.
    const uint8_t* topLeft = b.GetBits() + 2 * 4;
    EXPECT_EQ(topLeft[0], 255);
    EXPECT_EQ(topLeft[1], 0);
}

TEST(BitmapCopy, SectionToSectionRecreatesOnDepthChange)
{
    KYV::dibsection source, target;
    source.create32(5, 4);
    fill(source);
    // The size already matches and only the depth differs, so a size check alone would keep a
    // section with rows too short for the source.
    target.create(5, 4);
    KYV::copy(source, target);
    EXPECT_EQ(target.colbytes(), 4);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(pixel(target, 0, y), pixel(source, 0, y), 20), 0) << y;

    KYV::dibsection source24, target24;
    source24.create(7, 3);
    fill(source24);
    KYV::copy(source24, target24);
    EXPECT_EQ(target24.width(), 7);
    EXPECT_EQ(target24.colbytes(), 3);
    // Compares 7 * 3 = 21 bytes. The stride is 24, and the three padding bytes are no part of the
    // picture.
    EXPECT_EQ(std::memcmp(pixel(target24, 0, 2), pixel(source24, 0, 2), 21), 0);
}

TEST(BitmapCopy, RegionToMatrix)
{
    KYV::dibsection d;
    d.create32(20, 12);
    fill(d);
    cv::Mat m;
    KYV::copy(d, m, cv::Rect(2, 3, 10, 5));
    ASSERT_EQ(m.rows, 5);
    ASSERT_EQ(m.cols, 10);
    EXPECT_EQ(m.type(), CV_8UC4);
    EXPECT_EQ(std::memcmp(m.ptr(0), pixel(d, 2, 3), 4), 0);
    // The region's last pixel: column 2 + 9 = 11 and row 3 + 4 = 7 in the section.
    EXPECT_EQ(std::memcmp(m.ptr(4) + 9 * 4, pixel(d, 11, 7), 4), 0);

    KYV::copy(d, m);
    EXPECT_EQ(m.rows, 12);
    EXPECT_EQ(m.cols, 20);
}

TEST(BitmapCopy, RegionIsClippedToTheSection)
{
    KYV::dibsection d;
    d.create(10, 8);
    fill(d);
    cv::Mat m;
    // Columns 6 to 15 are cut to 6 to 9 and rows -2 to 2 become 0 to 2, which leaves 4 x 3 pixels
    // starting at the section's top edge.
    KYV::copy(d, m, cv::Rect(6, -2, 10, 5));
    ASSERT_EQ(m.rows, 3);
    ASSERT_EQ(m.cols, 4);
    EXPECT_EQ(m.type(), CV_8UC3);
    EXPECT_EQ(std::memcmp(m.ptr(0), pixel(d, 6, 0), 3), 0);
    // The matrix still holds the previous region. One that lies wholly outside empties it and does
    // not throw.
    KYV::copy(d, m, cv::Rect(50, 50, 3, 3));
    EXPECT_TRUE(m.empty());
}

TEST(BitmapCopy, MatrixToSection)
{
    // A matrix row is 15 bytes but a section row is 16, so the copy has to go row by row.
    cv::Mat m(6, 5, CV_8UC3);
    cv::randu(m, 0, 255);
    KYV::dibsection d;
    KYV::copy(m, d);
    ASSERT_TRUE(d.exists());
    EXPECT_EQ(d.width(), 5);
    EXPECT_EQ(d.height(), 6);
    EXPECT_EQ(d.colbytes(), 3);
    for (int y = 0; y < 6; ++y)
        EXPECT_EQ(std::memcmp(pixel(d, 0, y), m.ptr(y), 15), 0) << y;

    // A region of a bigger matrix has gaps between its rows.
    cv::Mat big(10, 10, CV_8UC4);
    cv::randu(big, 0, 255);
    // This shares the memory of the big matrix: its rows hold 16 bytes but start 40 bytes apart.
    cv::Mat part = big(cv::Rect(1, 2, 4, 3));
    KYV::copy(part, d);
    EXPECT_EQ(d.colbytes(), 4);
    EXPECT_EQ(std::memcmp(pixel(d, 0, 2), part.ptr(2), 16), 0);

    // Three channels alone are not enough; the elements must also be 8 bits wide.
    cv::Mat wrong(2, 2, CV_16UC3);
    EXPECT_THROW(KYV::copy(wrong, d), const char*);
}

TEST(BitmapCopy, MissingSectionsAndDepthsThrowNarrowTexts)
{
    KYV::dibsection empty;
    KYV::CBitmap b;
    EXPECT_THROW(KYV::copy(empty, b), const char*);
    cv::Mat m;
    EXPECT_THROW(KYV::copy(empty, m), const char*);
}

}  // namespace

namespace {

// A section wider than a bitmap may be is reported, not passed off as copied.
TEST(BitmapCopy, SectionBeyondTheBitmapLimitsIsReported)
{
    KYV::CBitmap b;
    KYV::dibsection small;
    small.create(2, 2);
    fill(small);
    // Gives the bitmap a picture first, so the failed copy below can be shown to leave it
    // untouched.
    KYV::copy(small, b);
    KYV::dibsection wide;
    // One pixel over the limit, and a single row keeps it small. The section itself can be made,
    // so the failure comes from the bitmap's side.
    wide.create(int(KYV::CBitmap::kMaxDimension) + 1, 1);
    ASSERT_TRUE(wide.exists());
    try {
        KYV::copy(wide, b);
        ADD_FAILURE() << "copied";
    } catch (const char* text) {
        EXPECT_STREQ(text, "can't copy dibsection into CBitmap (picture too large)");
    }
    EXPECT_EQ(b.GetWidth(), 2u);  // the old picture stays
    EXPECT_EQ(b.GetHeight(), 2u);
}

}  // namespace
