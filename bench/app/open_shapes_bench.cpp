// Openings of files shaped to multiply a reader's work, at sizes up to about 1 MB: a DNG whose
// SubIFDs list aims every offset at one directory of many private tags (or names many distinct
// ones), a playlist whose every line names one list of files that do not exist, a pair of playlists
// whose outer one names the inner on every row while the inner's rows name playlists that are
// disabled or missing, and subtitles beside a clip of many tiny cues, read as the player reads its
// side files. Each opening runs once (a shape that amplifies would otherwise run for minutes) under
// the work budget a player's opening arms (the playlist's open and each side file arm their own);
// the counters give the file's bytes, the readers' work, the budget's count and allowance (from the
// line it traces as it ends), whether the opening was refused (the reason is the label), its
// processor seconds, the processor nanoseconds a unit of the budget cost and the processor seconds a
// megabyte of input cost, the peak of the heap it took (every malloc and free of the program is
// counted: mkv/mkvdump/mkvdump_heap.h) and the process's peak of private memory. Run one shape per
// process (--benchmark_filter) for a peak of its own; bench/app/shapes/open_shapes_table.py sets
// these figures beside the Matroska shapes' and the peers'. The goal: under 2 s and 64 MiB, or
// refused as fast.
//
// The budget's weights hold only while no unit costs more than kNanosecondsPerUnitBound of
// processor time: an opening may do 256 units a byte of its file (common/kyv_reader_budget.h), and
// a refusal must come within 2 processor seconds a megabyte, so a unit may cost 2e9 ns over
// 256 x 2^20 units, about 7.5 ns. A row whose unit costs more, or whose megabyte costs more than
// 2 processor seconds, is an error row (SkipWithError), its figures in its message: the place
// that charges too little for its work is to be found and weighed anew.
//
// The processor time of one opening is known to the process's steps of time (10 to 16 ms), so that
// a reading of a tenth of a second, timed once, is known to a tenth: each opening is read again,
// the same way, until those readings took a second of processor time (KYV_BENCH_REPEAT_FOR
// seconds; 0: one reading), without the heap's count, and the processor time and ns a unit are
// theirs (readings, repeat_processor_s and repeat_work their count, time and work in all;
// once_processor_s the first reading's). Each of them does the first reading's work, unit for
// unit (the host check OpenShapesRepeatedReadings).
//
// Each opening then runs once more, told to stop (ReaderWorkBudget::StopWhen, as a close, an exit
// or a new open stops a reading) at half of the work its whole reading counted: the time from the
// stop to the reading's end, of the reading thread's processor and on the clock (stop_cpu_ms,
// stop_wall_ms). A stop that takes more than 100 ms of processor time is an error row too.
#include <benchmark/benchmark.h>
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include "app/playlist/ActivePlaylist.h"
#include "app/playlist/PlaylistReading.h"
#include "common/kyv_disposal.h"
#include "common/kyv_error.h"
#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "common/kyv_trace.h"
#include "devkit/media/AmplifyingShapes.h"
#include "media/DngInfo.h"
#include "mkv/mkvdump/mkvdump_heap.h"
#include "player/OpeningWorkBudget.h"
#include "player/SideFileReading.h"
#include "playlist/PlaylistDocument.h"

