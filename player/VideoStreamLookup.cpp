/*
 * Finds the first video stream by each element's dynamic type; the pointer lookup goes through the
 * index search, so both agree on which element counts as first.
 */
#include "player/VideoStreamLookup.h"

#include "media/VideoMediaStream.h"

namespace KYV {

int IndexOfFirstVideoStream(const std::vector<IMediaStream*>& streams) {
    for (size_t i = 0; i < streams.size(); ++i)
        if (dynamic_cast<VideoMediaStream*>(streams[i]) != nullptr) return static_cast<int>(i);
    return -1;
}

VideoMediaStream* FirstVideoStream(std::vector<IMediaStream*>& streams) {
    const int index = IndexOfFirstVideoStream(streams);
    return index < 0 ? nullptr : dynamic_cast<VideoMediaStream*>(streams[static_cast<size_t>(index)]);
}

}  // namespace KYV
