/*
 * Hit-tests points against rectangles by index, or against the tracked one, where -1 means none.
 */
#include "player/FakeWindowControls.h"

namespace KYV {

void FakeWindowControls::clear_tracking() { tracked_index = -1; }

bool FakeWindowControls::control_being_tracked() const { return tracked_index != -1; }

bool FakeWindowControls::point_in_control(int index, POINT point) const {
    if (index < 0 || static_cast<size_t>(index) >= rectangles.size()) return false;
    // PtInRect excludes the right and bottom edges, so a hidden control's empty rectangle matches
    // nothing.
    return PtInRect(&rectangles[static_cast<size_t>(index)], point) != FALSE;
}

bool FakeWindowControls::point_in_tracked_control(POINT point) const {
    return control_being_tracked() && point_in_control(tracked_index, point);
}

}  // namespace KYV