namespace {

using namespace KYV;

// The processor time a unit of the budget may cost at most (see the top of this file); the table
// (bench/app/shapes/open_shapes_table.py) reads it from here.
constexpr double kNanosecondsPerUnitBound = 7.5;
// The processor time a megabyte (10^6 bytes) of input may cost at most, the input taken as at least
// the 256 KiB whose allowance the budget's constant equals: what a smaller file costs is the fixed
// cost of any opening.
constexpr double kProcessorSecondsPerMB = 2.0;
constexpr double kSmallestJudgedBytes = 256 * 1024;
// Below this much processor time, a unit's cost is not measured: the process's times advance in
// ticks of about 15.6 ms, and the fixed cost of an opening (a file's open, Wine's calls) outweighs
// what its units cost.
constexpr double kSmallestJudgedProcessorSeconds = 0.05;

// A stop that does not land within this much of the reading thread's processor time after it was
// set fails the goal that a close, an exit or a new open ends any reading at once.
constexpr double kStopMostMilliseconds = 100.0;

std::atomic<uint64_t> g_work{0};
void add_work(uint64_t units) { g_work += units; }

// The stop's run: the reading again, its budget (each one armed on the reading thread) told to stop
// on g_stop, which is set at the first count after the work passed g_stopAt, as a stop set from
// another thread just after a count lands: the whole stretch to the next count, then the way out
// (unwinding, freeing) is what it waits for, timed from the count that passed the point.
std::atomic<bool> g_stop{false};
uint64_t g_stopAt = UINT64_MAX;
bool g_stopPassed = false;
LARGE_INTEGER g_stopWall{};
double g_stopThreadSeconds = 0;

// A time of the system's processor counts (100 ns units), in seconds.
double filetime_seconds(const FILETIME& t) {
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
}

double thread_processor_seconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    return filetime_seconds(kernel) + filetime_seconds(user);
}

void add_work_stopping(uint64_t units) {
    if (ReaderWorkBudget* budget = ReaderWorkBudget::Current()) budget->StopWhen(g_stop);
    if (g_stopPassed) {
        g_stop = true;
    } else if ((g_work += units) >= g_stopAt) {
        g_stopPassed = true;
        QueryPerformanceCounter(&g_stopWall);
        g_stopThreadSeconds = thread_processor_seconds();
    }
}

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

double processor_seconds() {
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    return filetime_seconds(kernel) + filetime_seconds(user);
}

// The largest account a budget of an opening gave as it ended ("Opening '...' did N of its M work
// units"): the side files' reading arms one for each side file, the one absent doing nothing.
unsigned long long g_budgetSpent = 0;
unsigned long long g_budgetAllowed = 0;
void read_budget_line(const wchar_t* line) {
    const wchar_t* did = std::wcsstr(line, L"' did ");
    unsigned long long spent = 0, allowed = 0;
    if (std::wcsncmp(line, L"Opening '", 9) == 0 && did != nullptr &&
        std::swscanf(did, L"' did %llu of its %llu work units", &spent, &allowed) == 2 && spent >= g_budgetSpent) {
        g_budgetSpent = spent;
        g_budgetAllowed = allowed;
    }
}

std::string narrow(const std::wstring& text) {
    std::string out;
    for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
    return out;
}

