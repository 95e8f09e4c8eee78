// The track list as the reader uses it: lookups by track number, the plain track records filled
// from the elements, and the per-track frame pull.
//
// The blocks of all tracks are interleaved in the clusters and one reader serves them all: a
// pull for one track reads forward and files the frames of the others in their own buffers. A
// frame buffered without its data is re-read at its block's position through the byte stream's
// direct reads, outside the element loop, and reading then goes on exactly where it stood. Every
// pull is a reading of the parser's memory account (ReaderMemory::Scope).

#include <memory>
#include <stdexcept>

#include "common/kyv_counter_stopwatch.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Exceptions.h"
#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

// Where reading stands while a block elsewhere is re-read: the reader's position, element
// position and payload limit, and the top entry of the recovery stack (which the fields of a
// block header overwrite). Direct reads are on for its life; Finish (or, on an error, the
// destructor) ends them and puts everything back, the stream included.
class DirectReadDetour {
public:
    explicit DirectReadDetour(ContainerParser* parser)
        : m_reader(parser->Reader()),
          m_recovery(parser->EbmlRecovery()),
          m_position(m_reader->GetCurrentPosition()),
          m_elementPosition(m_reader->GetCurrentElementPosition()),
          m_payloadLimit(m_reader->GetPayloadLimit()) {
        if (m_recovery->Stack().size() != 0) {
            ElementData* top = m_recovery->Stack().back();
            m_top = {top->ID(), top->Position(), top->State(), top->NextElementPosition()};
            m_hasTop = true;
        }
        m_reader->SetDirectReads(true);
    }
    ~DirectReadDetour() {
        if (m_active) {
            try {
                Finish();
            } catch (...) {
            }
        }
    }
    DirectReadDetour(const DirectReadDetour&) = delete;
    DirectReadDetour& operator=(const DirectReadDetour&) = delete;

    void Finish() {
        m_active = false;
        if (m_hasTop) m_recovery->UpdateElement(m_top.id, m_top.position, m_top.state, m_top.next);
        m_reader->SetPayloadLimit(m_payloadLimit);
        m_reader->SetCurrentElementPosition(m_elementPosition);
        m_reader->SetBufferedByteStreamPosition(m_position);
        // Ending direct reads also brings a stream without them back to the saved position.
        m_reader->SetDirectReads(false);
    }

private:
    struct Top {
        unsigned long long id;
        unsigned long long position;
        _elementState state;
        unsigned long long next;
    };
    IContainerReader* m_reader;
    MkvEbmlRecovery* m_recovery;
    unsigned long long m_position;
    unsigned long long m_elementPosition;
    unsigned long long m_payloadLimit;
    Top m_top{};
    bool m_hasTop = false;
    bool m_active = true;
};

// The buffer's change of data bytes goes to the parser's memory account.
void Account(ContainerParser* parser, unsigned long long before, const MkvInputFrameBuffer& buffer) {
    parser->AdjustReaderMemoryUsed(static_cast<long long>(buffer.DataBytes()) -
                                   static_cast<long long>(before));
}

}  // namespace

// Lookups ----------------------------------------------------------------------------------------

unsigned long long MkvTracks::TrackNumber(unsigned long long index) {
    return TrackEntry(index)->TrackNumber()->Value();
}

unsigned long long MkvTracks::TrackIndex(unsigned long long trackNumber) {
    const unsigned long long count = TrackEntryCount();
    if (m_indexedEntries > count) IndexTrackNumbers();
    for (; m_indexedEntries < count; ++m_indexedEntries) IndexEntry(m_indexedEntries);
    auto found = m_numberIndex.find(trackNumber);
    if (found == m_numberIndex.end()) return count;
    if (TrackNumber(found->second) == trackNumber) return found->second;
    IndexTrackNumbers();
    found = m_numberIndex.find(trackNumber);
    return found == m_numberIndex.end() ? count : found->second;
}

void MkvTracks::NoteTrackNumber(unsigned long long index) {
    // An entry not yet in the index joins it with the others at the next lookup.
    if (index < m_indexedEntries) IndexEntry(index);
}

