// The writing half of the cluster list: frames wait in the queue until a size or time limit is
// passed, then the queued frames that end by the start of the next cluster go out as one Cluster
// of SimpleBlocks, with an 8-byte size that is patched at once and at most one cue point.

#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvClustersWrite.h"

#include <algorithm>
#include <utility>

#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerWriter.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_MkvUtil.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_WriteContext.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

// Whether the block's end (time code + duration) lies after time, without overflowing.
bool EndsAfter(OutputBlock& block, unsigned long long time) {
    unsigned long long start = block.TimeCodeMilliSeconds();
    return start > time || block.BlockDurationMilliSeconds() > time - start;
}

// ID, size, track number as a coded integer, the time code relative to the cluster's in 2 bytes,
// the flags byte (80 for a key frame; no lacing) and the frame's bytes.
void WriteSimpleBlock(ContainerWriter* writer, OutputBlock& block, unsigned long long clusterTimeCode) {
    writer->WriteID(MkvSimpleBlock::m_id);
    unsigned long long trackField = writer->ToVInt(block.TrackNumber()).size();
    writer->WriteVInt(trackField + block.BlockData().size() + 3);
    writer->WriteVInt(block.TrackNumber());
    // The queue never spans more than 32767 ms, so the difference fits a signed 16-bit value.
    writer->SerializeInt((block.TimeCodeMilliSeconds() - clusterTimeCode) & 0xFFFF, 2);
    writer->SerializeInt(static_cast<unsigned long long>(block.BlockContainsKeyFrame()), 1);
    writer->WriteEbmlBinary(block.BlockData());
}

}  // namespace

unsigned long long FindNextClusterStartTime(std::vector<OutputBlock>& queue, unsigned long long trackNumber,
                                            bool matchTrack, bool keyFramesOnly) {
    for (size_t i = queue.size(); i-- > 0;) {
        if (matchTrack && queue[i].TrackNumber() != trackNumber) continue;
        if (keyFramesOnly && queue[i].BlockContainsKeyFrame() == 0) continue;
        // Splitting at the first block would write nothing: split in the middle instead.
        return queue[i == 0 ? queue.size() / 2 : i].TimeCodeMilliSeconds();
    }
    return UNKNOWN_VALUE;
}

unsigned long long FindNextClusterStartTime(std::vector<OutputBlock>& queue, unsigned long long trackNumber) {
    unsigned long long time = FindNextClusterStartTime(queue, trackNumber, true, true);
    return time != UNKNOWN_VALUE ? time : FindNextClusterStartTime(queue, trackNumber, true, false);
}

unsigned long long HasBlocksForWriting(std::vector<OutputBlock>& queue, unsigned long long primaryTrack,
                                       unsigned long long& nextStart) {
    nextStart = FindNextClusterStartTime(queue, primaryTrack);
    if (nextStart != UNKNOWN_VALUE)
        for (size_t i = queue.size(); i-- > 0;)
            if (EndsAfter(queue[i], nextStart)) queue[i].BelongsToNextTrack() = true;
    // A track's blocks stay in their order: once one waits, every later block of its track waits
    // too, or a long frame would follow the frames after it (a reference after its delta frames).
    std::vector<unsigned long long> waitingTracks;
    unsigned long long heldBack = 0;
    for (OutputBlock& block : queue) {
        bool trackWaits =
            std::find(waitingTracks.begin(), waitingTracks.end(), block.TrackNumber()) != waitingTracks.end();
        if (trackWaits) block.BelongsToNextTrack() = true;
        if (block.BelongsToNextTrack()) {
            if (!trackWaits) waitingTracks.push_back(block.TrackNumber());
            ++heldBack;
        }
    }
    return queue.size() - heldBack;
}

void MkvClusters::AddFrame(ElementWriteContext* mux, MkvSegment* segment, unsigned long long trackNumber,
                           unsigned long long timeCode, unsigned long long duration, bool keyFrame,
                           const std::vector<unsigned char>& bytes) {
    if (duration > kMaxBlockDuration)
        KYV_THROW_NOTRACE(KYV::matroska_invalid_data_exception,
                          L"frame duration too long [larger than 32767ms]");
    if (!m_queuedBlocks.empty()) {
        // A queue spanning more than a 16-bit relative time code holds goes out before the frame
        // joins it, as a cluster of its own; the frame starts the next one.
        unsigned long long first = m_queuedBlocks.front().TimeCodeMilliSeconds();
        unsigned long long last = first;
        for (OutputBlock& block : m_queuedBlocks) {
            if (block.TimeCodeMilliSeconds() < first) first = block.TimeCodeMilliSeconds();
            if (block.TimeCodeMilliSeconds() > last) last = block.TimeCodeMilliSeconds();
        }
        unsigned long long spanFrom = timeCode < first ? timeCode : first;
        unsigned long long spanTo = timeCode > last ? timeCode : last;
        if (spanTo - spanFrom > kMaxBlockDuration) {
            for (OutputBlock& block : m_queuedBlocks) block.BelongsToNextTrack() = false;
            WriteCluster(mux, segment, first, timeCode);
        }
    }
    OutputBlock& block = m_queuedBlocks.emplace_back();
    block.TrackNumber() = trackNumber;
    block.TimeCodeMilliSeconds() = timeCode;
    block.BlockDurationMilliSeconds() = duration;
    block.BlockData() = bytes;
    block.BlockContainsKeyFrame() = keyFrame ? 0x80 : 0;
    segment->IncrementMemoryInUseWrite(bytes.size());
    if (m_startAtNextFrame) {
        m_clusterStartTimeCode = timeCode;
        m_startAtNextFrame = false;
    }
    // Unsigned: a frame before the cluster start counts as far after it.
    if (segment->MemoryInUseWrite() > segment->MaxClusterSizeWrite() ||
        timeCode - m_clusterStartTimeCode > kClusterSpan)
        WriteElementCluster(mux, segment, false);
}

