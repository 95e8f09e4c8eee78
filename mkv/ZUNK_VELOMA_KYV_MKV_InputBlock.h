#pragma once
// One queued frame of a track, with or without its data, and the block reader that turns a
// SimpleBlock, Block or EncryptedBlock element into such frames in its track's frame buffer.
//
// For each block the reader decides whether the data is read at once, whether only the block's
// position is queued (its data is read when the track is pulled), or whether the block is
// skipped: during the pre-parse, for a track no longer taken in, for a time code of a fractal
// track that does not rise above the track's last one, and above the reader memory limit for
// large blocks of a track that has frames queued. A block holds the bytes of the file and no
// more: a fixed-size lace stays one block (its frames are cut from it as they are handed out,
// frame i at the block's time plus i default durations, in ticks of the segment), Xiph and EBML
// laces stay one frame (size fields and all), and the track's header-stripping bytes, kept once
// by the track, go in front of each frame as it is handed out.

#include <memory>
#include <vector>

#include "mkv/ZUNK_VELOMA_KYV_MKV_BlockDataVector.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementBase.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"

namespace MKV {

class ContainerParser;
class MkvInputFrameBuffer;
class MkvTrackEntry;

// What a block element read found, for the element read that called the block reader.
struct BlockHeaderRecord {
    unsigned long long position = UNKNOWN_VALUE;      // of the block element's ID
    unsigned long long payloadStart = UNKNOWN_VALUE;  // after its size field
    unsigned long long payloadLength = 0;
    unsigned long long trackNumber = UNKNOWN_VALUE;
};

class MkvInputBlock : public ElementBase {
public:
    enum _ReadMode { kReadModeNormal = 1, kReadModeFill = 3 };

    MkvInputBlock() = default;
    // A copy of every field but the data, which starts null.
    explicit MkvInputBlock(const MkvInputBlock* other);
    virtual ~MkvInputBlock() { DeleteBlockData(); }
    MkvInputBlock(const MkvInputBlock&) = delete;
    MkvInputBlock& operator=(const MkvInputBlock&) = delete;

    // One block is made and freed per frame: the memory of freed blocks is kept (a few dozen) for
    // the next ones instead of going back to the heap each time. Every block passes the reader's
    // account (ReaderMemory) with the object of the frame data it may hold.
    static void* operator new(size_t size);
    static void operator delete(void* memory, size_t size) noexcept;
    // What a block's data object takes besides its bytes, charged with the block.
    static constexpr unsigned long long kDataObjectBytes = sizeof(MkvBlockDataVector) + 16;

    // Reads the block element of id (0xA3, 0xA1 or 0xAF) whose ID the reader has just read and
    // files it. The block belongs to the block reader from this call on: it goes to its track's
    // frame buffer or is freed, also when the read fails. kReadModeFill re-reads a block queued
    // without its data: its data is read now, under the time code and cluster key of its first
    // read. record, when given, receives the element's header and track number. Returns true and
    // leaves the reader at the end of the element; false, at once, for a damaged block (a size
    // field that does not read, an unknown size, a block reaching past its parent, the file or the
    // next cluster's start, a header that does not fit the payload, a track the file does not
    // hold), which its caller recovers from as from a failed read, without the cost of an
    // exception a block. The reader's and the stream's failures still throw.
    bool Read(ContainerParser* parser, unsigned long long id, _ReadMode mode, BlockHeaderRecord* record = nullptr);
    // Decodes the flags byte (key frame, lacing) and reads the lace count of a laced block.
    void DetermineEnvironmentBasedOnFlags(ContainerParser* parser, signed char flags,
                                          _MkvEbmlElementLevel level);
    // The place of a debug print of the decoded flags; prints nothing.
    void PrintFlags(_MkvEbmlElementLevel level);
    // Duration of each frame in milliseconds: the track's default duration, 10 without one; with
    // fromTrackOnly false, 0 for a block without data.
    unsigned long long CalculateFrameDuration(MkvTrackEntry* entry, bool fromTrackOnly);
    // Frees the data and forgets it.
    void DeleteBlockData();
    // Forgets the data without freeing it (a receiver took it over).
    void UncoupleBlockData() { m_blockData = nullptr; }
    // Takes data over as the block's own, freeing what it held.
    void AdoptBlockData(MkvBlockDataVector* data) {
        DeleteBlockData();
        m_blockData = data;
    }

    // Hands out the block's next frame (the block must hold its data): a new buffer with prefix in
    // front of the frame's bytes, or, without a prefix, the block's own data when it is the block's
    // one frame. time receives the frame's time. True when the block has no frame left.
    bool TakeFrame(ContainerParser* parser, MkvTrackEntry* entry, const std::vector<unsigned char>& prefix,
                   MkvBlockDataVector** data, unsigned long long& time);
    // The frames of a fixed-size lace not handed out yet; 1 for any other block.
    unsigned long long FramesLeft() const;

    unsigned long long& ClusterKey() { return m_clusterKey; }
    unsigned long long& TrackNumber() { return m_trackNumber; }
    unsigned long long& FrameTimeCode() { return m_frameTimeCode; }
    bool& KeyFrame() { return m_keyFrame; }
    unsigned long long FrameDurationInMilliSeconds() const { return m_frameDuration; }
    MkvBlockDataVector* BlockData() const { return m_blockData; }
    _FrameLacing Lacing() const { return m_lacing; }
    unsigned long long FrameCount() const { return m_frameCount; }

private:
    // Reads the frames (remaining bytes from the reader's position) into self and files it; a
    // fixed-size lace reads the whole of its equal frames at once. Empty frames are skipped.
    static void ReadFrames(std::unique_ptr<MkvInputBlock>& self, ContainerParser* parser,
                           unsigned long long remaining);
    // Files block under its start position; a block the buffer does not store is freed, and a
    // refusal marks the track as no longer taken in. The buffer's change of data bytes goes to the
    // parser's memory account.
    static void AddFrameToBuffer(ContainerParser* parser, MkvTrackEntry* entry,
                                 std::unique_ptr<MkvInputBlock> block, unsigned long long index);
    // What this block itself costs the account (0 when it was made outside any reading).
    unsigned long long OwnCharge() const;

    unsigned long long m_trackNumber = 0;
    // cluster time code plus the relative time code, kept between 0 and 2^64 - 1
    unsigned long long m_frameTimeCode = 0;
    MkvBlockDataVector* m_blockData = nullptr;
    bool m_keyFrame = false;
    _FrameLacing m_lacing = kLacingNone;
    unsigned long long m_frameCount = UNKNOWN_VALUE;  // frames in a lace
    unsigned long long m_frameDuration = 0;           // milliseconds
    unsigned long long m_clusterKey = 0;
    // A fixed-size lace read whole: the size of each frame (0 for any other block) and the next
    // frame to hand out.
    unsigned long long m_laceFrameSize = 0;
    unsigned long long m_laceNext = 0;
};

}  // namespace MKV
