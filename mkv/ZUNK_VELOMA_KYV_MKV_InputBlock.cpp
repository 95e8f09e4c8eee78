// The block reader: one SimpleBlock, Block or EncryptedBlock element into frames of its track.

#include "mkv/ZUNK_VELOMA_KYV_MKV_InputBlock.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "common/kyv_reader_budget.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_SpareMemory.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

// Blocks this small are read at once whatever the memory account says.
constexpr unsigned long long kSmallBlock = 1024;

// Freed blocks' memory (with room for the account's header), for the next blocks.
using SpareBlocks = SpareMemory<struct InputBlockMemory>;

// The frame duration taken when a track gives none, in nanoseconds.
constexpr unsigned long long kUnknownFrameDurationNs = 10000000;

// How far frame index of a fixed-size lace lies behind the lace's first frame, in ticks of the
// segment: index default durations (10 ms without one), rounded to the nearest tick from
// nanoseconds, so a duration of no whole number of ticks does not drift along the lace.
unsigned long long LaceOffset(MkvInfo* info, MkvTrackEntry* entry, unsigned long long index) {
    unsigned long long duration = entry->TrackDefaultDuration()->Value();
    if (duration == UNKNOWN_VALUE) duration = kUnknownFrameDurationNs;
    const unsigned long long scale = info->TimecodeScale()->Value();
    if (info->TimecodeScaleDenominator()->Value() == MkvTimecodeScaleDenominator::Default() && scale != 0) {
        // Nanosecond ticks: exact in integers (index is at most 256).
        const unsigned __int128 product = static_cast<unsigned __int128>(duration) * index;
        const unsigned __int128 whole = (product + scale / 2) / scale;
        return whole > UNKNOWN_VALUE ? UNKNOWN_VALUE : static_cast<unsigned long long>(whole);
    }
    const long double ticks = std::roundl(static_cast<long double>(duration) * static_cast<long double>(index) /
                        (static_cast<long double>(info->TimecodeScaleInSeconds()) * 1e9L));
    if (!(ticks < 18446744073709551615.0L)) return UNKNOWN_VALUE;
    return static_cast<unsigned long long>(ticks);
}

// The time of a block: its cluster's time code plus its relative time, true. When the sum falls
// below 0 or beyond 2^64 - 1 the time is that end, false.
bool FrameTime(unsigned long long clusterTimeCode, short relative, unsigned long long& time) {
    if (relative < 0) {
        const unsigned long long back = static_cast<unsigned long long>(-static_cast<long long>(relative));
        time = clusterTimeCode >= back ? clusterTimeCode - back : 0;
        return clusterTimeCode >= back;
    }
    const unsigned long long ahead = static_cast<unsigned long long>(relative);
    time = clusterTimeCode <= UNKNOWN_VALUE - ahead ? clusterTimeCode + ahead : UNKNOWN_VALUE;
    return clusterTimeCode <= UNKNOWN_VALUE - ahead;
}

// A block element's ID, size field and the fields of its header, looked at before they are read: a
// damaged block is found from them and costs its caller a status instead of an exception (thrown
// and caught, one costs tens of microseconds under Wine, many times the rest of a block's read).
// The ID takes 4 bytes at most, the size field 8, the track number 8, the time code 2, the flags
// and a lace's count 1 each.
struct LookedAt {
    unsigned char bytes[24] = {};
    unsigned long long count = 0;
};

// The bytes from position on, up to the file's end; the reader's counter stays. Looked at from the
// element's start, where the recovery from a damaged block reads again, so that the reader's window
// holds them all.
LookedAt LookAt(IContainerReader* reader, unsigned long long position) {
    LookedAt out;
    const unsigned long long eof = reader->GetEOFPosition();
    unsigned long long want = sizeof(out.bytes);
    if (eof != UNKNOWN_VALUE) want = position >= eof ? 0 : std::min(want, eof - position);
    if (want != 0) out.count = reader->Look(position, want, out.bytes);
    return out;
}

// The length of the variable-length integer whose first byte is first; 0 for none (a first byte
// of 0 announces more than 8 bytes).
unsigned long long VintLength(unsigned char first) {
    if (first == 0) return 0;
    unsigned long long length = 1;
    for (unsigned char mask = 0x80; (first & mask) == 0; mask >>= 1) ++length;
    return length;
}

// The length of the whole variable-length integer at offset of the count bytes looked at; 0 for
// none.
unsigned long long VintAt(const LookedAt& looked, unsigned long long offset, unsigned long long count) {
    if (offset >= count) return 0;
    const unsigned long long length = VintLength(looked.bytes[offset]);
    return length <= count - offset ? length : 0;
}

