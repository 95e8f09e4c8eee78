// The one way the program writes a whole file: into a temporary file beside the target, then, once
// every write, the flush to the disk and the close have succeeded, the temporary takes the
// target's place in one step. A failure at any step leaves the target as it was and removes the
// temporary. (A file changed in place, such as a header rewrite, does not come here.)
#pragma once

#include <functional>

#include "common/kyv_file_bytestream.h"
#include "common/kyv_string.h"

namespace KYV {

// Runs write on a stream onto a new temporary beside target, whose GetFilename answers target, then
// replaces target with it. Failures throw: those of the stream as it reports them, and
// cant_write_file naming target and the cause for a read-only target, a temporary that cannot be
// made and a replacement that fails.
void write_whole_file(const string& target, const std::function<void(FileByteStream&)>& write);

// Whether name (without folder) has the shape of write_whole_file's temporaries, in any letter case.
bool is_whole_file_temporary(const string& name);

// Whether name (without folder) is exactly as write_whole_file names its temporaries: only such a
// name is ever removed as an abandoned temporary.
bool is_program_temporary_name(const string& name);

// Removes the temporaries in folder that saves killed in the middle left behind. Only what is
// provably such a temporary goes: a plain file of one name (no link, no reparse point, no second
// name) named exactly as the program names them, that nothing holds open, that no write has
// touched for some minutes, and whose process is not running on this machine. Anything else stays.
// Returns how many it removed. Never throws.
int remove_abandoned_temporaries(const string& folder);

}  // namespace KYV
