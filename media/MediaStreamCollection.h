// A container's ordered list of stream pointers, with lookups by stream class. It does not own
// the streams; each container says who deletes the streams it lists.
#pragma once

#include <typeinfo>
#include <vector>

#include "media/MediaStream.h"

namespace KYV {

class VideoMediaStream;

class MediaStreamCollection {
public:
    using const_iterator = std::vector<IMediaStream*>::const_iterator;

    size_t size() const { return m_streams.size(); }
    bool empty() const { return m_streams.empty(); }
    // Range-checked: an index past the end throws range_check_exception.
    IMediaStream* at(size_t index) const;
    IMediaStream* operator[](size_t index) const { return at(index); }
    void push_back(IMediaStream* stream) { m_streams.push_back(stream); }
    const_iterator begin() const { return m_streams.begin(); }
    const_iterator end() const { return m_streams.end(); }

    // The non-null streams of the class or derived from it, in order. Only the video, fractal
    // video and audio stream classes are looked up; any other class gives an empty collection.
    MediaStreamCollection GetStreamsOfType(const std::type_info& type) const;
    unsigned int GetNumberOfMediaStreams(const std::type_info& type) const;
    // Null when index is outside 0 .. count - 1.
    IMediaStream* GetStream(const std::type_info& type, int index) const;
    // -1 when no stream is a video stream.
    int IndexOfFirstVideoStream() const;
    VideoMediaStream* FirstVideoStream() const;

    // The rule every container's IsStillImage follows: exactly one video stream (a fractal one
    // counts) and that stream has exactly one sample.
    bool HoldsStillImage() const;

private:
    std::vector<IMediaStream*> m_streams;
};

}  // namespace KYV
