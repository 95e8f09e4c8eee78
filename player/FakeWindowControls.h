// Hit-testing state of the on-screen controls that the player draws over the picture: one
// rectangle per control (hidden controls hold -1, -1, -1, -1) and the control on which the left
// button went down. Of the controls' three files, this one knows where they are;
// ZuzidivUdizevControls names them and holds their drawing resources, and
// VovudivOvavaWindowControls.cpp lays them out, draws them and handles their presses.
#pragma once

#include <windows.h>

#include <vector>

namespace KYV {

class FakeWindowControls {
public:
    virtual void clear_tracking();
    virtual bool control_being_tracked() const;
    // False for an index that names no control.
    virtual bool point_in_control(int index, POINT point) const;
    virtual bool point_in_tracked_control(POINT point) const;

    int tracked_index = -1;
    std::vector<RECT> rectangles;
};

}  // namespace KYV
