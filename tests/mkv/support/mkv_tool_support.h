#pragma once
// What the Matroska test programs print with: the dump program's MD5 of frame bytes and its JSON
// texts and bytes.
#include "mkv/mkvdump/mkvdump_output.h"

namespace mkvtool {
using namespace mkvdump;
}  // namespace mkvtool
