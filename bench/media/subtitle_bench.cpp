// The checks of long timed-text lists: a list's own check (Subtitles::IsValid) and the pairing of
// subtitles with narration items (PairsUp), on lists read from SRT text of one item a second, such as
// a file of 60,000 subtitles holds. BM_PlainPairwise is the comparison of every pair that the list's
// check used to make, as a yardstick on the shorter lists. BM_SubtitlesSortUnsorted sorts a list
// whose items stand in a shuffled order (as an edit may leave it), and gives the processor time a
// unit of the reader's work it counts cost (ns_per_unit): its weight a comparison holds that under
// the 7.5 ns the work budget holds every unit to.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "common/kyv_memory_bytestream.h"
#include "common/kyv_reader_work.h"
#include "media/SubtitleOverlaps.h"
#include "media/VideoSubtitle.h"

namespace {

using namespace KYV;

std::string stamp(long long ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld,%03lld", ms / 3600000, ms / 60000 % 60,
                  ms / 1000 % 60, ms % 1000);
    return text;
}

// count items, one a second from offset ms, each 0.6 s long: valid, and each pairs up with the same
// list moved by 0.2 s. Read as a file is read, in one go.
Subtitles back_to_back(int count, long long offset) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        const long long start = offset + 1000LL * i;
        text += std::to_string(i + 1) + "\n" + stamp(start) + " --> " + stamp(start + 600) + "\ntext\n\n";
    }
    MemoryByteStream stream(std::vector<unsigned char>(text.begin(), text.end()));
    Subtitles list;
    list.LoadSRT(stream);
    return list;
}

void BM_SubtitlesIsValid(benchmark::State& state) {
    const Subtitles list = back_to_back(int(state.range(0)), 0);
    for (auto _ : state) benchmark::DoNotOptimize(list.IsValid());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SubtitlesIsValid)->Arg(6000)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_PairsUp(benchmark::State& state) {
    const Subtitles subtitles = back_to_back(int(state.range(0)), 0);
    const Subtitles narration = back_to_back(int(state.range(0)), 200);
    for (auto _ : state) {
        benchmark::DoNotOptimize(PairsUp(narration, subtitles));
        benchmark::DoNotOptimize(PairsUp(subtitles, narration));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_PairsUp)->Arg(6000)->Arg(60000)->Unit(benchmark::kMillisecond);

void BM_PlainPairwise(benchmark::State& state) {
    const Subtitles list = back_to_back(int(state.range(0)), 0);
    for (auto _ : state) {
        bool any = false;
        for (int i = 0; i < list.Count() && !any; ++i)
            for (int j = i + 1; j < list.Count(); ++j)
                any = any || list.GetConst(i).Intersects(list.GetConst(j));
        benchmark::DoNotOptimize(any);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainPairwise)->Arg(6000)->Unit(benchmark::kMillisecond);

// A list whose items are shuffled in place, as no public call leaves them.
class ShuffledSubtitles : public Subtitles {
public:
    explicit ShuffledSubtitles(const Subtitles& list) : Subtitles(list) {}
    void Shuffle(unsigned seed) { std::shuffle(items.begin(), items.end(), std::mt19937(seed)); }
};

std::atomic<uint64_t> g_units{0};
void add_units(uint64_t units) { g_units += units; }

void BM_SubtitlesSortUnsorted(benchmark::State& state) {
    const Subtitles list = back_to_back(int(state.range(0)), 0);
    ShuffledSubtitles shuffled(list);
    g_units = 0;
    unsigned seed = 1;
    for (auto _ : state) {
        state.PauseTiming();
        shuffled.Shuffle(seed++);
        SetReaderWorkWatch(&add_units);
        state.ResumeTiming();
        shuffled.Sort();
        state.PauseTiming();
        SetReaderWorkWatch(nullptr);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The thread's processor time over the units counted, in nanoseconds.
    state.counters["ns_per_unit"] =
        benchmark::Counter(static_cast<double>(g_units.load()) * 1e-9,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["units_per_item"] =
        static_cast<double>(g_units.load()) / static_cast<double>(state.iterations() * state.range(0));
}
BENCHMARK(BM_SubtitlesSortUnsorted)->Arg(6000)->Arg(60000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