// Runs the opening once under the work count, with the counters filled; open returns an empty
// text, or why the file was refused.
template <typename Open>
void open_once(benchmark::State& state, uintmax_t bytes, Open open) {
    g_work = 0;
    g_budgetSpent = g_budgetAllowed = 0;
    SetReaderWorkWatch(&add_work);
    const TraceSink before = set_trace_sink(&read_budget_line);
    const long long heapStart = mkvdump::StartHeapPeak();
    const double processorStart = processor_seconds();
    std::wstring why;
    for (auto _ : state) why = open();
    const double processor = processor_seconds() - processorStart;
    const long long heapPeak = mkvdump::PeakSince(heapStart);
    set_trace_sink(before);
    SetReaderWorkWatch(nullptr);
    const uint64_t units_counted = g_work.load();
    // The units of a reading: what the budget counted, or the readers' count where no budget told
    // its account.
    const uint64_t units = g_budgetSpent != 0 ? g_budgetSpent : units_counted;
    state.counters["bytes"] = static_cast<double>(bytes);
    state.counters["work"] = static_cast<double>(units_counted);
    state.counters["budget_spent"] = static_cast<double>(g_budgetSpent);
    state.counters["budget_allowed"] = static_cast<double>(g_budgetAllowed);
    state.counters["refused"] = why.empty() ? 0 : 1;
    state.counters["once_processor_s"] = processor;
    state.counters["heap_peak_MiB"] = static_cast<double>(heapPeak) / 1048576.0;
    state.counters["peak_MiB"] = peak_private_mib();
    if (!why.empty()) state.SetLabel(narrow(why));

    // The same reading again until the readings took repeatFor of processor time (one at least),
    // the heap not counted: its count asks the heap a block's size at every malloc and free.
    const char* repeatText = std::getenv("KYV_BENCH_REPEAT_FOR");
    const double repeatFor = repeatText != nullptr ? std::atof(repeatText) : 1.0;
    const TraceSink repeating = set_trace_sink(&read_budget_line);
    SetReaderWorkWatch(&add_work);
    mkvdump::g_heapCounted.store(false);
    const double repeatStart = processor_seconds();
    double repeated = 0;
    uint64_t readings = 0, repeatWork = 0, repeatCounted = 0;
    bool repeatRefused = false;
    do {
        g_work = 0;
        g_budgetSpent = g_budgetAllowed = 0;
        repeatRefused = !open().empty() || repeatRefused;
        repeatWork += g_budgetSpent != 0 ? g_budgetSpent : g_work.load();
        repeatCounted += g_work.load();
        ++readings;
        // The lists a reading hands to the disposal thread are freed within its time.
        while (PendingDisposals() != 0) Sleep(1);
        repeated = processor_seconds() - repeatStart;
    } while (repeated < repeatFor);
    mkvdump::g_heapCounted.store(true);
    SetReaderWorkWatch(nullptr);
    set_trace_sink(repeating);
    state.counters["readings"] = static_cast<double>(readings);
    state.counters["repeat_processor_s"] = repeated;
    state.counters["repeat_work"] = static_cast<double>(repeatWork);
    state.counters["repeat_counted"] = static_cast<double>(repeatCounted);
    state.counters["repeat_refused"] = repeatRefused ? 1 : 0;

    // A reading's processor time and the unit's cost, from the repeated readings.
    const double perReading = repeated / static_cast<double>(readings);
    const double nsPerUnit = repeatWork > 0 ? repeated * 1e9 / static_cast<double>(repeatWork) : 0;
    const double secondsPerMB = perReading / (std::max(static_cast<double>(bytes), kSmallestJudgedBytes) / 1e6);
    state.counters["processor_s"] = perReading;
    state.counters["ns_per_unit"] = nsPerUnit;
    state.counters["processor_s_per_MB"] = secondsPerMB;

    // The stop's run, at half of the work the whole reading counted (the readers' count: a
    // budget's own charges, the library's directories, are not told the watch).
    g_work = 0;
    g_stop = false;
    g_stopPassed = false;
    g_stopAt = std::max<uint64_t>(units_counted / 2, 1);
    SetReaderWorkWatch(&add_work_stopping);
    const TraceSink traced = set_trace_sink([](const wchar_t*) {});
    open();
    LARGE_INTEGER end{}, frequency{};
    QueryPerformanceCounter(&end);
    QueryPerformanceFrequency(&frequency);
    const double stopThread =
        g_stopPassed ? (thread_processor_seconds() - g_stopThreadSeconds) * 1000.0 : 0.0;
    const double stopWall =
        g_stopPassed ? static_cast<double>(end.QuadPart - g_stopWall.QuadPart) * 1000.0 / frequency.QuadPart
                     : 0.0;
    set_trace_sink(traced);
    SetReaderWorkWatch(nullptr);
    g_stopAt = UINT64_MAX;
    state.counters["stop_cpu_ms"] = stopThread;
    state.counters["stop_wall_ms"] = stopWall;

    char figures[260];
    std::snprintf(
        figures, sizeof figures,
        "(%.3f processor s, %.0f units, %.0f bytes: %.2f ns per unit, %.2f s per MB; stop to end %.1f ms "
        "processor, %.1f ms wall; %llu readings of %.3f processor s)",
        perReading, static_cast<double>(units), static_cast<double>(bytes), nsPerUnit, secondsPerMB, stopThread,
        stopWall, static_cast<unsigned long long>(readings), repeated);
    char error[400];
    if (stopThread > kStopMostMilliseconds) {
        std::snprintf(error, sizeof error, "a stop lands past %.0f ms %s", kStopMostMilliseconds, figures);
        state.SkipWithError(error);
    } else if (repeated >= kSmallestJudgedProcessorSeconds && nsPerUnit > kNanosecondsPerUnitBound) {
        std::snprintf(error, sizeof error, "a unit costs more than %.1f ns %s", kNanosecondsPerUnitBound, figures);
        state.SkipWithError(error);
    } else if (secondsPerMB > kProcessorSecondsPerMB) {
        std::snprintf(error, sizeof error, "a megabyte costs more than %.1f processor s %s", kProcessorSecondsPerMB,
                      figures);
        state.SkipWithError(error);
    }
}

