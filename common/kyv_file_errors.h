// What went wrong with a file, in words a person can act on.
#pragma once

#include "common/kyv_string.h"

namespace KYV {

// The cause of a failed file operation from its system error code: "no space is left on the
// disk", "the file is read-only", "the file is in use by another program", "the folder does not
// exist" and so on. An access refusal is told apart by looking at the file and its folder; a code
// with no words of ours gets the system's own text.
string file_error_cause(unsigned long code, const string& path);

// what, then the file and the cause: `what ("path": cause)`.
string file_error_text(const wchar_t* what, const string& path, unsigned long code);

// The system error code behind the C run time's last failure: its own record of the system's
// code, else one matching errno.
unsigned long runtime_error_code();

}  // namespace KYV
