// The pictures of the location menu: 16 x 16, one bit per pixel, each row two bytes with the
// leftmost pixel in the high bit of the first. Rows 0, 1, 14 and 15 are blank; rows 2 and 13
// hold the frame's top and bottom from column 2 to 13; rows 3 to 12 its sides, and the
// corner's quarter is filled over columns 2 to 7 or 8 to 13, rows 3 to 7 or 8 to 12. Drawn
// pixels are 0 bits, the background 1 bits.

#include <windows.h>

#include "statistics/StatisticsDataGrid.h"

namespace KYV {

namespace {

// Rows of the picture as 16-bit words, written out as bytes high first below.
constexpr unsigned short kBlank = 0xFFFF;
constexpr unsigned short kEdge = 0xC003;       // the frame's top or bottom
constexpr unsigned short kSides = 0xDFFB;      // the frame's left and right sides
constexpr unsigned short kLeftHalf = 0xC0FB;   // columns 2 to 7 filled, the right side
constexpr unsigned short kRightHalf = 0xDF03;  // the left side, columns 8 to 13 filled

constexpr unsigned short kPictures[4][16] = {
    // upper left
    {kBlank, kBlank, kEdge, kLeftHalf, kLeftHalf, kLeftHalf, kLeftHalf, kLeftHalf, kSides, kSides, kSides,
     kSides, kSides, kEdge, kBlank, kBlank},
    // upper right
    {kBlank, kBlank, kEdge, kRightHalf, kRightHalf, kRightHalf, kRightHalf, kRightHalf, kSides, kSides,
     kSides, kSides, kSides, kEdge, kBlank, kBlank},
    // lower left
    {kBlank, kBlank, kEdge, kSides, kSides, kSides, kSides, kSides, kLeftHalf, kLeftHalf, kLeftHalf,
     kLeftHalf, kLeftHalf, kEdge, kBlank, kBlank},
    // lower right
    {kBlank, kBlank, kEdge, kSides, kSides, kSides, kSides, kSides, kRightHalf, kRightHalf, kRightHalf,
     kRightHalf, kRightHalf, kEdge, kBlank, kBlank},
};

}  // namespace

HBITMAP CreateLocationPicture(int location) {
    if (location < 0 || location > 3) return nullptr;
    BYTE bits[32];
    for (int row = 0; row < 16; ++row) {
        bits[2 * row] = BYTE(kPictures[location][row] >> 8);
        bits[2 * row + 1] = BYTE(kPictures[location][row] & 0xFF);
    }
    return CreateBitmap(16, 16, 1, 1, bits);
}

}  // namespace KYV
