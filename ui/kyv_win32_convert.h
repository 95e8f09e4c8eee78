#pragma once
// Conversions between the toolkit's geometry and colour types and Win32's.

#include <windows.h>

#include "common/kyv_color.h"
#include "common/kyv_geometry.h"

namespace KYV {

void ToRECT(RECT& out, const Rect& rect);
void ToKYVRect(Rect& out, const RECT& rect);
// Red in bits 0-7, green in 8-15, blue in 16-23; alpha is dropped.
void ToColorRef(unsigned long& out, const RGBColor& colour);
void ToColorRef(unsigned long& out, const RGBAColor& colour);
void ToColorRef(unsigned long& out, const RGB8BitColor& colour);
void ToColorRef(unsigned long& out, const RGBA8BitColor& colour);

}  // namespace KYV
