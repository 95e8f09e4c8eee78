// The codes the player window sends its listeners (the shell and the active playlist) through
// NotifyListeners. The data is the window itself, except for the mouse codes, whose data is the
// window's mouse tracker; the mouse codes are only the mouse events the window's own mouse handler
// did not take. The values are part of the window's interface: listeners compare with them, so they
// never change.
#pragma once

namespace KYV::PlayerNotification {

enum Code : int {
    kPaused = 0,
    kPlaying = 1,
    kNoFramesLeft = 3,    // no frame left to draw: the clip has ended
    kFrameDue = 4,        // the shell takes the cache's oldest frame and has the window draw it
    kFrameAdvanced = 5,   // the frame just drawn has been retired from the cache
    kCacheRefilling = 6,  // a refill of the frame cache is under way
    kRedraw = 7,          // the window's picture changed: invalidate it
    kUpdate = 8,          // repaint what is invalid now
    kEscape = 9,          // the Escape key (sent when it is released)
    // The lists read from the side files are in the window's subtitle and narration lists
    // (DovivozEravereWindow::SideListsTakenIn), positioned at the frame on screen.
    kSideFilesRead = 21,

    kLeftPressed = 10,
    kRightPressed = 11,
    kMoved = 12,  // moved with no button held
    kLeftClick = 13,
    kRightClick = 14,
    kLeftDragMove = 15,  // moved while dragging with the left button
    kRightDragMove = 16,
    kLeftDragEnd = 17,
    kRightDragEnd = 18,
    kLeftDoubleClick = 19,
    kRightDoubleClick = 20,
};

// Whether the code is one of the mouse codes, whose data is the mouse tracker.
constexpr bool IsMouseCode(int code) { return code >= kLeftPressed && code <= kRightDoubleClick; }

}  // namespace KYV::PlayerNotification
