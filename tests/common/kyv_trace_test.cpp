/*
 * Redirects the trace functions' output into a vector of lines and compares what arrives there.
 * The fixture installs its sink before a test and puts the previous one back afterwards, and it
 * requires the shared settings stack to be visible at both points, so a guard left behind by one
 * test can't quietly silence the next. The remaining tests work on a settings stack of their own
 * or read the global buffer, and so need no sink.
 */
#include "common/kyv_trace.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> g_lines;

// Copies the text, so the stored line doesn't depend on what happens to the caller's buffer later.
void capture(const wchar_t* line) { g_lines.emplace_back(line); }

class Trace : public testing::Test {
protected:
    void SetUp() override {
        g_lines.clear();
        m_previous = KYV::set_trace_sink(&capture);
        // A fatal failure here skips the test body, but TearDown still runs, which is why the sink
        // is swapped and remembered first.
        ASSERT_TRUE(KYV::trace_settings_stack().IsTracingVisible());
    }
    void TearDown() override {
        KYV::set_trace_sink(m_previous);
        EXPECT_TRUE(KYV::trace_settings_stack().IsTracingVisible()) << "a guard leaked";
    }

private:
    KYV::TraceSink m_previous = nullptr;
};

TEST_F(Trace, EmptyStackWritesLine) {
    KYV::trace(L"hello %d\n", 5);
    EXPECT_EQ(g_lines, std::vector<std::wstring>{L"hello 5\n"});
}

TEST_F(Trace, FormatsWithSystemConventions) {
    // %s takes wide text and %hs narrow, and %-3s pads "x" to three columns. %%s gives a literal
    // "%s" and consumes no argument, so %I64d still reads the -1.
    KYV::trace(L"%s|%S|%ls|%hs|%-3s|%%s|%I64d|%zu", L"wide text", L"W", L"L", "narrow", L"x", int64_t{-1},
               size_t{7});
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(g_lines[0], L"wide text|W|L|narrow|x  |%s|-1|7");
}

TEST_F(Trace, OverLongLineIsCutNotThrown) {
    const std::wstring body(3000, L'k');
    EXPECT_NO_THROW(KYV::trace(L"%s", body.c_str()));
    ASSERT_EQ(g_lines.size(), 1u);
    // Of the 3000 characters the first 2046 survive, with no marker or line break added at the
    // cut.
    EXPECT_EQ(g_lines[0], body.substr(0, 2046));
}

TEST_F(Trace, TextIsWrittenLiterally) {
    KYV::trace_text(L"100%s %d done\n");
    EXPECT_EQ(g_lines, std::vector<std::wstring>{L"100%s %d done\n"});
}

TEST_F(Trace, HiddenGuardSilencesUntilReleased) {
    {
        KYV::TraceVisibilityChange hide(false);
        KYV::trace(L"a");
        {
            KYV::TraceVisibilityChange show(true);
            KYV::trace(L"b");  // a visible entry on top doesn't lift the hidden one
            KYV::trace_text(L"c");
        }
        KYV::trace(L"d");
        // Release drops the hidden entry while the guard is still in scope, so "e" is written
        // before the block ends.
        hide.Release();
        KYV::trace(L"e");
    }
    KYV::trace(L"f");
    EXPECT_EQ(g_lines, (std::vector<std::wstring>{L"e", L"f"}));
}

TEST_F(Trace, HiddenTraceReadsNoArguments) {
    KYV::TraceVisibilityChange hide(false);
    // A bogus pointer would fault if the format were read.
    KYV::trace(L"%s", reinterpret_cast<const wchar_t*>(1));
    wchar_t prev[2048] = L"";
    // A silenced call also leaves the remembered line untouched, so prev stays empty.
    KYV::trace_nodup(prev, L"%s", reinterpret_cast<const wchar_t*>(1));
    EXPECT_TRUE(g_lines.empty());
    EXPECT_STREQ(prev, L"");
}

TEST_F(Trace, ReleaseThenDestructionPopsOnce) {
    KYV::TraceVisibilityChange outer(false);
    {
        KYV::TraceVisibilityChange inner(true);
        inner.Release();
        inner.Release();
    }
    // Had the inner guard popped twice, the outer entry would be gone.
    EXPECT_FALSE(KYV::trace_settings_stack().IsTracingVisible());
    outer.Release();
    EXPECT_TRUE(KYV::trace_settings_stack().IsTracingVisible());
}

TEST(TraceSettingsStack, PopRecomputesFromRemainingEntries) {
    KYV::TraceSettingsStack stack;
    EXPECT_TRUE(stack.IsTracingVisible());
    stack.Pop();  // empty: ignored
    EXPECT_TRUE(stack.IsTracingVisible());
    stack.Push(KYV::TraceSettings(true));
    stack.Push(KYV::TraceSettings(false));
    EXPECT_FALSE(stack.IsTracingVisible());
    // One hidden entry anywhere is enough to hide: true, false, true is still hidden, and so is
    // true, false after the next pop.
    stack.Push(KYV::TraceSettings(true));
    EXPECT_FALSE(stack.IsTracingVisible());
    stack.Pop();
    EXPECT_FALSE(stack.IsTracingVisible());
    stack.Pop();
    EXPECT_TRUE(stack.IsTracingVisible());
    stack.Pop();
    // The stack is already empty here, so this extra pop must change nothing.
    stack.Pop();
    EXPECT_TRUE(stack.IsTracingVisible());
}

TEST(TraceSettingsStack, VisibleUnderFalseOnBottom) {
    KYV::TraceSettingsStack stack;
    stack.Push(KYV::TraceSettings(false));
    stack.Push(KYV::TraceSettings(true));
    stack.Pop();
    EXPECT_FALSE(stack.IsTracingVisible());
    EXPECT_TRUE(KYV::TraceSettings(true).IsVisible());
    EXPECT_FALSE(KYV::TraceSettings(false).IsVisible());
}

TEST_F(Trace, NoDupDropsRepeatedLine) {
    wchar_t prev[2048] = L"";
    KYV::trace_nodup(prev, L"frame %d\n", 1);
    KYV::trace_nodup(prev, L"frame %d\n", 1);
    KYV::trace_nodup(prev, L"seek %s\n", L"x");
    // Just the last line is remembered, so "frame 1" counts as new again after the seek line.
    KYV::trace_nodup(prev, L"frame %d\n", 1);
    EXPECT_EQ(g_lines, (std::vector<std::wstring>{L"frame 1\n", L"seek x\n", L"frame 1\n"}));
    EXPECT_STREQ(prev, L"frame 1\n");
}

TEST_F(Trace, NoDupKeepsBoundedCopyOfLongLine) {
    // Exactly room for 2046 characters and the terminator; a longer copy would write past the end
    // of the vector.
    std::vector<wchar_t> prev(2047, L'\0');
    const std::wstring body(4000, L'm');
    KYV::trace_nodup(prev.data(), L"%s", body.c_str());
    KYV::trace_nodup(prev.data(), L"%s", body.c_str());
    ASSERT_EQ(g_lines.size(), 1u);
    EXPECT_EQ(std::wstring(prev.data()), body.substr(0, 2046));
}

TEST(TraceBuffer, EmptyAtStart) { EXPECT_EQ(KYV::g_tracebuf[0], L'\0'); }

}  // namespace
