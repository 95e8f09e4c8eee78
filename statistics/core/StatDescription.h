#pragma once
// The fixed table of statistics that playback can measure, one row per StatName.

#include <atomic>
#include <cstdint>
#include <vector>

#include "common/kyv_string.h"
#include "common/kyv_variant.h"

namespace KYV {

// Row identifiers; stable, 41 has no row. They name the statistics collected below the player (the
// byte streams', the Matroska library's) and are not the player's statistic identifiers
// (statistics/PlayerStatisticTable.h), which the statistics list and the registry keep: the two
// numberings are separate, and one number names different statistics in each (42 is "Time Lag"
// here, a zoomed stream's compression percentage there).
enum StatName : int {
    kStatFilename = 0,
    kStatThreads = 1,
    kStatFrame = 2,
    kStatTimecode = 3,
    kStatElapsed = 4,
    kStatFrameRate = 5,
    kStatFramesCached = 6,
    kStatFrameCacheUsage = 7,
    kStatFrameCacheDuration = 8,
    kStatFrameSize = 9,
    kStatFrameBudget = 10,
    kStatFrameDecodeTime = 11,
    kStatBlockSize = 12,
    kStatFrameType = 13,
    kStatGOP = 14,
    kStatIOBandwidth = 15,
    kStatBitRate = 16,
    kStatFileBandwidth = 17,
    kStatFrameCopyTime = 18,
    kStatStatisticsUpdateTime = 19,
    kStatAudioStreamTimecode = 20,
    kStatFrameLag = 21,
    kStatBufferedVsPhysicalReadRate = 22,
    kStatThreadedDecodingPerformance = 23,
    kStatActiveDecodingThreads = 24,
    kStatThreadedFrameBudget = 25,
    kStatFrames = 26,
    kStatDuration = 27,
    kStatPlayed = 28,
    kStatTimeRemaining = 29,
    kStatCompressionRatio = 30,
    kStatCompressionPercentage = 31,
    kStatZoomedCompressionRatio = 32,
    kStatZoomedCompressionPercentage = 33,
    kStatReadAheadBufferSize = 34,
    kStatStatisticsRenderTime = 35,
    kStatFrameUpdateTime = 36,
    kStatTimePerFrame = 37,
    kStatFrameBlitTime = 38,
    kStatPhysicalReadRate = 39,
    kStatBufferedReadRate = 40,
    kStatTimeLag = 42,
    kStatDrawingRate = 43,
    kStatPreParseTimeElapsed = 44,
    kStatMatroskaMemoryBuffer = 45,
    kStatVideoChannelTime = 46,
    kStatVideoSampleFetchTime = 47,
    kStatVideoSampleReadTime = 48,
    kStatVideoSampleSeekTime = 49,
    kStatAudioChannelTime = 50,
    kStatAudioSampleFetchTime = 51,
    kStatAudioSampleReadTime = 52,
    kStatAudioSampleSeekTime = 53,
};

// Markers for a row's minimum and maximum, compared for exact equality.
constexpr double NONE = -13333333.33;  // no bound, no tracking
constexpr double CALC = -14444444.44;  // track the smallest or largest value seen
// Averaging rules; a positive value N is a moving average over the last N values.
constexpr int NO_AVG = -13;
constexpr int ALL_DATA = -14;

// Presentation flag values.
constexpr unsigned char STAT_ON = 1, STAT_OFF = 0;
constexpr unsigned char TITLE_ON = 1, TITLE_OFF = 0;
constexpr unsigned char VALUE_ON = 1, VALUE_OFF = 0;
constexpr unsigned char MIN_ON = 1, MIN_OFF = 0;
constexpr unsigned char MAX_ON = 1, MAX_OFF = 0;
constexpr unsigned char AVG_ON = 1, AVG_OFF = 0;
constexpr unsigned char GRAPH_ON = 1, GRAPH_OFF = 0;
constexpr unsigned char UNITS_ON = 1, UNITS_OFF = 0;

// One row. Only id, name, valueType, minimum, maximum, averaging and shown drive behaviour;
// the rest is presentation data.
struct StatParameters {
    StatName id = kStatFilename;
    string description;
    uint64_t reserved = 0;
    const wchar_t* valueFormat = nullptr;  // a value format name of the statistics display
    string name;
    VariantType valueType = kVariantNull;
    int units = 0;  // measurement-unit identifier of the statistics display
    int units2 = 0;
    unsigned char shown = 0;
    unsigned char title = 0;
    unsigned char value = 0;
    unsigned char minimumShown = 0;
    unsigned char maximumShown = 0;
    unsigned char averageShown = 0;
    unsigned char graph = 0;
    unsigned char unitsShown = 0;
    int presentation[3] = {0, 0, 0};
    double minimum = 0.0;  // NONE, CALC or a fixed bound
    double maximum = 0.0;
    int averaging = NO_AVG;  // NO_AVG, ALL_DATA or a window size
};

// Serves the rows in table order. Rows never change once made, so lookups may run on any thread.
class StatDescriptions {
public:
    static StatDescriptions& instance();
    // Throws KYV::exception "Requested Stat is not defined." for an identifier without a row.
    static const StatParameters& getStatParameters(StatName name);
    static const std::vector<StatParameters>& getStatParametersVector();
    static bool isVisible(StatName name);

private:
    StatDescriptions();

    static std::vector<StatParameters> m_statParameters;
    static std::atomic<bool> m_initialized;
};

}  // namespace KYV
