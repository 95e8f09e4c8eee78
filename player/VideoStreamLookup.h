// The first video stream of a container's stream list.
#pragma once

#include <vector>

#include "media/MediaStream.h"

namespace KYV {

class VideoMediaStream;

// The first element that is a video stream (a fractal one counts); null elements are no video
// stream. Null, or -1, when there is none.
VideoMediaStream* FirstVideoStream(std::vector<IMediaStream*>& streams);
int IndexOfFirstVideoStream(const std::vector<IMediaStream*>& streams);

}  // namespace KYV
