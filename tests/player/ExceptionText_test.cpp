// The text a player window shows for whatever its drawing or its frame loader caught.
#include "player/ExceptionText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/kyv_error.h"

namespace {

// The text is asked for inside the handler, while the exception is still the current one. A
// callable that returns without throwing gives "nothing thrown", which matches no expected text,
// so its case fails instead of passing unnoticed.
KYV::string TextOf(const std::function<void()>& fail) {
    try {
        fail();
    } catch (...) {
        return KYV::CurrentExceptionText();
    }
    return KYV::string(L"nothing thrown");
}

TEST(ExceptionText, NamesWhatWasThrown) {
    // Declared before the cases because the first one captures it by reference; throwing it throws
    // a copy, and the expected text comes from the same object's describe().
    const KYV::data_exception family(L"bad frame", L"Unknown file", 7, "Load");
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::wstring expected;
    } cases[] = {
        {"exception of the family", [&] { throw family; }, std::wstring(family.describe().c_str())},
        {"wide text", [] { throw L"wide text"; }, L"wide text"},
        {"narrow text", [] { throw "narrow text"; }, L"narrow text"},
        {"anything else", [] { throw 42; }, L"unknown error occurred"},
    };
    for (const Case& c : cases) EXPECT_EQ(std::wstring(TextOf(c.fail).c_str()), c.expected) << c.name;
}

}  // namespace