// Whether what starts at position may follow a block: an element that may stand there (its size
// is its own to answer for), a Void or CRC-32, or one that may not but is passed over by its size
// with what follows it verified, as the loop passes it over. The reader stands where it stood.
bool FollowerStands(ContainerParser* parser, unsigned long long position) {
    IContainerReader* reader = parser->Reader();
    MkvEbmlRecovery* recovery = parser->EbmlRecovery();
    const unsigned long long at = reader->GetCurrentPosition();
    const unsigned long long element = reader->GetCurrentElementPosition();
    const unsigned long long limit = reader->GetPayloadLimit();
    bool stands = false;
    std::exception_ptr ending;
    // The place is looked at through the reader's side window: the window stays on the block,
    // whose payload is read next.
    reader->KeepWindow(true);
    try {
        ReaderMemory::CountWork(1);
        reader->SetCurrentPosition(position, false);
        unsigned long long id = 0;
        reader->ReadID(id);
        stands = id == kVoidId || id == kCrc32Id || recovery->ElementValidInContext(id) ||
                 recovery->StrayElementEnd(parser, id, position) != UNKNOWN_VALUE;
    } catch (const KYV::reader_work_exceeded&) {
        ending = std::current_exception();  // the budget's refusal ends the reading: no damage
    } catch (const KYV::reader_work_stopped&) {
        ending = std::current_exception();
    } catch (const KYV::exception&) {
        stands = false;
    }
    try {
        reader->KeepWindow(false);
    } catch (const KYV::exception&) {
        // No stream to switch back to: the block's own read fails for that.
    }
    reader->SetCurrentPosition(at, false);
    reader->SetCurrentElementPosition(element);
    reader->SetPayloadLimit(limit);
    if (ending) std::rethrow_exception(ending);
    return stands;
}

// Whether the bytes from to end hold a Cluster's ID: a block whose payload does took the next
// cluster's header in. Every byte looked at is the reader's work. The reader stands where it stood.
bool HoldsClusterId(ContainerParser* parser, unsigned long long from, unsigned long long end) {
    IContainerReader* reader = parser->Reader();
    const unsigned long long at = reader->GetCurrentPosition();
    const unsigned char id[4] = {static_cast<unsigned char>(MkvCluster::m_id >> 24),
                                 static_cast<unsigned char>(MkvCluster::m_id >> 16),
                                 static_cast<unsigned char>(MkvCluster::m_id >> 8),
                                 static_cast<unsigned char>(MkvCluster::m_id)};
    constexpr unsigned long long kPiece = 4096;
    unsigned char piece[kPiece + 3];
    bool holds = false;
    std::exception_ptr ending;
    try {
        for (unsigned long long p = from; p + 4 <= end && !holds; p += kPiece) {
            const unsigned long long ask = std::min<unsigned long long>(kPiece + 3, end - p);
            reader->SetCurrentPosition(p, false);
            const unsigned long long got = reader->Read(ask, piece);
            ReaderMemory::CountWork(got);
            for (unsigned long long i = 0; i + 4 <= got && !holds; ++i)
                holds = std::memcmp(piece + i, id, 4) == 0;
            if (got < ask) break;
        }
    } catch (const KYV::reader_work_exceeded&) {
        ending = std::current_exception();  // the budget's refusal ends the reading: no damage
    } catch (const KYV::reader_work_stopped&) {
        ending = std::current_exception();
    } catch (const KYV::exception&) {
        // A stream that fails here: the block's own read fails for that.
    }
    reader->SetCurrentPosition(at, false);
    if (ending) std::rethrow_exception(ending);
    return holds;
}

}  // namespace

void* MkvInputBlock::operator new(size_t size) {
    void* raw = size == sizeof(MkvInputBlock) ? SpareBlocks::Take() : nullptr;
    if (raw == nullptr) raw = std::malloc(size + ReaderMemory::kHeaderBytes);
    if (raw == nullptr) throw std::bad_alloc();
    return ReaderMemory::Attach(raw, size + kDataObjectBytes);
}

void MkvInputBlock::operator delete(void* memory, size_t size) noexcept {
    if (memory == nullptr) return;
    void* raw = ReaderMemory::Detach(memory);
    if (size == sizeof(MkvInputBlock) && SpareBlocks::Keep(raw)) return;
    std::free(raw);
}

unsigned long long MkvInputBlock::OwnCharge() const { return ReaderMemory::ChargeOf(this); }

