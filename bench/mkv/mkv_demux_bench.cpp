// The Matroska reader's cost against the bytes it reads.
//
// BM_MkvDemux opens a generated file (a video, an audio and a subtitle track) through the
// demuxer and delivers every frame of every track, the track whose last frame is earliest first,
// as a player asks for them. BM_FileRead reads the same file through the same kind of stream in
// 64 KiB pieces; the ratio of their times is the reader's overhead over plain reading. Both run
// at two file sizes over the plain file stream, the read-ahead stream (the file stays in the page
// cache between iterations) and a memory stream (made from a copy of the bytes before each
// iteration, outside the timing, in both benchmarks alike). The demux hands every frame buffer
// back, as a receiver that is done with it can.
//
// BM_MkvParseIndex opens files of many small clusters: the pre-parse reads the seek head and
// the cue list (one cue point per cluster), then every track is sought to its start; the time
// per cluster at two counts shows whether opening grows linearly.

#include <benchmark/benchmark.h>

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/kyv_buffered_bytestream.h"
#include "common/kyv_file_bytestream.h"
#include "common/kyv_memory_bytestream.h"
#include "mkv/ZUNK_VELOMA_KYV_MKV_Container.h"
#include "support/mkv_generated_file.h"

namespace {

using Demuxer = MKV::ZUNK_VELOMA_KYV_MKV_Container;

std::wstring TempPath(const std::wstring& name) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"kyv_mkv_bench_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name +
           L".mkv";
}

// The generated files, made once per process on first use and removed at exit.
class Files {
public:
    ~Files() {
        for (auto& [key, file] : m_files) DeleteFileW(file.path.c_str());
    }
    struct Entry {
        std::wstring path;
        mkvtest::GeneratedFile made;
    };
    const Entry& Demux(unsigned long long mebibytes) {
        auto& e = m_files[{0, mebibytes}];
        if (e.path.empty()) {
            e.path = TempPath(L"demux" + std::to_wstring(mebibytes));
            e.made = mkvtest::WriteGeneratedFile(e.path, mebibytes << 20);
        }
        return e;
    }
    const Entry& Index(unsigned long long clusters) {
        auto& e = m_files[{1, clusters}];
        if (e.path.empty()) {
            e.path = TempPath(L"index" + std::to_wstring(clusters));
            mkvtest::GeneratedFileShape shape;
            shape.videoFrameBytes = 16;
            shape.videoPeriod = 2000;  // five frames per ten-second cluster
            shape.audioPeriod = 0;
            shape.subtitlePeriod = 0;
            e.made = mkvtest::WriteGeneratedFile(e.path, 0, shape, clusters);
        }
        return e;
    }

private:
    std::map<std::pair<int, unsigned long long>, Entry> m_files;
};

Files& files() {
    static Files f;
    return f;
}

enum StreamKind { kPlainFile = 0, kReadAhead = 1, kMemory = 2 };
const char* const kStreamNames[] = {"file", "read-ahead", "memory"};

// The file's bytes, read once, for the memory stream.
const std::vector<unsigned char>& Bytes(const std::wstring& path) {
    static std::map<std::wstring, std::vector<unsigned char>> held;
    auto& bytes = held[path];
    if (bytes.empty()) {
        KYV::FileByteStream file(path, KYV::bytestream::mode_read);
        file.SetPosition(0LL, KYV::kSeekEnd);
        bytes.resize(file.GetPosition());
        file.SetPosition(0ULL);
        file.Read(bytes.data(), bytes.size());
    }
    return bytes;
}

KYV::IByteStream* OpenStream(const std::wstring& path, int kind) {
    if (kind == kMemory) return new KYV::MemoryByteStream(Bytes(path));
    KYV::IByteStream* stream = new KYV::FileByteStream(path, KYV::bytestream::mode_read);
    return kind == kReadAhead ? new KYV::BufferedByteStream(stream) : stream;
}

// The stream of an iteration; the copy that makes a memory stream is not timed.
KYV::IByteStream* OpenTimedStream(benchmark::State& state, const std::wstring& path, int kind) {
    if (kind != kMemory) return OpenStream(path, kind);
    state.PauseTiming();
    KYV::IByteStream* stream = OpenStream(path, kind);
    state.ResumeTiming();
    return stream;
}

// Every frame of every track; returns the frame count.
unsigned long long DeliverAll(Demuxer& demuxer) {
    unsigned long long count = 0;
    demuxer.GetNumberOfTracks(count);
    std::vector<unsigned long long> numbers, last(count, 0);
    std::vector<bool> done(count, false);
    for (unsigned long long i = 0; i < count; ++i)
        numbers.push_back(demuxer.GetTrackDescription(i).trackNumber);
    unsigned long long frames = 0;
    for (;;) {
        unsigned long long chosen = count;
        for (unsigned long long i = 0; i < count; ++i)
            if (!done[i] && (chosen == count || last[i] < last[chosen])) chosen = i;
        if (chosen == count) return frames;
        MKV::MkvBlockDataVector* data = nullptr;
        unsigned long long time = 0, duration = 0;
        bool key = false;
        if (demuxer.GetNextSample(numbers[chosen], &data, time, duration, key)) {
            done[chosen] = true;
            continue;
        }
        benchmark::DoNotOptimize(data->data());
        demuxer.ReleaseSample(data);
        last[chosen] = time;
        ++frames;
    }
}

void BM_MkvDemux(benchmark::State& state) {
    const auto& file = files().Demux(static_cast<unsigned long long>(state.range(0)));
    const int kind = static_cast<int>(state.range(1));
    unsigned long long frames = 0;
    for (auto _ : state) {
        Demuxer demuxer(OpenTimedStream(state, file.path, kind));
        frames = DeliverAll(demuxer);
    }
    if (frames != file.made.frames) state.SkipWithError("frames lost");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.made.bytes));
    state.SetLabel(kStreamNames[kind]);
    state.counters["frames"] = static_cast<double>(frames);
}

void BM_FileRead(benchmark::State& state) {
    const auto& file = files().Demux(static_cast<unsigned long long>(state.range(0)));
    const int kind = static_cast<int>(state.range(1));
    std::vector<unsigned char> buffer(64 << 10);
    for (auto _ : state) {
        std::unique_ptr<KYV::IByteStream> stream(OpenTimedStream(state, file.path, kind));
        stream->SetPartialReadPolicy(true);
        unsigned long long total = 0;
        for (unsigned long long got = 1; got != 0; total += got)
            got = stream->Read(buffer.data(), buffer.size());
        benchmark::DoNotOptimize(buffer.data());
        if (total != file.made.bytes) state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.made.bytes));
    state.SetLabel(kStreamNames[kind]);
}

void BM_MkvParseIndex(benchmark::State& state) {
    const auto& file = files().Index(static_cast<unsigned long long>(state.range(0)));
    for (auto _ : state) {
        Demuxer demuxer(OpenStream(file.path, kPlainFile));
        benchmark::DoNotOptimize(demuxer.Parser());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * file.made.clusters));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.made.bytes));
    state.counters["clusters"] = static_cast<double>(file.made.clusters);
}

// Sizes in MiB; the stream kind.
BENCHMARK(BM_MkvDemux)
    ->ArgsProduct({{64, 256}, {kPlainFile, kReadAhead, kMemory}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FileRead)
    ->ArgsProduct({{64, 256}, {kPlainFile, kReadAhead, kMemory}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_MkvParseIndex)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

}  // namespace
