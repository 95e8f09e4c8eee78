/*
 * Exercises the process-wide logger behind KYVLoggerHelper: Initialize opens an HTML log and
 * publishes g_pKYVLogger, Log and LogImage write through it, and the Terminate that balances the
 * last Initialize closes the file. The tests read the HTML after that, when the closing rows are
 * in it. The logger and its reference count are shared by the whole process, so each test has to
 * leave them at null and zero for the next.
 */
#include "common/logger/KYVLoggerHelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/kyv_bitmap_fixture.h"

using kyvtest::ScratchFile;

namespace {

TEST(LoggerHelper, InitializeLogsToAnHtmlFileUntilTerminate)
{
    ScratchFile file(L"helper.htm");
    EXPECT_EQ(g_pKYVLogger, nullptr);
    KYVLoggerHelper::Log(0, 0, "x", 1, "f", "c", "before anything");  // no logger: skipped
    KYVLoggerHelper::Initialize(file.narrow_stem().c_str(), "Helper log");
    ASSERT_NE(g_pKYVLogger, nullptr);
    // Starting at -1 keeps a call that fills in nothing from passing for the expected 0 and 200.
    int32_t min = -1, max = -1;
    KYV_logger_get_level_filter(g_pKYVLogger, &min, &max);
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 200);
    KYVLoggerHelper::Log(200, 0, "main.cpp", 5, "run", "app", "kept at the maximum level");
    // One above the maximum of 200, so it is dropped, while the event at exactly 200 is kept.
    KYVLoggerHelper::Log(201, 0, "main.cpp", 6, "run", "app", "too detailed");
    KYVLoggerHelper::Log(0, 250, "main.cpp", 7, "run", "app", "an <error>");
    KYVLoggerHelper::Terminate();
    EXPECT_EQ(g_pKYVLogger, nullptr);
    EXPECT_EQ(KYVLoggerHelper::m_loggerHelper, nullptr);

    const std::string html = file.text();
    EXPECT_NE(html.find("<title>Helper log</title>"), std::string::npos);
    EXPECT_EQ(html.find("before anything"), std::string::npos);
    EXPECT_NE(html.find("Custom CLogger instantiated"), std::string::npos);
    EXPECT_NE(html.find("kept at the maximum level"), std::string::npos);
    EXPECT_EQ(html.find("too detailed"), std::string::npos);
    EXPECT_NE(html.find("<tr class='error' ><td>"), std::string::npos);
    EXPECT_NE(html.find("an &lt;error&gt;"), std::string::npos);
    const size_t destroyed = html.find("CLogger destroyed");
    ASSERT_NE(destroyed, std::string::npos);
    // The logger's farewell has to come after the events logged before Terminate.
    EXPECT_LT(html.find("kept at the maximum level"), destroyed);
    const std::string footer = "</table></body></html>\r\n";
    EXPECT_EQ(html.substr(html.size() - footer.size()), footer);
}

TEST(LoggerHelper, ReferenceCounting)
{
    ScratchFile file(L"helper_count.htm");
    KYVLoggerHelper::Terminate();  // unbalanced: nothing happens
    EXPECT_EQ(KYVLoggerHelper::m_referenceCount, 0);
    KYVLoggerHelper::Initialize(file.narrow_stem().c_str(), "t", 500);
    // A second Initialize just raises the count. The maximum of 500 from the first call stays in
    // force, as the event logged at level 500 below still reaches the file.
    KYVLoggerHelper::Initialize(file.narrow_stem().c_str(), "t");
    EXPECT_EQ(KYVLoggerHelper::m_referenceCount, 2);
    KYVLoggerHelper::Terminate();
    ASSERT_NE(g_pKYVLogger, nullptr);  // still open
    KYVLoggerHelper::Log(500, -100, "p.cpp", 1, "fn", "Instrumentation", "Begin function");
    KYVLoggerHelper::Terminate();
    EXPECT_EQ(g_pKYVLogger, nullptr);
    const std::string html = file.text();
    EXPECT_NE(html.find("Begin function"), std::string::npos);
    EXPECT_NE(html.find("<tr class='debug'"), std::string::npos);
}

TEST(LoggerHelper, PicturesComeOnlyFromTheExplicitCall)
{
    ScratchFile file(L"helper_image.htm");
    KYVLoggerHelper::Initialize(file.narrow_stem().c_str(), "t");
    KYVLoggerHelper::LogImage(0, 0, "v.cpp", 3, "save", "frames", "frame", "http://host.invalid/p.png");
    // The same kind of address inside a message stays text; a message cannot bring a picture into
    // the log.
    KYVLoggerHelper::Log(0, 0, "v.cpp", 4, "save", "frames", "text [$img:http://host.invalid/q.png]");
    KYVLoggerHelper::Terminate();
    const std::string html = file.text();
    EXPECT_NE(html.find("frame<img src='http://host.invalid/p.png'/>"), std::string::npos);
    EXPECT_EQ(html.find("<img src='http://host.invalid/q.png'/>"), std::string::npos);
}

// Logging threads never use a logger that Terminate has withdrawn and destroyed.
TEST(LoggerHelper, LoggingWhileTerminating)
{
    ScratchFile file(L"helper_race.htm");
    std::atomic<bool> done{false};
    std::vector<std::thread> loggers;
    // These threads log without pause across all the rounds, so their calls fall before, during
    // and after each Terminate. A call that finds no logger is skipped.
    for (int t = 0; t < 4; ++t)
        loggers.emplace_back([&done] {
            while (!done.load())
                KYVLoggerHelper::Log(0, 0, "race.cpp", 1, "log", "race", "line");
        });
    for (int round = 0; round < 100; ++round) {
        KYVLoggerHelper::Initialize(file.narrow_stem().c_str(), "race");
        KYVLoggerHelper::Terminate();
    }
    // Set after the last Terminate, so that no round runs without the competing threads.
    done = true;
    for (std::thread& t : loggers)
        t.join();
    EXPECT_EQ(g_pKYVLogger, nullptr);
    EXPECT_EQ(KYVLoggerHelper::m_referenceCount, 0);
}

TEST(LoggerHelper, OutputWithoutAnInstanceGivesZero)
{
    // The earlier tests have balanced their calls, so there is no instance to take the event.
    KYV::loggerHost_logevent e;
    EXPECT_EQ(KYVLoggerHelper::OutputlogEvent(&e), 0);
}

}  // namespace
