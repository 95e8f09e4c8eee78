/*
 * Covers how statistics take, bound, smooth and print their values. A value comes in by assignment
 * or by a recorder's notification; if a range format was given and the range is not locked, it
 * also widens Minimum and Maximum. Text then formats the value with its unit, and Render adds the
 * name, the bounds and a gauge for ranged numbers. Units take part twice: the presentation unit is
 * printed, and a base unit that differs from it makes the value unreadable.
 */
#include "statistics/Statistic.h"

#include <gtest/gtest.h>

#include "common/kyv_error.h"
#include "statistics/PlayerStatRecorder.h"
#include "support/print_string.h"

namespace {

using KYV::string;

class StatisticTest : public ::testing::Test {
protected:
    // Gives a plain pointer from the fixture's factory. The statistics are locals of the test
    // bodies, so they are gone before the factory is.
    const KYV::ValueFormat* format(const wchar_t* name) const { return m_formats.GetFormat(name); }
    // Returns a string by value, so the result stays valid after the local buffer handed to Text
    // is gone.
    static string text(const KYV::Statistic& statistic) {
        string out;
        return statistic.Text(out);
    }

    // Takes the values 0 and 100, then locks the range they spanned: a percentage's whole scale.
    static void lock_range_0_to_100(KYV::NumericalStatistic& statistic) {
        statistic = 0.0;
        statistic = 100.0;
        // Has to come last, since a lock set earlier would keep 0 and 100 from becoming the
        // bounds. The value stays at 100 until the caller assigns another.
        statistic.LockRange(true);
    }

