// The worker: runs the inputs of its range one after another, announcing each on the shared page
// before it runs, so that whatever ends the process is pinned on that input.

#include <windows.h>

#include <cstdio>
#include <exception>
#include <fstream>

#include "fuzz/driver/FuzzDriver.h"
#include "fuzz/driver/FuzzMutator.h"
#include "fuzz/driver/FuzzShared.h"

namespace KYV::fuzz {

namespace {

SharedState* g_state = nullptr;

[[noreturn]] void Unexpected() {
    if (g_state != nullptr) g_state->reason = kException;
    TerminateProcess(GetCurrentProcess(), kExitException);
    for (;;) {
    }
}

}  // namespace

int RunWorker(const Options& options, const std::string& sharedName, uint64_t to) {
    const TargetInfo* target = FindTarget(options.target);
    if (target == nullptr) return 2;
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, sharedName.c_str());
    if (mapping == nullptr) return 2;
    g_state =
        static_cast<SharedState*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(SharedState)));
    if (g_state == nullptr) return 2;
    InstallCrashReporting(g_state);
    std::set_terminate(Unexpected);

    std::vector<Bytes> corpus = LoadCorpus(*target, options.corpusFolders);
    Bytes fileInput;
    if (!options.inputFile.empty()) {
        std::ifstream in(options.inputFile, std::ios::binary);
        fileInput.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (target->prepare != nullptr) target->prepare();
    // The cap counts the target's memory, not the corpus the worker holds.
    SetMemoryCap(options.memoryCapBytes, g_state);
    for (uint64_t iteration = options.firstIteration; iteration < to && !g_state->stop; ++iteration) {
        Bytes input =
            options.inputFile.empty() ? MakeInput(corpus, *target, options.seed, iteration) : fileInput;
        // A reader held to the input rule may hold no more for this input than its size allows.
        if (target->memoryCap == kMemoryFollowsInput && options.memoryCapBytes != 0)
            SetInputMemoryCap(InputMemoryCap(input.size()));
        // Nor do more work for it than its cap allows.
        const uint64_t workCap = WorkCapOf(*target, input.data(), input.size());
        SetInputWorkCap(workCap, g_state);
        g_state->iteration = iteration;
        g_state->startedTick = GetTickCount64();
        g_state->running = 1;
        try {
            target->run(input.data(), input.size());
        } catch (...) {
            Unexpected();
        }
        g_state->running = 0;
        if (workCap != 0) {
            const uint64_t ppm = static_cast<uint64_t>(1e6 * double(InputWork()) / double(CurrentInputWorkCap()));
            if (ppm > g_state->peakWorkPpm) {
                g_state->peakWorkPpm = ppm;
                g_state->peakWorkIteration = iteration;
            }
        }
        g_state->completed = iteration + 1;
    }
    return 0;
}

}  // namespace KYV::fuzz
