/*
 * Copies pixels one row at a time through each side's own row address, so differing strides and
 * row padding don't matter. The source is checked first, then the target is shaped to fit, then
 * the rows are copied. Unusable sources are reported by throwing string literals, to be caught as
 * const char*; running out of memory for the buffer on the way to a CBitmap goes through
 * throw_traced instead.
 */
#include "common/kyv_bitmap_cv.h"

#include <cstring>
#include <new>
#include <vector>

#include "common/kyv_error.h"

namespace KYV {

namespace {

void require_section(const dibsection& section)
{
    if (!section.exists())
        throw "dibsection does not exist";
}

void make_like(dibsection& target, int width, int height, int bytesPerPixel)
{
    // A target that already fits is kept, so its pixel address stays the same; otherwise the old
    // section and its contents are gone before the rows are copied.
    if (!target.exists() || target.width() != width || target.height() != height ||
        target.colbytes() != bytesPerPixel) {
        target.destroy();
        target.create(nullptr, bytesPerPixel * 8, width, height);  // keeps the target's hooks
    }
}

}  // namespace

CBitmap& copy(const dibsection& source, CBitmap& target)
{
    require_section(source);
    const int bits = source.header()->biBitCount;
    if (bits != 24 && bits != 32)
        throw "unsupported dibsection bitdepth (must be 24 or 32)";
    const uint64_t w = uint64_t(source.width()), h = uint64_t(source.height());
    const uint64_t rowSize = w * (bits / 8);
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(rowSize * h + 4, 0);
    } catch (const std::bad_alloc&) {
        throw_traced(out_of_memory_exception(L"sizing CBitmap object", L"Unknown file", __LINE__, "copy"));
    }
    // The section's top row becomes the buffer's last row.
    for (uint64_t y = 0; y < h; ++y)
        std::memcpy(&buffer[(h - 1 - y) * rowSize], source.pixel_addr() + int64_t(y) * source.rowbytes(), rowSize);
    // The section's bytes run blue, green, red, so they form 0xRRGGBB when read low byte first: 10
    // 20 30 hex becomes 0x302010, red 0x30. A 24-bit section has no alpha mask and so gets alpha
    // 0.
    if (!target.SetBits(buffer.data(), uint32_t(w), int32_t(h), 0xFF0000, 0xFF00, 0xFF, bits == 32 ? 0xFF000000 : 0))
        throw "can't copy dibsection into CBitmap (picture too large)";
    return target;
}

void copy(const dibsection& source, dibsection& target)
{
    require_section(source);
    const int w = source.width(), h = source.height(), b = source.colbytes();
    make_like(target, w, h, b);
    for (int y = 0; y < h; ++y)
        std::memcpy(target.pixel_addr() + int64_t(y) * target.rowbytes(),
                    source.pixel_addr() + int64_t(y) * source.rowbytes(), size_t(w) * b);
}

void copy(const dibsection& source, cv::Mat& target)
{
    copy(source, target, cv::Rect(0, 0, source.width(), source.height()));
}

void copy(const dibsection& source, cv::Mat& target, const cv::Rect& region)
{
    require_section(source);
    // A region of 10 by 10 at (-5, 0) on an 8 by 8 section leaves 5 by 8 at (0, 0); the matrix
    // gets that size, with no margin for the cut part. A region wholly outside leaves nothing to
    // copy.
    const cv::Rect part = region & cv::Rect(0, 0, source.width(), source.height());
    const int b = source.colbytes();
    target.create(part.height, part.width, b == 3 ? CV_8UC3 : CV_8UC4);
    for (int y = 0; y < part.height; ++y)
        std::memcpy(target.ptr(y), source.pixel_addr() + int64_t(part.y + y) * source.rowbytes() + int64_t(part.x) * b,
                    size_t(part.width) * b);
}

void copy(const cv::Mat& source, dibsection& target)
{
    const int e = int(source.elemSize());
    if (source.depth() != CV_8U || (e != 3 && e != 4) || source.dims != 2)
        throw "unsupported matrix (must be 8-bit with 3 or 4 channels)";
    make_like(target, source.cols, source.rows, e);
    if (!target.exists())
        return;  // an empty matrix leaves no section
    for (int y = 0; y < source.rows; ++y)
        std::memcpy(target.pixel_addr() + int64_t(y) * target.rowbytes(), source.ptr(y), size_t(source.cols) * e);
}

}  // namespace KYV