void MkvClusters::WriteElementCluster(ElementWriteContext* mux, MkvSegment* segment, bool final) {
    if (m_queuedBlocks.empty()) return;
    // The smallest time code of the whole queue, held-back blocks included.
    unsigned long long clusterTimeCode = m_queuedBlocks.front().TimeCodeMilliSeconds();
    for (OutputBlock& block : m_queuedBlocks) {
        block.BelongsToNextTrack() = false;
        if (block.TimeCodeMilliSeconds() < clusterTimeCode) clusterTimeCode = block.TimeCodeMilliSeconds();
    }
    unsigned long long nextStart = UNKNOWN_VALUE;
    if (!final && HasBlocksForWriting(m_queuedBlocks, segment->Tracks()->PrimaryTrack(), nextStart) == 0)
        return;  // every block waits; the next frame tries again
    WriteCluster(mux, segment, clusterTimeCode, nextStart);
    // Without a block of the primary track there is no split time: every block went out, and the
    // next frame starts the next cluster, which again spans up to 10 s.
    if (!final && nextStart == UNKNOWN_VALUE) m_startAtNextFrame = true;
}

void MkvClusters::Flush(ElementWriteContext* mux, MkvSegment* segment) {
    WriteElementCluster(mux, segment, true);
}

void MkvClusters::WriteCluster(ElementWriteContext* mux, MkvSegment* segment,
                               unsigned long long clusterTimeCode, unsigned long long nextStart) {
    ContainerWriter* writer = mux->Writer();
    if (m_firstClusterPosition == UNKNOWN_VALUE) m_firstClusterPosition = writer->GetCurrentPosition();
    unsigned long long cuePosition = writer->GetCurrentPosition() - mux->SegmentStartPosition();
    unsigned long long elementPosition = 0;
    unsigned long long dataPosition = 0;
    unsigned long long ignored = 0;
    Write(mux, MkvCluster::m_id, UNKNOWN_VALUE, kLevel1, L"Cluster", elementPosition, dataPosition, printXml,
          8);
    Write<unsigned long long>(mux, MkvClusterTimecode::m_id, clusterTimeCode, kLevel2, L"ClusterTimecode",
                              ignored, printXml, 0);
    unsigned long long primaryTrack = segment->Tracks()->PrimaryTrack();
    OutputBlock* cueBlock = nullptr;  // the first key frame of the primary track
    for (OutputBlock& block : m_queuedBlocks) {
        if (block.BelongsToNextTrack()) continue;
        if (cueBlock == nullptr && block.TrackNumber() == primaryTrack && block.BlockContainsKeyFrame() != 0)
            cueBlock = &block;
        WriteSimpleBlock(writer, block, clusterTimeCode);
    }
    PrintCloseContainer(kLevel1, L"Cluster");
    unsigned long long payload = writer->GetCurrentPosition() - dataPosition;
    writer->Seek(elementPosition);
    Write(mux, MkvCluster::m_id, payload, kLevel1, L"Cluster update=true", elementPosition, dataPosition,
          printXml, 8);
    PrintCloseContainer(kLevel1, L"Cluster");
    writer->SeekEOF();

    // The cluster is complete. Only now do the queue, its byte count and the cues follow it, so a
    // failed write leaves them as they were.
    if (cueBlock != nullptr)
        segment->Cues()->AddCuePoint(cueBlock->TimeCodeMilliSeconds(), cueBlock->TrackNumber(), cuePosition);
    std::vector<OutputBlock> waiting;
    unsigned long long writtenBytes = 0;
    for (OutputBlock& block : m_queuedBlocks) {
        if (block.BelongsToNextTrack())
            waiting.push_back(std::move(block));
        else
            writtenBytes += block.BlockData().size();
    }
    m_queuedBlocks.swap(waiting);
    segment->DecrementMemoryInUseWrite(writtenBytes);
    m_clusterStartTimeCode = nextStart;
}

void MkvClusters::WritePositionInSeekHead(ElementWriteContext* mux, unsigned long long position) {
    WriteLevel1SeekEntry(mux, m_seekEntryPosition, m_firstClusterPosition, MkvCluster::m_id, position);
}

unsigned long long MkvClusters::ElementSeekSize(ElementWriteContext* mux) {
    return MKV::ElementSeekSize(mux, MkvCluster::m_id);
}

}  // namespace MKV
