/*
 * Checks the logger's filters, policies and lifetime by comparing what a logging call returns with
 * what reaches the write callback. The callback copies the events it is handed into a shared list
 * and answers with a result the test can set, so a test can also make writing fail. The fixture
 * resets that list, the result and the heap counts before a test runs. Creating a logger writes an
 * event itself, so tests that count events start from a cleared list.
 */
#include "common/logger/KYVLogger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/kyv_counting_heap.h"

namespace {

struct Seen {
    int32_t level, severity, line;
    std::string file, function, context, message;
};

std::vector<Seen> g_seen;
int g_writeResult = 1;
using kyvtest::counting_alloc;
using kyvtest::counting_release;
using kyvtest::g_heapAllocations;
using kyvtest::g_heapReleases;

// Building a std::string from a null pointer is undefined, and the marker also keeps a null field
// distinct from an empty one.
std::string text(const char* s) { return s ? s : "<null>"; }

int record(const _KYV_logevent* e, void*)
{
    // The strings are copied, so a test can compare them after the logging call has returned,
    // whatever became of the event's pointers.
    g_seen.push_back({e->level, e->severity, e->line, text(e->file), text(e->function), text(e->context),
                      text(e->message)});
    return g_writeResult;
}

class Logger : public testing::Test {
protected:
    void SetUp() override
    {
        g_seen.clear();
        g_writeResult = 1;
        g_heapAllocations = g_heapReleases = 0;
    }
    _KYVLogger* make(const _KYV_logger_policy* policy = nullptr)
    {
        _KYVLogger* logger = KYV_logger_create(counting_alloc, nullptr, counting_release, record, nullptr, policy);
        // Drops the creation event, so a test's first own event is g_seen[0]. A failed creation
        // still comes back as null, which callers must check.
        g_seen.clear();
        return logger;
    }
};

TEST_F(Logger, DefaultRangesFilterLevelAndSeverity)
{
    _KYVLogger* logger = make();
    ASSERT_NE(logger, nullptr);
    struct Case {
        int32_t level, severity;
        int result;
        bool written;
    };
    // Both default ranges include their ends: levels 0 to 400 and severities -100 to 299. An event
    // outside them returns 1 without being written, as level 401 shows, whereas the negative level
    // -1 returns 0.
    const Case cases[] = {{0, 0, 1, true},     {400, 299, 1, true},  {401, 0, 1, false}, {0, 300, 1, false},
                          {0, -100, 1, true},  {0, -101, 1, false},  {-1, 0, 0, false},  {500, -100, 1, false}};
    for (const Case& c : cases) {
        g_seen.clear();
        EXPECT_EQ(KYV_logger_logfull(logger, c.level, c.severity, "f.c", 1, "fn", "ctx", "m"), c.result)
            << c.level << " " << c.severity;
        EXPECT_EQ(g_seen.size(), c.written ? 1u : 0u) << c.level << " " << c.severity;
    }
    KYV_logger_destroy(logger);
}

TEST_F(Logger, ReadableSeverity)
{
    // The names change at -199, 0, 100, 200 and 300. They reach lower than the default filter
    // does: -150 is still "Debug" although that filter stops at -100.
    const std::pair<int, const char*> cases[] = {{-199, "Debug"}, {-150, "Debug"},  {-1, "Debug"},
                                                 {0, "Info"},     {99, "Info"},     {100, "Warning"},
                                                 {199, "Warning"}, {200, "Error"},  {299, "Error"},
                                                 {-200, "Unknown"}, {300, "Unknown"}, {INT32_MIN, "Unknown"}};
    for (const auto& c : cases)
        EXPECT_STREQ(KYV_logger_readable_severity(c.first), c.second) << c.first;
}

TEST_F(Logger, FileNamePolicies)
{
    const char* path = "C:\\work\\sub/file.cpp";
    struct Case {
        int32_t mode;
        const char* prefix;
        const char* file;
        int result;
        const char* reached;
    };
    // Mode 0 keeps the path, mode 2 keeps what follows the last separator of either kind, and mode
    // 1 removes a leading prefix: taking "C:\work\" off the path leaves "sub/file.cpp".
    const Case cases[] = {
        {0, nullptr, path, 1, path},
        {2, nullptr, path, 1, "file.cpp"},
        {2, nullptr, "plain.cpp", 1, "plain.cpp"},
        {1, "C:\\work\\", path, 1, "sub/file.cpp"},
        {1, "work", path, 1, path},  // found, but not at the start
        {1, nullptr, path, 0, nullptr},
        {1, nullptr, nullptr, 1, "<null>"},  // no file: nothing to drop it for
    };
    for (const Case& c : cases) {
        // A record of our own: with mode 1 and no prefix even "logger created" is dropped.
        _KYV_logger_policy policy{0, 0, c.mode, c.prefix};
        _KYVLogger record_;
        _KYVLogger* logger = &record_;
        // The result is not checked because the creation event may be dropped here; the logger
        // still takes the events that follow. It lives on the stack, so there is nothing to
        // release.
        KYV_logger_init(logger, counting_alloc, nullptr, nullptr, record, nullptr, &policy);
        g_seen.clear();
        EXPECT_EQ(KYV_logger_logfull(logger, 0, 0, c.file, 3, "fn", "ctx", "m"), c.result) << c.mode;
        if (c.reached) {
            ASSERT_EQ(g_seen.size(), 1u);
            EXPECT_EQ(g_seen[0].file, c.reached);
        } else {
            EXPECT_TRUE(g_seen.empty());
        }
    }
}

TEST_F(Logger, CreateWithADroppingPolicyGivesNull)
{
    _KYV_logger_policy policy{0, 0, 1, nullptr};
    EXPECT_EQ(KYV_logger_create(counting_alloc, nullptr, counting_release, record, nullptr, &policy), nullptr);
    // Holds whether or not memory was taken before the failure: what was allocated must have been
    // given back.
    EXPECT_EQ(g_heapReleases, g_heapAllocations);
}

TEST_F(Logger, PoliciesRequiringContextAndLocation)
{
    _KYV_logger_policy needsContext{0, 1, 0, nullptr};
    // Creation passes this policy because its own event carries the context "logger".
    _KYVLogger* logger = make(&needsContext);
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(KYV_logger_log(logger, "m"), 0);
    EXPECT_EQ(KYV_logger_logfull(logger, 0, 0, nullptr, -1, nullptr, "ctx", "m"), 1);
    KYV_logger_destroy(logger);

    _KYV_logger_policy needsLocation{1, 0, 0, nullptr};
    logger = make(&needsLocation);
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(KYV_logger_logmsg(logger, 0, 0, "m"), 0);
    EXPECT_EQ(KYV_logger_logfull(logger, 0, 0, "f", -1, "fn", nullptr, "m"), 0);
    EXPECT_EQ(KYV_logger_logfull(logger, 0, 0, "f", 0, "fn", nullptr, "m"), 1);
    KYV_logger_destroy(logger);
}

TEST_F(Logger, OwnEventsAndRelease)
{
    _KYVLogger* logger = KYV_logger_create(counting_alloc, nullptr, counting_release, record, nullptr, nullptr);
    ASSERT_NE(logger, nullptr);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, "logger created");
    EXPECT_EQ(g_seen[0].function, "KYV_logger_init");
    EXPECT_EQ(g_seen[0].context, "logger");
    EXPECT_EQ(g_seen[0].line, 119);
    EXPECT_EQ(KYV_logger_destroy(logger), 1);
    ASSERT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(g_seen[1].message, "logger destroyed");
    EXPECT_EQ(g_seen[1].line, 128);
    EXPECT_EQ(g_heapAllocations, 1);
    EXPECT_EQ(g_heapReleases, 1);
    EXPECT_EQ(KYV_logger_destroy(nullptr), 0);
}

