#pragma once
// Copies between DIB sections, CBitmaps and OpenCV matrices. No copy converts
// colours: every one keeps the section's blue, green, red (and fourth) bytes.

#include <opencv2/core.hpp>

#include "common/dibsection.h"
#include "common/kyv_bitmap.h"

namespace KYV {

// The bitmap holds the picture bottom row first, as a bottom-up BMP file stores it.
// Throws the narrow text "unsupported dibsection bitdepth (must be 24 or 32)", or
// "can't copy dibsection into CBitmap (picture too large)" when the bitmap refuses the picture
// (it then keeps its old one).
CBitmap& copy(const dibsection& source, CBitmap& target);
// Re-creates the target when its size or depth differs.
void copy(const dibsection& source, dibsection& target);
// The whole section, or the part of region that lies inside it, as 8-bit 3- or 4-channel rows.
void copy(const dibsection& source, cv::Mat& target);
void copy(const dibsection& source, cv::Mat& target, const cv::Rect& region);
// Matrices of 8-bit 3- or 4-channel elements only.
void copy(const cv::Mat& source, dibsection& target);

}  // namespace KYV