MkvInputBlock::MkvInputBlock(const MkvInputBlock* other)
    : ElementBase(other),
      m_trackNumber(other->m_trackNumber),
      m_frameTimeCode(other->m_frameTimeCode),
      m_keyFrame(other->m_keyFrame),
      m_lacing(other->m_lacing),
      m_frameCount(other->m_frameCount),
      m_frameDuration(other->m_frameDuration),
      m_clusterKey(other->m_clusterKey),
      m_laceFrameSize(other->m_laceFrameSize),
      m_laceNext(other->m_laceNext) {}

void MkvInputBlock::DeleteBlockData() {
    if (m_blockData == nullptr) return;
    m_blockData->clear();
    delete m_blockData;
    m_blockData = nullptr;
}

bool MkvInputBlock::Read(ContainerParser* parser, unsigned long long id, _ReadMode mode,
                         BlockHeaderRecord* record) {
    // From here on the block is the reader's: filed, or freed when it is not (errors included).
    std::unique_ptr<MkvInputBlock> self(this);
    IContainerReader* reader = parser->Reader();
    MkvClusters* clusters = parser->Segment()->Clusters();
    // A re-read keeps what its first read gave it: its own cluster's time code and key.
    const bool refill = mode == kReadModeFill;
    unsigned long long clusterTimeCode = 0;
    if (!refill) {
        clusterTimeCode = clusters->ActiveClusterBaseTime();
        // A Block carries no key bit: its frames are key frames unless its group names a reference.
        m_keyFrame = id == MkvBlock::m_id;
    }
    const _MkvEbmlElementLevel level = id == MkvBlock::m_id ? kLevel3 : kLevel2;
    const wchar_t* name = id == MkvBlock::m_id            ? L"Block"
                          : id == MkvEncryptedBlock::m_id ? L"EncryptedBlock"
                                                          : L"SimpleBlock";

    // Damage found here is told by the status: the size field that does not read, a block of
    // unknown size or one that reaches past its end, the next cluster's start or its header.
    const unsigned long long idLength = reader->GetCurrentPosition() - reader->GetCurrentElementPosition();
    const LookedAt looked = LookAt(reader, reader->GetCurrentElementPosition());
    const unsigned long long sizeLength = VintAt(looked, idLength, looked.count);
    if (sizeLength == 0) return false;
    MKV::Read(parser, level, name, Position(), ElementDataPosition(), ElementLength(), printXml);
    const unsigned long long position = Position();
    if (ElementLength() == UNKNOWN_VALUE) return false;
    const unsigned long long end = ElementDataPosition() + ElementLength();
    const unsigned long long eof = reader->GetEOFPosition();
    if ((eof != UNKNOWN_VALUE && end > eof) || end > reader->GetPayloadLimit()) return false;
    if (!refill && (eof == UNKNOWN_VALUE || end < eof)) {
        // In a cluster of unknown size (a file written live) only the file's end bounds a block: a
        // damaged size would take everything up to where it points, clusters and all, as one frame.
        // When what follows the block does not stand where it stands and the block holds a
        // cluster's ID, its size is damage (a whole block before damage of its own holds none).
        bool enclosed = false;
        if (parser->EbmlRecovery()->EnclosingEnd(position, enclosed) == UNKNOWN_VALUE && enclosed &&
            !FollowerStands(parser, end) && HoldsClusterId(parser, ElementDataPosition(), end))
            return false;
    }
    if (record != nullptr) {
        record->position = position;
        record->payloadStart = ElementDataPosition();
        record->payloadLength = ElementLength();
    }
    if (!refill) m_clusterKey = clusters->ActiveClusterKey();

    // The header's fields lie inside the payload: the track number, the time code and, read with
    // the frames, the flags and a lace's count. Once they do, their reads cannot fail.
    const unsigned long long fields = idLength + sizeLength;
    const unsigned long long header = std::min(looked.count, fields + ElementLength());
    const unsigned long long trackLength = VintAt(looked, fields, header);
    if (trackLength == 0) return false;
    const unsigned long long timeEnd = fields + trackLength + 2;
    if (timeEnd > header) return false;
    MkvFrameTrackNumber trackField;
    trackField.Read(parser, kElementStateBlockField);
    m_trackNumber = trackField.Value();
    if (record != nullptr) record->trackNumber = m_trackNumber;
    // A track the file does not hold.
    MkvTracks* tracks = parser->Segment()->Tracks();
    const unsigned long long trackIndex = tracks->TrackIndex(m_trackNumber);
    if (trackIndex >= tracks->TrackEntryCount()) return false;
    MkvTrackEntry* entry = tracks->TrackEntry(trackIndex);

    MkvFrameTimeCode timeField;
    timeField.Read(parser, kElementStateBlockField);
    // A time before 0 or beyond 2^64 - 1 is handed out at that end; it never becomes the track's
    // last time, so later blocks are not measured against it.
    bool timeKnown = false;
    if (!refill) timeKnown = FrameTime(clusterTimeCode, timeField.Value(), m_frameTimeCode);
    if (timeKnown && parser->ParserState() != 0) clusters->NoteFrameTime(m_frameTimeCode);

    // Read now, keep as a position to read later, or skip.
    bool readNow = false;
    bool keep = false;
    if (parser->ParserState() != 0) {
        readNow = true;
        keep = true;
        // The objects held share the limit with the frame data (this block's own is not held yet).
        if (parser->ReaderMemoryUse() + parser->ElementMemoryUse() - OwnCharge() >
            parser->ReaderMemoryLimit())
            readNow = false;
        if (entry->FrameCount() <= 1) readNow = true;
        if (ElementLength() < kSmallBlock) readNow = true;
        // Fractal frames are stored in the order they are shown, and the player relies on their
        // times rising; other tracks keep the file's order (B-frames come before the frames
        // they are shown after).
        const unsigned long long last = entry->LastBlockAddedTimeCode();
        if (timeKnown && last != 0 && last >= m_frameTimeCode && entry->IsFractalTrack()) {
            readNow = false;
            keep = false;
            // Its time code goes back: the block's place among the frames is lost, which is damage
            // (a stream that ends right after it lost its last frame, not a file cut short).
            if (!refill) parser->NoteDamagePassedOver();
        }
        if (refill) readNow = true;
        // A track no longer taken in, or one whose frames cannot be handed on as stored.
        if (!entry->TrackIsUsed() || !entry->UnsupportedContentEncoding().empty()) {
            readNow = false;
            keep = false;
        }
    }

    const unsigned long long time = m_frameTimeCode;
    // A seek resets the tracks that took something in.
    if (readNow || keep) parser->NoteTrackState(entry);
    if (readNow) {
        if (timeEnd + 1 > header) return false;
        const bool laced = (looked.bytes[timeEnd] & 0x06) != 0;
        if (laced && timeEnd + 2 > header) return false;
        MkvFrameFlag flagField;
        flagField.Read(parser, kElementStateBlockField);
        const bool settledKey = m_keyFrame;
        DetermineEnvironmentBasedOnFlags(parser, static_cast<signed char>(flagField.Value()),
                                         _MkvEbmlElementLevel(level + 1));
        if (id == MkvBlock::m_id) m_keyFrame = settledKey;  // bit 0x80 is reserved in a Block
        ReadFrames(self, parser, end - reader->GetCurrentPosition());
        // A re-read of an older block must not let later blocks of lower time in.
        if (timeKnown) entry->LastBlockAddedTimeCode() = time;
    } else if (keep) {
        AddFrameToBuffer(parser, entry, std::move(self), 0);
        if (timeKnown) entry->LastBlockAddedTimeCode() = time;
    }
    // The bytes a fixed-size lace leaves behind its frames are the block's too.
    reader->SetCurrentPosition(end, false);
    return true;
}

