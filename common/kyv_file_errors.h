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

// True when path names an existing file that the user marked read-only.
bool is_read_only_file(const string& path);

// Throws cant_write_file, `what ("path": the file is read-only)`, when path names an existing file
// that the user marked read-only. Every writer asks before it changes, replaces or deletes a file:
// the system may let the write through (Wine run by root ignores the attribute).
void refuse_read_only(const wchar_t* what, const string& path);

// The system error code behind the C run time's last failure: its own record of the system's
// code, else one matching errno.
unsigned long runtime_error_code();

}  // namespace KYV
