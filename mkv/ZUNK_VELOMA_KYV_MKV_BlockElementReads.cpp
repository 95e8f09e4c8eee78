// The reads of the block elements: the three block carriers, which hand their block to the block
// reader, their probing reads, and a block group's key frames.
//
// A damaged block (its header or its size) is the block reader's status, not an exception: the
// block carrier declines the element and recovers once, from its own start, as when a read fails.

#include <utility>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ElementRead.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_InputBlock.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

// The read of a SimpleBlock, Block or EncryptedBlock element: its block goes to the block reader
// (the block waiting at the fill position, or a new one); the element keeps its header only.
template <typename Carrier>
struct CarrierSteps : ReadSteps {
    using Probe = Carrier;
    static constexpr unsigned long long kId = Carrier::m_id;

    CarrierSteps(Carrier* carrier, ContainerParser* parser, BlockHeaderRecord& record)
        : ReadSteps(parser), carrier(carrier), record(record) {}
    // Returns the payload start.
    unsigned long long Read() {
        MkvInputBlock* block = parser->FillPosition();
        MkvInputBlock::_ReadMode mode = MkvInputBlock::kReadModeFill;
        if (block != nullptr) {
            parser->FillPosition() = nullptr;
        } else {
            block = new MkvInputBlock;
            mode = MkvInputBlock::kReadModeNormal;
        }
        if (!block->Read(parser, kId, mode, &record)) {
            damaged = true;
            return 0;
        }
        carrier->Position() = record.position;
        carrier->ElementDataPosition() = record.payloadStart;
        carrier->ElementLength() = record.payloadLength;
        return carrier->ElementDataPosition();
    }
    bool Declined() const { return damaged; }
    unsigned long long End() const { return carrier->NextElementPosition(); }
    unsigned long long Fail(unsigned long long position, unsigned long long) {
        record = BlockHeaderRecord();  // nothing was filed
        // The fields wrote their ID 0 over the block's entry.
        if (recovery->LastElementIdOnStack() == 0 && recovery->Stack().size() != 0)
            recovery->UpdateElement(kId, position, kElementStateNormal, 0);
        return detail::RecoverAfterFailure(parser, kId, position);
    }

    Carrier* carrier;
    BlockHeaderRecord& record;
    bool damaged = false;
};

// The probe of a block element: its size fits its parent and the file, its header fields lie
// inside it and name a track of the file. Nothing is filed.
template <typename Carrier>
struct BlockProbeSteps : ReadSteps {
    static constexpr unsigned long long kId = Carrier::m_id;

    using ReadSteps::ReadSteps;
    // Returns the block's end, where the reader then stands, once the block fits.
    unsigned long long Read() {
        unsigned long long size = 0;
        const unsigned long long payload = reader->ReadContainer(size);
        unsigned long long limit = reader->GetPayloadLimit();
        const unsigned long long eof = reader->GetEOFPosition();
        if (eof != UNKNOWN_VALUE && eof < limit) limit = eof;
        fits = size != UNKNOWN_VALUE && payload <= limit && size <= limit - payload;
        if (!fits) return 0;
        end = payload + size;
        unsigned long long track = 0;
        short time = 0;
        signed char flags = 0;
        reader->ReadVInt(track, false);
        reader->ReadInt16(time);
        reader->ReadInt8(flags);
        if ((static_cast<unsigned char>(flags) & 0x06) != 0) reader->ReadInt8(flags);
        MkvTracks* tracks = parser->Segment()->Tracks();
        fits = reader->GetCurrentPosition() <= end && tracks->TrackIndex(track) < tracks->TrackEntryCount();
        if (fits) reader->SetCurrentPosition(end, false);
        return end;
    }
    bool Declined() const { return !fits; }
    unsigned long long End() const { return end; }
    unsigned long long Fail(unsigned long long, unsigned long long) {
        recovery->ProbeFailed();
        return reader->GetCurrentPosition();
    }

    bool fits = false;
    unsigned long long end = 0;
};

}  // namespace

template <>
unsigned long long ProbeRead<MkvSimpleBlock>(ContainerParser* parser) {
    return ReadElement(kElementStateProbe, BlockProbeSteps<MkvSimpleBlock>(parser));
}

template <>
unsigned long long ProbeRead<MkvBlock>(ContainerParser* parser) {
    return ReadElement(kElementStateProbe, BlockProbeSteps<MkvBlock>(parser));
}

template <>
unsigned long long ProbeRead<MkvEncryptedBlock>(ContainerParser* parser) {
    return ReadElement(kElementStateProbe, BlockProbeSteps<MkvEncryptedBlock>(parser));
}

unsigned long long MkvSimpleBlock::Read(ContainerParser* parser, _elementState state) {
    BlockHeaderRecord record;
    return ReadElement(state, CarrierSteps(this, parser, record));
}

unsigned long long MkvEncryptedBlock::Read(ContainerParser* parser, _elementState state) {
    BlockHeaderRecord record;
    return ReadElement(state, CarrierSteps(this, parser, record));
}

unsigned long long MkvBlock::Read(ContainerParser* parser, _elementState state) {
    BlockHeaderRecord record;
    unsigned long long result = ReadElement(state, CarrierSteps(this, parser, record));
    // Its group decides whether its frames are key frames.
    MkvCluster* cluster = parser->Segment()->Clusters()->ActiveCluster();
    if (state != kElementStateProbe && record.trackNumber != UNKNOWN_VALUE && cluster != nullptr)
        cluster->BlockGroup()->BlockFiled(parser, record.trackNumber, record.position, NextElementPosition());
    return result;
}

// Block groups ------------------------------------------------------------------------------

void MkvBlockGroup::BlockFiled(ContainerParser* parser, unsigned long long trackNumber,
                               unsigned long long firstKey, unsigned long long endKey) {
    m_blockFiled = true;
    m_filedTrack = trackNumber;
    m_filedFirstKey = firstKey;
    m_filedEndKey = endKey;
    SettleKeyFrames(parser);
}

void MkvBlockGroup::ReferenceRead(ContainerParser* parser) {
    m_hasReference = true;
    SettleKeyFrames(parser);
}

void MkvBlockGroup::SettleKeyFrames(ContainerParser* parser) {
    if (!m_hasReference || !m_blockFiled) return;
    MkvTracks* tracks = parser->Segment()->Tracks();
    unsigned long long index = tracks->TrackIndex(m_filedTrack);
    if (index >= tracks->TrackEntryCount()) return;
    // No other block element starts inside this one, so these keys are its frames alone.
    tracks->TrackEntry(index)->FrameBuffer().ClearKeyFrames(m_filedFirstKey, m_filedEndKey);
}

void HookReferenceBlock(ContainerParser* parser) {
    parser->Segment()->Clusters()->ActiveClusterForRead()->BlockGroup()->ReferenceRead(parser);
}

}  // namespace MKV
