// The supervisor: starts a worker process on the remaining iterations, ends it when an input
// runs past the watchdog, and records every finding with the input it regenerates from the seed
// and the iteration.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <fstream>

#include "fuzz/driver/FuzzDriver.h"
#include "fuzz/driver/FuzzMutator.h"
#include "fuzz/driver/FuzzShared.h"

namespace KYV::fuzz {

// The names become part of the finding files' names as well as of the printed report. Values
// outside the listed kinds give "none".
const char* FindingName(FindingKind kind) {
    switch (kind) {
        case kCrash:
            return "crash";
        case kHang:
            return "hang";
        case kMemory:
            return "memory";
        case kException:
            return "exception";
        case kWork:
            return "work";
        default:
            return "none";
    }
}

namespace {

std::wstring Widen(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// Keeps a path with spaces together as one argument of the worker's command line.
std::wstring Quote(const std::wstring& text) { return L"\"" + text + L"\""; }

// Owns the named mapping and its view, through which a worker reports back. The name joins the
// process ID and a counter, so supervisors running side by side, or several pages in one process,
// get different names. It cannot be copied, because two destructors would then release the same
// view and handle.
class SharedPage {
public:
    SharedPage() {
        static int counter = 0;
        m_name = "Local\\kyv_fuzz_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter);
        m_mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(SharedState),
                                       m_name.c_str());
        if (m_mapping == nullptr) throw std::runtime_error("cannot make the shared page");
        m_state = static_cast<SharedState*>(
            MapViewOfFile(m_mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedState)));
        if (m_state == nullptr) throw std::runtime_error("cannot map the shared page");
    }
    ~SharedPage() {
        UnmapViewOfFile(m_state);
        CloseHandle(m_mapping);
    }
    SharedPage(const SharedPage&) = delete;
    SharedPage& operator=(const SharedPage&) = delete;

    SharedState* State() { return m_state; }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    HANDLE m_mapping = nullptr;
    SharedState* m_state = nullptr;
};

// Starts this program as a worker on [from, to).
HANDLE StartWorker(const Options& options, const std::string& shared, uint64_t from, uint64_t to) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The worker gets the page by name, as no handles are inherited, and the seed, corpus folders
    // and range that let both sides make the same inputs. The time limit is not passed on:
    // Supervise enforces it from outside.
    std::wstring command = Quote(self) + L" worker " + Widen(options.target) + L" --shared " + Widen(shared) +
                           L" --seed " + std::to_wstring(options.seed) + L" --from " + std::to_wstring(from) +
                           L" --to " + std::to_wstring(to) + L" --memcap-bytes " +
                           std::to_wstring(options.memoryCapBytes);
    for (const auto& folder : options.corpusFolders) command += L" --corpus " + Quote(Widen(folder));
    if (!options.inputFile.empty()) command += L" --input " + Quote(Widen(options.inputFile));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        throw std::runtime_error("cannot start a worker process");
    // Only the process handle is needed from here on; it passes to the caller, which must close
    // it.
    CloseHandle(process.hThread);
    return process.hProcess;
}

// Copied out of the shared page before the next worker's start clears it. A hang leaves the last
// three fields at zero.
struct Finding {
    FindingKind kind;
    uint64_t iteration;
    uint32_t exitCode;
    uint32_t exceptionCode;
    uint64_t requestedBytes;
    uint64_t workUnits;
};