void MkvTracks::IndexEntry(unsigned long long index) {
    ReaderMemory::CountWork(1);
    const unsigned long long number = TrackNumber(index);
    auto [at, added] = m_numberIndex.emplace(number, index);
    // The first entry of a number is the one found, as by a walk; an entry noted under a number
    // it no longer has gives way.
    if (!added && at->second != index && (at->second > index || TrackNumber(at->second) != number))
        at->second = index;
}

MkvTrackEntry* MkvTracks::GetTrackByTrackNumber(unsigned long long trackNumber) {
    const unsigned long long index = TrackIndex(trackNumber);
    if (index < TrackEntryCount()) return TrackEntry(index);
    throw std::out_of_range("no track entry has that track number");
}

void MkvTracks::IndexTrackNumbers() {
    m_numberIndex.clear();
    m_indexedEntries = 0;
    const unsigned long long count = TrackEntryCount();
    for (; m_indexedEntries < count; ++m_indexedEntries) IndexEntry(m_indexedEntries);
}

// Records ----------------------------------------------------------------------------------------

namespace {

// What a track record holds on the heap.
unsigned long long HeapBytes(const std::string& text) { return LeafPayloadBytes(text); }
unsigned long long HeapBytes(const std::vector<unsigned char>& bytes) { return bytes.capacity(); }
unsigned long long HeapBytes(const std::vector<std::string>& texts) {
    unsigned long long bytes = texts.capacity() * sizeof(std::string);
    for (const std::string& text : texts) bytes += HeapBytes(text);
    return bytes;
}
unsigned long long HeapBytes(const _TrackData& t) {
    return HeapBytes(t.name) + HeapBytes(t.language) + HeapBytes(t.codecID) + HeapBytes(t.codecPrivate) +
           HeapBytes(t.codecName) + HeapBytes(t.codecSettings) + HeapBytes(t.codecInfoURLs) +
           HeapBytes(t.codecDownloadURLs) + HeapBytes(t.video.colourSpace) + HeapBytes(t.audio.position);
}

}  // namespace

_videoTrackData& MkvTrackVideo::GetTrackData() {
    m_trackData.flagInterlaced = VideoFlagInterlaced()->Value();
    m_trackData.stereoMode = VideoStereoMode()->Value();
    m_trackData.pixelWidth = VideoPixelWidth()->Value();
    m_trackData.pixelHeight = VideoPixelHeight()->Value();
    m_trackData.pixelCropBottom = VideoPixelCropBottom()->Value();
    m_trackData.pixelCropTop = VideoPixelCropTop()->Value();
    m_trackData.pixelCropLeft = VideoPixelCropLeft()->Value();
    m_trackData.pixelCropRight = VideoPixelCropRight()->Value();
    m_trackData.displayWidth = VideoDisplayWidth()->Value();
    m_trackData.displayHeight = VideoDisplayHeight()->Value();
    m_trackData.displayUnit = VideoDisplayUnit()->Value();
    m_trackData.aspectRatio = VideoAspectRatio()->Value();
    m_trackData.gamma = VideoGamma()->Value();
    m_trackData.frameRate = VideoFrameRate()->Value();
    return m_trackData;
}

_audioTrackData& MkvTrackAudio::GetTrackData() {
    m_trackData.samplingFreq = AudioSamplingFreq()->Value();
    m_trackData.outputSamplingFreq = AudioOutputSamplingFreq()->Value();
    m_trackData.channels = AudioChannels()->Value();
    m_trackData.bitDepth = AudioBitDepth()->Value();
    return m_trackData;
}

