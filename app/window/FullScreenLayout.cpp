/*
 * Chooses the rectangle full screen covers, fits the player into a work area and checks typed
 * dialog numbers. The functions keep no state: each works from its arguments and reports through
 * its result, its reference parameters or an exception. Both field checks go through
 * ReadDialogInteger first, so their range tests see only text that converted.
 */
#include "app/window/FullScreenLayout.h"

#include <algorithm>

#include "ui/kyv_user_parameters_dialog.h"

namespace KYV::shell {

namespace FullScreenLayout {

RECT AutomaticRect(const KYV::RectangleGroup& monitors, const RECT& virtualScreen, const RECT& desktop) {
    static constexpr int kGrids[][2] = {{4, 4}, {4, 3}, {3, 3}, {3, 2}, {4, 1}, {2, 2}, {3, 1}, {2, 1}};
    // Every match gives the same answer, so the order of the grids does not affect the result.
    for (const auto& grid : kGrids)
        if (monitors.Contiguous(grid[0], grid[1])) return virtualScreen;
    return desktop;
}

Size PlayerSize(int videoWidth, int videoHeight, double factor, bool haveMonitor, int workWidth,
                int workHeight, int frameWidth, int frameHeight) {
    Size size{KYV::round(videoWidth * factor), KYV::round(videoHeight * factor)};
    if (!haveMonitor) return size;
    const int availableWidth = workWidth - frameWidth;
    const int availableHeight = workHeight - frameHeight;
    const bool tooWide = availableWidth > 0 && size.width > availableWidth;
    const bool tooHigh = availableHeight > 0 && size.height > availableHeight;
    // A zero-sized video has nothing to scale (and no ratio to take).
    if ((tooWide || tooHigh) && size.width > 0 && size.height > 0) {
        // The smaller ratio makes both sides fit: 2000x1000 in 1000x800 gives min(0.5, 0.8) = 0.5,
        // so 1000x500.
        const double ratio =
            std::min(double(availableWidth) / size.width, double(availableHeight) / size.height);
        size.width = KYV::round(size.width * ratio);
        size.height = KYV::round(size.height * ratio);
    }
    return size;
}

RECT OrderedFullScreenRect(int left, int top, int right, int bottom) {
    KYV::order(left, right);
    KYV::order(top, bottom);
    // Tested after ordering, so swapped corners are accepted and only an empty rectangle throws.
    // The thrown value is a const char*, which a handler for std::exception does not catch.
    if (right - left == 0 || bottom - top == 0) throw "Invalid rectangle coordinates.";
    return RECT{left, top, right, bottom};
}

bool ReadDialogInteger(const KYV::string& text, int& value, KYV::string& message) {
    if (!KYV::Validate_Dialog_Integer(0, text, message, nullptr)) return false;
    try {
        // If the conversion throws, the assignment does not happen and value keeps what the caller
        // put in it.
        value = KYV::to_int(text);
        return true;
    } catch (const KYV::string& error) {
        message = error;
        return false;
    }
}

bool ValidateBottomCropping(const KYV::string& text, KYV::string& message) {
    int value = 0;
    if (!ReadDialogInteger(text, value, message)) return false;
    if (value < 0 || value > 64) {
        message = L"Invalid cropping value.";
        return false;
    }
    return true;
}

bool ValidateDisplayHeight(const KYV::string& text, KYV::string& message) {
    int value = 0;
    if (!ReadDialogInteger(text, value, message)) return false;
    if (value <= 3) {
        message = L"Display height cannot be less than four pixels.";
        return false;
    }
    // Only 4 and above get here: 6 leaves remainder 2 and is refused, 8 passes.
    if (value % 4 != 0) {
        message = L"Display height must be a multiple of four.";
        return false;
    }
    return true;
}

}  // namespace FullScreenLayout

}  // namespace KYV::shell
