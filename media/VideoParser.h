// The legacy HWO stream: a 72-byte header, then one "PICT" chunk per frame. The video parser
// reads the header, hands out one sample per chunk and positions by time through a table of
// contents that it builds while reading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "common/kyv_bytestream.h"
#include "media/MediaContainer.h"

namespace KYV {

constexpr unsigned int MAX_VIDEO_WIDTH = 16384;
constexpr unsigned int MAX_VIDEO_HEIGHT = 16384;

// Bytes 20 to 71 of the legacy header, little-endian, in file order.
struct Global_header_type {
    uint16_t frame_rate_numerator;
    uint16_t frame_rate_denominator;  // 0 reads as 1
    uint32_t frame_width;             // at most MAX_VIDEO_WIDTH
    uint32_t frame_height;            // at most MAX_VIDEO_HEIGHT
    uint32_t display_width;
    uint32_t display_height;
    uint32_t crop_left;
    uint32_t crop_top;
    uint32_t pixel_depth;
    uint32_t frame_count;  // not 0
    uint32_t max_block_width;
    uint32_t min_block_width;
    uint32_t reserved;  // the zoom value: 0, 1, 2, 4 or 8
    uint32_t encode_method;
};
static_assert(sizeof(Global_header_type) == 52, "the legacy header record is 52 bytes");
// Offsets in the record are file offsets minus 20.
static_assert(offsetof(Global_header_type, frame_width) == 4 &&
                  offsetof(Global_header_type, crop_top) == 24 &&
                  offsetof(Global_header_type, pixel_depth) == 28 &&
                  offsetof(Global_header_type, frame_count) == 32 &&
                  offsetof(Global_header_type, reserved) == 44 &&
                  offsetof(Global_header_type, encode_method) == 48,
              "the legacy header record keeps the file's layout");

constexpr unsigned int kLegacyHeaderSize = 72;
constexpr unsigned int kLegacyHeaderRecordOffset = 20;

#pragma pack(push, 1)
// One chunk seen: the frame type (low four bits of the frame's second byte) and where the chunk
// starts. Entry i describes chunk i + 1. A damaged chunk has the type kDamagedChunkType.
struct TOCEntry {
    uint8_t frameType;
    uint64_t position;
};
#pragma pack(pop)

// The table-of-contents type of a chunk that could not be read: never a key frame.
constexpr uint8_t kDamagedChunkType = 0xFF;

class VideoParser : public IMediaStreamReader {
public:
    // Reads and checks the header; the stream must stand at position 0. The parser owns the
    // stream once constructed; when the constructor throws, the stream stays the caller's.
    explicit VideoParser(IByteStream* byteStream);
    ~VideoParser() override;
    VideoParser(const VideoParser&) = delete;
    VideoParser& operator=(const VideoParser&) = delete;

    Global_header_type GetHeader() const { return m_header; }
    uint16_t GetFrameRateNumerator() const { return m_header.frame_rate_numerator; }
    uint16_t GetFrameRateDenominator() const { return m_header.frame_rate_denominator; }
    // One over the frame rate, to the nearest nanosecond.
    Time GetFrameDuration() const;

    IMediaStream& GetMediaStream() override;
    void SetMediaStream(IMediaStream& stream) { m_mediaStream = &stream; }
    // The next frame as a new sample (adopting its buffer), or null at the end of the stream.
    // A chunk's size is trusted only when it leads to the next chunk's id or to the end of the
    // stream, and when no chunks end its payload (a size that ran over them). A chunk that cannot
    // be read throws its error and counts as one frame; the next call goes on at the next whole
    // chunk after its start (a "PICT" chunk that ends at the next one or at the end of the
    // stream), or, when there is none, meets the end of the stream. So frames keep the numbers
    // and times of their chunks' places in the file.
    IMediaSample* GetNextSample() override { return GetNextSample(false); }
    // skip: consume one chunk without making its frame (recorded in the table), return null. Its
    // payload is read all the same: a size is checked against it.
    IMediaSample* GetNextSample(bool skip);
    // The next sample becomes the key frame at or before the frame due at time. Damaged chunks on
    // the way are passed over; beyond the last whole chunk (a count too high, a file cut short) the
    // frame due is that chunk's; a failing first chunk throws its error.
    void SetPosition(Time time) override;
    virtual bool IsEndOfStream();
    // The last failure was a chunk that runs past the end of the stream's bytes, with no whole
    // chunk after it: the stream was cut there.
    bool FailureReachedEndOfBytes() const override { return m_failureAtEnd; }

