#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <stdexcept>

#include "common/kyv_error.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

constexpr size_t kStatisticCount = 8;
constexpr unsigned long long kVideoTrack = 1;
constexpr unsigned long long kAudioTrack = 2;
// 2^64 as a double: the first millisecond count that does not fit.
constexpr double kBeyondUnsigned64 = 18446744073709551616.0;

}  // namespace

ZUNK_VELOMA_KYV_MKV_Container::ZUNK_VELOMA_KYV_MKV_Container(KYV::IByteStream* stream)
    : m_videoChannelTime(KYV::kStatVideoChannelTime),
      m_videoFetchTime(KYV::kStatVideoSampleFetchTime),
      m_videoReadTime(KYV::kStatVideoSampleReadTime),
      m_videoSeekTime(KYV::kStatVideoSampleSeekTime),
      m_audioChannelTime(KYV::kStatAudioChannelTime),
      m_audioFetchTime(KYV::kStatAudioSampleFetchTime),
      m_audioReadTime(KYV::kStatAudioSampleReadTime),
      m_audioSeekTime(KYV::kStatAudioSampleSeekTime) {
    KYV::StatDefinition* statistics[kStatisticCount] = {
        &m_videoChannelTime, &m_videoFetchTime, &m_videoReadTime, &m_videoSeekTime,
        &m_audioChannelTime, &m_audioFetchTime, &m_audioReadTime, &m_audioSeekTime};
    size_t added = 0;
    try {
        for (; added < kStatisticCount; ++added) KYV::StatCollection::AddStatistic(statistics[added]);
    } catch (...) {
        RemoveStatistics(added);
        delete stream;  // the reader does not hold it yet
        throw;
    }
    try {
        ZUNK_VELOMA_KYV_MKV_Container::OpenContainer(stream);
    } catch (...) {
        // The destructor does not run for a constructor that fails; the reader, which holds the
        // stream by now, deletes it as a member.
        RemoveStatistics(kStatisticCount);
        delete m_parser;
        m_parser = nullptr;
        throw;
    }
}

ZUNK_VELOMA_KYV_MKV_Container::~ZUNK_VELOMA_KYV_MKV_Container() {
    RemoveStatistics(kStatisticCount);
    m_playPositions.clear();
    delete m_parser;
    m_parser = nullptr;
    CloseContainer();
}

void ZUNK_VELOMA_KYV_MKV_Container::RemoveStatistics(size_t count) noexcept {
    KYV::StatDefinition* statistics[kStatisticCount] = {
        &m_videoChannelTime, &m_videoFetchTime, &m_videoReadTime, &m_videoSeekTime,
        &m_audioChannelTime, &m_audioFetchTime, &m_audioReadTime, &m_audioSeekTime};
    for (size_t i = 0; i < count && i < kStatisticCount; ++i) {
        try {
            KYV::StatCollection::RemoveStatistic(statistics[i]);
        } catch (...) {
            // Gone already: nothing is left to remove, and a destructor lets nothing out.
        }
    }
}

void ZUNK_VELOMA_KYV_MKV_Container::OpenContainer(KYV::IByteStream* stream) {
    m_reader.Open(stream);
    if (stream == nullptr) KYV_THROW(KYV::io_exception, L"No file has been opened");
    stream->SetPartialReadPolicy(true);
    // Opening again starts from a fresh tree; the reader has already let the old stream go.
    m_playPositions.clear();
    delete m_parser;
    m_parser = nullptr;
    m_parser = new ContainerParser(&m_reader);
    m_opened = true;
    m_parser->Parse();
    Seek();
    ReaderMemory::Scope scope(&m_parser->Memory());
    m_parser->ApplyVersionSpecificCorrections();
}

unsigned long long ZUNK_VELOMA_KYV_MKV_Container::GetSegmentDuration(unsigned long long& duration) {
    const double milliseconds = m_parser->Segment()->Info()->DurationInSeconds() * 1000.0;
    // A negative or undefined duration is no duration; one beyond the range is its largest value.
    if (!(milliseconds > 0.0))
        duration = 0;
    else if (milliseconds >= kBeyondUnsigned64)
        duration = ~0ULL;
    else
        duration = static_cast<unsigned long long>(milliseconds);
    return duration;
}

