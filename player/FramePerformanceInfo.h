// The per-frame timing record that the frame loader fills and the statistics overlay reads. The
// loader writes and the UI thread reads each field on its own, without ordering against the frames,
// so every field is a relaxed atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace KYV {

// A value read and written atomically without ordering; copies take a snapshot, so records can
// live in a vector.
template <class T>
class RelaxedAtomic {
public:
    RelaxedAtomic(T value = T()) : m_value(value) {}
    RelaxedAtomic(const RelaxedAtomic& other) : m_value(other.load()) {}
    RelaxedAtomic& operator=(const RelaxedAtomic& other) {
        store(other.load());
        return *this;
    }
    RelaxedAtomic& operator=(T value) {
        store(value);
        return *this;
    }
    operator T() const { return load(); }
    T load() const { return m_value.load(std::memory_order_relaxed); }
    void store(T value) { m_value.store(value, std::memory_order_relaxed); }

private:
    std::atomic<T> m_value;
};

class FramePerformanceInfo {
public:
    // Read, decode, load and copy times in milliseconds, summed in single precision in that order.
    float TotalTime() const {
        return ((read_ms.load() + decode_ms.load()) + load_ms.load()) + copy_ms.load();
    }

    RelaxedAtomic<double> decode_start_seconds{-1.0};  // engine stopwatch; below 0: not recorded
    RelaxedAtomic<float> read_ms{0.0f};
    RelaxedAtomic<float> decode_ms{0.0f};
    RelaxedAtomic<float> copy_ms{0.0f};
    RelaxedAtomic<float> load_ms{0.0f};
    RelaxedAtomic<float> read_rate_mib{0.0f};  // MiB per second of reading
    RelaxedAtomic<uint32_t> frames_cached{0};  // when the frame was taken from the engine
    RelaxedAtomic<uint32_t> data_size{0};      // encoded bytes
    RelaxedAtomic<uint16_t> decoding_thread_id{0xFFFF};
    RelaxedAtomic<int16_t> active_decoding_threads{0};
};

}  // namespace KYV
