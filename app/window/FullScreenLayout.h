#pragma once
// The arithmetic behind the player-size and full-screen commands: the automatic full-screen
// rectangle from the monitors' layout, the player's size scaled down to its monitor's work area,
// the manual rectangle put in order, and the field checks of the cropping and display-height
// dialogs. Pure functions, so the tables can be checked apart from any window or monitor.

#include <windows.h>

#include "common/kyv_geometry.h"
#include "common/kyv_string.h"
#include "common/kyv_variant.h"

namespace KYV::shell {

namespace FullScreenLayout {

// The union of the monitors when they tile one of the grids 4x4, 4x3, 3x3, 3x2, 4x1, 2x2, 3x1 or
// 2x1 of cells of the first monitor's size (tested in that order); otherwise the desktop window's
// rectangle. One monitor, or monitors stacked in one column, give the desktop's rectangle.
RECT AutomaticRect(const KYV::RectangleGroup& monitors, const RECT& virtualScreen, const RECT& desktop);

struct Size {
    int width = 0;
    int height = 0;
};

// The player's size for a video of videoWidth x videoHeight at factor, kept inside a work area of
// workWidth x workHeight less the main window's frame (outer less client size). A side that does
// not fit a positive available size scales both sides by the smaller ratio; haveMonitor false
// leaves the size unscaled.
Size PlayerSize(int videoWidth, int videoHeight, double factor, bool haveMonitor, int workWidth,
                int workHeight, int frameWidth, int frameHeight);

// Left not above right and top not above bottom. Throws the bare narrow text "Invalid rectangle
// coordinates." for a rectangle of zero width or height.
RECT OrderedFullScreenRect(int left, int top, int right, int bottom);

// A dialog field's initial value.
inline KYV::LiberalVariant DialogValue(int value) {
    KYV::LiberalVariant variant;
    variant = value;
    return variant;
}

// The whole numbers the dialogs accept read back as the same decimal text: a leading zero or a plus
// sign fails with "'<text>' is not an integer", as the conversion reports it.
bool ReadDialogInteger(const KYV::string& text, int& value, KYV::string& message);

// The cropping dialog's field: a whole number from 0 to 64 ("Invalid cropping value.").
bool ValidateBottomCropping(const KYV::string& text, KYV::string& message);
// The display-height dialog's field: at least 4 and a multiple of 4.
bool ValidateDisplayHeight(const KYV::string& text, KYV::string& message);

}  // namespace FullScreenLayout

}  // namespace KYV::shell