    // Gives the byte stream back to the caller: the parser no longer deletes it.
    IByteStream* ReleaseByteStream();
    const std::vector<TOCEntry>& GetTableOfContents() const { return m_toc; }

private:
    void ParseHeader();
    // Reads the chunk at chunkStart as frame number; throws what is wrong with it.
    IMediaSample* ReadChunk(uint64_t chunkStart, uint64_t number, bool skip);
    // After the chunk at chunkStart failed: counts it as frame number and moves on to the next
    // whole chunk, or to the end of the stream when there is none.
    void PassDamagedChunk(uint64_t chunkStart, uint64_t number);
    // Where reading goes on after the damaged chunk at chunkStart: the next whole chunk, else the
    // end of the stream (measured again: the file may have shrunk since it was opened). atEnd:
    // the chunk runs past the stream's end and nothing whole follows.
    uint64_t FindResumePosition(uint64_t chunkStart, bool& atEnd);
    // Whether the size of the chunk numbered number at chunkStart, which leads to chunkEnd where no
    // chunk id stands, is to be trusted all the same (see the rule in the source); decided once a
    // chunk.
    bool SizeStandsWithoutNextId(uint64_t chunkStart, uint64_t chunkEnd, uint64_t number);
    // The chunks from the whole one at position to the end of the stream, numbered as reading
    // numbers them (a size that runs over chunks is one, the chunks it ran over their own); 0
    // when they do not all read.
    uint64_t CountWholeChunks(uint64_t position);
    // How many chunks the damage from chunkStart (numbered number) to resumeAt, the next whole
    // chunk, holds: 0 for bytes too few for a chunk, else at least 1.
    uint64_t DamagedChunks(uint64_t chunkStart, uint64_t number, uint64_t resumeAt);
    // The chunks whose sizes, one after another from from, lead exactly to to (whatever their
    // ids); 0 when they do not.
    uint64_t SizeHops(uint64_t from, uint64_t to);
    // Moves the stream; an id read ahead is forgotten.
    void Seek(uint64_t position);
    // The stream's bytes from position to its end as measured.
    uint64_t BytesFrom(uint64_t position) const;

    Global_header_type m_header{};
    IByteStream* m_byteStream;  // owned
    IMediaStream* m_mediaStream = nullptr;
    uint64_t m_frameCounter = 0;  // the number of the last chunk consumed
    std::vector<TOCEntry> m_toc;
    uint64_t m_streamSize = 0;  // chunk sizes are checked against it before any allocation
    // Where the next chunk's id was read with the payload before it (the stream stands after the
    // id); all ones when none was.
    uint64_t m_tagReadAt = ~uint64_t{0};
    std::vector<unsigned char> m_scratch;      // the payloads that skipping reads
    std::vector<unsigned char> m_walkScratch;  // the payloads that counting chunks reads
    bool m_failureAtEnd = false;
    // Damaged chunks met: where each starts, and where reading goes on after it.
    struct Resume {
        uint64_t position;
        bool atEnd;
        uint64_t frames;  // the chunks the damage holds: frame numbers it takes
    };
    std::map<uint64_t, Resume> m_resumeAfter;
    // Chunks whose size leads to no id, and whether the size was trusted all the same.
    std::map<uint64_t, bool> m_sizeStands;
    // Whole chunks from a place to the end of the stream (0: not all whole), as counted.
    std::map<uint64_t, uint64_t> m_chunksToEnd;
};

}  // namespace KYV