TEST_F(Logger, CreateFailsWhenTheFirstEventFailsOrHooksAreMissing)
{
    // Must be set before creation, since the creation event is what meets the failing writer. The
    // logger already allocated is then released, giving one allocation and one release.
    g_writeResult = 0;
    EXPECT_EQ(KYV_logger_create(counting_alloc, nullptr, counting_release, record, nullptr, nullptr), nullptr);
    EXPECT_EQ(g_heapAllocations, 1);
    EXPECT_EQ(g_heapReleases, 1);
    g_writeResult = 1;
    EXPECT_EQ(KYV_logger_create(nullptr, nullptr, counting_release, record, nullptr, nullptr), nullptr);
    EXPECT_EQ(KYV_logger_create(counting_alloc, nullptr, nullptr, record, nullptr, nullptr), nullptr);
    // Still 1 although the last call had a working allocator: a missing release hook is refused
    // before memory is taken.
    EXPECT_EQ(g_heapAllocations, 1);
}

int reject_all(const _KYV_logevent*, void*) { return 0; }

TEST_F(Logger, FiltersAndRanges)
{
    _KYVLogger* logger = make();
    int32_t min = 5, max = 5;
    EXPECT_EQ(KYV_logger_get_level_filter(logger, nullptr, nullptr), 1);
    KYV_logger_set_level_filter(logger, 10, 20);
    KYV_logger_get_level_filter(logger, &min, &max);
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 20);
    KYV_logger_set_severity_filter(logger, -5, 5);
    KYV_logger_get_severity_filter(logger, &min, nullptr);
    EXPECT_EQ(min, -5);
    // Level 15 lies within 10 to 20, but severity 6 is just above the limit of 5, so the event is
    // filtered out and still reported as handled.
    EXPECT_EQ(KYV_logger_logmsg(logger, 15, 6, "m"), 1);
    EXPECT_TRUE(g_seen.empty());

    KYV_logger_filter_fn filter = nullptr;
    void* data = nullptr;
    KYV_logger_get_filter(logger, &filter, &data);
    EXPECT_EQ(filter, KYV_logger_default_filter);
    EXPECT_EQ(data, logger);

    KYV_logger_set_filter(logger, nullptr, nullptr);  // passes everything
    // 1000 is outside both ranges set above, which shows that they apply only through the default
    // filter.
    EXPECT_EQ(KYV_logger_logmsg(logger, 1000, 1000, "m"), 1);
    EXPECT_EQ(g_seen.size(), 1u);
    KYV_logger_set_filter(logger, reject_all, nullptr);
    EXPECT_EQ(KYV_logger_logmsg(logger, 0, 0, "m"), 1);  // handled, not written
    EXPECT_EQ(g_seen.size(), 1u);

    // reject_all is still installed and would make the call return 1, so the 0 below shows that a
    // missing writer is noticed whatever the filter says.
    logger->write = nullptr;
    EXPECT_EQ(KYV_logger_log(logger, "m"), 0);
    EXPECT_EQ(KYV_logger_log(nullptr, "m"), 0);
    KYV_logger_destroy(logger);
}

}  // namespace
