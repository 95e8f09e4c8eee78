#pragma once
// The command line of the programs that pull a file's frames through the reader (the options of
// the pull, any options of the program's own, then the files) and their run over the files.
#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_trace.h"

namespace mkvdump {

struct PullOptions {
    bool readAhead = false;    // --read-ahead: the file behind the read-ahead stream
    bool interleaved = false;  // --interleaved: the tracks' frames in time order, without seeks
    bool seeks = false;        // --seeks: every cue's track sought to its time
};

// The files named on the command line, with the pull's options set in pull. An argument that is
// none of them goes first to more(argument, index), which says whether it took it (it may move
// the index past a value of its own). Without a file, usage is printed and the list is empty.
template <class More>
std::vector<std::wstring> PullArguments(int argc, wchar_t** argv, PullOptions& pull, const char* usage, More more) {
    std::vector<std::wstring> files;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--read-ahead")
            pull.readAhead = true;
        else if (arg == L"--interleaved")
            pull.interleaved = true;
        else if (arg == L"--seeks")
            pull.seeks = true;
        else if (!more(arg, i))
            files.push_back(arg);
    }
    if (files.empty()) std::fprintf(stderr, "usage: %s\n", usage);
    return files;
}

// Prints each file in turn with the library's trace silenced; the first failure that escapes
// print ends the run, named on stderr, with exit code 1.
template <class Print>
int PrintEach(const std::vector<std::wstring>& files, Print print) {
    KYV::TraceVisibilityChange quiet(false);
    for (const std::wstring& path : files) {
        try {
            print(path);
        } catch (const KYV::exception& e) {
            std::fwprintf(stderr, L"%ls: %ls\n", path.c_str(), e.describe().c_str());
            return 1;
        } catch (const std::exception& e) {
            std::fwprintf(stderr, L"%ls: %hs\n", path.c_str(), e.what());
            return 1;
        }
    }
    return 0;
}

}  // namespace mkvdump
