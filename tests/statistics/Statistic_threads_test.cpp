// A writer thread feeds statistics through their recorder while the UI thread draws them and
// reads their texts: every text read must be one of the texts the written values give.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "statistics/Statistic.h"
#include "statistics/StatisticPresentation.h"
#include "statistics/StatisticsDisplay.h"
#include "statistics/PlayerStatRecorder.h"
#include "support/stat_canvas.h"
#include "support/print_string.h"

namespace {

using KYV::string;
using Recorder = KYV::DovivozEravereStatRecorder;

// The check works because each statistic can give only a few known texts. A read that mixes two
// writes would give a text outside its set, so membership alone shows whether the text is whole.
TEST(StatisticThreads, WriterSetsValuesWhileTheUiThreadDrawsThemWithoutTornText) {
    KYV::ValueFormatFactory formats;
    KYV::StandardNumericStatisticPresentation numeric;
    KYV::StandardTextStatisticPresentation textual;
    KYV::StandardRangedStatisticPresentation ranged;

    KYV::NumericalStatistic number(0, Recorder::kFrameSize, L"Frame size", KYV::kBinaryKilobyteUnitID,
                                   formats.GetFormat(L"ThousandsSeparated"));
    KYV::NumericalStatistic range(0, Recorder::kBlockSize, L"Block size", KYV::kPixelUnitID,
                                  formats.GetFormat(L"Integer"), formats.GetFormat(L"Integer"));
    range.ShowValueAsRange(true);
    KYV::SmoothNumericalStatistic smooth(0, Recorder::kFrameBudgetSmoothed, L"Budget", KYV::kPercentageUnitID,
                                         formats.GetFormat(L"Integer"), formats.GetFormat(L"Integer"), 2);
    KYV::TextualStatistic name(0, Recorder::kFilename, L"File", nullptr);
    number.SetPresentation(&numeric);
    range.SetPresentation(&numeric);
    smooth.SetPresentation(&ranged);
    name.SetPresentation(&textual);

    // Declared after the statistics, so it is destroyed before them. The writer is joined earlier
    // still, at the end of the test body.
    Recorder recorder;
    for (KYV::Statistic* statistic : std::initializer_list<KYV::Statistic*>{&number, &range, &smooth, &name})
        recorder.Subscribe(statistic);
    // Any mix of the two names would hold both letters and so match neither.
    const string longA(600, L'A'), longB(600, L'B');
    // Values before the writer starts, so every text below has a known set of forms.
    recorder.Set(Recorder::kFrameSize, 1111111.0);
    // Both extremes of the range are recorded before the writer starts. The writer only repeats 4
    // and 64, so the range text has one valid form whatever the timing.
    recorder.Set(Recorder::kBlockSize, 4.0);
    recorder.Set(Recorder::kBlockSize, 64.0);
    recorder.Set(Recorder::kFrameBudgetSmoothed, 0.0);
    recorder.Set(Recorder::kFrameBudgetSmoothed, 100.0);
    recorder.Set(Recorder::kFilename, longA);

    std::atomic<bool> started{false}, stop{false};
    std::atomic<long> writes{0};
    std::thread writer([&] {
        started = true;
        // Round 0 is even and repeats the values set above; round 1 is the first to change them,
        // to 2222222, 4, 0 and longB.
        for (long i = 0; !stop; ++i) {
            const bool odd = i & 1;
            recorder.Set(Recorder::kFrameSize, odd ? 2222222.0 : 1111111.0);
            recorder.Set(Recorder::kBlockSize, odd ? 4.0 : 64.0);
            recorder.Set(Recorder::kFrameBudgetSmoothed, odd ? 0.0 : 100.0);
            recorder.Set(Recorder::kFilename, odd ? longB : longA);
            // Counts finished rounds of four writes, not single writes.
            ++writes;
        }
    });
    while (!started) std::this_thread::yield();

    const std::set<string> numbers = {L"1,111,111 KiB ", L"2,222,222 KiB "};
    const std::set<string> texts = {longA, longB};
    // The two written budgets, 0 and 100, and their mean, 50. The trailing space belongs to each
    // text here and in the numbers above.
    const std::set<string> budgets = {L"0 % ", L"50 % ", L"100 % "};
    stat_test::Canvas canvas(900, 200, RGB(0, 0, 80));
    KYV::StatisticsDisplay display;
    display.assign({&number, &range, &smooth, &name});
    display.SetLocation(KYV::StatisticsDisplay::UpperLeft);
    display.Update(canvas.dc());
    // The baseline leaves out rounds finished before the loop, so only writes made during the
    // drawing count.
    const long before = writes;
    int draws = 0;
    // Draws at least 200 times, then goes on until the writer has finished 1000 rounds or 3000
    // draws are done. With 400 rounds after draw 200 it continues; the upper limit keeps a slow
    // writer from holding the test forever.
    for (; draws < 3000 && (draws < 200 || writes - before < 1000); ++draws) {
        display.Draw(canvas.dc(), canvas.rect());
        string out;
        ASSERT_EQ(numbers.count(number.Text(out)), 1u) << out.c_str();
        ASSERT_EQ(range.Text(out), L"4 to 64 px ");
        ASSERT_EQ(budgets.count(smooth.Text(out)), 1u) << out.c_str();
        ASSERT_EQ(texts.count(name.Text(out)), 1u);
        ASSERT_EQ(smooth.Minimum(), 0.0);
        ASSERT_EQ(smooth.Maximum(), 100.0);
    }
    // Must come before the join, because the writer's loop ends only when it sees this flag.
    stop = true;
    writer.join();
    EXPECT_GT(writes - before, 0) << "the writer ran while the UI thread drew";
    // The canvas starts dark blue, so white pixels show that the statistics were really drawn.
    EXPECT_GT(canvas.count_of(RGB(255, 255, 255)), 0);
}

}  // namespace
