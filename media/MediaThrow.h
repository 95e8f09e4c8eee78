// The media layer's errors carry the function name and line number each message has always
// carried (fixed numbers that name no line of these sources) and no file name, so a message box
// or log reads the same whatever file the code moves to.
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
