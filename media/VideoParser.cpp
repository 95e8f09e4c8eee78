#include "media/VideoParser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "common/kyv_filelib.h"
#include "media/CodedFrame.h"
#include "media/FreeDeleter.h"
#include "media/HwoChunks.h"
#include "media/LittleEndian.h"
#include "media/MediaMemory.h"
#include "media/MediaThrow.h"

namespace KYV {

namespace {

using hwo::kChunkHeaderSize;
constexpr unsigned int kSlackSize = 4;  // zeroed bytes behind each frame's payload
constexpr unsigned int kIdSize = 4;
using coded_frame::kKeyFrameType;
constexpr uint64_t kNoTag = ~uint64_t{0};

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
    const hwo::HeaderFault fault = hwo::CheckHeader(m_header);
    if (fault.message != nullptr) media_throw<data_exception>(fault.message, "ParseHeader", fault.line);
    m_streamSize = file_size(*m_byteStream);
    m_tagReadAt = kNoTag;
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

void VideoParser::Seek(uint64_t position) {
    m_tagReadAt = kNoTag;
    m_byteStream->SetPosition(static_cast<unsigned long long>(position));
}

IMediaSample* VideoParser::GetNextSample(bool skip) {
    if (IsEndOfStream()) return nullptr;
    // The id of the chunk may have been read already, with the payload of the chunk before it.
    const uint64_t chunkStart = m_tagReadAt != kNoTag ? m_tagReadAt : m_byteStream->GetPosition();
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
    const bool idRead = m_tagReadAt == chunkStart;
    m_tagReadAt = kNoTag;
    if (idRead) {
        std::memcpy(chunkHeader, "PICT", kIdSize);
        if (m_byteStream->Read(chunkHeader + kIdSize, kChunkHeaderSize - kIdSize) !=
            kChunkHeaderSize - kIdSize)
            media_throw<io_exception>(L"Bytes read not equal to chunk header size", "GetNextSample", 116);
    } else if (m_byteStream->Read(chunkHeader, kChunkHeaderSize) != kChunkHeaderSize) {
        media_throw<io_exception>(L"Bytes read not equal to chunk header size", "GetNextSample", 116);
    }
    if (!hwo::IsChunkId(chunkHeader))
        media_throw<data_exception>(L"Riff Id is not 'PICT'", "GetNextSample", 121);

    // Lengths in 64 bits: a size near 4 GiB must neither wrap nor reach the allocator unchecked.
    const uint64_t dataSize = GetLE32(chunkHeader + 4);
    const uint64_t paddedLength = hwo::PaddedChunkLength(dataSize);
    const uint64_t payloadLength = paddedLength - kChunkHeaderSize;
    const uint64_t payloadStart = chunkStart + kChunkHeaderSize;
    // Every frame holds at least its two leading bytes (display flag and frame type).
    if (dataSize < 2) media_throw<data_exception>(L"Chunk size is too small", "GetNextSample", __LINE__);
    // A stream that grew since it was measured (one being written) is measured again before a
    // size beyond its old end is refused.
    if (payloadLength > BytesFrom(payloadStart)) m_streamSize = file_size(*m_byteStream);
    if (payloadLength > BytesFrom(payloadStart) || payloadLength + kSlackSize > 0xFFFFFFFFull)
        media_throw<data_exception>(L"Chunk size is beyond the end of the stream", "GetNextSample", __LINE__);
    // The size is trusted when it leads to the next chunk's id, which is read with the payload, or
    // to the end of the stream.
    const uint64_t chunkEnd = chunkStart + paddedLength;
    const bool idAfter = BytesFrom(chunkEnd) >= kIdSize;
    const uint64_t readLength = payloadLength + (idAfter ? kIdSize : 0);

    // The payload goes into the sample's buffer, or, skipping, into the parser's own: a size that
    // ran over the chunks after it is found only in the payload's bytes.
    std::unique_ptr<unsigned char, FreeDeleter> buffer;
    unsigned char* bytes = nullptr;
    if (skip) {
        m_scratch.resize(static_cast<size_t>(readLength));
        bytes = m_scratch.data();
    } else {
        buffer.reset(
            static_cast<unsigned char*>(media_malloc(static_cast<size_t>(payloadLength + kSlackSize))));
        if (!buffer)
            media_throw<out_of_memory_exception>(L"Failed to malloc frame data", "GetNextSample", 157);
        bytes = buffer.get();
    }
    const uint64_t got = m_byteStream->Read(bytes, readLength);
    if (skip && got < 2) media_throw<io_exception>(L"Bytes read not equal header size", "GetNextSample", 138);
    if (got != readLength)
        media_throw<partial_read_exception>(
            L"Bytes read not equal to frame size -- truncated or corrupt file", "GetNextSample", 175);
    if (hwo::EndsWithChunks(bytes, static_cast<size_t>(payloadLength)))
        media_throw<data_exception>(L"Chunk size runs over the chunks after it", "GetNextSample", __LINE__);
    const bool idFollows = idAfter && hwo::IsChunkId(bytes + payloadLength);
    if (chunkEnd != m_streamSize && !idFollows) {
        if (!SizeStandsWithoutNextId(chunkStart, chunkEnd, number))
            media_throw<data_exception>(L"Chunk size does not lead to the next chunk", "GetNextSample",
                                        __LINE__);
        Seek(chunkEnd);  // the next chunk fails on its own
    } else if (idFollows) {
        m_tagReadAt = chunkEnd;
    }

    const uint8_t frameType = coded_frame::Type(bytes);
    IMediaSample* sample = nullptr;
    if (!skip) {
        std::memset(bytes + payloadLength, 0, kSlackSize);
        Time timeStamp;
        timeStamp.SetTotalSeconds(static_cast<double>(number - 1) * GetFrameDuration().TotalSeconds());
        try {
            sample = new BaseMediaSample(timeStamp, GetFrameDuration(), number, frameType == kKeyFrameType,
                                         static_cast<unsigned int>(payloadLength + kSlackSize), bytes,
                                         kCopyModeAdopted);
        } catch (const std::bad_alloc&) {
            media_throw<out_of_memory_exception>(L"Sample creation failed", "GetNextSample", 201);
        }
        buffer.release();  // the sample owns it now
    }
    m_frameCounter = number;
    if (number - 1 >= m_toc.size()) m_toc.push_back(TOCEntry{frameType, chunkStart});
    return sample;
}

bool VideoParser::SizeStandsWithoutNextId(uint64_t chunkStart, uint64_t chunkEnd, uint64_t number) {
    auto known = m_sizeStands.find(chunkStart);
    if (known != m_sizeStands.end()) return known->second;
    // No id where the size leads: either the chunks that follow are damaged from where it leads,
    // or the size is. The next whole chunk decides: one before the end the size gives was run
    // over; with none at all, what follows is damage or junk of its own.
    const uint64_t next = hwo::FindWholeChunk(*m_byteStream, m_streamSize, chunkStart + 1);
    bool stands = false;
    if (next < chunkEnd) {
        stands = false;
    } else if (next >= m_streamSize) {
        stands = true;
    } else {
        // The header's count tells the two apart: with this chunk the only one between its start
        // and the next whole chunk, the chunks from there to the end make up the count; with
        // chunks of their own where the size leads, the count is greater. When the count cannot
        // tell, the chunks where the size leads must carry their own sizes: sizes that lead one
        // after another to the next whole chunk (their ids alone damaged).
        // The count tells only when the chunks it puts where the size leads fit there (a chunk
        // takes 10 bytes at least): a file cut at a chunk's end, or a header that counts too
        // many, counts more frames than its chunks hold, and that is no proof of chunks there.
        const uint64_t after = CountWholeChunks(next);
        const uint64_t room = (next - chunkEnd) / (kChunkHeaderSize + 2);
        const bool counts = after != 0 && number + after <= m_header.frame_count &&
                            m_header.frame_count - number - after <= room;
        if (counts && number + after == m_header.frame_count) {
            stands = false;
        } else if (counts) {
            stands = true;
        } else {
            stands = SizeHops(chunkEnd, next) != 0;
        }
    }
    m_sizeStands.emplace(chunkStart, stands);
    return stands;
}

uint64_t VideoParser::CountWholeChunks(uint64_t position) {
    // Follows the chunks from one whole chunk to the next up to the end of the stream, as reading
    // numbers them; 0 when one of them is not whole. A chunk whose size runs over chunks takes one
    // number and the chunks it ran over take theirs: counted as one, the count would come up short.
    // Every place passed is noted with its count, so each chunk is read once however many walks
    // pass it.
    std::vector<uint64_t> passed;
    uint64_t count = 0;
    const auto note = [&](uint64_t total) {
        for (size_t i = 0; i < passed.size(); ++i) m_chunksToEnd[passed[i]] = total == 0 ? 0 : total - i;
        return total;
    };
    while (position < m_streamSize) {
        auto counted = m_chunksToEnd.find(position);
        if (counted != m_chunksToEnd.end()) return note(counted->second == 0 ? 0 : count + counted->second);
        unsigned char header[kChunkHeaderSize] = {};
        if (!hwo::IsWholeChunkAt(*m_byteStream, m_streamSize, position) ||
            !hwo::ReadAt(*m_byteStream, m_streamSize, position, header, kChunkHeaderSize))
            return note(0);
        passed.push_back(position);
        ++count;
        const uint64_t length = hwo::PaddedChunkLength(GetLE32(header + kIdSize));
        m_walkScratch.resize(static_cast<size_t>(length - kChunkHeaderSize));
        if (!hwo::ReadAt(*m_byteStream, m_streamSize, position + kChunkHeaderSize, m_walkScratch.data(),
                         m_walkScratch.size()))
            return note(0);
        position = hwo::EndsWithChunks(m_walkScratch.data(), m_walkScratch.size())
                       ? hwo::FindWholeChunk(*m_byteStream, m_streamSize, position + 1)
                       : position + length;
    }
    return note(count);
}

uint64_t VideoParser::BytesFrom(uint64_t position) const {
    return m_streamSize > position ? m_streamSize - position : 0;
}

void VideoParser::PassDamagedChunk(uint64_t chunkStart, uint64_t number) {
    auto known = m_resumeAfter.find(chunkStart);
    if (known == m_resumeAfter.end()) {
        Resume resume{m_streamSize, false, 1};
        try {
            resume.position = FindResumePosition(chunkStart, resume.atEnd);
            resume.frames = DamagedChunks(chunkStart, number, resume.position);
        } catch (const exception&) {
            // The stream cannot be searched either: what follows is out of reach.
            resume = Resume{m_streamSize, false, 1};
        }
        known = m_resumeAfter.emplace(chunkStart, resume).first;
    }
    m_failureAtEnd = known->second.atEnd;
    // With frames after it, the damaged chunks keep their places in the numbering and the table,
    // so the frames after them keep their numbers and times, and positioning never lands on them
    // (they are no key frames).
    const uint64_t resumeAt = known->second.position;
    if (resumeAt < m_streamSize) {
        for (uint64_t i = 0; i < known->second.frames; ++i)
            if (number - 1 + i >= m_toc.size()) m_toc.push_back(TOCEntry{kDamagedChunkType, chunkStart});
        m_frameCounter = number - 1 + known->second.frames;
    }
    try {
        Seek(resumeAt);
    } catch (const exception&) {
        // The chunk's own error is the one to report.
    }
}

uint64_t VideoParser::DamagedChunks(uint64_t chunkStart, uint64_t number, uint64_t resumeAt) {
    // Bytes too few for a chunk of their own are no frame: they are the end of the chunk before.
    if (resumeAt >= m_streamSize) return 1;
    if (resumeAt - chunkStart < kChunkHeaderSize + 2) return 0;
    // Sizes from the damaged chunk that lead one after another to the next whole chunk (ids
    // damaged, sizes whole) tell it on the spot; damage further on cannot mislead them.
    const uint64_t hops = SizeHops(chunkStart, resumeAt);
    if (hops != 0) return hops;
    // A chunk whose id is whole failed on its size: what the bytes tell is that one chunk with a
    // damaged size. The header's count cannot say more chunks stand in it: a file cut at a
    // chunk's end, or a header that counts too many, counts frames that are not there at all.
    unsigned char header[kChunkHeaderSize] = {};
    if (hwo::ReadAt(*m_byteStream, m_streamSize, chunkStart, header, kChunkHeaderSize) &&
        hwo::IsChunkId(header))
        return 1;
    // Else the header's count tells how many chunks the damage holds: those from the next whole
    // chunk to the end, and those before the damaged one, make up the rest of it.
    // A chunk takes 10 bytes at least: a count that puts more chunks in the damage is no count of
    // this file.
    const uint64_t most = (resumeAt - chunkStart) / (kChunkHeaderSize + 2);
    const uint64_t after = CountWholeChunks(resumeAt);
    if (after != 0 && m_header.frame_count >= number + after &&
        m_header.frame_count - (number - 1) - after <= most)
        return m_header.frame_count - (number - 1) - after;
    return 1;
}

uint64_t VideoParser::SizeHops(uint64_t from, uint64_t to) {
    uint64_t position = from, hops = 0;
    while (position < to) {
        unsigned char header[kChunkHeaderSize] = {};
        if (!hwo::ReadAt(*m_byteStream, m_streamSize, position, header, kChunkHeaderSize) ||
            GetLE32(header + kIdSize) < 2)
            return 0;
        position += hwo::PaddedChunkLength(GetLE32(header + kIdSize));
        ++hops;
    }
    return position == to ? hops : 0;
}

uint64_t VideoParser::FindResumePosition(uint64_t chunkStart, bool& atEnd) {
    // The stream may have changed size since it was measured (a file cut while open): its end is
    // where its bytes end now.
    m_streamSize = file_size(*m_byteStream);
    m_tagReadAt = kNoTag;
    atEnd = false;
    unsigned char header[kChunkHeaderSize] = {};
    const bool headerWhole = hwo::ReadAt(*m_byteStream, m_streamSize, chunkStart, header, kChunkHeaderSize);
    const uint64_t chunkEnd = headerWhole ? chunkStart + hwo::PaddedChunkLength(GetLE32(header + 4)) : 0;
    // The next whole chunk, found by its id: the size may be what is damaged, and a size that
    // leads to a chunk may have run over others before it.
    const uint64_t next = hwo::FindWholeChunk(*m_byteStream, m_streamSize, chunkStart + 1);
    if (next < m_streamSize) return next;
    // Nothing whole follows. A chunk whose header is cut, or whose id is whole and whose size
    // runs past the end, is where the bytes of a file cut short stop; anything else is damage.
    atEnd = !headerWhole || (hwo::IsChunkId(header) && chunkEnd > m_streamSize);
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
        Seek(kLegacyHeaderSize);
        m_frameCounter = 0;
    } else if (index >= m_toc.size()) {
        // Read the last known chunk again: it is not appended twice.
        Seek(m_toc.back().position);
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
    Seek(m_toc[index].position);
    m_frameCounter = index;
}

}  // namespace KYV
