// The decoding engine on a generated 1920x1088 stream of 240 frames held in memory: a key frame
// (an independent type-1 frame) every 8 frames, the frames between them of types 0 (with and
// without a colour-fill code of their own), 1 (with methods 3 and 7 where the encoder writes them
// with the group's code) and 2.
//
// BM_EngineDecode feeds and drains the engine as the player's frame loader does, the copy
// callback touching only a few bytes; its arguments are the worker count and the slot count
// (threads x 8 lets each worker hold one group of pictures, 8 slots for 4 workers is the player's
// setting). BM_EngineSeek times a seek in the middle of playback: Flush with decodes in flight,
// then the key frame decoded and retrieved. BM_EngineStep times single steps (Flush, one sample,
// its frame) on a small stream, where the hand-over between worker and caller is most of the time.
// BM_PlainDecoders is the yardstick without the engine: N threads, each with its own decoder,
// decode every N-th group of pictures of the same stream and copy each frame once, so the machine's
// own scaling (its load, its memory bandwidth) can be told apart from the engine's.
// BM_PictureMemoryPerUnit times what a unit of picture memory charged to a reading's budget stands
// for (common/kyv_reader_budget.h): the engine's slots made and written once, as ReserveSlots makes
// them, at a picture size and a slot count; its counter ns_per_unit is the time of one unit (four
// bytes): about 1.6 to 2.2 ns on the build machine under Wine at a load of 12 (fresh pages are
// most of it), so the budget's constant of 64 Mi units is about a tenth of a second of such work.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "common/kyv_reader_budget.h"
#include "common/kyv_time.h"
#include "media/KYVDecoderEx.h"
#include "devkit/media/ZerovurStream.h"