void write_bytes(const std::wstring& path, const devkit::Bytes& bytes) {
    if (FILE* file = _wfopen(path.c_str(), L"wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// Opens the DNG as a player window opens a file: under the opening's budget, checked as it ends.
void open_dng_once(benchmark::State& state, const std::wstring& path, const devkit::Bytes& bytes) {
    write_bytes(path, bytes);
    open_once(state, std::filesystem::file_size(path), [&]() -> std::wstring {
        try {
            const OpeningWorkBudget budget(path);
            DngInfo info;
            string why;
            const bool read = TryReadDngInfo(path, info, why);
            budget.Check();
            return read ? std::wstring() : std::wstring(why.c_str());
        } catch (const KYV::exception& e) {
            return e.describe().c_str();
        }
    });
}

// range(0) offsets aimed at one directory of range(1) private tags.
void BM_OpenDngAimedSubIfds(benchmark::State& state) {
    open_dng_once(state, scratch(L"aimed.dng"),
                  devkit::DngSubIfdsAimedAtOnePlace(static_cast<size_t>(state.range(0)),
                                                    static_cast<size_t>(state.range(1))));
}
BENCHMARK(BM_OpenDngAimedSubIfds)
    ->Args({128, 512})
    ->Args({512, 512})
    ->Args({512, 2048})
    ->Args({2048, 8192})
    ->Args({16384, 2048})
    ->Args({65535, 2048})
    ->Args({512, 24000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// range(0) distinct directories, each of range(1) private tags: the library registers the tags of
// every directory it reads anew, in time that grows faster than the directory.
void BM_OpenDngDistinctSubIfds(benchmark::State& state) {
    open_dng_once(state, scratch(L"distinct.dng"),
                  devkit::DngDistinctSubIfds(static_cast<size_t>(state.range(0)), static_cast<size_t>(state.range(1))));
}
BENCHMARK(BM_OpenDngDistinctSubIfds)
    ->Args({85, 1014})
    ->Args({340, 250})
    ->Args({1400, 50})
    ->Args({21, 1014})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// range(0) distinct directories of one entry each: the library's setting up of a directory, whatever
// it holds, many times over.
void BM_OpenDngOneEntrySubIfds(benchmark::State& state) {
    open_dng_once(state, scratch(L"one_entry.dng"), devkit::DngOneEntrySubIfds(static_cast<size_t>(state.range(0))));
}
BENCHMARK(BM_OpenDngOneEntrySubIfds)->Arg(11900)->Arg(47600)->Iterations(1)->Unit(benchmark::kMillisecond);

void write_list(const std::wstring& path, const std::vector<std::wstring>& references, bool enabled = true) {
    PlaylistDocument document;
    document.SetFilespec(path);
    for (const std::wstring& reference : references) {
        PlaylistItem item;
        item.SetReference(reference);
        item.Enable(enabled);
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
    open_once(state, std::filesystem::file_size(inner) + std::filesystem::file_size(outer), [&]() -> std::wstring {
        shell::ActivePlaylist active;
        try {
            active.Open(outer);
        } catch (const KYV::exception& e) {
            return e.describe().c_str();
        } catch (const char* why) {  // the playlist's own limits
            return std::wstring(why, why + std::strlen(why));
        }
        return {};
    });
}
BENCHMARK(BM_OpenPlaylistNamedOnEveryLine)
    ->Arg(512)
    ->Arg(1024)
    ->Arg(2048)
    ->Arg(4096)
    ->Arg(8192)
    ->Arg(16384)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The outer playlist names the inner one on each of its 4,095 rows; the inner holds range(0) rows
// naming playlists, disabled (range(1) 0) or enabled but missing (1), so that no row of it adds an
// entry: rows nothing follows, walked again from every row of the outer.
void BM_OpenPlaylistPair(benchmark::State& state) {
    const size_t rows = static_cast<size_t>(state.range(0));
    const bool missing = state.range(1) != 0;
    std::vector<std::wstring> named;
    for (size_t i = 0; i < rows; ++i) named.push_back(L"nowhere_" + std::to_wstring(i) + L".playlist");
    const std::wstring inner = scratch(L"pair_inner.playlist");
    const std::wstring outer = scratch(L"pair_outer.playlist");
    write_list(inner, named, missing);
    write_list(outer, std::vector<std::wstring>(4095, L"pair_inner.playlist"));
    open_once(state, std::filesystem::file_size(inner) + std::filesystem::file_size(outer), [&]() -> std::wstring {
        shell::ActivePlaylist active;
        try {
            active.Open(outer);
        } catch (const KYV::exception& e) {
            return e.describe().c_str();
        } catch (const char* why) {
            return std::wstring(why, why + std::strlen(why));
        }
        return active.IsEmpty() ? L"The specified playlist was empty." : L"";
    });
}
BENCHMARK(BM_OpenPlaylistPair)
    ->Args({6000, 0})
    ->Args({6000, 1})
    ->Args({26000, 0})
    ->Args({26000, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// A playlist opens as the main window opens it (AppWindow::load_playlist): read on a thread of its
// own (PlaylistReading) while the window's thread takes its messages through the same wait
// (PlaylistReading::AnswerUntilEnded). The time from a request posted as the opening starts (at
// its first count) to the window's answer to it, and to the reading's end once the answer stopped
// it as a close, an exit or a new open does, for the largest shapes of the two playlist rows above:
// range(0) 0 the playlist named on every line (16,384 lines), 1 the pair (26,000 missing rows); and
// 2, a playlist of one entry beside a narration of 625,000 cues (45 MB), the request posted at half
// the reading's work, inside the narration's reading.
// Past 0.5 s to the answer, or 1 s to the end, on the clock, it misses the goal that the window
// answers within half a second during any reading and the program ends within a second.
constexpr double kAnswerMostMilliseconds = 500.0;
constexpr double kEndMostMilliseconds = 1000.0;
constexpr UINT kRequest = WM_APP + 1;
HWND g_answering = nullptr;
uint64_t g_requestAt = UINT64_MAX;
LARGE_INTEGER g_requested{};

void add_work_requesting(uint64_t units) {
    if ((g_work += units) >= g_requestAt && g_requested.QuadPart == 0) {
        QueryPerformanceCounter(&g_requested);
        PostMessageW(g_answering, kRequest, 0, 0);
    }
}

// The narration beside the one-entry playlist: cues of 0.1 s, 0.1 s apart, each with a text of its
// own (about 73 bytes a cue).
void write_narration(const std::wstring& path, unsigned cues) {
    std::string text;
    char cue[128];
    for (unsigned i = 0; i < cues; ++i) {
        const unsigned ms = i * 200, to = ms + 100;
        const int n = std::snprintf(cue, sizeof cue,
                                    "%u\r\n%02u:%02u:%02u,%03u --> %02u:%02u:%02u,%03u\r\nsaid %u\r\n\r\n",
                                    i + 1, ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000,
                                    to / 3600000, to / 60000 % 60, to / 1000 % 60, to % 1000, i + 1);
        text.append(cue, static_cast<size_t>(n));
    }
    write_bytes(path, devkit::Bytes(text.begin(), text.end()));
}

void BM_AnswerDuringPlaylistOpen(benchmark::State& state) {
    const bool pair = state.range(0) == 1;
    const bool narrated = state.range(0) == 2;
    const size_t rows = pair ? 26000 : 16384;
    std::vector<std::wstring> named;
    for (size_t i = 0; i < rows; ++i)
        named.push_back((pair ? L"nowhere_" : L"missing_") + std::to_wstring(i) +
                        (pair ? L".playlist" : L".kyv"));
    const std::wstring inner = scratch(L"answer_inner.playlist");
    const std::wstring outer = scratch(narrated ? L"answer_narrated.playlist" : L"answer_outer.playlist");
    if (narrated) {
        const std::wstring entry = scratch(L"answer_narrated.kyv");
        write_bytes(entry, devkit::Bytes(1, 0));
        write_list(outer, {entry});
        write_narration(scratch(L"answer_narrated.narration"), 625000);
    } else {
        write_list(inner, named, true);
        write_list(outer, std::vector<std::wstring>(pair ? 4095 : rows, L"answer_inner.playlist"));
    }
    double answered = 0, ended = 0;
    auto since_request = [] {
        LARGE_INTEGER now{}, frequency{};
        QueryPerformanceCounter(&now);
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(now.QuadPart - g_requested.QuadPart) * 1000.0 / frequency.QuadPart;
    };
    auto open = [&] {
        shell::PlaylistReading reading(outer);
        reading.Start();
        bool stop = false;
        reading.AnswerUntilEnded(
            [&](MSG& message) {
                if (message.message != kRequest) return;
                answered = since_request();
                stop = true;
            },
            [&] { return stop; });
        if (stop) ended = since_request();
        try {
            reading.Take();
        } catch (const KYV::exception&) {
        } catch (const char*) {
        }
    };
    g_answering = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    const TraceSink traced = set_trace_sink([](const wchar_t*) {});
    // The whole opening's work first.
    g_work = 0;
    SetReaderWorkWatch(&add_work);
    open();
    const uint64_t whole = g_work.load();
    for (auto _ : state) {
        g_work = 0;
        g_requested.QuadPart = 0;
        g_requestAt = narrated ? whole / 2 : 1;
        answered = ended = 0;
        SetReaderWorkWatch(&add_work_requesting);
        open();
        SetReaderWorkWatch(nullptr);
        state.SetIterationTime(answered / 1000.0);
    }
    g_requestAt = UINT64_MAX;
    set_trace_sink(traced);
    DestroyWindow(g_answering);
    state.counters["answer_ms"] = answered;
    state.counters["end_ms"] = ended;
    state.counters["work"] = static_cast<double>(whole);
    if (answered > kAnswerMostMilliseconds || ended > kEndMostMilliseconds || ended == 0) {
        char error[200];
        std::snprintf(error, sizeof error,
                      "the window answers %.0f ms and the reading ends %.0f ms after a request, past %.0f "
                      "or %.0f ms (0: never)",
                      answered, ended, kAnswerMostMilliseconds, kEndMostMilliseconds);
        state.SkipWithError(error);
    }
}
BENCHMARK(BM_AnswerDuringPlaylistOpen)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Subtitles beside a clip of about range(0) KiB of the tiniest cues (a number, a time of one
// millisecond and one letter each), read as the player reads its side files, the lists freed within
// the reading's time as the player frees them when the clip closes.
void BM_OpenSideFileTinyCues(benchmark::State& state) {
    const size_t target = static_cast<size_t>(state.range(0)) * 1024;
    std::string text;
    text.reserve(target + 64);
    char cue[96];
    for (unsigned i = 1; text.size() < target; ++i) {
        const unsigned ms = i * 2;
        const int n = std::snprintf(cue, sizeof cue, "%u\r\n%02u:%02u:%02u,%03u --> %02u:%02u:%02u,%03u\r\nx\r\n\r\n", i,
                                    ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000, (ms + 1) / 3600000,
                                    (ms + 1) / 60000 % 60, (ms + 1) / 1000 % 60, (ms + 1) % 1000);
        text.append(cue, static_cast<size_t>(n));
    }
    const std::wstring video = scratch(L"tiny_cues.kyv");
    const std::wstring srt = scratch(L"tiny_cues.srt");
    std::filesystem::remove(scratch(L"tiny_cues.narration"));
    write_bytes(srt, devkit::Bytes(text.begin(), text.end()));
    open_once(state, std::filesystem::file_size(srt), [&]() -> std::wstring {
        SideLists lists;
        ReadSideFiles(video, lists);
        if (lists.subtitle_file.origin() != SideFile::Origin::kRead) return lists.subtitle_file.error().c_str();
        return lists.subtitles.Count() > 0 ? L"" : L"no cues read";
    });
}
BENCHMARK(BM_OpenSideFileTinyCues)->Arg(1024)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
