/*
 * Owns the four solid brushes used to draw the controls, and turns a clip position and a volume
 * into the text and icon number shown for them.
 */
#include "player/ZuzidivUdizevControls.h"

#include <algorithm>
#include <cmath>

namespace KYV {

ZuzidivUdizevControls::ZuzidivUdizevControls()
    : face_brush(CreateSolidBrush(RGB(153, 153, 153))),
      fill_brush(CreateSolidBrush(RGB(0, 83, 186))),
      thumb_centre_brush(CreateSolidBrush(RGB(204, 204, 204))),
      thumb_dragging_brush(CreateSolidBrush(RGB(128, 128, 128))) {}

ZuzidivUdizevControls::~ZuzidivUdizevControls() {
    for (HBRUSH brush : {face_brush, fill_brush, thumb_centre_brush, thumb_dragging_brush})
        if (brush != nullptr) DeleteObject(brush);
}

string PlaybarTimeText(const Time& time) {
    string text;
    // The leading field is padded to two places with a space, so 65.25 seconds gives " 1:05.250".
    if (time.Hours() > 0)
        text.format(L"%2d:%02d:%02d.%03d", time.Hours(), time.Minutes(), time.Seconds(), time.Milliseconds());
    else if (time.Minutes() <= 0)
        text.format(L"%2d.%03d", time.Seconds(), time.Milliseconds());
    else
        text.format(L"%2d:%02d.%03d", time.Minutes(), time.Seconds(), time.Milliseconds());
    return text;
}

int VolumeIconIndex(double volume, bool muted) {
    if (muted) return 0;
    if (volume == 0.0) return 1;
    // A volume outside 0 to 1 (or not a number) still names one of the five bitmaps.
    const double steps = std::trunc(0.99 + 3.0 * volume) + 1.0;
    // A NaN fails the comparison too and ends here. The upper limit is applied before the cast, so
    // a huge volume still fits an int. Volume 0.5 gives trunc(2.49) + 1 = 3.
    if (!(steps >= 1.0)) return 1;
    return static_cast<int>(std::min(steps, 4.0));
}

}  // namespace KYV
