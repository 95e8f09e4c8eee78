/*
 * Joins separate byte streams into one container with at most one video and one audio stream. The
 * constructor sorts the byte streams by discovered kind and gives the first of each kind to a
 * parser, whose header or format block is then turned into the description of a media stream. The
 * same parsers are later handed out as the stream readers. Byte streams pass to the reader only
 * when construction succeeds; until then they remain the caller's.
 */
#include "media/HWOContainerReader.h"

#include <algorithm>
#include <memory>

#include "media/AudioMediaStream.h"
#include "media/ByteStreamTypeDiscoverer.h"
#include "media/MediaThrow.h"
#include "media/VideoMediaStream.h"

namespace KYV {

HWOContainerReader::HWOContainerReader(std::vector<IByteStream*> byteStreams) {
    if (byteStreams.empty()) media_throw<data_exception>(L"Byte stream is empty", "HWOContainerReader", 27);
    try {
        for (IByteStream* byteStream : byteStreams) {
            if (byteStream == nullptr)
                media_throw<bad_pointer_exception>(L"byteStreams[i] cannot be null", "HWOContainerReader",
                                                   31);
            const KYVByteStreamType kind = ByteStreamTypeDiscoverer::GetByteStreamType(*byteStream);
            // A second stream of a kind already taken falls through to the unused ones, which are
            // kept only to be deleted with the reader.
            if (kind == kByteStreamLegacyHWO && m_videoParser == nullptr) {
                AddVideoStream(byteStream);
            } else if (kind == kByteStreamWAVE && m_audioParser == nullptr) {
                AddAudioStream(byteStream);
            } else {
                m_unusedByteStreams.push_back(byteStream);
            }
        }
        // A WAVE stream alone is enough to pass; this throws when neither kind was found.
        if (m_streams.empty())
            media_throw<data_exception>(L"No video streams found", "HWOContainerReader", 124);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the cleanup has to
        // happen here.
        ReleaseAll();
        throw;
    }
}

HWOContainerReader::~HWOContainerReader() {
    for (IMediaStream* stream : m_streams) delete stream;
    delete m_videoParser;
    delete m_audioParser;
    for (IByteStream* byteStream : m_unusedByteStreams) delete byteStream;
}

// Unlike the destructor, this drops the unused byte streams without deleting them and has the
// parsers release theirs first, since the caller still owns them after a failed construction.
void HWOContainerReader::ReleaseAll() {
    for (IMediaStream* stream : m_streams) delete stream;
    m_streams = MediaStreamCollection();
    if (m_videoParser != nullptr) m_videoParser->ReleaseByteStream();
    if (m_audioParser != nullptr) m_audioParser->ReleaseByteStream();
    delete m_videoParser;
    delete m_audioParser;
    m_videoParser = nullptr;
    m_audioParser = nullptr;
    m_unusedByteStreams.clear();
}

IMediaContainerReader* HWOContainerReader::Create(std::vector<IByteStream*>& byteStreams) {
    auto* reader = new HWOContainerReader(byteStreams);
    // The constructor worked on a copy of the list, so the caller's pointers are cleared here, and
    // only once nothing can throw any more.
    std::fill(byteStreams.begin(), byteStreams.end(), nullptr);
    return reader;
}

void HWOContainerReader::AddVideoStream(IByteStream* byteStream) {
    // Stored in the member at once, so that ReleaseAll reaches the parser if a later step throws.
    m_videoParser = new VideoParser(byteStream);
    const Global_header_type header = m_videoParser->GetHeader();
    const uint32_t zoom = header.reserved;
    if (zoom != 0 && zoom != 1 && zoom != 2 && zoom != 4 && zoom != 8) {
        media_throw<exception>(L"Invalid zoom value (in Global_header_type.reserved)", "HWOContainerReader",
                               52);
    }
    // Zoom 0 gives encoded 0, scale 0, default scale 1; zoom 1 gives 1, 2, 1; zoom 4 gives 1, 4,
    // 4.
    const unsigned char zoomEncoded = zoom != 0 ? 1 : 0;
    const uint32_t zoomScale = zoom == 0 ? 0 : zoom == 1 ? 2 : zoom;
    const uint32_t zoomDefaultScale = zoom == 0 ? 1 : zoom;
    std::vector<unsigned char> record;
    // Only the bytes written to record are used, for the stream below; the returned object is
    // deleted right away.
    delete VelomaCodecPrivateDataFactory::CreateDefaultVelomaCodecPrivateData(
        record, header.pixel_depth, header.max_block_width, header.min_block_width, zoomEncoded, zoomScale,
        zoomDefaultScale, header.encode_method, 1, 0, 0);
    // A zero denominator counts as 1, so 30/0 becomes 30/1.
    const uint16_t denominator = header.frame_rate_denominator == 0 ? 1 : header.frame_rate_denominator;
    auto stream = std::make_unique<VELOMAVideoMediaStream>(
        VIDEO_STREAM_ID, kSubtypeFourCC, header.frame_count,
        Ratio<unsigned int>(header.frame_rate_numerator, denominator), header.display_width,
        header.display_height, header.frame_width, header.frame_height, header.crop_top, header.crop_left, 1,
        1, kVideoInterlaceModeProgressive, record, KYV2_Payload_FOURCC_CODE);
    m_videoParser->SetMediaStream(*stream);
    // The unique_ptr lets go only after the collection holds the pointer, so a throwing push_back
    // does not leak the stream.
    m_streams.push_back(stream.get());
    stream.release();
}

void HWOContainerReader::AddAudioStream(IByteStream* byteStream) {
    m_audioParser = new AudioParser(byteStream);
    const WAVEFORMATEX* format = m_audioParser->Format();
    const auto* block = reinterpret_cast<const unsigned char*>(format);
    // Copies FormatSize() bytes rather than sizeof(WAVEFORMATEX), so the block keeps the length
    // the parser reports.
    const std::vector<unsigned char> formatBlock(block, block + m_audioParser->FormatSize());
    // Whole seconds of the file duration, so a fraction of a second is not counted.
    const auto samples = static_cast<unsigned long long>(static_cast<double>(format->nSamplesPerSec) *
                                                         m_audioParser->FileDuration().TotalSeconds());
    auto stream =
        std::make_unique<AudioMediaStream>(AUDIO_STREAM_ID, kSubtypeWAVE, samples,
                                           Ratio<unsigned int>(format->nSamplesPerSec, 1), formatBlock, 0);
    m_audioParser->SetMediaStream(*stream);
    m_streams.push_back(stream.get());
    stream.release();
}

// The stream's type alone decides, not its id. Repeated calls return the same parser, which the
// reader still owns and deletes.
IMediaStreamReader* HWOContainerReader::GetMediaStreamReader(IMediaStream& stream) {
    if (dynamic_cast<VideoMediaStream*>(&stream) != nullptr && m_videoParser != nullptr) return m_videoParser;
    if (dynamic_cast<AudioMediaStream*>(&stream) != nullptr && m_audioParser != nullptr) return m_audioParser;
    media_throw<exception>(L"Unexpected IMediaStream", "GetMediaStreamReader", 181);
}

}  // namespace KYV
