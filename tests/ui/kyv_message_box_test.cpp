/*
 * Checks message boxes without showing one: a recorder stands in for the system's box while it
 * lives, keeps what each call passed and supplies the answer. The first test covers the recorder
 * itself, and the parameterised one throws errors of several types and compares the text shown for
 * each.
 */
#include "ui/kyv_message_box.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "common/kyv_error.h"
#include "kyv_message_box_recorder.h"

namespace {

using kyvtest::MessageBoxRecorder;

TEST(MessageBoxFunction, TheReplacementRecordsAndAnswers) {
    MessageBoxRecorder boxes;
    // The prepared answer serves one box; the next gets IDOK.
    boxes.Answer(IDNO);
    EXPECT_EQ(KYV::ShowMessageBox(nullptr, L"Replace it?", L"Confirm Save", MB_YESNO), IDNO);
    EXPECT_EQ(KYV::ShowMessageBox(nullptr, L"Done.", L"Info", MB_OK), IDOK);
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, L"Replace it?");
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Confirm Save");
    EXPECT_EQ(boxes.Boxes()[0].type, UINT(MB_YESNO));
}

struct ErrorCase {
    const char* name;
    // A callable rather than a stored value, because each case throws a different type.
    std::function<void()> thrower;
    const wchar_t* text;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ErrorBoxes : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorBoxes, ShowTheErrorAsTheUserFacingEntriesDo) {
    MessageBoxRecorder boxes;
    try {
        GetParam().thrower();
    } catch (...) {
        // Called inside the handler, because the error is taken from the exception being handled.
        // Had nothing been thrown, no box would be recorded and the size check would fail.
        KYV::ShowCurrentErrorMessage(nullptr);
    }
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, L"Error");
    EXPECT_EQ(boxes.Boxes()[0].text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ErrorBoxes,
    testing::Values(
        ErrorCase{"Family", [] { throw KYV::data_exception(L"bad frame", L"Unknown file", 12, "Decode"); },
                  L"Unknown file(12), Decode: data error: bad frame"},
        ErrorCase{"NarrowText", [] { throw "cannot open or create registry key"; },
                  L"cannot open or create registry key"},
        ErrorCase{"WideText", [] { throw L"unsupported file format"; }, L"unsupported file format"},
        ErrorCase{"StringObject", [] { throw KYV::string(L"'x' is not an integer"); },
                  L"'x' is not an integer"},
        ErrorCase{"Other", [] { throw 3.5; }, L"An unknown error occurred."}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
