// The tests' list comparison names what is missing, what is not expected and where the order
// differs.
#include "tests/common/support/kyv_same_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Words = std::vector<std::string>;

std::string MessageOf(const testing::AssertionResult& result) { return result.message(); }

// Each row goes through SameList for its verdict and exact message, then through SameItems for the
// verdict alone. A row added here must satisfy both.
TEST(SameList, NamesWhatIsMissingWhatIsExtraAndWhereTheOrderDiffers) {
    struct Case {
        const char* name;
        Words actual, expected;
        bool same;
        const char* message;  // for SameList
    };
    const Case cases[] = {
        {"equal", {"a", "b"}, {"a", "b"}, true, ""},
        {"one missing", {"a", "c"}, {"a", "b", "c"}, false, "missing (1):\n  \"b\""},
        {"one extra", {"a", "x", "b"}, {"a", "b"}, false, "not expected (1):\n  \"x\""},
        {"both", {"a", "x"}, {"a", "b"}, false, "missing (1):\n  \"b\"\nnot expected (1):\n  \"x\""},
        {"a repeated item counts twice", {"a", "a"}, {"a"}, false, "not expected (1):\n  \"a\""},
        {"order",
         {"b", "a"},
         {"a", "b"},
         false,
         "the same items in another order: at 0 \"b\" stands where \"a\" was expected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::AssertionResult list = kyvtest::SameList(c.actual, c.expected);
        EXPECT_EQ(bool(list), c.same);
        // The whole text is compared, so a changed word, quote or line break fails the row. Equal
        // lists must give an empty message.
        EXPECT_EQ(MessageOf(list), c.message);
        // Without the order, only the order case passes besides the equal one.
        const bool sameItems = c.same || std::string(c.name) == "order";
        // SameItems ignores order but still counts repeats: {"a", "a"} against {"a"} must fail
        // here too.
        EXPECT_EQ(bool(kyvtest::SameItems(c.actual, c.expected)), sameItems);
    }
}

TEST(SameList, DescribesItemsByTheGivenFunction) {
    const std::vector<int> actual = {1, 2}, expected = {1, 3};
    const auto result =
        kyvtest::SameList(actual, expected, [](int v) { return "item " + std::to_string(v); });
    // The 1 on both sides pairs off, leaving 3 only in expected and 2 only in actual. The
    // function's text appears as returned, without the quotes that strings get.
    EXPECT_EQ(MessageOf(result), "missing (1):\n  item 3\nnot expected (1):\n  item 2");
}

}  // namespace