    KYV::ValueFormatFactory m_formats;
};

TEST_F(StatisticTest, IdentifiersNameAndUnitsComeFromTheConstructor) {
    // The global identifier is passed first and the local one second; both are plain numbers, so
    // swapping them would compile.
    KYV::NumericalStatistic statistic(1000, 0, L"Physical read rate", KYV::kBinaryMegabytesPerSecondUnitID,
                                      format(L"Standard MB/sec"));
    EXPECT_EQ(statistic.GetLocalID(), 0);
    EXPECT_EQ(statistic.GetGlobalID(), 1000);
    EXPECT_EQ(statistic.GetName(), L"Physical read rate");
    EXPECT_EQ(statistic.PresentationUnit()->id(), KYV::kBinaryMegabytesPerSecondUnitID);
    // Until SetBaseUnits is called both units are the same object, and the value can be read
    // without any conversion.
    EXPECT_EQ(statistic.BaseUnit(), statistic.PresentationUnit());
    EXPECT_EQ(statistic.Presentation(), nullptr);
    statistic.SetGlobalID(7);
    EXPECT_EQ(statistic.GetGlobalID(), 7);
    EXPECT_EQ(statistic.GetLocalID(), 0);
}

TEST_F(StatisticTest, UnknownUnitThrowsUnknownMeasurementId) {
    EXPECT_THROW(KYV::NumericalStatistic(0, 1, L"x", KYV::MeasurementUnitID(99), format(L"Integer")),
                 KYV::unknown_measurement_id);
}

TEST_F(StatisticTest, ValueTextCarriesTheUnitUnlessUnitsAreHidden) {
    KYV::NumericalStatistic decode(0, 11, L"Frame decode time", KYV::kMillisecondUnitID,
                                   format(L"Standard milliseconds"));
    decode = 12.5;
    EXPECT_EQ(text(decode), L"12.500 ms ");
    EXPECT_TRUE(decode.ShowUnits(false)) << "returns the previous flag";
    // Hiding the unit also removes the blank in front of it and the one that ends the unit's text,
    // so the number stands alone.
    EXPECT_EQ(text(decode), L"12.500");
    EXPECT_FALSE(decode.ShowUnits(true));
    EXPECT_EQ(text(decode), L"12.500 ms ");

    KYV::NumericalStatistic frame(0, 2, L"Frame", KYV::kNullUnitID, format(L"Integer"));
    // The format rounds for display only: the text shows 42, while the stored value stays 41.7.
    frame = 41.7;
    EXPECT_EQ(text(frame), L"42  ") << "the null unit's text is one blank";
    EXPECT_DOUBLE_EQ(static_cast<double>(frame), 41.7);
}

TEST_F(StatisticTest, FirstValueBecomesBothBoundsOfATrackedRange) {
    KYV::NumericalStatistic size(0, 9, L"Frame size", KYV::kBinaryKilobyteUnitID, format(L"Integer"),
                                 format(L"Integer"));
    ASSERT_TRUE(size.TracksRange());
    size = 40.0;
    EXPECT_EQ(size.Minimum(), 40.0);
    EXPECT_EQ(size.Maximum(), 40.0);
    // 10 lowers the minimum, and the 25 that follows lies within 10 to 40 and moves neither bound.
    size = 10.0;
    size = 25.0;
    EXPECT_EQ(size.Minimum(), 10.0);
    EXPECT_EQ(size.Maximum(), 40.0);
    string out;
    EXPECT_EQ(size.MinimumText(out), L"10 KiB ") << "bounds print with the value format and the unit";
    EXPECT_EQ(size.MaximumText(out), L"40 KiB ");
}

TEST_F(StatisticTest, WithoutRangeFormatTheBoundsNeverMove) {
    KYV::NumericalStatistic frame(0, 2, L"Frame", KYV::kNullUnitID, format(L"Integer"));
    EXPECT_FALSE(frame.TracksRange());
    frame = 5.0;
    frame = -5.0;
    // The untouched bounds are crossed, with the minimum at 1e20 and the maximum at -1e20. An
    // ordinary first value lies beyond both, which fits its becoming both bounds once a range is
    // tracked. Code that reads bounds should ask TracksRange first.
    EXPECT_EQ(frame.Minimum(), 1e20);
    EXPECT_EQ(frame.Maximum(), -1e20);
}

TEST_F(StatisticTest, LockedRangeKeepsItsBoundsWhileTheValueChanges) {
    KYV::NumericalStatistic played(0, 28, L"Played", KYV::kPercentageUnitID, format(L"Integer"),
                                   format(L"Integer"));
    lock_range_0_to_100(played);
    // 150 and -20 lie outside the locked range on either side, and neither may move a bound. The
    // value itself still follows each assignment, so 42 is what remains.
    for (double value : {150.0, -20.0, 42.0}) played = value;
    EXPECT_EQ(played.Minimum(), 0.0);
    EXPECT_EQ(played.Maximum(), 100.0);
    EXPECT_EQ(static_cast<double>(played), 42.0);
    played.LockRange(false);
    // After unlocking, the next value counts again. The maximum reaches 150 through this
    // assignment.
    played = 150.0;
    EXPECT_EQ(played.Maximum(), 150.0);
}

TEST_F(StatisticTest, ValueShownAsRangePrintsMinimumToMaximum) {
    KYV::NumericalStatistic block(0, 12, L"Block size", KYV::kPixelUnitID, format(L"Integer"),
                                  format(L"Integer"));
    block.ShowValueAsRange(true);
    block = 16.0;
    block = 8.0;
    block = 12.0;
    EXPECT_EQ(text(block), L"8 to 16 px ") << "the current value is not used";
    // ShowUnits returns the flag it replaces, so a caller can hide the units for a moment and then
    // put back whatever was set before.
    const bool shown = block.ShowUnits(false);
    EXPECT_EQ(text(block), L"8 to 16");
    block.ShowUnits(shown);

    KYV::NumericalStatistic untracked(0, 1, L"x", KYV::kPixelUnitID, format(L"Integer"));
    untracked.ShowValueAsRange(true);
    untracked = 3.0;
    EXPECT_EQ(text(untracked), L"3 px ") << "without a range the value is shown";
}

TEST_F(StatisticTest, NotificationTakesOnlyTheStatisticsOwnCode) {
    KYV::DovivozEravereStatRecorder recorder;
    // The local identifier doubles as the notification code to listen for. The global one plays no
    // part: it is 0 for both statistics here.
    KYV::NumericalStatistic frame(0, KYV::DovivozEravereStatRecorder::kFrame, L"Frame", KYV::kNullUnitID,
                                  format(L"Integer"));
    KYV::TextualStatistic name(0, KYV::DovivozEravereStatRecorder::kFilename, L"", nullptr);
    recorder.Subscribe(&frame);
    recorder.Subscribe(&name);
    recorder.Set(KYV::DovivozEravereStatRecorder::kFrame, 17.0);
    recorder.Set(KYV::DovivozEravereStatRecorder::kFilename, string(L"clip.kyv"));
    EXPECT_EQ(static_cast<double>(frame), 17.0);
    EXPECT_EQ(name.Value(), L"clip.kyv");
    // Both listeners are subscribed to the same recorder and have to ignore this code; a statistic
    // that took any number would now hold 99 instead of 17.
    recorder.Set(KYV::DovivozEravereStatRecorder::kTimecode, 99.0);
    EXPECT_EQ(static_cast<double>(frame), 17.0) << "another statistic's code";
    EXPECT_EQ(name.Value(), L"clip.kyv");
}

TEST_F(StatisticTest, SmoothedValueAveragesTheLastNSamplesWhileTheRangeFollowsRawValues) {
    KYV::SmoothNumericalStatistic budget(0, 25, L"Frame budget (smoothed over 72 frames)",
                                         KYV::kPercentageUnitID, format(L"FullPrecision"), format(L"Integer"),
                                         72);
    EXPECT_EQ(budget.SampleCount(), 72);
    for (int i = 1; i <= 100; ++i) {
        budget = double(i);
        // The mean of 1 to i is (i + 1) / 2 until the window of 72 is full. After that it covers i
        // - 71 to i: at i = 100 these are the values 29 to 100, with a mean of 64.5.
        const double expected = i <= 72 ? (i + 1) / 2.0 : (i - 71 + i) / 2.0;
        ASSERT_DOUBLE_EQ(static_cast<double>(budget), expected) << "after " << i << " values";
    }
    EXPECT_EQ(budget.Minimum(), 1.0);
    // The smoothed value ends at 64.5, so a maximum of 100 shows that the bounds take each sample
    // before it is averaged.
    EXPECT_EQ(budget.Maximum(), 100.0);

    // Values that arrive by notification are smoothed too.
    KYV::DovivozEravereStatRecorder recorder;
    KYV::SmoothNumericalStatistic smooth(0, 25, L"s", KYV::kNullUnitID, format(L"FullPrecision"), nullptr, 2);
    recorder.Subscribe(&smooth);
    recorder.Set(KYV::DovivozEravereStatRecorder::kFrameBudgetSmoothed, 10.0);
    recorder.Set(KYV::DovivozEravereStatRecorder::kFrameBudgetSmoothed, 20.0);
    recorder.Set(KYV::DovivozEravereStatRecorder::kFrameBudgetSmoothed, 40.0);
    // With a window of two only 20 and 40 count, which gives 30. Without smoothing it would be 40,
    // and over all three samples about 23.3.
    EXPECT_EQ(static_cast<double>(smooth), 30.0);
}

TEST_F(StatisticTest, SmoothingNeedsAtLeastOneSample) {
    // An average over no samples would divide by zero, so the constructor refuses the count and no
    // such object comes into being.
    EXPECT_THROW(KYV::SmoothNumericalStatistic(0, 1, L"x", KYV::kNullUnitID, nullptr, nullptr, 0),
                 KYV::range_check_exception);
}

TEST_F(StatisticTest, TextStatisticUsesItsFormatOrItsOwnText) {
    KYV::TextualStatistic plain(0, 0, L"Filename", nullptr);
    // Comma and quotation marks have to come out as they went in, with no escaping. A text
    // statistic takes no unit and gets the null unit, whose blank is not added to the text.
    plain = string(L"a, \"b\"");
    EXPECT_EQ(text(plain), L"a, \"b\"");
    EXPECT_EQ(plain.PresentationUnit()->id(), KYV::kNullUnitID);

    KYV::TextualStatistic formatted(0, 0, L"Filename", format(L"Default"));
    formatted = string(L"clip.kyv");
    EXPECT_EQ(text(formatted), L"clip.kyv");
}

TEST_F(StatisticTest, BoolStatisticPrintsThroughItsFlagFormat) {
    KYV::BooleanStatistic onOff(0, 3, L"Looping", format(L"On/off"));
    KYV::BooleanStatistic yesNo(0, 4, L"Paused", format(L"Yes/no"));
    KYV::BooleanStatistic unformatted(0, 5, L"Cached", nullptr);
    // Read before any assignment, so this also fixes the starting value as false.
    EXPECT_EQ(text(onOff), L"Off");
    onOff = true;
    EXPECT_EQ(text(onOff), L"On");
    EXPECT_TRUE(static_cast<bool>(onOff));

    KYV::DovivozEravereStatRecorder recorder;
    recorder.Subscribe(&yesNo);
    bool value = true;
    // The value travels as a pointer under a code, here 4, the local identifier of yesNo. Sender
    // and statistic have to agree that it points to a bool.
    recorder.NotifyListeners(4, &value);
    EXPECT_EQ(text(yesNo), L"Yes");
    // Never assigned and without a format: the text falls back to the words Yes and No.
    EXPECT_EQ(text(unformatted), L"No");
}

TEST_F(StatisticTest, BaseUnitOfTheSameCategoryCannotBeReadYet) {
    KYV::NumericalStatistic elapsed(0, 4, L"Elapsed", KYV::kSecondUnitID, format(L"Standard time"));
    elapsed = 3.0;
    // Both units are in category 2, so the change itself is accepted. The exception comes later,
    // at the read, because the units differ and no conversion is done.
    elapsed.SetBaseUnits(KYV::kMillisecondUnitID);
    EXPECT_EQ(elapsed.BaseUnit()->id(), KYV::kMillisecondUnitID);
    try {
        (void)static_cast<double>(elapsed);
        ADD_FAILURE() << "no exception";
    } catch (const KYV::data_exception& e) {
        EXPECT_EQ(e.describe_simple(), L"data error: different units of measure used, cannot translate yet");
    }
    string out;
    // Printing needs the value as well and fails in the same way, so a display has to expect the
    // exception from Text too.
    EXPECT_THROW(elapsed.Text(out), KYV::data_exception);
}

TEST_F(StatisticTest, BaseUnitOfAnotherCategoryThrowsButStaysSet) {
    KYV::NumericalStatistic elapsed(0, 4, L"Elapsed", KYV::kSecondUnitID, format(L"Standard time"));
    try {
        // Pixels are in category 4 and seconds in 2. The new unit is stored before the exception
        // is thrown, so a caller that catches it has to set a fitting unit again.
        elapsed.SetBaseUnits(KYV::kPixelUnitID);
        ADD_FAILURE() << "no exception";
    } catch (const KYV::data_exception& e) {
        EXPECT_EQ(e.describe_simple(),
                  L"data error: base unit of measure different than presentation unit of measure");
    }
    EXPECT_EQ(elapsed.BaseUnit()->id(), KYV::kPixelUnitID);
    // Here the lookup fails before anything is stored, so the earlier unit stays.
    EXPECT_THROW(elapsed.SetBaseUnits(KYV::MeasurementUnitID(16)), KYV::unknown_measurement_id);
    EXPECT_EQ(elapsed.BaseUnit()->id(), KYV::kPixelUnitID) << "an unknown unit changes nothing";
    // With base and presentation unit equal again, the value can be read.
    elapsed.SetBaseUnits(KYV::kSecondUnitID);
    EXPECT_NO_THROW((void)static_cast<double>(elapsed));
}

TEST_F(StatisticTest, RenderGivesOneLineWithAGaugeForRangedNumbers) {
    KYV::NumericalStatistic usage(0, 7, L"Frame cache usage", KYV::kPercentageUnitID, format(L"Integer"),
                                  format(L"Integer"));
    lock_range_0_to_100(usage);
    usage = 25.0;
    string out;
    // The gauge has 20 places, and 25 of 0 to 100 fills 20 * 0.25 = 5 of them. The bounds are
    // printed without units, the value with its own.
    EXPECT_EQ(KYV::Render(usage, out), L"Frame cache usage: 25 %   Min: 0  [#####---------------]  Max: 100");
    EXPECT_TRUE(usage.UnitsShown()) << "units are restored";

    KYV::TextualStatistic name(0, 0, L"Filename", nullptr);
    name = string(L"clip.kyv");
    EXPECT_EQ(KYV::Render(name, out), L"Filename: clip.kyv");

    KYV::NumericalStatistic flat(0, 9, L"Size", KYV::kNullUnitID, format(L"Integer"), format(L"Integer"));
    // Equal bounds leave the gauge empty instead of dividing by a range of zero. The line keeps
    // Min and Max here, whereas the drawn presentation leaves them out.
    flat = 3.0;
    EXPECT_EQ(KYV::Render(flat, out), L"Size: 3    Min: 3  [--------------------]  Max: 3");
}

}  // namespace
