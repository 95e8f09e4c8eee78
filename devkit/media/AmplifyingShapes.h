// Files whose structure is aimed many times at one place, for the checks that a reader's work
// grows no faster than its input (tests and benchmarks).
#pragma once

#include <cstddef>

#include "devkit/media/ByteBuilding.h"

namespace KYV::devkit {

// A valid DNG first directory (a preview, NewSubFileType 1) whose SubIFDs list holds offsets
// entries (at most 65,535) that all name one directory of privateTags private tags (at most
// 25,000) beside the entries of a preview: the file has no main image.
Bytes DngSubIfdsAimedAtOnePlace(size_t offsets, size_t privateTags);

}  // namespace KYV::devkit
