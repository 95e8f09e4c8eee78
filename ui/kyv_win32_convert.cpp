/*
 * Copies rectangles field by field between the toolkit's type and Win32's, and packs colours into
 * COLORREF values. The four colour overloads differ only in how they obtain their channel bytes;
 * one shared function then clamps and packs them.
 */
#include "ui/kyv_win32_convert.h"

#include <algorithm>

namespace KYV {

void ToRECT(RECT& out, const Rect& rect) {
    out.left = rect.left;
    out.top = rect.top;
    out.right = rect.right;
    out.bottom = rect.bottom;
}

void ToKYVRect(Rect& out, const RECT& rect) {
    out.left = rect.left;
    out.top = rect.top;
    out.right = rect.right;
    out.bottom = rect.bottom;
}

namespace {
// Float channels outside 0..1 give bytes outside 0..255: they are held at the ends.
unsigned long colour_ref(int red, int green, int blue) {
    // Clamping must come before the shifts: a green of 256 would otherwise set bit 16, which
    // belongs to blue. Red 0, green 83 and blue 186 give 0x00BA5300.
    return (unsigned long)std::clamp(red, 0, 255) | (unsigned long)std::clamp(green, 0, 255) << 8 |
           (unsigned long)std::clamp(blue, 0, 255) << 16;
}
}  // namespace

void ToColorRef(unsigned long& out, const RGBColor& colour) {
    out = colour_ref(colour.ByteR(), colour.ByteG(), colour.ByteB());
}

void ToColorRef(unsigned long& out, const RGBAColor& colour) {
    out = colour_ref(colour.ByteR(), colour.ByteG(), colour.ByteB());
}

void ToColorRef(unsigned long& out, const RGB8BitColor& colour) {
    out = colour_ref(colour.red, colour.green, colour.blue);
}

void ToColorRef(unsigned long& out, const RGBA8BitColor& colour) {
    out = colour_ref(colour.red, colour.green, colour.blue);
}

}  // namespace KYV
