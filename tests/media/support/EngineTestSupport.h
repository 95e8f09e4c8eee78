// Helpers of the decoding engine's tests: copying decoded pictures out in the callback, feeding an
// engine as the frame loader does, gates that hold a worker, a recording listener, samples that
// count their deletion, and decoders that fail on purpose.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "decoder/BinaryDecoder.h"
#include "media/GuardedBuffer.h"
#include "media/KYVDecoderEx.h"
#include "tests/common/support/kyv_gate.h"
#include "tests/media/support/MediaTestSupport.h"
#include "devkit/media/ZerovurStream.h"

namespace enginetest {

using Picture = std::vector<uint32_t>;

// A one-way gate: Wait returns once Open has been called.
using Gate = kyvtest::Gate;

// Counts notifications; the first OnSampleDecoded can be held until a gate opens, which keeps
// that worker busy (its call has not returned) while the others go on.
class RecordingListener : public KYV::IKYVDecoderExListener {
public:
    explicit RecordingListener(Gate* holdFirstDecoded = nullptr) : m_hold(holdFirstDecoded) {}

    void OnAcceptingMoreSamples() override { ++accepting; }
    void OnSampleDecoded() override {
        int n = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            n = ++m_decoded;
        }
        m_changed.notify_all();
        if (n == 1 && m_hold != nullptr) {
            firstDecodedEntered.Open();
            m_hold->Wait();
        }
    }
    void OnDecodingError(KYV::exception& error) override {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_errors.push_back(mediatest::Narrow(error.describe_simple()));
            m_errorFunctions.push_back(error.function());
        }
        m_changed.notify_all();
    }

    void WaitForDecoded(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_decoded >= count; });
    }
    void WaitForErrors(size_t count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_errors.size() >= count; });
    }
    std::vector<std::string> Errors() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_errors;
    }
    std::vector<std::string> ErrorFunctions() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_errorFunctions;
    }
    int Decoded() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_decoded;
    }

    Gate firstDecodedEntered;
    std::atomic<int> accepting{0};

private:
    Gate* m_hold;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_decoded = 0;
    std::vector<std::string> m_errors;
    std::vector<std::string> m_errorFunctions;
};

// The copy callback of the tests: b is a Picture that receives the decoded pixels.
inline void CopyPicture(void* /*a*/, void* decoded, void* b) {
    auto* sample = static_cast<KYV::BaseMediaSample*>(decoded);
    auto* picture = static_cast<Picture*>(b);
    picture->resize(sample->GetDataSize() / 4);
    std::memcpy(picture->data(), sample->GetData(), picture->size() * 4);
}

// What a frame kept past its retrieval reads now.
inline Picture ReadKept(const KYV::KeptDecodedFrame& kept) {
    Picture picture;
    kept.Read([&](KYV::IMediaSample& decoded) {
        picture.resize(decoded.GetDataSize() / 4);
        std::memcpy(picture.data(), decoded.GetData(), picture.size() * 4);
    });
    return picture;
}

struct Retrieved {
    Picture picture;
    unsigned long long number = 0;
    long long threadId = 0;
};

// One GetNextSample; nullopt when nothing was in flight.
inline std::optional<Retrieved> RetrieveOne(KYV::KYVDecoderEx& engine) {
    Retrieved r;
    std::unique_ptr<KYV::BaseMediaSample> sample(engine.GetNextSample(nullptr, &r.picture, CopyPicture));
    if (!sample) return std::nullopt;
    r.number = sample->GetNumber();
    r.threadId = static_cast<long long>(sample->GetAttributeValue(KYV::kSampleDecoderThreadId));
    return r;
}

// Feeds frames [first, last) while the engine accepts, retrieving one whenever it does not, then
// drains it: the frame loader's loop.
inline std::vector<Retrieved> DecodeThrough(KYV::KYVDecoderEx& engine,
                                            const std::vector<KYV::devkit::ZerovurStreamFrame>& frames,
                                            size_t first, size_t last,
                                            KYV::Ratio<unsigned int> rate = {25, 1}) {
    std::vector<Retrieved> out;
    size_t next = first;
    while (next < last) {
        std::unique_ptr<KYV::BaseMediaSample> sample(KYV::devkit::MakeZerovurSample(frames[next], rate));
        if (engine.SetNextSample(*sample)) {
            sample.release();
            ++next;
        } else {
            std::optional<Retrieved> r = RetrieveOne(engine);
            if (!r) break;
            out.push_back(std::move(*r));
        }
    }
    while (std::optional<Retrieved> r = RetrieveOne(engine)) out.push_back(std::move(*r));
    return out;
}

