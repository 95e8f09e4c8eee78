#pragma once
// The driver: a supervisor process runs the inputs of a target in a worker process (the same
// program), watches it through a shared page and restarts it after each finding. A finding is
// saved with its seed and iteration, and with its input, and replays from either.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/driver/FuzzTarget.h"

namespace KYV::fuzz {

struct Options {
    std::string target;
    uint64_t seed = 1;
    uint64_t firstIteration = 0;
    uint64_t iterations = 0;  // 0: until the time is up
    double seconds = 0;       // 0: no time limit
    uint32_t timeoutMs = 5000;
    uint64_t memoryCapBytes = 512ULL << 20;
    std::string findings = "fuzz-findings";
    std::vector<std::string> corpusFolders;
    std::string inputFile;  // replay of one saved input
    uint64_t maxFindings = 10;
    bool quiet = false;
};

struct RunResult {
    uint64_t inputsRun = 0;
    uint64_t findings = 0;
    double seconds = 0;
    // The largest share of its work cap an input finished with (millionths), and that input.
    uint64_t peakWorkPpm = 0;
    uint64_t peakWorkIteration = 0;
};

// The target's seeds, then the files of the folders in name order.
std::vector<Bytes> LoadCorpus(const TargetInfo& target, const std::vector<std::string>& folders);

RunResult Supervise(const Options& options);
// The worker side: runs iterations [from, to) (or the input file) and reports through the page.
int RunWorker(const Options& options, const std::string& sharedName, uint64_t to);

}  // namespace KYV::fuzz