_TrackData& MkvTrackEntry::GetTrackData() {
    // Made when first asked for: an entry nobody asks about costs no record.
    if (m_trackData == nullptr) m_trackData = std::make_unique<_TrackData>();
    _TrackData& record = *m_trackData;
    record.trackNumber = TrackNumber()->Value();
    record.trackUID = TrackUID()->Value();
    record.trackType = TrackType()->Value();
    record.flagEnabled = TrackFlagEnabled()->Value();
    record.flagDefault = TrackFlagDefault()->Value();
    record.flagForced = TrackFlagForced()->Value();
    record.flagLacing = TrackFlagLacing()->Value();
    record.minCache = TrackMinCacheValue();
    record.maxCache = TrackMaxCacheValue();
    record.defaultDuration = TrackDefaultDuration()->Value();
    record.trackOffset = TrackOffsetValue();
    record.maxBlockAdditionID = MaxBlockAdditionIDValue();
    record.name = TrackName()->Value();
    record.language = TrackLanguage()->Value();
    record.codecID = CodecID()->Value();
    record.codecPrivate = CodecPrivateData();
    record.codecName = CodecNameValue();
    record.attachmentLink = TrackAttachmentLinkValue();
    record.codecSettings = CodecSettingsValue();
    record.codecInfoURLs.clear();
    for (unsigned long long i = 0; i < CodecInfoURLCount(); ++i)
        record.codecInfoURLs.push_back(CodecInfoURL(i)->Value());
    record.codecDownloadURLs.clear();
    for (unsigned long long i = 0; i < CodecDownloadURLCount(); ++i)
        record.codecDownloadURLs.push_back(CodecDownloadURL(i)->Value());
    record.codecDecodeAll = CodecDecodeAllValue();
    // A part the file does not hold is read as its defaults, without making it.
    record.video = HasTrackVideo() ? TrackVideo()->GetTrackData() : MkvTrackVideo().GetTrackData();
    record.audio = HasTrackAudio() ? TrackAudio()->GetTrackData() : MkvTrackAudio().GetTrackData();
    // The record is the entry's own: it, its texts and its bytes count like the entry's values.
    m_trackDataCharge.Set(sizeof(_TrackData) + HeapBytes(record));
    return record;
}

// The frame pull -----------------------------------------------------------------------------------

bool MkvTrackEntry::GetNextSample(ContainerParser* parser, MkvBlockDataVector** data,
                                  unsigned long long& time, unsigned long long& duration, bool& keyFrame,
                                  unsigned long long& clusterPosition) {
    ReaderMemory::Scope scope(&parser->Memory());
    if (!UnsupportedContentEncoding().empty()) {
        KYV::string text;
        text.format(L"Track %llu holds %hs, which cannot be read", TrackNumber()->Value(),
                    m_unsupportedContentEncoding.c_str());
        KYV_THROW(KYV::matroska_invalid_data_exception, text);
    }
    // The time-stamp counter's watch: two performance counter readings cost a third of a tiny
    // frame's pull under Wine.
    KYV::counter_stopwatch watch;
    IContainerReader* reader = parser->Reader();
    reader->ReadElapsed() = 0.0;
    reader->SeekElapsed() = 0.0;
    m_sampleReadSource = 0;
    time = 0;
    duration = 0;
    // A track whose reading failed stays at its end until a seek.
    bool ended = FrameBuffer().EndedByFailure();
    if (!ended) TrackIsUsed(true);
    while (!ended) {
        if (FrameCount() == 0) {
            ended = parser->Segment()->Clusters()->GetNextSample(parser, clusterPosition);
            // A block group without a size is read up to the end of the file behind it.
            if (FrameCount() != 0) ended = false;
            m_sampleReadSource = 2;
            continue;
        }
        if (NextFrameHasData()) {
            if (m_sampleReadSource == 0) m_sampleReadSource = 1;
            GetBlockData(parser, data, clusterPosition, time, keyFrame, duration);
            // Sought to a cue: what stands in front of the key frame up to its cluster is passed
            // over, and counted; placed by the cluster walk, the earlier groups there too.
            const bool beforeKeyTime = m_keyFrameAwaitedTime != UNKNOWN_VALUE && time < m_keyFrameAwaitedTime;
            if (m_keyFrameAwaitedUntil != UNKNOWN_VALUE && (!keyFrame || beforeKeyTime) &&
                clusterPosition <= m_keyFrameAwaitedUntil) {
                (*data)->clear();
                delete *data;
                *data = nullptr;
                ++m_framesPassedOver;
                continue;
            }
            m_keyFrameAwaitedUntil = UNKNOWN_VALUE;
            m_keyFrameAwaitedTime = UNKNOWN_VALUE;
            break;
        }
        m_sampleReadSource = 3;
        ReReadFrontBlock(parser);
    }
    if (ended) {
        parser->CountOperations(ReaderMemory::kTrackEndUnits);
        m_sampleTimeStamp = 0;
        m_sampleDuration = 0;
        m_sampleSize = 0;
        m_sampleReadTime = 0.0;
        m_sampleSeekTime = 0.0;
        m_sampleFetchTime = 0.0;
        return true;
    }
    m_sampleTimeStamp = time;
    m_sampleDuration = duration;
    m_sampleSize = (*data)->size();
    m_sampleReadTime = reader->ReadElapsed();
    m_sampleSeekTime = reader->SeekElapsed();
    m_sampleFetchTime = watch.elapsed();
    return false;
}

