// The records a multiplexer's caller hands over, copied into the elements that the multiplexer
// writes. Nothing here writes a byte.

#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

namespace {

// An unset float: the unset marker converted to a double (2^57).
constexpr double kUnsetDouble = static_cast<double>(UNKNOWN_VALUE);

// Adds one child per text not yet among the children, so a text given twice is written once, at
// the place of its first occurrence.
template <typename Child>
void AssignDistinct(const std::vector<std::string>& texts, ElementQueue<Child>*& children) {
    // Children already in the queue count as well, so a second call adds only what is new and
    // removes nothing. With texts a, b, a and no queue yet, the first a makes the queue, b is
    // appended, and the second a is found and skipped. An empty list leaves a null queue null.
    for (const std::string& text : texts) {
        bool present = false;
        // Tested again for every text, because the queue may be null at first and then made by
        // queue_add in an earlier round.
        if (children != nullptr)
            for (Child* child : *children) present = present || child->Value() == text;
        // The queue pointer is passed by reference, so a queue made here ends up in the caller's
        // member, which then owns the child.
        if (!present) queue_add(children)->Value() = text;
    }
}

}  // namespace

// Values go across just as the record holds them; no defaults are settled here, unlike in the
// track elements below.
void MkvEBML::ElementAssign(_EbmlHeader header) {
    EBMLVersion()->Value() = header.ebmlVersion;
    EBMLReadVersion()->Value() = header.ebmlReadVersion;
    DocType()->Value() = header.docType;
    DocTypeVersion()->Value() = header.docTypeVersion;
    DocTypeReadVersion()->Value() = header.docTypeReadVersion;
}

void MkvInfo::ElementAssign(_SegmentInfo info) {
    SegmentFilename()->Value() = info.segmentFilename;
    TimecodeScale()->Value() = info.timecodeScale;
    TimecodeScaleDenominator()->Value() = info.timecodeScaleDenominator;
    Duration()->Value() = info.duration;
    // The record carries the date as text while the element holds an integer, so this is the one
    // field converted on the way.
    DateUTC()->Value() = _SegmentInfo::dateStringToInt64(info.dateUTC);
    Title()->Value() = info.title;
    MuxingApp()->Value() = info.muxingApp;
    WritingApp()->Value() = info.writingApp;
}

void MkvTrackEntry::ElementAssign(_TrackData track) {
    TrackNumber()->Value() = track.trackNumber;
    TrackUID()->Value() = track.trackUID;
    TrackType()->Value() = track.trackType;
    TrackFlagEnabled()->Value() = track.flagEnabled;
    TrackFlagDefault()->Value() = track.flagDefault;
    TrackFlagForced()->Value() = track.flagForced;
    TrackFlagLacing()->Value() = track.flagLacing;
    TrackMinCache()->Value() = track.minCache;
    TrackMaxCache()->Value() = track.maxCache;
    TrackDefaultDuration()->Value() = track.defaultDuration;
    MaxBlockAdditionID()->Value() = track.maxBlockAdditionID;
    TrackName()->Value() = track.name;
    TrackLanguage()->Value() = track.language;
    CodecID()->Value() = track.codecID;
    CodecPrivate()->Value() = track.codecPrivate;
    CodecName()->Value() = track.codecName;
    TrackAttachmentLink()->Value() = track.attachmentLink;
    CodecSettings()->Value() = track.codecSettings;
    // The member pointer itself is handed over, since the queue may not exist yet. Single values
    // are overwritten by a repeated call, whereas URLs add up.
    AssignDistinct(track.codecInfoURLs, m_CodecInfoURL);
    AssignDistinct(track.codecDownloadURLs, m_CodecDownloadURL);
    CodecDecodeAll()->Value() = track.codecDecodeAll;
    // Must follow the copy above: an unset maximum becomes 0, and a given one stays.
    if (TrackMaxCache()->Value() == UNKNOWN_VALUE) TrackMaxCache()->Value() = 0;
    // Type 1 is video and type 2 audio. For any other type neither part is copied, whatever the
    // record's video and audio members hold.
    if (track.trackType == 1) TrackVideo()->ElementAssign(track);
    if (track.trackType == 2) TrackAudio()->ElementAssign(track);
}

void MkvTrackVideo::ElementAssign(_TrackData track) {
    const _videoTrackData& video = track.video;
    VideoFlagInterlaced()->Value() = video.flagInterlaced;
    VideoStereoMode()->Value() = video.stereoMode;
    VideoPixelWidth()->Value() = video.pixelWidth;
    VideoPixelHeight()->Value() = video.pixelHeight;
    VideoPixelCropBottom()->Value() = video.pixelCropBottom;
    VideoPixelCropTop()->Value() = video.pixelCropTop;
    VideoPixelCropLeft()->Value() = video.pixelCropLeft;
    VideoPixelCropRight()->Value() = video.pixelCropRight;
    VideoDisplayWidth()->Value() = video.displayWidth;
    VideoDisplayHeight()->Value() = video.displayHeight;
    VideoDisplayUnit()->Value() = video.displayUnit;
    VideoAspectRatio()->Value() = video.aspectRatio;
    VideoColourSpace()->Value() = video.colourSpace;
    VideoGamma()->Value() = video.gamma;
    VideoFrameRate()->Value() = video.frameRate;
    // Display sizes in pixels default to the pixel sizes; in other units there is nothing to take.
    if (VideoDisplayUnit()->Value() == 0) {
        // Works on the element values, so the pixel sizes and the unit must be copied first. Each
        // side is settled alone: pixels 720x576 with display width 1024 and no height give
        // 1024x576.
        if (VideoDisplayWidth()->Value() == UNKNOWN_VALUE)
            VideoDisplayWidth()->Value() = VideoPixelWidth()->Value();
        if (VideoDisplayHeight()->Value() == UNKNOWN_VALUE)
            VideoDisplayHeight()->Value() = VideoPixelHeight()->Value();
    }
}

void MkvTrackAudio::ElementAssign(_TrackData track) {
    const _audioTrackData& audio = track.audio;
    AudioSamplingFreq()->Value() = audio.samplingFreq;
    AudioOutputSamplingFreq()->Value() = audio.outputSamplingFreq;
    AudioChannels()->Value() = audio.channels;
    AudioPosition()->Value() = audio.position;
    AudioBitDepth()->Value() = audio.bitDepth;
    // Exact comparison works because a power of two has an exact floating-point form. Sampling at
    // 48000 with no output rate gives 48000; a given output rate is kept.
    if (AudioOutputSamplingFreq()->Value() == kUnsetDouble)
        AudioOutputSamplingFreq()->Value() = AudioSamplingFreq()->Value();
}

}  // namespace MKV
