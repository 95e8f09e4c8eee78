// The text a window shows for a failure it catches, whatever was thrown.
#pragma once

#include "common/kyv_string.h"

namespace KYV {

// For use inside a catch block: the description of the exception being handled when it is of
// the exception family, a bare wide or narrow text as it is, "unknown error occurred" otherwise.
string CurrentExceptionText();

}  // namespace KYV
