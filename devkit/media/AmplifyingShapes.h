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

// As above, but each of the directories entries of the SubIFDs list (at most 65,535) is a
// directory of its own, with privateTags private tags (at most 25,000) beside a preview's entries:
// the library reads and registers every one of them, and the file has no main image.
Bytes DngDistinctSubIfds(size_t directories, size_t privateTags);

// A DNG first directory as above whose SubIFDs list names directories directories (at most 65,535)
// of one entry each (NewSubFileType 1), 18 bytes a directory: what the library does to set up any
// directory it reads, many times over, and the file has no main image.
Bytes DngOneEntrySubIfds(size_t directories);

}  // namespace KYV::devkit
