#pragma once
// The heap in use and its peak in a test program, counted as the dump program counts it (the
// program links with --wrap=malloc,--wrap=calloc,--wrap=realloc,--wrap=free). Include it in one
// source of the program.
#include "mkv/mkvdump/mkvdump_heap.h"

namespace mkvtool {
using namespace mkvdump;
}  // namespace mkvtool
