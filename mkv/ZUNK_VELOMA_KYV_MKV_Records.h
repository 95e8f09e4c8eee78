#pragma once
// The plain records that carry a Matroska file's description across the library's boundary:
// a track with its video and audio parts, the segment information and the EBML header. Value
// types: copying one copies everything in it.

#include <string>
#include <vector>

#include "mkv/ZUNK_VELOMA_KYV_MKV_Types.h"

namespace MKV {

struct _videoTrackData {
    unsigned long long flagInterlaced = 0;
    unsigned long long stereoMode = 0;
    unsigned long long pixelWidth = UNKNOWN_VALUE;
    unsigned long long pixelHeight = UNKNOWN_VALUE;
    unsigned long long pixelCropBottom = 0;
    unsigned long long pixelCropTop = 0;
    unsigned long long pixelCropLeft = 0;
    unsigned long long pixelCropRight = 0;
    unsigned long long displayWidth = UNKNOWN_VALUE;
    unsigned long long displayHeight = UNKNOWN_VALUE;
    unsigned long long displayUnit = 0;
    unsigned long long aspectRatio = 0;
    std::vector<unsigned char> colourSpace;
    double gamma = 1.0;
    double frameRate = 1.0;
};

struct _audioTrackData {
    double samplingFreq = 8000.0;  // hertz
    double outputSamplingFreq = 8000.0;
    unsigned long long channels = 1;
    std::vector<unsigned char> position;
    unsigned long long bitDepth = UNKNOWN_VALUE;
};

struct _TrackData {
    unsigned long long trackNumber = 0;
    unsigned long long trackUID = 0;
    unsigned long long trackType = 0;  // 1 video, 2 audio
    unsigned long long flagEnabled = 1;
    unsigned long long flagDefault = 1;
    unsigned long long flagForced = 0;
    unsigned long long flagLacing = 1;
    unsigned long long minCache = 0;
    unsigned long long maxCache = 0;
    unsigned long long defaultDuration = 0;  // nanoseconds
    long long trackOffset = 0;
    unsigned long long maxBlockAdditionID = 0;
    std::string name;
    std::string language = "eng";
    std::string codecID;
    std::vector<unsigned char> codecPrivate;
    std::string codecName;
    unsigned long long attachmentLink = 0;
    std::string codecSettings;
    std::vector<std::string> codecInfoURLs;
    std::vector<std::string> codecDownloadURLs;
    unsigned long long codecDecodeAll = 1;
    _videoTrackData video;
    _audioTrackData audio;
};

struct _SegmentInfo {
    std::string segmentFilename;
    unsigned long long timecodeScale = 1000000;  // nanoseconds per tick
    unsigned long long timecodeScaleDenominator = 1000000000;
    double duration = 0.0;  // ticks
    std::string dateUTC = "March 11 1960";
    std::string title = "Segment";
    std::string muxingApp = "ZUNK_VELOMA_KYV";
    std::string writingApp = "ZUNK_VELOMA_KYV";

    // The DateUTC value (nanoseconds since 2001-01-01T00:00:00 UTC) as "YYYY-MM-DDTHH:MM:SSZ",
    // stored in dateUTC and returned.
    std::string& int64ToDateString(long long value);
    // The reverse for a text of that form (whole seconds); 1 for any other text.
    static long long dateStringToInt64(const std::string& text);
};

struct _EbmlHeader {
    unsigned long long ebmlVersion = 1;
    unsigned long long ebmlReadVersion = 1;
    std::string docType = "matroska";
    unsigned long long docTypeVersion = 1;
    unsigned long long docTypeReadVersion = 1;
};

}  // namespace MKV
