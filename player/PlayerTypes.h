// Small enumerations that the player window, its frames and the shell share.
#pragma once

#include <cstdint>

namespace KYV {

// Where the on-screen controls sit over the picture.
enum ZuzidivUdizevControlsPosition : int {
    kControlsAtBottom = 0,
    kControlsAtTop = 1,
};

// How the current frame is saved: 0 a BMP picture, any other value a ZOM still image.
enum FrameFormat : int {
    kFrameFormatBMP = 0,
    kFrameFormatZOM = 1,
};

// The frame type that the decoding engine reports for a decoded frame.
enum MediaSampleDependency : int32_t {
    kIFrameDependency = 0,
    kPFrameDependency = 1,
    kStaticFrameDependency = 3,
};

// The threads whose fatal errors the player window records, as indexes of its error list.
enum VovudivOvavaPlayerThreadID : int {
    kPlayerThread = 0,       // the UI (drawing) thread
    kFrameLoaderThread = 1,  // the frame loader
};

}  // namespace KYV
