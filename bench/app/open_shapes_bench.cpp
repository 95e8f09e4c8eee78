// Openings of files shaped to multiply a reader's work, at sizes up to 1 MB: a DNG whose SubIFDs
// list aims every offset at one directory of many private tags, and a playlist whose every line
// names one list of files that do not exist. Each opening runs once (a shape that amplifies would
// otherwise run for minutes); the counters give the file's bytes, the readers' work, whether the
// opening was refused and the process's peak of private memory. Run one shape per process
// (--benchmark_filter) for a peak of its own. The goal: under 2 s and 64 MiB, or refused as fast.
#include <benchmark/benchmark.h>
#include <windows.h>
#include <psapi.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/playlist/ActivePlaylist.h"
#include "common/kyv_reader_work.h"
#include "devkit/media/AmplifyingShapes.h"
#include "media/DngInfo.h"
#include "playlist/PlaylistDocument.h"

namespace {

using namespace KYV;

std::atomic<uint64_t> g_work{0};
void add_work(uint64_t units) { g_work += units; }

std::wstring scratch(const std::wstring& name) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / L"kyv_open_shapes";
    std::filesystem::create_directories(folder);
    return (folder / name).wstring();
}

double peak_private_mib() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakPagefileUsage) / 1048576.0;
}

// Runs the opening once under the work count, with the counters filled.
template <typename Open>
void open_once(benchmark::State& state, uintmax_t bytes, Open open) {
    g_work = 0;
    SetReaderWorkWatch(&add_work);
    bool refused = false;
    for (auto _ : state) refused = !open();
    SetReaderWorkWatch(nullptr);
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["work"] = static_cast<double>(g_work.load());
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["peak_MiB"] = peak_private_mib();
}

void write_bytes(const std::wstring& path, const devkit::Bytes& bytes) {
    if (FILE* file = _wfopen(path.c_str(), L"wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// range(0) offsets aimed at one directory of range(1) private tags.
void BM_OpenDngAimedSubIfds(benchmark::State& state) {
    const std::wstring path = scratch(L"aimed.dng");
    write_bytes(path, devkit::DngSubIfdsAimedAtOnePlace(static_cast<size_t>(state.range(0)),
                                                        static_cast<size_t>(state.range(1))));
    open_once(state, std::filesystem::file_size(path), [&] {
        DngInfo info;
        string why;
        return TryReadDngInfo(path, info, why);
    });
}
BENCHMARK(BM_OpenDngAimedSubIfds)
    ->Args({512, 512})
    ->Args({512, 2048})
    ->Args({2048, 8192})
    ->Args({65535, 2048})
    ->Args({512, 24000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void write_list(const std::wstring& path, const std::vector<std::wstring>& references) {
    PlaylistDocument document;
    document.SetFilespec(path);
    for (const std::wstring& reference : references) {
        PlaylistItem item;
        item.SetReference(reference);
        item.Enable(true);
        document.Add(item, false);
    }
    document.Archive(PlaylistDocument::kWrite);
}

// range(0) lines each naming one list of range(0) files that do not exist.
void BM_OpenPlaylistNamedOnEveryLine(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    std::vector<std::wstring> missing;
    for (size_t i = 0; i < n; ++i) missing.push_back(L"missing_" + std::to_wstring(i) + L".kyv");
    const std::wstring inner = scratch(L"inner.playlist");
    const std::wstring outer = scratch(L"outer.playlist");
    write_list(inner, missing);
    write_list(outer, std::vector<std::wstring>(n, L"inner.playlist"));
    open_once(state, std::filesystem::file_size(inner) + std::filesystem::file_size(outer), [&] {
        shell::ActivePlaylist active;
        try {
            active.Open(outer);
        } catch (...) {
            return false;
        }
        return true;
    });
}
BENCHMARK(BM_OpenPlaylistNamedOnEveryLine)->Arg(512)->Arg(1024)->Arg(2048)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
