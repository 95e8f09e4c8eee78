#include "media/VideoParser.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/kyv_filelib.h"
#include "media/FreeDeleter.h"
#include "media/LittleEndian.h"
#include "media/MediaMemory.h"
#include "media/MediaThrow.h"

namespace KYV {

namespace {

constexpr unsigned int kChunkHeaderSize = 8;
constexpr unsigned int kSlackSize = 4;  // zeroed bytes behind each frame's payload
constexpr uint8_t kKeyFrameType = 1;

}  // namespace

VideoParser::VideoParser(IByteStream* byteStream) : m_byteStream(byteStream) {
    if (byteStream == nullptr)
        media_throw<bad_pointer_exception>(L"byteStream cannot be null", "VideoParser", 17);
    ParseHeader();
}

VideoParser::~VideoParser() { delete m_byteStream; }

IByteStream* VideoParser::ReleaseByteStream() {
    IByteStream* stream = m_byteStream;
    m_byteStream = nullptr;
    return stream;
}

void VideoParser::ParseHeader() {
    if (m_byteStream->GetPosition() != 0)
        media_throw<exception>(L"Current position not at start of file/header", "ParseHeader", 52);
    unsigned char header[kLegacyHeaderSize] = {};
    if (m_byteStream->Read(header, kLegacyHeaderSize) != kLegacyHeaderSize)
        media_throw<io_exception>(L"Bytes read not equal header size", "ParseHeader", __LINE__);
    // The record is little-endian on disk and in memory (x86-64 only).
    std::memcpy(&m_header, header + kLegacyHeaderRecordOffset, sizeof m_header);
    if (m_header.frame_count == 0) media_throw<data_exception>(L"No frames", "ParseHeader", 65);
    if (m_header.frame_width > MAX_VIDEO_WIDTH)
        media_throw<data_exception>(L"Frame width too big", "ParseHeader", 66);
    if (m_header.frame_height > MAX_VIDEO_HEIGHT)
        media_throw<data_exception>(L"Frame height too big", "ParseHeader", 67);
    // A rate of 0 frames per second has no frame duration to number frames or seek by.
    if (m_header.frame_rate_numerator == 0)
        media_throw<data_exception>(L"Invalid frame rate (numerator is 0)", "ParseHeader", __LINE__);
    m_streamSize = file_size(*m_byteStream);
}

Time VideoParser::GetFrameDuration() const {
    double rate = m_header.frame_rate_numerator;
    if (m_header.frame_rate_denominator != 0) rate /= m_header.frame_rate_denominator;
    Time duration;
    duration.SetTotalSeconds(1.0 / rate);
    return duration;
}

IMediaStream& VideoParser::GetMediaStream() {
    if (m_mediaStream == nullptr)
        media_throw<exception>(L"Media stream not initialize", "GetMediaStream", 280);
    return *m_mediaStream;
}

bool VideoParser::IsEndOfStream() { return m_byteStream->IsEndOfFile(); }

IMediaSample* VideoParser::GetNextSample(bool skip) {
    if (IsEndOfStream()) return nullptr;
    const uint64_t chunkStart = m_byteStream->GetPosition();
    unsigned char chunkHeader[kChunkHeaderSize] = {};
    if (m_byteStream->Read(chunkHeader, kChunkHeaderSize) != kChunkHeaderSize)
        media_throw<io_exception>(L"Bytes read not equal to chunk header size", "GetNextSample", 116);
    if (std::memcmp(chunkHeader, "PICT", 4) != 0)
        media_throw<data_exception>(L"Riff Id is not 'PICT'", "GetNextSample", 121);

    // Lengths in 64 bits: a size near 4 GiB must neither wrap nor reach the allocator unchecked.
    const uint64_t dataSize = GetLE32(chunkHeader + 4);
    const uint64_t paddedLength = (dataSize + kChunkHeaderSize + 1) & ~uint64_t{1};
    const uint64_t payloadLength = paddedLength - kChunkHeaderSize;
    const uint64_t payloadStart = chunkStart + kChunkHeaderSize;
    const uint64_t bytesLeft = m_streamSize > payloadStart ? m_streamSize - payloadStart : 0;
    // Every frame holds at least its two leading bytes (display flag and frame type).
    if (dataSize < 2) media_throw<data_exception>(L"Chunk size is too small", "GetNextSample", __LINE__);
    if (payloadLength > bytesLeft || payloadLength + kSlackSize > 0xFFFFFFFFull)
        media_throw<data_exception>(L"Chunk size is beyond the end of the stream", "GetNextSample", __LINE__);
    const uint64_t number = ++m_frameCounter;

    uint8_t frameType = 0;
    IMediaSample* sample = nullptr;
    if (skip) {
        unsigned char leading[2] = {};
        if (m_byteStream->Read(leading, 2) != 2)
            media_throw<io_exception>(L"Bytes read not equal header size", "GetNextSample", 138);
        m_byteStream->SetPosition(chunkStart + paddedLength);
        frameType = leading[1] & 0x0F;
    } else {
        const size_t bufferSize = static_cast<size_t>(payloadLength + kSlackSize);
        std::unique_ptr<unsigned char, FreeDeleter> buffer(
            static_cast<unsigned char*>(media_malloc(bufferSize)));
        if (!buffer)
            media_throw<out_of_memory_exception>(L"Failed to malloc frame data", "GetNextSample", 157);
        std::memset(buffer.get() + payloadLength, 0, kSlackSize);
        if (m_byteStream->Read(buffer.get(), payloadLength) != payloadLength) {
            media_throw<partial_read_exception>(
                L"Bytes read not equal to frame size -- truncated or corrupt file", "GetNextSample", 175);
        }
        frameType = buffer.get()[1] & 0x0F;
        Time timeStamp;
        timeStamp.SetTotalSeconds(static_cast<double>(number - 1) * GetFrameDuration().TotalSeconds());
        try {
            sample =
                new BaseMediaSample(timeStamp, GetFrameDuration(), number, frameType == kKeyFrameType,
                                    static_cast<unsigned int>(bufferSize), buffer.get(), kCopyModeAdopted);
        } catch (const std::bad_alloc&) {
            media_throw<out_of_memory_exception>(L"Sample creation failed", "GetNextSample", 201);
        }
        buffer.release();  // the sample owns it now
    }
    if (number - 1 >= m_toc.size()) m_toc.push_back(TOCEntry{frameType, chunkStart});
    return sample;
}

void VideoParser::SetPosition(Time time) {
    const double wanted = time.TotalSeconds() / GetFrameDuration().TotalSeconds();
    const uint64_t lastFrame = m_header.frame_count - 1;
    uint64_t index = wanted >= static_cast<double>(lastFrame) ? lastFrame : static_cast<uint64_t>(wanted);

    if (m_toc.empty()) {
        m_byteStream->SetPosition(static_cast<unsigned long long>(kLegacyHeaderSize));
        m_frameCounter = 0;
    } else if (index >= m_toc.size()) {
        // Read the last known chunk again: it is not appended twice.
        m_byteStream->SetPosition(m_toc.back().position);
        m_frameCounter = m_toc.size() - 1;
    }
    // Scan forward; the stream may end before the header's frame count is reached. A chunk that
    // fails once whole chunks came before it is where a file cut short (a download that stopped)
    // ends: positioning stops at the chunks before it, and reading on meets the failure.
    try {
        while (index >= m_toc.size() && !IsEndOfStream()) GetNextSample(true);
    } catch (const exception&) {
        if (m_toc.empty()) throw;
    }
    if (m_toc.empty()) return;  // no chunk at all: the next read reports the end
    if (index >= m_toc.size()) index = m_toc.size() - 1;
    // Back to the nearest key frame; without one, the first chunk.
    while (index > 0 && m_toc[index].frameType != kKeyFrameType) --index;
    m_byteStream->SetPosition(m_toc[index].position);
    m_frameCounter = index;
}

}  // namespace KYV