void MkvInputBlock::DetermineEnvironmentBasedOnFlags(ContainerParser* parser, signed char flags,
                                                     _MkvEbmlElementLevel level) {
    const unsigned char bits = static_cast<unsigned char>(flags);
    if ((bits & 0x80) != 0) m_keyFrame = true;
    switch (bits & 0x06) {
        case 0x06:
            m_lacing = kLacingEbml;
            break;
        case 0x02:
            m_lacing = kLacingXiph;
            break;
        case 0x04:
            m_lacing = kLacingFixedSize;
            break;
        default:
            m_lacing = kLacingNone;
            break;
    }
    PrintFlags(level);
    if (m_lacing != kLacingNone) {
        MkvElementNumberOfFamesInTheLace laceCount;
        laceCount.Read(parser, kElementStateBlockField);
        m_frameCount = static_cast<unsigned long long>(laceCount.Value()) + 1;
    }
}

void MkvInputBlock::PrintFlags(_MkvEbmlElementLevel) {}

unsigned long long MkvInputBlock::CalculateFrameDuration(MkvTrackEntry* entry, bool fromTrackOnly) {
    const unsigned long long defaultDuration = entry->TrackDefaultDuration()->Value();
    if (!fromTrackOnly && (m_blockData == nullptr || m_blockData->size() == 0)) return 0;
    return defaultDuration == UNKNOWN_VALUE ? 10 : defaultDuration / 1000000;
}