namespace {

using namespace KYV;
using namespace KYV::devkit;

struct BenchStream {
    std::vector<ZerovurStreamFrame> frames;
    std::unique_ptr<VELOMAVideoMediaStream> stream;
};

BenchStream MakeBenchStream(const ZerovurStreamOptions& o) {
    BenchStream out;
    out.frames = MakeZerovurStream(o);
    out.stream = ZerovurStreamGenerator(o).MakeStream();
    return out;
}

ZerovurStreamOptions BenchOptions(unsigned int width, unsigned int height) {
    ZerovurStreamOptions o;
    o.width = width;
    o.height = height;
    o.blockWidth = 16;
    o.minBlockWidth = 4;
    o.frameCount = 240;
    o.keyFrameInterval = 8;
    o.qbits = 8;
    o.seed = 20240;
    o.packing = Packing::Lz4Type1;
    o.groupPattern = {ZerovurFrameKind::Predicted, ZerovurFrameKind::Fresh, ZerovurFrameKind::Repeated,
                      ZerovurFrameKind::Predicted, ZerovurFrameKind::Fresh, ZerovurFrameKind::PredictedNoCode,
                      ZerovurFrameKind::Fresh};
    return o;
}

// 0: the 1920x1088 stream; 1: the same kind of stream at 640x368, whose working set per decoder
// stays near the caches (to tell memory bandwidth from the engine when comparing thread counts).
const BenchStream& Stream(int64_t which = 0) {
    static const BenchStream large = MakeBenchStream(BenchOptions(1920, 1088));
    if (which == 0) return large;
    static const BenchStream medium = MakeBenchStream(BenchOptions(640, 368));
    return medium;
}

const BenchStream& SmallStream() {
    static const BenchStream s = [] {
        ZerovurStreamOptions o;
        o.width = 320;
        o.height = 192;
        o.frameCount = 64;
        o.keyFrameInterval = 8;
        o.qbits = 8;
        o.seed = 321;
        return MakeBenchStream(o);
    }();
    return s;
}

// Samples borrowing the bytes held in memory: the engine's work alone is measured.
BaseMediaSample* Borrowed(const ZerovurStreamFrame& f) {
    return new BaseMediaSample(Time(), Time(), f.index + 1ULL, f.keyFrame,
                               static_cast<unsigned int>(f.sample.size()),
                               const_cast<unsigned char*>(f.sample.data()), kCopyModeBorrowed);
}

void TouchFewBytes(void* /*a*/, void* decoded, void* b) {
    auto* sample = static_cast<BaseMediaSample*>(decoded);
    const unsigned char* pixels = sample->GetData();
    *static_cast<unsigned int*>(b) += pixels[0] + pixels[sample->GetDataSize() - 1];
}

// Feeds frames [first, last) while the engine accepts, retrieving whenever it does not; then
// retrieves `drain` more frames at most (all when negative). Returns the frames retrieved.
size_t Play(KYVDecoderEx& engine, const BenchStream& s, size_t first, size_t last, long drain,
            unsigned int& touched) {
    const std::vector<ZerovurStreamFrame>& frames = s.frames;
    size_t retrieved = 0;
    size_t next = first;
    while (next < last) {
        std::unique_ptr<BaseMediaSample> sample(Borrowed(frames[next]));
        if (engine.SetNextSample(*sample)) {
            sample.release();
            ++next;
            continue;
        }
        delete engine.GetNextSample(nullptr, &touched, TouchFewBytes);
        ++retrieved;
    }
    for (long i = 0; drain < 0 || i < drain; ++i) {
        BaseMediaSample* out = engine.GetNextSample(nullptr, &touched, TouchFewBytes);
        if (out == nullptr) break;
        delete out;
        ++retrieved;
    }
    return retrieved;
}

void BM_EngineDecode(benchmark::State& state) {
    const BenchStream& s = Stream(state.range(2));
    KYVDecoderEx engine(*s.stream, static_cast<unsigned short>(state.range(0)),
                        static_cast<unsigned short>(state.range(1)), nullptr);
    unsigned int touched = 0;
    size_t frames = 0;
    for (auto _ : state) frames += Play(engine, s, 0, s.frames.size(), -1, touched);
    benchmark::DoNotOptimize(touched);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EngineDecode)
    ->ArgNames({"threads", "slots", "medium"})
    ->Args({1, 8, 0})
    ->Args({2, 16, 0})
    ->Args({4, 32, 0})
    ->Args({4, 8, 0})
    ->Args({1, 8, 1})
    ->Args({4, 32, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0);

void BM_PlainDecoders(benchmark::State& state) {
    const BenchStream& s = Stream(state.range(1));
    const size_t threads = static_cast<size_t>(state.range(0));
    Init_decode_info_typeEX info;
    unsigned long long size = 0;
    KYVDecoderEx(*s.stream, 1, 1, nullptr).BuildInitDecodeInfo(info, size);
    std::vector<std::unique_ptr<BinaryDecoder>> decoders;
    std::vector<std::vector<unsigned char>> copies(threads, std::vector<unsigned char>(size));
    for (size_t t = 0; t < threads; ++t) {
        decoders.push_back(std::make_unique<BinaryDecoder>());
        Init_decode_info_typeEX record = info;
        decoders.back()->Init(&record);
    }
    size_t frames = 0;
    for (auto _ : state) {
        std::vector<std::thread> pool;
        for (size_t t = 0; t < threads; ++t)
            pool.emplace_back([&, t] {
                for (size_t g = t; 8 * g < s.frames.size(); g += threads)
                    for (size_t i = 8 * g; i < 8 * g + 8 && i < s.frames.size(); ++i) {
                        uint8_t* pixels = nullptr;
                        decoders[t]->Decode(s.frames[i].sample.data(), s.frames[i].sample.size(), &pixels);
                        std::memcpy(copies[t].data(), pixels, size);
                    }
            });
        for (std::thread& th : pool) th.join();
        frames += s.frames.size();
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlainDecoders)
    ->ArgNames({"threads", "medium"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({1, 1})
    ->Args({4, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0);

void BM_EngineSeek(benchmark::State& state) {
    const BenchStream& s = Stream();
    KYVDecoderEx engine(*s.stream, static_cast<unsigned short>(state.range(0)),
                        static_cast<unsigned short>(state.range(1)), nullptr);
    unsigned int touched = 0;
    size_t group = 0;
    for (auto _ : state) {
        // Playing: the engine full, decodes in flight.
        const size_t start = 8 * (group++ % 28);
        Play(engine, s, start, start + state.range(1), 1, touched);
        stopwatch watch;
        engine.Flush();
        const size_t key = start + 16;
        std::unique_ptr<BaseMediaSample> sample(Borrowed(s.frames[key]));
        if (engine.SetNextSample(*sample)) sample.release();
        delete engine.GetNextSample(nullptr, &touched, TouchFewBytes);
        state.SetIterationTime(watch.elapsed());
        engine.Flush();
    }
    benchmark::DoNotOptimize(touched);
}
BENCHMARK(BM_EngineSeek)->Args({4, 8})->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_EngineStep(benchmark::State& state) {
    const BenchStream& s = SmallStream();
    KYVDecoderEx engine(*s.stream, 4, 8, nullptr);
    unsigned int touched = 0;
    size_t next = 0;
    for (auto _ : state) {
        engine.Flush();
        std::unique_ptr<BaseMediaSample> sample(Borrowed(s.frames[next]));
        if (engine.SetNextSample(*sample)) sample.release();
        delete engine.GetNextSample(nullptr, &touched, TouchFewBytes);
        next = (next + 1) % s.frames.size();
    }
    benchmark::DoNotOptimize(touched);
}
BENCHMARK(BM_EngineStep)->Unit(benchmark::kMicrosecond)->UseRealTime();

// range(0) x range(1) pixels, range(2) slots made and written beyond the engine's one.
void BM_PictureMemoryPerUnit(benchmark::State& state) {
    ZerovurStreamOptions o;
    o.width = static_cast<unsigned int>(state.range(0));
    o.height = static_cast<unsigned int>(state.range(1));
    o.blockWidth = 16;
    o.minBlockWidth = 4;
    o.frameCount = 2;
    const std::unique_ptr<VELOMAVideoMediaStream> stream = ZerovurStreamGenerator(o).MakeStream();
    const size_t more = static_cast<size_t>(state.range(2));
    uint64_t units = 0;
    double seconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ReaderWorkBudget budget(L"bench.mkv");
        AllowReaderMemoryForPictures(KYVDecoderEx::DecodedFrameBytes(*stream), more + 1);
        KYVDecoderEx engine(*stream, 1, 1, nullptr);
        const uint64_t before = budget.PictureMemorySpent();
        state.ResumeTiming();
        const stopwatch watch;
        engine.ReserveSlots(1 + more);
        seconds += watch.elapsed();
        units += budget.PictureMemorySpent() - before;
    }
    state.counters["units"] = static_cast<double>(units) / static_cast<double>(state.iterations());
    state.counters["ns_per_unit"] = units > 0 ? seconds * 1e9 / static_cast<double>(units) : 0.0;
}
BENCHMARK(BM_PictureMemoryPerUnit)
    ->Args({1920, 1088, 8})
    ->Args({7680, 4320, 4})
    ->Args({8192, 8192, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

}  // namespace
