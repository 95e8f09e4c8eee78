// What the Matroska reader itself costs a frame it hands out, apart from what a receiver does with
// the frame (the dump tools hash and print every frame, which under Wine costs more than the
// reading): the crafted shapes of many tiny frames, read from memory, every frame of every track
// pulled in the order mkvdump --interleaved pulls them (the track whose last frame is earliest). BM_MkvFrameDelivery gives the processor time a frame and a
// unit of the work the reader charges (its element reads at their weight and its other work), for
// a receiver that hands each frame back (ReleaseSample) and one that frees it (as the player's
// Matroska reader does: its samples adopt the bytes).
//   laced_tracks: tracks of one fixed-size lace of 200 one-byte frames each;
//   stripped_tracks: tracks of 200 one-byte frames that each lose a 64 KiB header.
// BM_MkvSeekAndPull splits the reading of a file of many tracks (many_tracks, each track sought to
// its start and pulled to its end, as mkvdump reads it track by track) between its steps: every
// track sought alone (0), sought and pulled (1), and pulled once more at its end besides (2), the
// demuxer opened and the tracks described outside the timing. Each gives the processor time and the units charged a track, with the
// element reads among them, and so what a pull after a seek costs a unit.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/kyv_memory_bytestream.h"
#include "common/kyv_trace.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_ContainerParser.h"
#include "support/mkv_crafted_shapes.h"

namespace {

using Demuxer = MKV::ZUNK_VELOMA_KYV_MKV_Container;

enum Shape { kLaced = 0, kStripped = 1 };
enum Receiver { kHandBack = 0, kFree = 1 };
const char* const kShapeNames[] = {"laced_tracks", "stripped_tracks"};
const char* const kReceiverNames[] = {"hand back", "free"};

// About 1 MB of each shape, as the open shapes table reads it.
const mkvtest::Bytes& File(int shape) {
    static const mkvtest::Bytes laced = mkvtest::shapes::LacedTracks(4183);
    static const mkvtest::Bytes stripped = mkvtest::shapes::StrippedTracks(16);
    return shape == kLaced ? laced : stripped;
}

void BM_MkvFrameDelivery(benchmark::State& state) {
    const int shape = static_cast<int>(state.range(0));
    const int receiver = static_cast<int>(state.range(1));
    const mkvtest::Bytes& file = File(shape);
    KYV::TraceVisibilityChange quiet(false);
    unsigned long long frames = 0;
    unsigned long long units = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* stream = new KYV::MemoryByteStream(mkvtest::Bytes(file));
        state.ResumeTiming();
        Demuxer demuxer(stream);
        unsigned long long count = 0;
        demuxer.GetNumberOfTracks(count);
        std::vector<unsigned long long> numbers;
        for (unsigned long long i = 0; i < count; ++i) numbers.push_back(demuxer.GetTrackDescription(i).trackNumber);
        // The track whose last frame is earliest goes next, the first of them on a tie.
        std::set<std::pair<unsigned long long, unsigned long long>> waiting;  // last time, index
        for (unsigned long long i = 0; i < count; ++i) waiting.insert({0, i});
        frames = 0;
        while (!waiting.empty()) {
            const unsigned long long chosen = waiting.begin()->second;
            waiting.erase(waiting.begin());
            MKV::MkvBlockDataVector* data = nullptr;
            unsigned long long time = 0, duration = 0;
            bool key = false;
            if (demuxer.GetNextSample(numbers[chosen], &data, time, duration, key)) continue;
            benchmark::DoNotOptimize(data->data());
            ++frames;
            if (receiver == kHandBack) {
                demuxer.ReleaseSample(data);
            } else {
                data->clear();
                delete data;
            }
            waiting.insert({time, chosen});
        }
        units = demuxer.Parser()->Memory().WeightedWork();
    }
    state.SetLabel(std::string(kShapeNames[shape]) + ", " + kReceiverNames[receiver]);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["units"] = static_cast<double>(units);
    // Processor nanoseconds a frame and a unit: the inverse of a rate over the processor time.
    const double iterations = static_cast<double>(state.iterations());
    state.counters["frame_ns"] = benchmark::Counter(static_cast<double>(frames) * iterations * 1e-9,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["unit_ns"] = benchmark::Counter(static_cast<double>(units) * iterations * 1e-9,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_MkvFrameDelivery)
    ->ArgsProduct({{kLaced, kStripped}, {kHandBack, kFree}})
    ->Unit(benchmark::kMillisecond);

void BM_MkvSeekAndPull(benchmark::State& state) {
    const bool pull = state.range(0) != 0;
    const int pullsAtTheEnd = state.range(0) == 2 ? 1 : 0;
    static const mkvtest::Bytes file = mkvtest::shapes::ManyTracks(6239);  // 274 kB, as the table reads it
    KYV::TraceVisibilityChange quiet(false);
    unsigned long long units = 0, elements = 0, tracks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* demuxer = new Demuxer(new KYV::MemoryByteStream(mkvtest::Bytes(file)));
        unsigned long long count = 0;
        demuxer->GetNumberOfTracks(count);
        std::vector<unsigned long long> numbers;
        for (unsigned long long i = 0; i < count; ++i) numbers.push_back(demuxer->GetTrackDescription(i).trackNumber);
        const MKV::ReaderMemory& memory = demuxer->Parser()->Memory();
        const unsigned long long before = memory.WeightedWork();
        const unsigned long long elementsBefore = demuxer->Parser()->ElementsRead();
        state.ResumeTiming();
        for (unsigned long long number : numbers) {
            demuxer->Seek(0, number);
            if (!pull) continue;
            for (;;) {
                MKV::MkvBlockDataVector* data = nullptr;
                unsigned long long time = 0, duration = 0;
                bool key = false;
                if (demuxer->GetNextSample(number, &data, time, duration, key)) break;
                demuxer->ReleaseSample(data);
            }
            for (int i = 0; i < pullsAtTheEnd; ++i) {
                MKV::MkvBlockDataVector* data = nullptr;
                unsigned long long time = 0, duration = 0;
                bool key = false;
                demuxer->GetNextSample(number, &data, time, duration, key);
            }
        }
        state.PauseTiming();
        units += memory.WeightedWork() - before;
        elements += demuxer->Parser()->ElementsRead() - elementsBefore;
        tracks += count;
        delete demuxer;
        state.ResumeTiming();
    }
    state.SetLabel(!pull ? "sought" : pullsAtTheEnd == 0 ? "sought and pulled" : "sought, pulled, once more at the end");
    state.counters["units_per_track"] = static_cast<double>(units) / static_cast<double>(tracks);
    state.counters["elements_per_track"] = static_cast<double>(elements) / static_cast<double>(tracks);
    // Processor nanoseconds a track and a unit: the inverse of a rate over the processor time.
    state.counters["track_ns"] =
        benchmark::Counter(static_cast<double>(tracks) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["unit_ns"] =
        benchmark::Counter(static_cast<double>(units) * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_MkvSeekAndPull)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
