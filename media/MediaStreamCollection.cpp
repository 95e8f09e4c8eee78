/*
 * Answers class-based questions about a mixed stream list. Counting, indexed lookup and the
 * still-image test share one filter, which gathers the matching pointers into a temporary
 * collection in list order. The search for the first video stream walks the list itself, because
 * its result is a position among all streams.
 */
#include "media/MediaStreamCollection.h"

#include "media/AudioMediaStream.h"
#include "media/MediaThrow.h"
#include "media/VideoMediaStream.h"

namespace KYV {

namespace {

// The type selects a cast and the cast tests the object, so a stream of a derived class also
// matches its base.
bool BelongsTo(IMediaStream* stream, const std::type_info& type) {
    if (type == typeid(VELOMAVideoMediaStream))
        return dynamic_cast<VELOMAVideoMediaStream*>(stream) != nullptr;
    if (type == typeid(VideoMediaStream)) return dynamic_cast<VideoMediaStream*>(stream) != nullptr;
    if (type == typeid(AudioMediaStream)) return dynamic_cast<AudioMediaStream*>(stream) != nullptr;
    return false;
}

}  // namespace

IMediaStream* MediaStreamCollection::at(size_t index) const {
    if (index >= m_streams.size())
        media_throw<range_check_exception>(L"stream index out of range", "at", __LINE__);
    return m_streams[index];
}

MediaStreamCollection MediaStreamCollection::GetStreamsOfType(const std::type_info& type) const {
    MediaStreamCollection result;
    for (IMediaStream* stream : m_streams) {
        if (stream != nullptr && BelongsTo(stream, type)) result.push_back(stream);
    }
    return result;
}

unsigned int MediaStreamCollection::GetNumberOfMediaStreams(const std::type_info& type) const {
    return static_cast<unsigned int>(GetStreamsOfType(type).size());
}

// Counts among matching streams only: with audio, video, video, index 1 for VideoMediaStream gives
// the third entry.
IMediaStream* MediaStreamCollection::GetStream(const std::type_info& type, int index) const {
    MediaStreamCollection matching = GetStreamsOfType(type);
    if (index < 0 || static_cast<size_t>(index) >= matching.size()) return nullptr;
    return matching.m_streams[static_cast<size_t>(index)];
}

int MediaStreamCollection::IndexOfFirstVideoStream() const {
    for (size_t i = 0; i < m_streams.size(); ++i) {
        // A null entry casts to null and is passed over.
        if (dynamic_cast<VideoMediaStream*>(m_streams[i]) != nullptr) return static_cast<int>(i);
    }
    return -1;
}

VideoMediaStream* MediaStreamCollection::FirstVideoStream() const {
    const int index = IndexOfFirstVideoStream();
    return index < 0 ? nullptr : dynamic_cast<VideoMediaStream*>(m_streams[static_cast<size_t>(index)]);
}

bool MediaStreamCollection::HoldsStillImage() const {
    MediaStreamCollection video = GetStreamsOfType(typeid(VideoMediaStream));
    // The size test must come first, as it guards the element access; the filter has already
    // dropped null entries.
    return video.size() == 1 && video.m_streams[0]->GetNumberOfSamples() == 1;
}

}  // namespace KYV