// Samples decoded one after another by one decoder on this thread, initialised as the engine
// initialises its workers; sampleOf gives the bytes of an item.
template <class Item, class SampleOf>
std::vector<Picture> DecodeOnThisThread(KYV::KYVDecoderEx& engine, const std::vector<Item>& items,
                                        SampleOf sampleOf) {
    Init_decode_info_typeEX info;
    unsigned long long size = 0;
    engine.BuildInitDecodeInfo(info, size);
    KYV::BinaryDecoder decoder;
    decoder.Init(&info);
    std::vector<Picture> out;
    for (const Item& item : items) {
        const std::vector<uint8_t>& sample = sampleOf(item);
        uint8_t* pixels = nullptr;
        decoder.Decode(sample.data(), sample.size(), &pixels);
        out.emplace_back(size / 4);
        std::memcpy(out.back().data(), pixels, size);
    }
    return out;
}

// The same frames through one decoder on this thread.
inline std::vector<Picture> DecodeSingleThreaded(KYV::KYVDecoderEx& engine,
                                                 const std::vector<KYV::devkit::ZerovurStreamFrame>& frames) {
    return DecodeOnThisThread(engine, frames,
                              [](const KYV::devkit::ZerovurStreamFrame& f) -> const std::vector<uint8_t>& {
                                  return f.sample;
                              });
}

// A count that can be waited for.
class CallCounter {
public:
    void Add() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_count;
        }
        m_changed.notify_all();
    }
    void WaitFor(int count) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_count >= count; });
    }
    int Count() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_count;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_count = 0;
};

// Polls a condition that no notification reports until it holds; false after the limit, which
// only guards a failing test.
template <class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// A sample that counts its deletion.
class CountedSample : public KYV::BaseMediaSample {
public:
    CountedSample(const std::vector<uint8_t>& bytes, bool keyFrame, std::atomic<int>& deletions)
        : BaseMediaSample(KYV::Time(), KYV::Time(), 1, keyFrame, static_cast<unsigned int>(bytes.size()),
                          const_cast<unsigned char*>(bytes.data()), KYV::kCopyModeCopied),
          m_deletions(deletions) {}
    ~CountedSample() override { ++m_deletions; }

private:
    std::atomic<int>& m_deletions;
};

// A decoder that fails on purpose: Init throws for the instance made as number failInit (from 1),
// and Decode, when told, succeeds without delivering pixels. With holding set, every Decode of the
// instance made as number n (up to four) waits for holds[n - 1] to open. Counts live instances and
// the decodes begun.
class FakeDecoder : public KYV::BinaryDecoder {
public:
    struct Shared {
        std::atomic<int> made{0};
        std::atomic<int> alive{0};
        int failInit = 0;
        bool noPixels = false;
        bool holding = false;
        std::array<Gate, 4> holds;
        CallCounter decodes;
    };

    explicit FakeDecoder(Shared& shared) : m_shared(shared), m_number(++shared.made) { ++m_shared.alive; }
    ~FakeDecoder() override { --m_shared.alive; }

    using KYV::BinaryDecoder::Decode;
    using KYV::BinaryDecoder::Init;
    int Init(Init_decode_info_typeEX* info) override {
        if (m_number == m_shared.failInit)
            throw KYV::decoder_memory_exception(L"no memory for the test", L"Unknown file", __LINE__, "Init");
        return KYV::BinaryDecoder::Init(info);
    }
    int Decode(const uint8_t* frame, uint64_t frameSize, uint8_t** output) override {
        m_shared.decodes.Add();
        if (m_shared.holding) m_shared.holds.at(static_cast<size_t>(m_number - 1)).Wait();
        if (m_shared.noPixels) {
            *output = nullptr;
            return 0;
        }
        return KYV::BinaryDecoder::Decode(frame, frameSize, output);
    }

private:
    Shared& m_shared;
    int m_number;
};

// Sets the guarded-buffer limit for one scope.
class GuardedBufferLimit {
public:
    explicit GuardedBufferLimit(unsigned long long limit) { KYV::SetGuardedBufferLimit(limit); }
    ~GuardedBufferLimit() { KYV::SetGuardedBufferLimit(0); }
    GuardedBufferLimit(const GuardedBufferLimit&) = delete;
    GuardedBufferLimit& operator=(const GuardedBufferLimit&) = delete;
};

// A small stream of the sample generator (32 x 16, blocks of 8 down to 2, with references) and
// its frames, as the engine tests feed it.
inline KYV::devkit::ZerovurStreamOptions SmallStreamOptions(unsigned int frames, unsigned int keyFrameInterval,
                                                            uint32_t seed) {
    KYV::devkit::ZerovurStreamOptions o;
    o.width = 32;
    o.height = 16;
    o.blockWidth = 8;
    o.minBlockWidth = 2;
    o.frameCount = frames;
    o.keyFrameInterval = keyFrameInterval;
    o.seed = seed;
    o.references = true;
    return o;
}

struct SmallStream {
    explicit SmallStream(const KYV::devkit::ZerovurStreamOptions& o)
        : frames(KYV::devkit::MakeZerovurStream(o)), stream(KYV::devkit::ZerovurStreamGenerator(o).MakeStream()) {}
    std::vector<KYV::devkit::ZerovurStreamFrame> frames;
    std::unique_ptr<KYV::VELOMAVideoMediaStream> stream;
};

}  // namespace enginetest
