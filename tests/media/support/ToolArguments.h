#pragma once
// The first check of the media test programs: the count of the arguments they were given.
#include <cstdio>

namespace mediatest {

// True when the program was given count arguments; otherwise its usage line goes to stderr and
// the program is to end with exit code 2.
inline bool GivenArguments(int argc, int count, const char* usage) {
    if (argc == count + 1) return true;
    std::fprintf(stderr, "usage: %s\n", usage);
    return false;
}

}  // namespace mediatest
