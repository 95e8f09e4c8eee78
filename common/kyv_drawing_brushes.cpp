/*
 * Makes the solid brushes and picks one for each segment of a level bar. A map works only after
 * SetLibrary has given it a library; before that GetBrush returns null, the same answer as past
 * the last segment. The handles stay the library's own, so it must outlive their use and callers
 * must not delete them.
 */
#include "common/kyv_drawing_brushes.h"

#include <initializer_list>

namespace KYV {

namespace {

void set_range(double* start, double* end, double from, double to)
{
    if (start)
        *start = from;
    if (end)
        *end = to;
}

}  // namespace

BrushMapLibrary::BrushMapLibrary()
{
    white = CreateSolidBrush(RGB(255, 255, 255));
    green = CreateSolidBrush(RGB(50, 200, 0));
    green101 = CreateSolidBrush(RGB(101, 214, 0));
    green153 = CreateSolidBrush(RGB(153, 227, 0));
    green204 = CreateSolidBrush(RGB(204, 241, 0));
    yellow = CreateSolidBrush(RGB(255, 255, 0));
    amber = CreateSolidBrush(RGB(255, 192, 0));
    orange = CreateSolidBrush(RGB(255, 128, 0));
    redOrange = CreateSolidBrush(RGB(255, 64, 0));
    red = CreateSolidBrush(RGB(255, 0, 0));
}

BrushMapLibrary::~BrushMapLibrary()
{
    // A brush added to the class must join this list too, or its handle leaks. DeleteObject fails
    // on a brush still selected into a device context.
    for (HBRUSH* brush : {&white, &yellow, &green, &red, &orange, &green101, &green153, &amber, &redOrange, &green204}) {
        if (*brush)
            DeleteObject(*brush);
        *brush = nullptr;
    }
}

// Each limit belongs to the higher colour: 0.75 gives yellow and 1.0 gives red.
HBRUSH TemperateBrushMap::GetBrush(double value, int segment, double* start, double* end)
{
    if (segment != 0 || !m_library)
        return nullptr;
    set_range(start, end, 0.0, 9999.0);
    return value < 0.75 ? m_library->green : value < 1.0 ? m_library->yellow : m_library->red;
}

HBRUSH ReverseTemperateBrushMap::GetBrush(double value, int segment, double* start, double* end)
{
    if (segment != 0 || !m_library)
        return nullptr;
    set_range(start, end, 0.0, 9999.0);
    return value >= 0.5 ? m_library->green : value >= 0.25 ? m_library->yellow : m_library->red;
}

HBRUSH RainbowBrushMap::GetBrush(double, int segment, double* start, double* end)
{
    struct Segment {
        double from, to;
        HBRUSH BrushMapLibrary::*brush;
    };
    // Pointers to members keep the table constant while the brush comes from whichever library is
    // set at the call. Segment 2 gives yellow for 0.375 to 0.5, whatever the value.
    static constexpr Segment kSegments[] = {{0.0, 0.25, &BrushMapLibrary::green},
                                            {0.25, 0.375, &BrushMapLibrary::green153},
                                            {0.375, 0.5, &BrushMapLibrary::yellow},
                                            {0.5, 99999.0, &BrushMapLibrary::red}};
    constexpr int kCount = static_cast<int>(sizeof kSegments / sizeof kSegments[0]);
    if (!m_library || segment < 0 || segment >= kCount)
        return nullptr;
    set_range(start, end, kSegments[segment].from, kSegments[segment].to);
    return m_library->*kSegments[segment].brush;
}

HBRUSH brush_map_callback(double value, int segment, double* start, double* end, void* brushMap)
{
    // The pointer must have been passed as a BrushMap*, since a cast from void* can't adjust a
    // derived type's address.
    return brushMap ? static_cast<BrushMap*>(brushMap)->GetBrush(value, segment, start, end) : nullptr;
}

}  // namespace KYV