void MkvInputBlock::ReadFrames(std::unique_ptr<MkvInputBlock>& self, ContainerParser* parser,
                               unsigned long long remaining) {
    MkvInputBlock* block = self.get();
    IContainerReader* reader = parser->Reader();
    MkvTrackEntry* entry = parser->Segment()->Tracks()->GetTrackByTrackNumber(block->m_trackNumber);
    block->m_frameDuration = block->CalculateFrameDuration(entry, true);
    // An empty frame is skipped: asked for 0 bytes, the reader would read a size field instead.
    // The bytes the fixed-size lace leaves behind its frames stay unread.
    unsigned long long size = remaining;
    if (block->m_lacing == kLacingFixedSize) {
        const unsigned long long frameSize = remaining / block->m_frameCount;
        block->m_laceFrameSize = frameSize;
        block->m_laceNext = 0;
        size = frameSize * block->m_frameCount;
    }
    if (size == 0) return;
    reader->ReadBinary(block->m_blockData, std::vector<unsigned char>(), size);
    AddFrameToBuffer(parser, entry, std::move(self), 0);
}

unsigned long long MkvInputBlock::FramesLeft() const {
    return m_laceFrameSize == 0 ? 1 : m_frameCount - m_laceNext;
}

bool MkvInputBlock::TakeFrame(ContainerParser* parser, MkvTrackEntry* entry,
                              const std::vector<unsigned char>& prefix, MkvBlockDataVector** data,
                              unsigned long long& time) {
    time = m_frameTimeCode;
    // The frame's delivery at its weight: a block's one frame, or a lace's frame (its last ends the
    // block, which weighs as a block's frame too), and the stripped header's bytes it copies.
    const bool ends = m_laceFrameSize == 0 || m_laceNext + 1 >= m_frameCount;
    ReaderMemory::CountWork((m_laceFrameSize == 0 ? 0 : ReaderMemory::kLacedFrameUnits) +
                            (ends ? ReaderMemory::kBlockFrameUnits : 0) +
                            (prefix.size() + ReaderMemory::kStrippedBytesPerUnit - 1) /
                                ReaderMemory::kStrippedBytesPerUnit);
    if (m_laceFrameSize == 0 && prefix.empty()) {
        // The block's one frame, handed over as read.
        *data = m_blockData;
        UncoupleBlockData();
        return true;
    }
    const unsigned long long index = m_laceNext;
    const unsigned long long size = m_laceFrameSize == 0 ? m_blockData->size() : m_laceFrameSize;
    // A buffer a receiver handed back when one fits: no allocation for a lace's tiny frames.
    std::unique_ptr<MkvBlockDataVector> frame(parser->Reader()->NewFrame(prefix.size() + size));
    if (!prefix.empty()) std::memcpy(frame->data(), prefix.data(), prefix.size());
    std::memcpy(frame->data() + prefix.size(),
                m_blockData->data() + index * (m_laceFrameSize == 0 ? 0 : size), static_cast<size_t>(size));
    *data = frame.release();
    if (m_laceFrameSize == 0) return true;
    const unsigned long long offset = LaceOffset(parser->Segment()->Info(), entry, index);
    time = offset > UNKNOWN_VALUE - m_frameTimeCode ? UNKNOWN_VALUE : m_frameTimeCode + offset;
    return ++m_laceNext == m_frameCount;
}

void MkvInputBlock::AddFrameToBuffer(ContainerParser* parser, MkvTrackEntry* entry,
                                     std::unique_ptr<MkvInputBlock> block, unsigned long long index) {
    MkvInputFrameBuffer& buffer = entry->FrameBuffer();
    const unsigned long long before = buffer.DataBytes();
    const unsigned long long key = block->Position() + index;
    switch (buffer.add(key, block.get())) {
        case MkvInputFrameBuffer::AddResult::kStored:
            block.release();
            break;
        case MkvInputFrameBuffer::AddResult::kRefused:
            entry->TrackIsUsed(false);
            break;
        case MkvInputFrameBuffer::AddResult::kDuplicate:
            break;
    }
    // Only what the buffer holds counts: stored data in, evicted or refused data out.
    parser->AdjustReaderMemoryUsed(static_cast<long long>(buffer.DataBytes()) -
                                   static_cast<long long>(before));
}

}  // namespace MKV
