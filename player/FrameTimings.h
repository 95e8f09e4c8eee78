// The per-frame timing records as the loader and the synchronous decoding write them: a sample's
// read and a decoded frame's decoding, from the attributes the reader and the engine give it.
#pragma once

#include <algorithm>

#include "media/MediaSample.h"
#include "player/FramePerformanceInfo.h"
#include "player/FrameRecords.h"

namespace KYV::frame_timings {

// The record of a zero-based frame, clamped to the records; null when there are none or no memory
// for its page.
inline FramePerformanceInfo* record_of(FrameRecords& records, long long frame) {
    if (records.empty()) return nullptr;
    const long long last = static_cast<long long>(records.size()) - 1;
    return records.Write(static_cast<size_t>(std::clamp(frame, 0LL, last)));
}

inline double attribute(const IMediaSample& sample, MediaSampleAttributeID id, double otherwise) {
    return sample.IsAttributeAvailable(id) ? static_cast<double>(sample.GetAttributeValue(id)) : otherwise;
}

inline void record_read(FramePerformanceInfo& record, const IMediaSample& sample, bool timed,
                        double seconds) {
    constexpr float kMebibyte = 1048576.0f;
    record.data_size = sample.GetDataSize();
    if (timed) record.read_ms = static_cast<float>(seconds * 1000.0);
    const float readMs = record.read_ms;
    record.read_rate_mib = static_cast<float>(record.data_size) / (readMs / 1000.0f) / kMebibyte;
}

inline void record_decode(FramePerformanceInfo& record, const IMediaSample& decoded, int activeWorkers) {
    record.decode_start_seconds = attribute(decoded, kSampleDecodeStart, -1.0);
    record.decoding_thread_id = static_cast<uint16_t>(attribute(decoded, kSampleDecoderThreadId, 0xFFFF));
    record.active_decoding_threads = static_cast<int16_t>(activeWorkers);
    record.decode_ms = static_cast<float>(attribute(decoded, kSampleDecodeTime, 0.0));
}

}  // namespace KYV::frame_timings
