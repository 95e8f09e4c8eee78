#include "media/VideoParser.h"

#include <algorithm>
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
    const uint64_t number = m_frameCounter + 1;
    try {
        return ReadChunk(chunkStart, number, skip);
    } catch (const out_of_memory_exception&) {
        throw;  // the chunk may be whole: nothing is passed over
    } catch (const exception&) {
        PassDamagedChunk(chunkStart, number);
        throw;
    }
}

IMediaSample* VideoParser::ReadChunk(uint64_t chunkStart, uint64_t number, bool skip) {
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
    m_frameCounter = number;
    if (number - 1 >= m_toc.size()) m_toc.push_back(TOCEntry{frameType, chunkStart});
    return sample;
}

void VideoParser::PassDamagedChunk(uint64_t chunkStart, uint64_t number) {
    auto known = m_resumeAfter.find(chunkStart);
    if (known == m_resumeAfter.end()) {
        Resume resume{m_streamSize, false};
        try {
            resume.position = FindResumePosition(chunkStart, resume.atEnd);
        } catch (const exception&) {
            // The stream cannot be searched either: what follows is out of reach.
            resume = Resume{m_streamSize, false};
        }
        known = m_resumeAfter.emplace(chunkStart, resume).first;
    }
    m_failureAtEnd = known->second.atEnd;
    // With frames after it, the damaged chunk keeps its place in the numbering and the table, so
    // they keep their numbers and times, and positioning never lands on it (it is no key frame).
    // Bytes too few for a chunk of their own are no frame: they are the end of the chunk before,
    // whose size said less than it holds.
    const uint64_t resumeAt = known->second.position;
    if (resumeAt < m_streamSize && resumeAt - chunkStart >= kChunkHeaderSize + 2) {
        m_frameCounter = number;
        if (number - 1 >= m_toc.size()) m_toc.push_back(TOCEntry{kDamagedChunkType, chunkStart});
    }
    try {
        m_byteStream->SetPosition(static_cast<unsigned long long>(resumeAt));
    } catch (const exception&) {
        // The chunk's own error is the one to report.
    }
}

bool VideoParser::ReadAt(uint64_t position, unsigned char* bytes, size_t count) {
    if (position > m_streamSize || m_streamSize - position < count) return false;
    m_byteStream->SetPosition(static_cast<unsigned long long>(position));
    return m_byteStream->Read(bytes, count) == count;
}

bool VideoParser::IsWholeChunkAt(uint64_t position) {
    unsigned char header[kChunkHeaderSize] = {};
    if (!ReadAt(position, header, kChunkHeaderSize) || std::memcmp(header, "PICT", 4) != 0) return false;
    const uint64_t dataSize = GetLE32(header + 4);
    if (dataSize < 2) return false;
    const uint64_t end = position + ((dataSize + kChunkHeaderSize + 1) & ~uint64_t{1});
    if (end == m_streamSize) return true;
    unsigned char next[4] = {};
    return ReadAt(end, next, sizeof next) && std::memcmp(next, "PICT", 4) == 0;
}

uint64_t VideoParser::FindResumePosition(uint64_t chunkStart, bool& atEnd) {
    atEnd = false;
    unsigned char header[kChunkHeaderSize] = {};
    const bool headerWhole = ReadAt(chunkStart, header, kChunkHeaderSize);
    uint64_t chunkEnd = 0;
    if (headerWhole) {
        chunkEnd = chunkStart + ((GetLE32(header + 4) + kChunkHeaderSize + 1) & ~uint64_t{1});
        // Only the id damaged: the size still leads to the next chunk.
        if (chunkEnd < m_streamSize && IsWholeChunkAt(chunkEnd)) return chunkEnd;
    }
    // Otherwise the next whole chunk is searched for, byte by byte, in blocks that overlap by
    // the id's length less one.
    constexpr size_t kBlock = 64 * 1024;
    std::vector<unsigned char> block(kBlock);
    uint64_t from = chunkStart + 1;
    while (from + 4 <= m_streamSize) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(kBlock, m_streamSize - from));
        if (!ReadAt(from, block.data(), count)) break;
        for (size_t i = 0; i + 4 <= count; ++i) {
            if (std::memcmp(block.data() + i, "PICT", 4) == 0 && IsWholeChunkAt(from + i)) return from + i;
        }
        if (count < kBlock) break;
        from += count - 3;
    }
    // Nothing whole follows. A chunk whose header is cut, or whose id is whole and whose size
    // runs past the end, is where the bytes of a file cut short stop; anything else is damage.
    atEnd = !headerWhole || (std::memcmp(header, "PICT", 4) == 0 && chunkEnd > m_streamSize);
    return m_streamSize;
}

void VideoParser::SetPosition(Time time) {
    const double wanted = time.TotalSeconds() / GetFrameDuration().TotalSeconds();
    const uint64_t lastFrame = m_header.frame_count - 1;
    uint64_t index = wanted >= static_cast<double>(lastFrame) ? lastFrame : static_cast<uint64_t>(wanted);

    auto wholeChunkSeen = [this] {
        return std::any_of(m_toc.begin(), m_toc.end(),
                           [](const TOCEntry& e) { return e.frameType != kDamagedChunkType; });
    };
    if (!wholeChunkSeen()) {
        // Only damaged chunks so far: the search starts again, and fails again when nothing whole
        // is found.
        m_toc.clear();
        m_byteStream->SetPosition(static_cast<unsigned long long>(kLegacyHeaderSize));
        m_frameCounter = 0;
    } else if (index >= m_toc.size()) {
        // Read the last known chunk again: it is not appended twice.
        m_byteStream->SetPosition(m_toc.back().position);
        m_frameCounter = m_toc.size() - 1;
    }
    // Scan forward; the stream may end before the header's frame count is reached. A damaged chunk
    // is passed over to the whole one after it. A chunk that fails with nothing whole after it is
    // where a file cut short ends: positioning stops at the chunks before it, and reading on meets
    // the failure. A failing first chunk with nothing whole after it fails the positioning.
    while ((index >= m_toc.size() || !wholeChunkSeen()) && !IsEndOfStream()) {
        try {
            GetNextSample(true);
        } catch (const exception&) {
            if (IsEndOfStream()) {
                if (!wholeChunkSeen()) throw;
                break;
            }
        }
    }
    if (m_toc.empty()) return;  // no chunk at all: the next read reports the end
    if (index >= m_toc.size()) index = m_toc.size() - 1;
    // Back to the nearest key frame; without one, the first chunk, or the first whole one when
    // the first is damaged.
    while (index > 0 && m_toc[index].frameType != kKeyFrameType) --index;
    while (index + 1 < m_toc.size() && m_toc[index].frameType == kDamagedChunkType) ++index;
    m_byteStream->SetPosition(m_toc[index].position);
    m_frameCounter = index;
}

}  // namespace KYV
