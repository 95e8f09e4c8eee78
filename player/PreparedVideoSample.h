// One display-ready frame: a 32-bit picture at the output size with its frame number and type, and
// optionally a copy at the stream's native size. The frame cache's slots and the frame the shell has
// the player draw are of this type.
#pragma once

#include <memory>

#include "common/dibsection.h"
#include "player/PlayerTypes.h"

namespace KYV {

class KeptDecodedFrame;

class PreparedVideoSample {
public:
    // Both pictures empty, no frame; the type is left as it is.
    PreparedVideoSample() = default;
    PreparedVideoSample(const PreparedVideoSample&) = delete;
    PreparedVideoSample& operator=(const PreparedVideoSample&) = delete;

    dibsection frame;                                      // at the output size; empty until allocated
    int32_t frame_number = -1;                             // zero-based; -1: no frame held
    MediaSampleDependency frame_type = kIFrameDependency;  // as the decoding engine reported it
    dibsection unscaled_frame;                             // at the native size, only while copies are kept
    // A layout's first frame, shown before it is copied anywhere: its pixels, still the decoding
    // engine's, while frame (made, laid out as they are) is not yet written with them.
    std::shared_ptr<KeptDecodedFrame> kept;

    // Exchanges the pictures, and the pixels kept for them, with other's.
    void swap_pictures(PreparedVideoSample& other) {
        frame.swap(other.frame);
        unscaled_frame.swap(other.unscaled_frame);
        kept.swap(other.kept);
    }
};

}  // namespace KYV
