// The container reader of a legacy HWO stream and its WAVE companion: one fractal video stream
// read by a VideoParser and one audio stream read by an AudioParser.
#pragma once

#include <vector>

#include "media/AudioParser.h"
#include "media/MediaContainer.h"
#include "media/VideoParser.h"

namespace KYV {

class HWOContainerReader : public IMediaContainerReader {
public:
    static constexpr uint32_t VIDEO_STREAM_ID = 1;
    static constexpr uint32_t AUDIO_STREAM_ID = 2;

    // Classifies every byte stream of the list: the first legacy stream becomes the video
    // stream, the first WAVE file the audio stream. Once made, the reader owns every byte stream
    // of the list (those it does not read are deleted with it); when the constructor throws,
    // every byte stream stays the caller's.
    explicit HWOContainerReader(std::vector<IByteStream*> byteStreams);
    ~HWOContainerReader() override;
    HWOContainerReader(const HWOContainerReader&) = delete;
    HWOContainerReader& operator=(const HWOContainerReader&) = delete;

    // The container factory's maker: on success every entry of the list is taken (set to null).
    static IMediaContainerReader* Create(std::vector<IByteStream*>& byteStreams);

    unsigned int GetNumberOfMediaStreams() override { return static_cast<unsigned int>(m_streams.size()); }
    MediaStreamCollection& GetStreams() override { return m_streams; }
    bool IsStillImage() override { return m_streams.HoldsStillImage(); }
    // The container's own parser of that stream, the same on every call.
    IMediaStreamReader* GetMediaStreamReader(IMediaStream& stream) override;

private:
    void AddVideoStream(IByteStream* byteStream);
    void AddAudioStream(IByteStream* byteStream);
    // Undoes a failed construction without touching any byte stream.
    void ReleaseAll();

    MediaStreamCollection m_streams;  // owned
    VideoParser* m_videoParser = nullptr;
    AudioParser* m_audioParser = nullptr;
    std::vector<IByteStream*> m_unusedByteStreams;  // owned, not read
};

}  // namespace KYV
