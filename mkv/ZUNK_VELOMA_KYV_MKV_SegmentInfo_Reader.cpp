// The Info element as numbers and as a record.

#include <cmath>

#include "mkv/generated/ZUNK_VELOMA_KYV_MKV__GeneratedMkvElements.h"

namespace MKV {

double MkvInfo::TimecodeScaleInSeconds() {
    double scale = static_cast<double>(TimecodeScale()->Value());
    unsigned long long denominator = TimecodeScaleDenominator()->Value();
    // A denominator of 0 (set by hand; a read one takes its default) counts as the default.
    if (denominator == 0) denominator = MkvTimecodeScaleDenominator::Default();
    return scale / static_cast<double>(denominator);
}

double MkvInfo::DurationInSeconds() {
    double seconds = Duration()->Value() * TimecodeScaleInSeconds();
    return std::isfinite(seconds) ? seconds : 0.0;
}

_SegmentInfo& MkvInfo::GetSegmentData() {
    m_segmentInfo.segmentFilename = SegmentFilename()->Value();
    m_segmentInfo.timecodeScale = TimecodeScale()->Value();
    m_segmentInfo.timecodeScaleDenominator = TimecodeScaleDenominator()->Value();
    m_segmentInfo.duration = Duration()->Value();
    m_segmentInfo.int64ToDateString(DateUTC()->Value());
    m_segmentInfo.title = Title()->Value();
    m_segmentInfo.muxingApp = MuxingApp()->Value();
    m_segmentInfo.writingApp = WritingApp()->Value();
    return m_segmentInfo;
}

}  // namespace MKV
