/*
 * Runs a KYV::CLogger against a callback that copies each event into g_seen, so the tests can read
 * what the logger says about itself and what passes its level filter. The callback answers with
 * g_result, and 0 plays an output that fails. Both globals outlive a test, so a test sets what it
 * relies on.
 */
#include "include_pool/KYVCLogger.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Seen {
    std::string file, function, context, message;
    int line;
};
std::vector<Seen> g_seen;
int g_result = 1;

int record(const _KYV_logevent* e, void*)
{
    g_seen.push_back({e->file ? e->file : "", e->function ? e->function : "", e->context ? e->context : "",
                      e->message ? e->message : "", e->line});
    return g_result;
}

bool ends_with(const std::string& s, const std::string& tail)
{
    // The size test must come first: for a tail longer than s the subtraction would wrap and
    // compare would throw.
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(CLogger, AnnouncesItselfAndItsEnd)
{
    g_seen.clear();
    g_result = 1;
    {
        KYV::CLogger logger(record, nullptr, nullptr);
        const _KYVLogger* base = &logger;
        EXPECT_EQ(base->level_max, 400);
        ASSERT_EQ(g_seen.size(), 2u);  // "logger created", then the object's own event
        EXPECT_EQ(g_seen[1].message, "Custom CLogger instantiated");
        EXPECT_EQ(g_seen[1].function, "CLogger");
        EXPECT_EQ(g_seen[1].context, "logger");
        EXPECT_EQ(g_seen[1].line, 43);
        EXPECT_TRUE(ends_with(g_seen[1].file, "KYVCLogger.h")) << g_seen[1].file;
        logger.log(3, 100, "x.cpp", 9, "f", "c", "hello");
        EXPECT_EQ(g_seen.back().message, "hello");
        // Level 3 now lies above the range 0 to 2, so the next event does not reach the callback
        // and "hello" stays the last one seen.
        logger.set_level_filter(0, 2);
        logger.log(3, 0, "x.cpp", 9, "f", "c", "filtered");  // handled, so no throw
        EXPECT_EQ(g_seen.back().message, "hello");
        EXPECT_THROW(logger.log(-1, 0, "x.cpp", 9, "f", "c", "negative"), KYV::logger_exception);
    }
    EXPECT_EQ(g_seen.back().message, "CLogger destroyed");
    EXPECT_EQ(g_seen.back().function, "~CLogger");
    EXPECT_EQ(g_seen.back().line, 57);
}

TEST(CLogger, FailingOutputThrowsFromTheConstructor)
{
    // The constructor logs events of its own, so a failing output already shows there.
    g_result = 0;
    EXPECT_THROW(KYV::CLogger(record, nullptr, nullptr), KYV::logger_exception);
    g_result = 1;
}

}  // namespace