unsigned long long ZUNK_VELOMA_KYV_MKV_Container::GetNumberOfTracks(unsigned long long& count) {
    count = m_parser->Segment()->Tracks()->TrackEntryCount();
    return count;
}

_TrackData ZUNK_VELOMA_KYV_MKV_Container::GetTrackDescription(unsigned long long index) {
    ReaderMemory::Scope scope(&m_parser->Memory());
    _TrackData record = m_parser->Segment()->Tracks()->GetTrackByIndex(index)->GetTrackData();
    m_parser->CountOperations(ReaderMemory::kTrackDescriptionUnits);
    // A file never holds an output frequency of 0 (the element refuses it): 0 is "not given",
    // which means the sampling frequency (also when that is not given either, 8000 Hz).
    if (record.audio.outputSamplingFreq == 0.0) record.audio.outputSamplingFreq = record.audio.samplingFreq;
    return record;
}

void ZUNK_VELOMA_KYV_MKV_Container::GetTimecodeScale(unsigned long long& scale,
                                                     unsigned long long& denominator) {
    MkvInfo* info = m_parser->Segment()->Info();
    scale = info->TimecodeScale()->Value();
    denominator = info->TimecodeScaleDenominator()->Value();
}

unsigned long long ZUNK_VELOMA_KYV_MKV_Container::CheckedTrackIndex(unsigned long long trackNumber) {
    MkvTracks* tracks = m_parser->Segment()->Tracks();
    const unsigned long long index = tracks->TrackIndex(trackNumber);
    tracks->GetTrackByIndex(index);  // the standard out-of-range error for a number no entry has
    return index;
}

void ZUNK_VELOMA_KYV_MKV_Container::Seek(unsigned long long time, unsigned long long trackNumber) {
    const unsigned long long index = CheckedTrackIndex(trackNumber);
    PlayPosition& position = m_playPositions[index];
    position.time = time;
    m_parser->Segment()->Cues()->Seek(m_parser, index, position.time, position.clusterKey);
}

bool ZUNK_VELOMA_KYV_MKV_Container::GetLastFrameTime(unsigned long long trackNumber,
                                                     unsigned long long& time) {
    ReaderMemory::Scope scope(&m_parser->Memory());
    // The track's last cue names a cluster near the end: only what stands behind it is walked.
    MkvCues* cues = m_parser->Segment()->Cues();
    m_parser->CountOperations(cues->CueDataCount());
    unsigned long long from = UNKNOWN_VALUE;
    unsigned long long latest = 0;
    for (unsigned long long i = 0; i < cues->CueDataCount(); ++i) {
        const _MkvCueData& cue = cues->CueData(i);
        if (cue.cueTrack != trackNumber || (from != UNKNOWN_VALUE && cue.cueTime < latest)) continue;
        if (cue.cueClusterPosition > UNKNOWN_VALUE - 1 - m_parser->SegmentStartPosition()) continue;
        latest = cue.cueTime;
        from = cue.cueClusterPosition + m_parser->SegmentStartPosition();
    }
    if (from == UNKNOWN_VALUE)
        return m_parser->Walk().LastBlockTime(m_parser, trackNumber, UNKNOWN_VALUE, time);
    // A walk from a cue's cluster knows nothing in front of it: one of its own, not the seeks'.
    ClusterWalk tail;
    if (tail.LastBlockTime(m_parser, trackNumber, from, time)) return true;
    // A cue that names no cluster of the track: the whole walk.
    return m_parser->Walk().LastBlockTime(m_parser, trackNumber, UNKNOWN_VALUE, time);
}

