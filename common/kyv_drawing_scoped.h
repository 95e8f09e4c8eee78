#pragma once
// Scoped GDI+ start-up, a scoped window device context and the eight-square
// waiting animation.

#include <windows.h>

#include <cstdint>

#include "common/kyv_geometry.h"
#include "common/kyv_time.h"

namespace KYV {

// GDI+ for the lifetime of the object. Throws the wide text "can't initilize GDI+".
class GdiplusLibrary {
public:
    GdiplusLibrary();
    virtual ~GdiplusLibrary();
    GdiplusLibrary(const GdiplusLibrary&) = delete;
    GdiplusLibrary& operator=(const GdiplusLibrary&) = delete;

    uintptr_t token() const { return m_token; }

private:
    uintptr_t m_token = 0;  // 0 when start-up failed
};

// The device context of a window, released with the object.
class GDI_device_context {
public:
    explicit GDI_device_context(HWND window);
    virtual ~GDI_device_context();
    GDI_device_context(const GDI_device_context&) = delete;
    GDI_device_context& operator=(const GDI_device_context&) = delete;

    operator HDC() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

// Eight squares in a ring around a centre; one is highlighted, moving clockwise
// twelve steps a second from the moment the graphic was made.
class WaitingGraphic {
public:
    static constexpr int kPositions = 8;
    static constexpr double kStepsPerSecond = 12.0;

    WaitingGraphic();

    void draw_frame(HDC dc, int x, int y);
    // The graphic with the square at position (0 to kPositions - 1) highlighted: for a caller that keeps the
    // animation's time itself.
    void draw_frame_at(HDC dc, int x, int y, int highlighted);
    // The highlighted position after elapsedSeconds.
    static int position_at(double elapsedSeconds);
    const Rect& square(int position) const { return m_squares[position]; }
    // Everything draw_frame_at paints, relative to the centre, whichever square is highlighted.
    Rect extent() const;

private:
    // The square painted white for the highlighted position, relative to the centre.
    Rect highlight(int position) const;

    Rect m_squares[kPositions];
    stopwatch m_watch;
};

}  // namespace KYV
