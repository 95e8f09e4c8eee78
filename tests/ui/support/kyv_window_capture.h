#pragma once
// Pixels of a window's client area for window tests: a capture into a 32-bit
// DIB section (BitBlt from the window's device context after UpdateWindow) and
// checks over its regions. Linked by the window tests of every folder
// (kyv_ui_test_support).

#include <windows.h>

#include <functional>

#include "common/dibsection.h"
#include "common/kyv_string.h"

namespace kyvtest {

class CapturedImage {
public:
    CapturedImage() = default;
    CapturedImage(const CapturedImage&) = delete;
    CapturedImage& operator=(const CapturedImage&) = delete;

    int width() const { return m_section.exists() ? m_section.width() : 0; }
    int height() const { return m_section.exists() ? m_section.height() : 0; }
    // The pixel as RGB(); out-of-picture points give CLR_INVALID.
    COLORREF at(int x, int y) const;
    // Pixels of the rectangle (clipped to the picture) for which the test holds.
    int count(const RECT& region, const std::function<bool(COLORREF)>& test) const;
    int count_of(const RECT& region, COLORREF colour) const;
    int count_not(const RECT& region, COLORREF colour) const;
    bool uniform(const RECT& region, COLORREF colour) const { return count_not(region, colour) == 0; }
    // Smallest rectangle holding every pixel that differs from background; empty when none.
    RECT bounds_not(COLORREF background) const;
    RECT whole() const { return RECT{0, 0, width(), height()}; }

    KYV::dibsection& section() { return m_section; }
    const KYV::dibsection& section() const { return m_section; }

private:
    KYV::dibsection m_section;
};

// Repaints the window (UpdateWindow) and copies its client area.
void CaptureClientArea(HWND window, CapturedImage& image);
// One past the last column of the control's client area that differs from its top right pixel:
// how far to the right what it draws reaches (0 when it draws nothing there).
int DrawnRight(HWND control);

// Writes the picture as an 8-bit RGB PNG; false when the file cannot be written.
bool SavePng(const CapturedImage& image, const KYV::string& path);
// The folder of the screenshots for people: build/screenshots, created on first use.
KYV::string ScreenshotFolder();
// Captures the window and saves it as <ScreenshotFolder>/<name>.png.
bool SaveScreenshot(HWND window, const KYV::string& name);

}  // namespace kyvtest