// Writes the input and a text report under the target's folder. The input does not come from the
// worker but is made again, so corpus must have the same entries in the same order as the
// worker's.
void Record(const Options& options, const TargetInfo& target, const std::vector<Bytes>& corpus,
            const Finding& f) {
    // For example hang-seed7-iteration42; recording the same kind, seed and iteration again
    // overwrites the earlier files.
    std::string base = std::string(FindingName(f.kind)) + "-seed" + std::to_string(options.seed) +
                       "-iteration" + std::to_string(f.iteration);
    std::filesystem::path folder = std::filesystem::path(options.findings) / target.name;
    std::filesystem::create_directories(folder);
    Bytes input;
    if (!options.inputFile.empty()) {
        std::ifstream in(options.inputFile, std::ios::binary);
        input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    } else {
        input = MakeInput(corpus, target, options.seed, f.iteration);
    }
    std::ofstream(folder / (base + ".bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    std::ofstream text(folder / (base + ".txt"));
    // std::hex stays in force on the stream, so std::dec has to come back before the byte and work
    // counts.
    text << "target " << target.name << "\nkind " << FindingName(f.kind) << "\nseed " << options.seed
         << "\niteration " << f.iteration << "\nexit code 0x" << std::hex << f.exitCode
         << "\nexception code 0x" << f.exceptionCode << std::dec << "\nrequested bytes " << f.requestedBytes
         << "\nwork units " << f.workUnits << " (cap " << WorkCapOf(target, input.data(), input.size()) << ")"
         << "\ninput bytes " << input.size() << "\nreplay: kyv_fuzz replay " << target.name << " --seed "
         << options.seed << " --iteration " << f.iteration << "\n    or: kyv_fuzz replay " << target.name
         << " --input " << base << ".bin\n";
    std::printf("FINDING %s %s seed %llu iteration %llu (exit code 0x%X): %s\n", target.name.c_str(),
                FindingName(f.kind), static_cast<unsigned long long>(options.seed),
                static_cast<unsigned long long>(f.iteration), f.exitCode,
                (folder / (base + ".bin")).string().c_str());
    std::fflush(stdout);
}

}  // namespace

// Runs one worker at a time on what is left of the range. A finding costs the worker its process,
// so a new one starts just past the input at fault: a crash at 250 in [0, 1000) counts 251 inputs
// and the next worker gets [251, 1000). The loop ends when a worker exits with code 0, or when the
// range, the time or the allowed number of findings runs out.
RunResult Supervise(const Options& options) {
    const TargetInfo* target = FindTarget(options.target);
    if (target == nullptr) throw std::runtime_error("no target " + options.target);
    // Needed here only for Record; the inputs themselves run in the workers.
    std::vector<Bytes> corpus = LoadCorpus(*target, options.corpusFolders);
    auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    // Zero iterations means no end to the range, leaving the time and the findings to stop the
    // run.
    uint64_t end = options.iterations != 0 ? options.firstIteration + options.iterations : ~0ULL;
    // An input file is run once, as a range of a single iteration.
    if (!options.inputFile.empty()) end = options.firstIteration + 1;
    RunResult result;
    uint64_t next = options.firstIteration;
    SharedPage page;
    SharedState* state = page.State();
    while (next < end && result.findings < options.maxFindings) {
        if (options.seconds > 0 && elapsed() >= options.seconds) break;
        // A reason left from the last worker would mislabel the next one's exit, and an old
        // running flag and start tick could set off the watchdog at once. This must come before
        // the worker starts.
        std::memset(static_cast<void*>(state), 0, sizeof *state);
        state->completed = next;
        HANDLE worker = StartWorker(options, page.Name(), next, end);
        Finding finding{kNoFinding, 0, 0, 0, 0, 0};
        for (;;) {
            // The wait doubles as the polling interval: about every 20 ms without an exit, the
            // watchdog and the time limit are looked at.
            if (WaitForSingleObject(worker, 20) == WAIT_OBJECT_0) {
                DWORD code = 0;
                GetExitCodeProcess(worker, &code);
                if (code != 0) {
                    // A worker that ended with a non-zero code but left no reason counts as a
                    // crash, so an exit that bypassed its own reporting is still recorded.
                    FindingKind kind =
                        state->reason != kNoFinding ? static_cast<FindingKind>(state->reason) : kCrash;
                    finding = {kind,
                               state->iteration,
                               code,
                               state->exceptionCode,
                               state->requestedBytes,
                               state->workUnits};
                }
                break;
            }
            // The start tick matters only while an input runs, hence the running check first.
            if (state->running && GetTickCount64() - state->startedTick > options.timeoutMs) {
                uint64_t iteration = state->iteration;
                TerminateProcess(worker, kExitHang);
                // TerminateProcess returns before the process is gone; waiting makes sure that it
                // no longer writes to the page when the next pass clears it.
                WaitForSingleObject(worker, INFINITE);
                finding = {kHang, iteration, kExitHang, 0, 0, 0};
                break;
            }
            // Only a request: the worker may finish its current input, and the loop keeps waiting
            // with the watchdog still in force.
            if (options.seconds > 0 && elapsed() >= options.seconds) state->stop = 1;
        }
        CloseHandle(worker);
        // Taken before the page is cleared again; on a tie the earlier iteration stays.
        if (state->peakWorkPpm > result.peakWorkPpm) {
            result.peakWorkPpm = state->peakWorkPpm;
            result.peakWorkIteration = state->peakWorkIteration;
        }
        if (finding.kind == kNoFinding) {
            result.inputsRun += state->completed - next;
            next = state->completed;
            break;  // the worker ran to the end or was stopped in time
        }
        // Counts the input at fault too, hence the + 1.
        result.inputsRun += finding.iteration + 1 - next;
        ++result.findings;
        Record(options, *target, corpus, finding);
        // Skips the input at fault, which would otherwise stop the next worker in the same place.
        next = finding.iteration + 1;
    }
    result.seconds = elapsed();
    // peakWorkPpm is in millionths, so 250000 prints as 0.25 of the cap.
    if (!options.quiet)
        std::printf("%s: %llu inputs from seed %llu in %.1f s, %llu findings; work at most %.3g of its cap "
                    "(iteration %llu)\n",
                    target->name.c_str(), static_cast<unsigned long long>(result.inputsRun),
                    static_cast<unsigned long long>(options.seed), result.seconds,
                    static_cast<unsigned long long>(result.findings), result.peakWorkPpm / 1e6,
                    static_cast<unsigned long long>(result.peakWorkIteration));
    std::fflush(stdout);
    return result;
}

}  // namespace KYV::fuzz