void ZUNK_VELOMA_KYV_MKV_Container::Seek(unsigned long long time) {
    MkvTracks* tracks = m_parser->Segment()->Tracks();
    MkvCues* cues = m_parser->Segment()->Cues();
    const unsigned long long count = tracks->TrackEntryCount();
    if (count == 0) return;
    ReaderMemory::Scope scope(&m_parser->Memory());
    // One reader serves every track: it goes to the earliest cluster a track's own seek would
    // choose, so that no track misses its frames. A track without any cue cannot tell where the
    // time lies and follows the others.
    std::vector<bool> cued(count, false);
    std::vector<bool> onCue(count, false);
    std::vector<unsigned long long> cueTimes(count, UNKNOWN_VALUE);
    std::vector<unsigned long long> ownCluster(count, UNKNOWN_VALUE);
    m_parser->CountOperations(cues->CueDataCount());
    for (unsigned long long i = 0; i < cues->CueDataCount(); ++i) {
        const unsigned long long index = tracks->TrackIndex(cues->CueData(i).cueTrack);
        if (index < count) cued[index] = true;
    }
    const bool anyCued = std::find(cued.begin(), cued.end(), true) != cued.end();
    unsigned long long earliest = UNKNOWN_VALUE;
    unsigned long long leader = 0;
    for (unsigned long long index = 0; index < count; ++index) {
        PlayPosition& position = m_playPositions[index];
        position.time = time;
        onCue[index] = cues->ChooseCluster(m_parser, tracks->TrackNumber(index), position.time,
                                           position.clusterKey, &cueTimes[index]);
        ownCluster[index] = position.clusterKey;
        if ((cued[index] || !anyCued) && (earliest == UNKNOWN_VALUE || position.clusterKey < earliest)) {
            earliest = position.clusterKey;
            leader = index;
        }
    }
    if (earliest == UNKNOWN_VALUE) earliest = m_playPositions[leader].clusterKey;
    // A cluster without a time code at the place counts from the time of a cue that names it.
    unsigned long long cueTime = UNKNOWN_VALUE;
    for (unsigned long long index = 0; index < count; ++index)
        if (onCue[index] && ownCluster[index] == earliest && cueTimes[index] < cueTime)
            cueTime = cueTimes[index];
    cues->StartReadingAt(m_parser, tracks->TrackEntry(leader), earliest, false, cueTime);
    for (unsigned long long index = 0; index < count; ++index) {
        PlayPosition& position = m_playPositions[index];
        // A track whose own cue chose a cluster finds its key frame there: what it meets of its
        // own before that key frame (from the earliest cluster on) cannot be decoded.
        if (onCue[index]) cues->AwaitKeyFrame(m_parser, tracks->TrackEntry(index), ownCluster[index]);
        position.clusterKey = earliest;
    }
}

bool ZUNK_VELOMA_KYV_MKV_Container::GetNextSample(unsigned long long trackNumber, MkvBlockDataVector** data,
                                                  unsigned long long& time, unsigned long long& duration,
                                                  bool& keyFrame) {
    ReaderMemory::Scope scope(&m_parser->Memory());
    const unsigned long long index = CheckedTrackIndex(trackNumber);
    MkvTrackEntry* entry = m_parser->Segment()->Tracks()->TrackEntry(index);
    const bool ended =
        entry->GetNextSample(m_parser, data, time, duration, keyFrame, m_playPositions[index].clusterKey);

    // Whole seconds of the time stamp (under the default timecode scale), then milliseconds. Each
    // pull publishes its figures; as reals, without the variants a value would make (a pull of a
    // tiny frame is a few hundred nanoseconds, of which these were a fifth).
    const double channel = static_cast<double>(entry->Sample_TimeStamp() / 1000);
    const double fetch = entry->Sample_FetchTime() * 1000.0;
    const double read = entry->Sample_ReadTime() * 1000.0;
    const double seek = entry->Sample_SeekTime() * 1000.0;
    const unsigned long long type = entry->TrackType()->Value();
    if (type == kVideoTrack) {
        m_videoChannelTime.SetReals(&channel, 1);
        m_videoFetchTime.SetReals(&fetch, 1);
        m_videoReadTime.SetReals(&read, 1);
        m_videoSeekTime.SetReals(&seek, 1);
    } else if (type == kAudioTrack) {
        m_audioChannelTime.SetReals(&channel, 1);
        m_audioFetchTime.SetReals(&fetch, 1);
        m_audioReadTime.SetReals(&read, 1);
        m_audioSeekTime.SetReals(&seek, 1);
    }
    return ended;
}

}  // namespace MKV
