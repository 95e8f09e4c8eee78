#pragma once
// The command line names at most one file: the whole text is the path, optionally inside double
// quotes.

#include "common/kyv_string.h"

namespace KYV::shell {

// The path the command line names. A leading double quote is dropped, and a closing one only when
// it is there: "C:\a b.kyv" and "C:\a.kyv (without its closing quote) both give the path inside;
// a lone quote gives an empty path.
KYV::string CommandLinePath(const KYV::string& commandLine);

}  // namespace KYV::shell