void MkvTrackEntry::GetBlockData(ContainerParser* parser, MkvBlockDataVector** data,
                                 unsigned long long& clusterPosition, unsigned long long& time,
                                 bool& keyFrame, unsigned long long& duration) {
    MkvInputFrameBuffer& buffer = FrameBuffer();
    MkvInputBlock* block = buffer.front();
    keyFrame = block->KeyFrame();
    duration = block->FrameDurationInMilliSeconds();
    clusterPosition = block->ClusterKey();
    // The bytes are handed over, not copied, unless the track's stripped bytes go in front or the
    // frame is one of a lace; they leave the buffer and the memory account with the block's last
    // frame.
    if (!block->TakeFrame(parser, this, HeaderStrippingData(), data, time)) return;
    const unsigned long long before = buffer.DataBytes();
    buffer.pop_front(true);
    Account(parser, before, buffer);
}

bool MkvTrackEntry::NextFrameHasData() { return FrameBuffer().front()->BlockData() != nullptr; }

unsigned long long MkvTrackEntry::GetBlockPosition() { return FrameBuffer().front()->Position(); }

void MkvTrackEntry::MoveBlockToFillPosition(ContainerParser* parser) {
    MkvInputFrameBuffer& buffer = FrameBuffer();
    MkvInputBlock* block = buffer.front();
    const unsigned long long before = buffer.DataBytes();
    buffer.pop_front(false);
    Account(parser, before, buffer);
    parser->FillPosition() = block;
}

void MkvTrackEntry::ReReadFrontBlock(ContainerParser* parser) {
    const unsigned long long position = GetBlockPosition();
    const unsigned long long end = FrameBuffer().front()->NextElementPosition();
    MoveBlockToFillPosition(parser);
    std::unique_ptr<MkvInputBlock> block(parser->FillPosition());
    parser->FillPosition() = nullptr;
    IContainerReader* reader = parser->Reader();
    MkvInputFrameBuffer& buffer = FrameBuffer();
    DirectReadDetour detour(parser);
    try {
        reader->SetCurrentPosition(position, false);
        reader->SetCurrentElementPosition(position);
        reader->SetPayloadLimit(end);
        unsigned long long id = 0;
        reader->ReadID(id);
        if (id != MkvSimpleBlock::m_id && id != MkvBlock::m_id && id != MkvEncryptedBlock::m_id)
            KYV_THROW(KYV::matroska_invalid_data_exception,
                      L"A deferred block is no longer where it was read");
        // The block is read again directly, not through the element loop: the loop's place in
        // the file and its context are not this block's. A lace comes back whole, as one block.
        block.release()->Read(parser, id, MkvInputBlock::kReadModeFill);
    } catch (...) {
        // The block no longer reads as it did: the track ends with the reader's error, as at
        // damage that reading cannot pass; its frames leave the account.
        const unsigned long long before = buffer.DataBytes();
        buffer.EndByFailure();
        Account(parser, before, buffer);
        detour.Finish();
        throw;
    }
    detour.Finish();
}

}  // namespace MKV
