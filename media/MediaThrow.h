// The media layer's throw sites name their function and line themselves, so that a message box
// or log shows the same place whatever file the code moves to.
#pragma once

#include "common/kyv_error.h"

namespace KYV {

template <typename E>
[[noreturn]] void media_throw(const wchar_t* message, const char* function, int line) {
    throw_traced(E(message, L"Unknown file", line, function));
}

// A file that cannot be used: data_exception "<what> '<path>'".
[[noreturn]] inline void RefuseFile(const string& what, const string& path, const char* function) {
    const string message = what + L" '" + path + L"'";
    media_throw<data_exception>(message.c_str(), function, __LINE__);
}

}  // namespace KYV
