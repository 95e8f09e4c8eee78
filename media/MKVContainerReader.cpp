#include "media/MKVContainerReader.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <strings.h>

#include "media/AudioMediaStream.h"
#include "media/FractalTrack.h"
#include "media/MKVCodecPrivate.h"
#include "media/MediaThrow.h"
#include "media/SaturatingConversions.h"
#include "media/VideoMediaStream.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"

namespace KYV {

namespace {

constexpr unsigned long long kVideoTrack = 1;
constexpr unsigned long long kAudioTrack = 2;
constexpr unsigned long long kSubtitleTrack = 17;
constexpr unsigned long long kNanosecondsPerSecond = 1000000000ULL;
constexpr unsigned long long kNanosecondsPerMillisecond = 1000000ULL;
constexpr unsigned long long kMaxUInt64 = std::numeric_limits<unsigned long long>::max();

bool SameText(const std::string& text, const char* expected) {
    return strcasecmp(text.c_str(), expected) == 0;
}

unsigned int LowUInt32(unsigned long long value) { return static_cast<unsigned int>(value); }

// 10^9 / DefaultDuration as a rate of 32-bit terms: as it stands when the duration fits 32 bits
// (so 40 ms gives 1000000000/40000000), else reduced and, if need be, scaled down.
Ratio<unsigned int> RateOfDefaultDuration(unsigned long long defaultDuration) {
    unsigned long long numerator = kNanosecondsPerSecond;
    unsigned long long denominator = defaultDuration;
    if (denominator > std::numeric_limits<unsigned int>::max()) {
        const unsigned long long divisor = std::gcd(numerator, denominator);
        numerator /= divisor;
        denominator /= divisor;
        if (denominator > std::numeric_limits<unsigned int>::max()) {
            const unsigned long long factor = denominator / std::numeric_limits<unsigned int>::max() + 1;
            numerator /= factor;
            denominator /= factor;
        }
    }
    return Ratio<unsigned int>(static_cast<unsigned int>(numerator), static_cast<unsigned int>(denominator));
}

Time TimeOfMilliseconds(unsigned long long milliseconds) {
    const unsigned long long limit = kMaxUInt64 / kNanosecondsPerMillisecond;
    return Time(static_cast<uint64_t>(std::min(milliseconds, limit) * kNanosecondsPerMillisecond));
}

}  // namespace

MKVContainerReader::MKVContainerReader(std::vector<IByteStream*> byteStreams) {
    if (byteStreams.empty()) media_throw<data_exception>(L"Byte stream is empty", "MKVContainerReader", 21);
    if (byteStreams[0] == nullptr)
        media_throw<bad_pointer_exception>(L"byteStreams[0] cannot be null", "MKVContainerReader", 22);
    m_demuxer.reset(new MKV::ZUNK_VELOMA_KYV_MKV_Container(byteStreams[0]));
    Build();
}

MKVContainerReader::MKVContainerReader(std::unique_ptr<MKV::ZUNK_VELOMA_KYV_MKV_IContainer> demuxer)
    : m_demuxer(std::move(demuxer)) {
    if (m_demuxer == nullptr)
        media_throw<bad_pointer_exception>(L"demuxer cannot be null", "MKVContainerReader", __LINE__);
    Build();
}

void MKVContainerReader::Build() {
    try {
        // Ticks to seconds: TimecodeScale over its denominator (nanoseconds over 10^9 unless the
        // file says otherwise); a 0 in either stands for its default.
        unsigned long long scale = 0;
        unsigned long long denominator = 0;
        m_demuxer->GetTimecodeScale(scale, denominator);
        if (scale != 0) m_scaleNumerator = scale;
        if (denominator != 0) m_scaleDenominator = denominator;
        InitMediaStreams();
        // Every track starts at time 0 as the file is opened: a video stream starts at a key frame.
        m_keyFrameDue = m_videoStreams;
    } catch (...) {
        Release();
        throw;
    }
}

MKVContainerReader::~MKVContainerReader() { Release(); }

void MKVContainerReader::Release() noexcept {
    m_readers = HandedOutAdapters<IMediaStreamReader>();
    for (IMediaStream* stream : m_streams) delete stream;
    m_streams = MediaStreamCollection();
    m_demuxer.reset();
}

IMediaContainerReader* MKVContainerReader::Create(std::vector<IByteStream*>& byteStreams) {
    std::vector<IByteStream*> first{byteStreams[0]};
    byteStreams[0] = nullptr;
    return new MKVContainerReader(std::move(first));
}

unsigned int MKVContainerReader::GetNumberOfMediaStreams() {
    unsigned long long count = 0;
    m_demuxer->GetNumberOfTracks(count);
    return static_cast<unsigned int>(count);
}

unsigned long long MKVContainerReader::TicksToMilliseconds(unsigned long long ticks) const {
    // ticks x numerator / denominator seconds, x 1000.
    const unsigned __int128 product = static_cast<unsigned __int128>(ticks) * m_scaleNumerator;
    const unsigned __int128 wide = product * 1000;
    if (product != 0 && wide / product != 1000) return kMaxUInt64;
    const unsigned __int128 result = (wide + m_scaleDenominator / 2) / m_scaleDenominator;
    return result > kMaxUInt64 ? kMaxUInt64 : static_cast<unsigned long long>(result);
}

unsigned long long MKVContainerReader::MillisecondsToTicks(unsigned long long milliseconds) const {
    const unsigned __int128 perTick = static_cast<unsigned __int128>(m_scaleNumerator) * 1000;
    const unsigned __int128 wide = static_cast<unsigned __int128>(milliseconds) * m_scaleDenominator;
    const unsigned __int128 result = (wide + perTick / 2) / perTick;
    return result > kMaxUInt64 ? kMaxUInt64 : static_cast<unsigned long long>(result);
}

void MKVContainerReader::InitMediaStreams() {
    unsigned long long durationMilliseconds = 0;
    m_demuxer->GetSegmentDuration(durationMilliseconds);
    const double durationSeconds = static_cast<double>(durationMilliseconds) / 1000.0;
    unsigned long long trackCount = 0;
    m_demuxer->GetNumberOfTracks(trackCount);
    for (unsigned long long index = 0; index < trackCount; ++index) {
        const MKV::_TrackData track = m_demuxer->GetTrackDescription(index);
        std::unique_ptr<IMediaStream> stream(MakeStream(track, durationSeconds));
        if (stream == nullptr) continue;
        m_streams.push_back(stream.get());
        IMediaStream* kept = stream.release();
        if (track.trackType == kVideoTrack) {
            m_videoStreams.insert(kept->GetId());
            if (durationMilliseconds == 0) CountFromLastFrame(*kept);
        }
        if (IsH264VideoStream(*kept)) {
            m_parameterSetsDue.insert(kept->GetId());
            // A unit-length size the record cannot give refuses this track, not the file: its
            // samples fail with the record's error.
            try {
                m_unitLengthSizes[kept->GetId()] = AvcUnitLengthSize(track.codecPrivate);
            } catch (const data_exception&) {
            }
        }
    }
}

void MKVContainerReader::CountFromLastFrame(IMediaStream& stream) {
    // A file written without a duration (a recording whose writer stopped before it could write
    // one) still says where its frames end: the time of the track's last frame, numbered as
    // GetNextSample numbers it. The demuxer reads that from the clusters' headers, charged to the
    // work of the opening under way.
    unsigned long long ticks = 0;
    if (!m_demuxer->GetLastFrameTime(stream.GetId(), ticks)) return;
    const double position = TimeOfMilliseconds(TicksToMilliseconds(ticks)).TotalSeconds() *
                            stream.GetNumberOfSamplesPerSecond().AsDouble();
    const unsigned long long rounded = RoundedUInt64(position);
    if (rounded == kMaxUInt64) return;
    // A Segment that says it holds more bytes than the file has was cut: its last frames are
    // gone, how many nobody can say, but at least one. Counting one more than the frames there
    // are lets the clip's end be told as a file that ends early, as when the duration stands.
    stream.SetNumberOfSamples(rounded + 1 + (SegmentRunsPastFile() && rounded + 2 != kMaxUInt64 ? 1 : 0));
}

bool MKVContainerReader::SegmentRunsPastFile() const {
    auto* demuxer = dynamic_cast<MKV::ZUNK_VELOMA_KYV_MKV_Container*>(m_demuxer.get());
    if (demuxer == nullptr || demuxer->Parser() == nullptr) return false;
    MKV::ContainerParser& parser = *demuxer->Parser();
    MKV::MkvSegment& segment = *parser.Segment();
    if (segment.ElementDataPosition() == MKV::UNKNOWN_VALUE || segment.ElementLength() >= MKV::UNKNOWN_VALUE)
        return false;
    return segment.NextElementPosition() > parser.Reader()->GetEOFPosition();
}

IMediaStream* MKVContainerReader::MakeStream(const MKV::_TrackData& track, double durationSeconds) {
    Ratio<unsigned int> rate(0, 1);
    // The demuxer reports a DefaultDuration the file leaves out as 0 or as the unset marker.
    if (track.defaultDuration != 0 && track.defaultDuration != MKV::UNKNOWN_VALUE)
        rate = RateOfDefaultDuration(track.defaultDuration);
    unsigned long long samples = RoundedUInt64(rate.AsDouble() * durationSeconds);
    const uint32_t id = LowUInt32(track.trackNumber);

    if (track.trackType == kAudioTrack)
        return new AudioMediaStream(id, kSubtypeWAVE, samples, rate, MakeAudioCodecPrivate(track), 0);
    if (track.trackType == kSubtitleTrack)
        return new SubtitleMediaStream(id, kSubtypeWAVE, samples, rate, std::vector<unsigned char>(), 0);
    if (track.trackType != kVideoTrack) return nullptr;

    if (rate.Numerator() == 0) {
        rate.SetFromDouble(track.video.frameRate, 6);
        samples = TruncatedUInt64(rate.AsDouble() * durationSeconds);
    }
    if (rate.Numerator() == 0) media_throw<exception>(L"Invalid frame rate", "InitMediaStreams", 69);

    const MKV::_videoTrackData& video = track.video;
    if (SameText(track.codecID, "V_MS/VFW/FOURCC")) {
        if (track.codecPrivate.size() < kBitmapHeaderSize)
            media_throw<exception>(L"Invalid codec data", "InitMediaStreams", 78);
        const unsigned char* compression = track.codecPrivate.data() + kBitmapCompressionOffset;
        const uint32_t fourCC =
            MakeFourCC(static_cast<char>(compression[0]), static_cast<char>(compression[1]),
                       static_cast<char>(compression[2]), static_cast<char>(compression[3]));
        const std::vector<unsigned char> record(track.codecPrivate.begin() + kBitmapHeaderSize,
                                                track.codecPrivate.end());
        const unsigned int displayWidth = LowUInt32(std::min(video.displayWidth, video.pixelWidth));
        const unsigned int displayHeight = LowUInt32(std::min(video.displayHeight, video.pixelHeight));
        if (IsFractalTrack(track.trackType, track.codecID, track.codecPrivate))
            return new VELOMAVideoMediaStream(id, kSubtypeFourCC, samples, rate, displayWidth, displayHeight,
                                              LowUInt32(video.pixelWidth), LowUInt32(video.pixelHeight),
                                              LowUInt32(video.pixelCropTop), LowUInt32(video.pixelCropLeft),
                                              1, 1, kVideoInterlaceModeProgressive, record, fourCC);
        return new VideoMediaStream(id, kSubtypeFourCC, samples, rate, displayWidth, displayHeight,
                                    LowUInt32(video.pixelWidth), LowUInt32(video.pixelHeight),
                                    LowUInt32(video.pixelCropTop), LowUInt32(video.pixelCropLeft), 1, 1,
                                    kVideoInterlaceModeProgressive, record, fourCC);
    }
    if (SameText(track.codecID, "V_MPEG4/ISO/AVC")) {
        return new VideoMediaStream(id, kSubtypeFourCC, samples, rate, LowUInt32(video.displayWidth),
                                    LowUInt32(video.displayHeight), LowUInt32(video.pixelWidth),
                                    LowUInt32(video.pixelHeight), LowUInt32(video.pixelCropTop),
                                    LowUInt32(video.pixelCropLeft), 1, 1, kVideoInterlaceModeProgressive,
                                    AvcParameterSetsFromConfiguration(track.codecPrivate), H264_FOURCC_CODE);
    }
    return nullptr;
}

namespace {

// The per-stream reader, which also tells what the container knows of the stream's frames.
class MKVStreamReader : public ContainerMediaStreamReader {
public:
    MKVStreamReader(MKVContainerReader& container, IMediaStream& stream)
        : ContainerMediaStreamReader(container, stream), m_container(container), m_stream(stream) {}

