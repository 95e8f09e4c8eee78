/*
 * Checks the exception family and the macros that throw it. An exception describes itself in wide
 * text, with its category and place, and also keeps shorter narrow copies of message, file and
 * function. A table builds one object of each listed class and compares its category text, and
 * further tests cover copying, prepending, appending and long input. The throw tests send trace
 * output into g_traced and compare it with the description of the exception they catch.
 */
#include "common/kyv_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/kyv_trace.h"

namespace {

// Global because the trace sink is a plain function and cannot carry a test object with it. SetUp
// clears it before each throw test.
std::vector<std::wstring> g_traced;

void capture(const wchar_t* line) { g_traced.emplace_back(line); }

struct CategoryCase {
    const char* name;
    std::function<KYV::exception(const wchar_t*)> make;
    // The full text expected before the message, with the most derived class first.
    const wchar_t* categories;
};

// Returning an E as KYV::exception by value slices it down to the base. The table thus also shows
// that the category text is held in the base part and does not come from an override in the
// derived class, which would be lost here.
template <typename E>
std::function<KYV::exception(const wchar_t*)> maker() {
    return [](const wchar_t* text) -> KYV::exception { return E(text, L"Unknown file", 1, "f"); };
}

// GoogleTest finds this overload by argument lookup and prints the case name in place of raw
// bytes.
void PrintTo(const CategoryCase& c, std::ostream* os) { *os << c.name; }

class Categories : public testing::TestWithParam<CategoryCase> {};

// The class texts stand before the message, as in "file not found: I/O error: T", while the narrow
// message stays the bare T.
TEST_P(Categories, MessageReadsFromClassOutwards) {
    const KYV::exception e = GetParam().make(L"T");
    EXPECT_EQ(e.describe_simple(), std::wstring(GetParam().categories) + L"T");
    EXPECT_STREQ(e.narrow_message(), "T");
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits and
// underscores. The texts are compared exactly, so a changed class text needs its row changed too.
const CategoryCase kCategories[] = {
    {"root", maker<KYV::exception>(), L""},
    {"io", maker<KYV::io_exception>(), L"I/O error: "},
    {"data", maker<KYV::data_exception>(), L"data error: "},
    {"library", maker<KYV::library_exception>(), L"library error: "},
    {"timeout", maker<KYV::timeout_exception>(), L"timeout occurred: "},
    {"variant", maker<KYV::variant_exception>(), L"Variant error: "},
    {"overflow", maker<KYV::overflow_exception>(), L"overflow: "},
    {"bad_pointer", maker<KYV::bad_pointer_exception>(), L"the pointer is bad: "},
    {"range", maker<KYV::range_check_exception>(), L"out of range: "},
    {"typecast", maker<KYV::cant_typecast_exception>(), L"cannot cast or convert object to desired type: "},
    {"media", maker<KYV::media_library_exception>(), L"media library error: "},
    {"memory", maker<KYV::out_of_memory_exception>(), L"out of memory: "},
    {"divide", maker<KYV::divide_by_zero_exception>(), L"cannot divide by zero: "},
    {"window_class", maker<KYV::cant_register_window_class>(), L"can't register window class: "},
    {"initialized", maker<KYV::variable_already_initialized_exception>(),
     L"variable has already been initialized: "},
    {"thread", maker<KYV::cant_create_thread>(), L"can't create thread: "},
    {"bad_filename", maker<KYV::bad_filename>(), L"bad filename: I/O error: "},
    {"not_found", maker<KYV::file_not_found>(), L"file not found: I/O error: "},
    {"open", maker<KYV::cant_open_file>(), L"can't open file: I/O error: "},
    {"read", maker<KYV::cant_read_file>(), L"can't read file: I/O error: "},
    {"write", maker<KYV::cant_write_file>(), L"can't write file: I/O error: "},
    {"seek", maker<KYV::cant_seek_file>(), L"can't seek in file: I/O error: "},
    {"copy", maker<KYV::cant_copy_file>(), L"can't copy file: I/O error: "},
    {"mark", maker<KYV::cant_get_file_mark>(), L"can't get file mark: I/O error: "},
    {"size", maker<KYV::cant_determine_file_size>(), L"can't determine file size: I/O error: "},
    {"filetype", maker<KYV::bad_filetype_exception>(), L"file type is not what was expected: I/O error: "},
    {"partial", maker<KYV::partial_read_exception>(), L"full read failed: partial read instead: I/O error: "},
    {"eof", maker<KYV::unexpected_eof_exception>(), L"unexpected end of file reached: I/O error: "},
    {"stream", maker<KYV::cant_read_stream_exception>(), L"can't read stream: I/O error: "},
    {"lib_init", maker<KYV::lib_not_initialized_exception>(), L"library is not initialized: library error: "},
    {"variant_null", maker<KYV::variant_null_exception>(), L"variant is null: Variant error: "},
    {"type_request", maker<KYV::incorrect_type_request_exception>(),
     L"type requested does not match type stored: Variant error: "},
    {"null_pointer", maker<KYV::null_pointer_exception>(), L"the pointer is bad: the pointer is bad: "},
    {"to_int", maker<KYV::cant_convert_to_int_exception>(),
     L"string cannot be converted to int: cannot cast or convert object to desired type: "},
    {"image", maker<KYV::video_is_image>(),
     L"video is actually a still image (filename not using ZOM extension?): media library error: "},
    {"stream_missing", maker<KYV::media_stream_not_found>(),
     L"media stream not found: media library error: "},
    {"key_frame", maker<KYV::media_sample_not_key_frame>(),
     L": media sample is not a key frame: media library error: "},
    {"scaling", maker<KYV::scaling_ratio_not_supported_exception>(),
     L"this scaling ratio is not supported: media library error: "},
};

INSTANTIATE_TEST_SUITE_P(Family, Categories, testing::ValuesIn(kCategories),
                         [](const testing::TestParamInfo<CategoryCase>& info) { return info.param.name; });

TEST(Exception, DescribeIsLocationThenMessage) {
    const KYV::exception e(L"M", L"Unknown file", 23, "Rect");
    EXPECT_EQ(e.describe(), L"Unknown file(23), Rect: M");
    // Asked twice to show that describing leaves the exception as it was and does not add the
    // place again.
    EXPECT_EQ(e.describe(), L"Unknown file(23), Rect: M");
    EXPECT_EQ(e.location(), L"Unknown file(23), Rect");
    EXPECT_EQ(e.severity(), 0);
    EXPECT_EQ(e.line(), 23);
    EXPECT_STREQ(e.narrow_file(), "Unknown file");
    EXPECT_STREQ(e.function(), "Rect");
}

TEST(Exception, CopyKeepsEveryField) {
    KYV::cant_open_file original(L"a.txt", L"Unknown file", 7, "Open");
    // Changes the text after construction, so a copy made from the constructor arguments alone
    // would be found out.
    original.prepend(L"ctx");
    const KYV::cant_open_file copy(original);
    EXPECT_EQ(copy.describe(), original.describe());
    EXPECT_EQ(copy.describe_simple(), original.describe_simple());
    EXPECT_STREQ(copy.narrow_message(), original.narrow_message());
    EXPECT_STREQ(copy.narrow_file(), original.narrow_file());
    EXPECT_STREQ(copy.function(), original.function());
    EXPECT_EQ(copy.line(), 7);
    // The move also slices to the base class, and the text must survive that. It is compared with
    // copy because original may have been emptied.
    KYV::exception moved(std::move(original));
    EXPECT_EQ(moved.describe_simple(), copy.describe_simple());
}

TEST(Exception, PrependWideAndNarrow) {
    KYV::exception e(L"m", L"F", 1, "f");
    e.prepend(L"wide");
    // A later prepend goes in front of an earlier one, joined by a colon and a blank. The byte E9
    // widens to U+00E9, and the narrow message keeps its first text.
    e.prepend("narrow\xE9");
    EXPECT_EQ(e.describe_simple(), L"narrow\u00e9: wide: m");
    EXPECT_STREQ(e.narrow_message(), "m");
}

TEST(Exception, AppendAddsOtherDescription) {
    KYV::exception a(L"first", L"Unknown file", 1, "A");
    const KYV::data_exception b(L"second", L"Unknown file", 2, "B");
    // What is added is the other's full description, place included, on a new line. The operator
    // returns its left operand.
    KYV::exception& r = (a += b);
    EXPECT_EQ(&r, &a);
    EXPECT_EQ(a.describe_simple(), L"first\nUnknown file(2), B: data error: second");
    a.append(b);
    EXPECT_EQ(a.describe_simple(), L"first\n" + b.describe() + L"\n" + b.describe());
}

TEST(Exception, NonAsciiStaysWideBecomesUnderscoreNarrow) {
    const KYV::exception e(L"caf\u00e9", L"d\u00e9.txt", 3, "f");
    EXPECT_EQ(e.describe_simple(), L"caf\u00e9");
    EXPECT_EQ(e.describe(), L"d\u00e9.txt(3), f: caf\u00e9");
    // Each character outside ASCII becomes one underscore in the narrow copies, so "café" keeps
    // its length of four.
    EXPECT_STREQ(e.narrow_message(), "caf_");
    EXPECT_STREQ(e.narrow_file(), "d_.txt");
}

TEST(Exception, LongTextsAreBoundedAndDescribeNeverThrows) {
    const std::wstring message(5000, L'm');
    const std::wstring file(3000, L'f');
    const std::string function(300, 'g');
    const KYV::io_exception e(message.c_str(), file.c_str(), -4, function.c_str());
    // The narrow copies are cut at 1023 characters for message and file and at 127 for the
    // function. The description below still holds all 5000, 3000 and 300.
    EXPECT_EQ(std::strlen(e.narrow_message()), 1023u);
    EXPECT_EQ(std::strlen(e.narrow_file()), 1023u);
    EXPECT_EQ(std::strlen(e.function()), 127u);
    const std::wstring expected =
        file + L"(-4), " + std::wstring(function.begin(), function.end()) + L": I/O error: " + message;
    EXPECT_EQ(e.describe(), expected);
}

class ThrowConvention : public testing::Test {
protected:
    void SetUp() override {
        g_traced.clear();
        // Kept so that TearDown can put it back, which GoogleTest runs even after a failed check.
        m_previous = KYV::set_trace_sink(&capture);
    }
    void TearDown() override { KYV::set_trace_sink(m_previous); }

private:
    KYV::TraceSink m_previous = nullptr;
};

int g_throwLine = 0;

void SetHours() {
    // The throw must stay on the line directly below, since __LINE__ + 1 names that line; anything
    // put between the two breaks the check of e.line().
    g_throwLine = __LINE__ + 1;
    KYV_THROW(KYV::range_check_exception, L"100%s of %d");
}

int TimeFromString(const KYV::string& text) {
    // c_str is needed because a class object cannot be read by a %s conversion. An empty text
    // passes through and returns 0.
    if (!text.empty()) KYV_THROW(KYV::data_exception, KYV::string().format(L"bad time '%s'", text.c_str()));
    return 0;
}

void Quiet() { KYV_THROW_NOTRACE(KYV::variant_null_exception, L"q"); }

TEST_F(ThrowConvention, BuildsTracesAndThrowsTheBuiltClass) {
    try {
        SetHours();
        FAIL() << "no throw";
    } catch (const KYV::exception& e) {
        // The handler takes the base class by reference, so the cast sees the true type of the
        // thrown object and would fail had it been sliced.
        EXPECT_NE(dynamic_cast<const KYV::range_check_exception*>(&e), nullptr);
        EXPECT_EQ(e.line(), g_throwLine);
        EXPECT_STREQ(e.function(), "SetHours");
        const std::wstring expected =
            L"Unknown file(" + std::to_wstring(g_throwLine) + L"), SetHours: out of range: 100%s of %d";
        EXPECT_EQ(e.describe(), expected);
        // Traced literally: the "%s" and "%d" were never read as conversions.
        EXPECT_EQ(g_traced, std::vector<std::wstring>{expected + L"\n"});
    }
}

TEST_F(ThrowConvention, AcceptsStringMessage) {
    try {
        TimeFromString(L"25:61");
        FAIL() << "no throw";
    } catch (const KYV::data_exception& e) {
        EXPECT_EQ(e.describe_simple(), L"data error: bad time '25:61'");
        EXPECT_STREQ(e.function(), "TimeFromString");
        EXPECT_STREQ(e.narrow_message(), "bad time '25:61'");
    }
    ASSERT_EQ(g_traced.size(), 1u);
}

TEST_F(ThrowConvention, NoTraceThrowsWithoutWriting) {
    // Quiet throws variant_null_exception; expecting variant_exception also shows that a handler
    // for the base class catches it.
    EXPECT_THROW(Quiet(), KYV::variant_exception);
    EXPECT_TRUE(g_traced.empty());
}

TEST_F(ThrowConvention, HiddenTraceStillThrows) {
    // Needs a name to live until the end of the test; a temporary would be gone before the throw.
    // The capturing sink is still set, so an empty g_traced shows that hidden output never reaches
    // it.
    KYV::TraceVisibilityChange hide(false);
    EXPECT_THROW(SetHours(), KYV::range_check_exception);
    EXPECT_TRUE(g_traced.empty());
}

TEST_F(ThrowConvention, LongMessageIsTracedWhole) {
    // 4000 characters are far more than the 1023 of the narrow copy, so the trace has to be built
    // from the wide text.
    const std::wstring message(4000, L'z');
    try {
        KYV_THROW(KYV::io_exception, message);
    } catch (const KYV::io_exception& e) {
        // ASSERT because the next line reads the first entry, which would not exist if nothing had
        // been traced.
        ASSERT_EQ(g_traced.size(), 1u);
        EXPECT_EQ(g_traced[0], e.describe() + L"\n");
    }
}

}  // namespace
