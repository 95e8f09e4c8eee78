// The command line of the fuzz driver.
//
//   kyv_fuzz list
//   kyv_fuzz run TARGET [--seed N] [--iterations N] [--seconds N] [--timeout-ms N] [--memcap-mb N]
//                       [--findings DIR] [--corpus DIR]... [--max-findings N]
//   kyv_fuzz replay TARGET (--seed N --iteration N | --input FILE) [--timeout-ms N] [--memcap-mb N]
//   kyv_fuzz ci [--only TARGET] [--part K/N] [--findings DIR] [--timeout-ms N] [--scale X]
//                                        every target (or one) briefly, fixed seeds; --part runs
//                                        the K-th of N equal runs of each target's inputs
//
// Exit code: 0 without findings, 1 with findings, 2 for a wrong command line.

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/driver/FuzzDriver.h"

using namespace KYV::fuzz;

namespace {

// The seed of every brief run: CI runs the same inputs every time.
constexpr uint64_t kCiSeed = 20240601;

int Usage() {
    std::fprintf(
        stderr,
        "usage: kyv_fuzz list | run TARGET [options] | replay TARGET (--seed N --iteration N | --input FILE)"
        " | ci [options]\n");
    return 2;
}

uint64_t Number(const char* text) {
    char* end = nullptr;
    unsigned long long value = std::strtoull(text, &end, 0);
    if (end == text || *end != 0) throw std::invalid_argument(std::string("not a number: ") + text);
    return value;
}

// Reads the options after the command (and its target); the worker's own ones too.
void ParseOptions(int argc, char** argv, int first, Options& options, std::string& shared, uint64_t& to,
                  double& scale) {
    for (int i = first; i < argc; ++i) {
        std::string name = argv[i];
        if (i + 1 >= argc) throw std::invalid_argument("missing value of " + name);
        const char* value = argv[++i];
        if (name == "--seed")
            options.seed = Number(value);
        else if (name == "--iterations")
            options.iterations = Number(value);
        else if (name == "--seconds")
            options.seconds = std::atof(value);
        else if (name == "--timeout-ms")
            options.timeoutMs = static_cast<uint32_t>(Number(value));
        else if (name == "--memcap-mb")
            options.memoryCapBytes = Number(value) << 20;
        else if (name == "--memcap-bytes")
            options.memoryCapBytes = Number(value);
        else if (name == "--findings")
            options.findings = value;
        else if (name == "--corpus")
            options.corpusFolders.push_back(value);
        else if (name == "--max-findings")
            options.maxFindings = Number(value);
        else if (name == "--iteration" || name == "--from")
            options.firstIteration = Number(value);
        else if (name == "--to")
            to = Number(value);
        else if (name == "--input")
            options.inputFile = value;
        else if (name == "--shared")
            shared = value;
        else if (name == "--scale")
            scale = std::atof(value);
        else
            throw std::invalid_argument("unknown option " + name);
    }
}

int List() {
    for (const auto& target : Targets())
        std::printf("%-10s %s (CI: %llu inputs)\n", target.name.c_str(), target.description.c_str(),
                    static_cast<unsigned long long>(target.ciIterations));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    std::string command = argv[1];
    try {
        Options options;
        std::string shared;
        uint64_t to = ~0ULL;
        double scale = 1.0;
        if (command == "list") return List();
        if (command == "ci") {
            // --only names one target, so that CTest can run the targets side by side, each with
            // a time limit of its own; --part K/N one of N runs that share a target's inputs (each
            // input follows from the seed and its number alone), side by side too.
            std::string only;
            uint64_t part = 1, parts = 1;
            std::vector<char*> rest(argv, argv + argc);
            for (size_t i = 2; i + 1 < rest.size();) {
                if (std::strcmp(rest[i], "--only") == 0) {
                    only = rest[i + 1];
                } else if (std::strcmp(rest[i], "--part") == 0) {
                    const std::string text = rest[i + 1];
                    const size_t slash = text.find('/');
                    if (slash == std::string::npos) throw std::invalid_argument("--part takes K/N");
                    part = Number(text.substr(0, slash).c_str());
                    parts = Number(text.substr(slash + 1).c_str());
                    if (part < 1 || part > parts) throw std::invalid_argument("--part K/N needs 1 <= K <= N");
                } else {
                    ++i;
                    continue;
                }
                rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i), rest.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            }
            if (!only.empty() && FindTarget(only) == nullptr) {
                std::fprintf(stderr, "no target %s; kyv_fuzz list shows them\n", only.c_str());
                return 2;
            }
            ParseOptions(static_cast<int>(rest.size()), rest.data(), 2, options, shared, to, scale);
            uint64_t findings = 0;
            for (const auto& target : Targets()) {
                if (!only.empty() && target.name != only) continue;
                Options brief = options;
                brief.target = target.name;
                brief.seed = kCiSeed;
                uint64_t inputs = static_cast<uint64_t>(static_cast<double>(target.ciIterations) * scale);
                if (inputs == 0) inputs = 1;
                // The part's share of the inputs, [first, end): the parts together run them all.
                brief.firstIteration = inputs * (part - 1) / parts;
                const uint64_t end = inputs * part / parts;
                if (end == brief.firstIteration) continue;
                brief.iterations = end - brief.firstIteration;
                findings += Supervise(brief).findings;
            }
            return findings == 0 ? 0 : 1;
        }
        if (argc < 3) return Usage();
        options.target = argv[2];
        if (FindTarget(options.target) == nullptr) {
            std::fprintf(stderr, "no target %s; kyv_fuzz list shows them\n", options.target.c_str());
            return 2;
        }
        ParseOptions(argc, argv, 3, options, shared, to, scale);
        if (command == "worker") return RunWorker(options, shared, to);
        if (command == "run") {
            if (options.iterations == 0 && options.seconds == 0) options.seconds = 60;
            return Supervise(options).findings == 0 ? 0 : 1;
        }
        if (command == "replay") {
            options.iterations = 1;
            options.maxFindings = 1;
            return Supervise(options).findings == 0 ? 0 : 1;
        }
        return Usage();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kyv_fuzz: %s\n", e.what());
        return 2;
    }
}