    bool FailureReachedEndOfBytes() const override { return m_container.FailureReachedEndOfBytes(); }
    unsigned long long FramesPassedOverBeforeKeyFrame() const override {
        return m_container.FramesPassedOverBeforeKeyFrame(m_stream);
    }
    bool EndFollowsDamage() const override { return m_container.EndFollowsDamage(m_stream); }

private:
    const MKVContainerReader& m_container;
    const IMediaStream& m_stream;
};

}  // namespace

IMediaStreamReader* MKVContainerReader::GetMediaStreamReader(IMediaStream& stream) {
    return m_readers.Keep(std::make_unique<MKVStreamReader>(*this, stream));
}

bool MKVContainerReader::FailureReachedEndOfBytes() const {
    // The Segment says how many bytes it holds: when the file ends before them, its bytes were
    // cut short; when they are all there, a failure met damaged ones. A Segment of unknown size
    // (a file written live) cannot tell: cut.
    auto* demuxer = dynamic_cast<MKV::ZUNK_VELOMA_KYV_MKV_Container*>(m_demuxer.get());
    if (demuxer == nullptr || demuxer->Parser() == nullptr) return true;
    MKV::ContainerParser& parser = *demuxer->Parser();
    MKV::MkvSegment& segment = *parser.Segment();
    if (segment.ElementDataPosition() == MKV::UNKNOWN_VALUE || segment.ElementLength() >= MKV::UNKNOWN_VALUE)
        return true;
    return segment.NextElementPosition() > parser.Reader()->GetEOFPosition();
}

unsigned long long MKVContainerReader::DamagePassedOver() const {
    auto* demuxer = dynamic_cast<MKV::ZUNK_VELOMA_KYV_MKV_Container*>(m_demuxer.get());
    if (demuxer == nullptr || demuxer->Parser() == nullptr) return 0;
    return demuxer->Parser()->DamagePassedOver();
}

bool MKVContainerReader::EndFollowsDamage(const IMediaStream& stream) const {
    // A damaged block names no track: damage met after the stream's last sample may have held its
    // frames, and the stream's end does not tell them by a jump in the numbers.
    auto seen = m_damageSeen.find(stream.GetId());
    return DamagePassedOver() > (seen == m_damageSeen.end() ? 0 : seen->second);
}

IMediaSample* MKVContainerReader::GetNextSample(IMediaStream& stream) {
    const uint32_t id = stream.GetId();
    if (IsH264VideoStream(stream) && m_unitLengthSizes.count(id) == 0)
        media_throw<data_exception>(L"Invalid AVC configuration record", "GetNextSample", __LINE__);
    struct Bytes {
        unsigned char* data = nullptr;
        ~Bytes() { std::free(data); }
    } owned;
    unsigned long long ticks = 0;
    unsigned long long durationMilliseconds = 0;
    unsigned long long size = 0;
    bool keyFrame = false;
    unsigned long long passedNow = 0;
    for (;;) {
        MKV::MkvBlockDataVector* frame = nullptr;
        if (m_demuxer->GetNextSample(id, &frame, ticks, durationMilliseconds, keyFrame) || frame == nullptr) {
            if (passedNow == 0 || m_keyFrameDue.count(id) == 0) return nullptr;
            HandOutFramesWithoutKeyFrame(stream, passedNow);
            passedNow = 0;
            continue;
        }
        // The frame object only forgets its bytes when deleted: they are ours from here on.
        std::free(owned.data);
        owned.data = frame->data();
        size = frame->size();
        delete frame;
        // A video frame in front of the stream's first key frame decodes from nothing.
        if (keyFrame || m_keyFrameDue.count(id) == 0) break;
        ++m_passedOver[id];
        ++passedNow;
    }
    m_keyFrameDue.erase(id);

    if (size == 0) media_throw<exception>(L"sample cannot be empty", "GetNextSample", 332);
    if (IsH264VideoStream(stream)) {
        DoH264VideoStreamSpecialTreat(stream, &owned.data, &size);
    }
    if (size > std::numeric_limits<unsigned int>::max())
        media_throw<data_exception>(L"sample is too large", "GetNextSample", __LINE__);

    const Time timeStamp = TimeOfMilliseconds(TicksToMilliseconds(ticks));
    const Time duration = TimeOfMilliseconds(durationMilliseconds);
    const Ratio<unsigned int> rate = stream.GetNumberOfSamplesPerSecond();
    const double position = rate.Denominator() == 0 ? 0.0 : timeStamp.TotalSeconds() * rate.AsDouble();
    const unsigned long long rounded = RoundedUInt64(position);
    const unsigned long long number = rounded == kMaxUInt64 ? 0 : rounded + 1;
    if (number == 0) media_throw<exception>(L"Invalid frame number", "GetNextSample", 357);

    auto* sample = new BaseMediaSample(timeStamp, duration, number, keyFrame, static_cast<unsigned int>(size),
                                       owned.data, kCopyModeAdopted);
    owned.data = nullptr;
    m_damageSeen[id] = DamagePassedOver();
    return sample;
}

void MKVContainerReader::HandOutFramesWithoutKeyFrame(IMediaStream& stream, unsigned long long passed) {
    // The stream holds no key frame from where it was positioned to its end (a group whose key
    // frame is damaged): passing its frames over would make it look empty. They are read again
    // and handed out as they are, flagged as no key frames, for the caller to tell that they
    // cannot be decoded; they were not passed over after all.
    const uint32_t id = stream.GetId();
    m_passedOver[id] -= passed;
    const auto at = m_positionedAt.find(id);
    m_demuxer->Seek(MillisecondsToTicks(at == m_positionedAt.end() ? 0 : at->second), id);
    m_keyFrameDue.erase(id);
}

unsigned long long MKVContainerReader::FramesPassedOverBeforeKeyFrame(const IMediaStream& stream) const {
    auto found = m_passedOver.find(stream.GetId());
    return found == m_passedOver.end() ? 0 : found->second;
}

void MKVContainerReader::SetPosition(IMediaStream& stream, Time time) {
    const double milliseconds = time.TotalMilliseconds();
    m_positionedAt[stream.GetId()] = TruncatedUInt64(milliseconds);
    m_demuxer->Seek(MillisecondsToTicks(TruncatedUInt64(milliseconds)), stream.GetId());
    m_damageSeen[stream.GetId()] = DamagePassedOver();
    // Wherever the seek landed, a video stream starts again at a key frame.
    if (m_videoStreams.count(stream.GetId()) != 0) m_keyFrameDue.insert(stream.GetId());
    // A decoder that starts over at a key frame needs the parameter sets again.
    if (IsH264VideoStream(stream)) m_parameterSetsDue.insert(stream.GetId());
}

bool MKVContainerReader::IsH264VideoStream(const IMediaStream& stream) {
    return stream.GetMediaStreamSubtype() == kSubtypeFourCC && stream.GetFourCCCode() == H264_FOURCC_CODE;
}

void MKVContainerReader::DoH264VideoStreamSpecialTreat(const IMediaStream& stream, unsigned char** data,
                                                       unsigned long long* size) {
    const bool withParameterSets = m_parameterSetsDue.count(stream.GetId()) != 0;
    const std::vector<unsigned char> prefix =
        withParameterSets ? stream.GetCodecPrivateData() : std::vector<unsigned char>();
    unsigned long long converted = 0;
    const auto lengthSize = m_unitLengthSizes.find(stream.GetId());
    unsigned char* buffer = H264FrameToStartCodes(*data, *size, prefix, converted,
                                                  lengthSize != m_unitLengthSizes.end() ? lengthSize->second : 4);
    if (withParameterSets) m_parameterSetsDue.erase(stream.GetId());
    std::free(*data);
    *data = buffer;
    *size = converted;
}

}  // namespace KYV
