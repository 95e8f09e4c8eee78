#pragma once
// Failure messages show KYV::string as text rather than as a list of characters.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "common/kyv_string.h"

namespace KYV {

inline void PrintTo(const string& text, std::ostream* os) {
    *os << ::testing::PrintToString(static_cast<const std::wstring&>(text));
}

}  // namespace KYV
