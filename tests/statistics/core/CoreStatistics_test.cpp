/*
 * Exercises single statistics and the shared collection that finds them by identifier. A
 * StatDefinition is bound to a table row, whose bounds and averaging field decide what SetValue
 * does: the first values, ten unless SetThrowAwayCount changes it, are only stored, while later
 * ones can move the extremes and the average and are announced to listeners. StatCollection is
 * static and refers to definitions that the tests own, so what a test adds has to be taken out
 * before its locals die. A Recorder subscribed to either one logs the notices, and can throw to
 * show what a failing listener leaves behind.
 */
#include "statistics/core/CoreStatistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/kyv_error.h"
#include "common/kyv_time.h"

namespace {

using KYV::LiberalVariant;
using KYV::StatCollection;
using KYV::StatDefinition;
using KYV::UniqueStatID;

// Fills the variant by assignment, so the argument's type decides the variant's: a double makes it
// real, and the int overload below makes it an integer.
LiberalVariant value_of(double x) {
    LiberalVariant v;
    v = x;
    return v;
}

LiberalVariant value_of(int x) {
    LiberalVariant v;
    v = x;
    return v;
}

// Holds plain pointers, which are of use only while the sender and the definition still live.
struct Notice {
    KYV::Broadcaster* sender;
    int code;
    void* data;
    bool registered;  // whether the definition could be found at that moment
};

// Fits both kinds of broadcaster, since a definition and the collection each pass the definition
// as data. The lookup runs inside the callback, so it shows what a listener can see at that
// moment; it also means the collection has to allow a lookup while it notifies.
class Recorder : public KYV::Listener {
public:
    void OnNotify(KYV::Broadcaster& sender, int code, void* data) override {
        auto* definition = static_cast<StatDefinition*>(data);
        bool registered = StatCollection::FindStatistic(definition->GetID()) == definition;
        // Logged before the throw, so a notice that fails is still on record.
        notices.push_back({&sender, code, data, registered});
        if (throwOnCode == code) {
            throw std::runtime_error("listener failed");
        }
    }
    std::vector<Notice> notices;
    // The one code on which OnNotify throws; the tests set -1 to turn that off.
    int throwOnCode = -1;
};

// Binds to a row of the test's own, for rules that no table row uses.
class CustomDefinition : public StatDefinition {
public:
    // Goes round the lookup by StatName, so a test can alter a copy of a row and bind to that.
    CustomDefinition(const KYV::StatParameters& row) { InitializeFromRow(UniqueStatID(L"custom"), row); }
};

// ---- values, extremes and averages ----

TEST(StatDefinition, FirstTenValuesAreOnlyStored) {
    Recorder recorder;
    StatDefinition rate(KYV::kStatPhysicalReadRate);
    rate.SubscribeListener(&recorder);
    // Ten values use up the default throw-away count: the last one can be read, but none reaches
    // the average or a listener.
    for (int i = 1; i <= 10; ++i) rate.SetValue(value_of(i), nullptr);
    EXPECT_EQ(10, rate.GetValue().GetIntVal());
    // Still the integer 0 it started with; it turns real once a value has been averaged.
    EXPECT_EQ(KYV::kVariantInt, rate.GetAverageValue().GetVariantType());
    EXPECT_EQ(0, rate.GetAverageValue().GetIntVal());
    EXPECT_TRUE(recorder.notices.empty());

    // The eleventh value is the first to count and to be announced.
    rate.SetValue(value_of(11), nullptr);
    ASSERT_EQ(1u, recorder.notices.size());
    EXPECT_EQ(StatDefinition::kValueAccepted, recorder.notices[0].code);
    EXPECT_EQ(&rate, recorder.notices[0].data);
    EXPECT_EQ(&rate, recorder.notices[0].sender);

    rate.SetValue(value_of(12), nullptr);
    // (11 + 12) / 2, so the ten stored values take no part.
    EXPECT_DOUBLE_EQ(11.5, rate.GetAverageValue().GetRealVal());
    // Fixed bounds are not tracked.
    EXPECT_DOUBLE_EQ(0.0, rate.GetMinValue().GetRealVal());
    // The row gives 0 and 100 as bounds, and they stay although only 11 and 12 were counted.
    EXPECT_DOUBLE_EQ(100.0, rate.GetMaxValue().GetRealVal());
    rate.UnsubscribeListener(&recorder);
}

TEST(StatDefinition, MovingAverageCoversTheLastWindow) {
    StatDefinition buffer(KYV::kStatMatroskaMemoryBuffer);  // CALC bounds, window 20
    buffer.SetThrowAwayCount(0);
    // 30 values, the extremes early: 0..29 shuffled by a fixed stride.
    std::vector<double> values;
    // 7 and 30 share no factor, so each of 0..29 comes exactly once, with 0 at index 0 and 29 at
    // index 17.
    for (int i = 0; i < 30; ++i) values.push_back((i * 7) % 30);
    for (double v : values) buffer.SetValue(value_of(v), nullptr);
    double lastTwenty = 0.0;
    // Indices 10 to 29 are the twenty values still in the window.
    for (size_t i = 10; i < 30; ++i) lastTwenty += values[i];
    EXPECT_DOUBLE_EQ(lastTwenty / 20.0, buffer.GetAverageValue().GetRealVal());
    // The 0 has left the window by now, so the extremes cover every counted value and not just the
    // window.
    EXPECT_DOUBLE_EQ(0.0, buffer.GetMinValue().GetRealVal());
    EXPECT_DOUBLE_EQ(29.0, buffer.GetMaxValue().GetRealVal());
}

TEST(StatDefinition, MovingAverageOfRepeatedValuesIsExactlyTheSumOfItsWindow) {
    // The average is the window's slots summed in slot order, to the last bit, also when a value
    // repeats the one it replaces: runs of one value (0.1, not exact in binary) broken by others.
    StatDefinition fetch(KYV::kStatVideoSampleFetchTime);  // window 20
    fetch.SetThrowAwayCount(0);
    // A model of the window: a ring of 20 slots in which the newest value replaces the oldest.
    std::vector<double> ring(20, 0.0);
    size_t filled = 0;
    size_t slot = 0;
    for (int i = 0; i < 200; ++i) {
        // Runs of 45 are longer than the window, so within a run of 0.1 the slots come to be
        // overwritten with the bits they already hold.
        const double v = (i / 45) % 2 == 0 ? 0.1 : (i % 7 == 0 ? 0.3 : 0.1 * (i % 3));
        fetch.SetValue(value_of(v), nullptr);
        ring[slot] = v;
        slot = (slot + 1) % ring.size();
        filled = std::min(filled + 1, ring.size());
        double sum = 0.0;
        // Slot order and not order of arrival. Floating-point sums depend on the order, and once
        // the ring has wrapped the two differ.
        for (size_t k = 0; k < filled; ++k) sum += ring[k];
        // Equality without a tolerance, so a running total that gathers rounding errors would fail
        // here.
        ASSERT_EQ(sum / static_cast<double>(filled), fetch.GetAverageValue().GetRealVal()) << "value " << i;
    }
}

TEST(StatDefinition, TrackedExtremesStartAtTheFarEndOfTheType) {
    StatDefinition integerRow(KYV::kStatFrameSize);  // integer, CALC
    EXPECT_EQ(KYV::kVariantInt, integerRow.GetMinValue().GetVariantType());
    // The minimum starts at the largest int and the maximum at the smallest, so the first counted
    // value can replace both.
    EXPECT_EQ(2147483647, integerRow.GetMinValue().GetIntVal());
    // Written as a subtraction because 2147483648 does not fit an int, and C++ reads the minus
    // sign apart from the literal.
    EXPECT_EQ(-2147483647 - 1, integerRow.GetMaxValue().GetIntVal());

    StatDefinition realRow(KYV::kStatVideoSampleFetchTime);  // real, CALC
    EXPECT_EQ(std::numeric_limits<double>::max(), realRow.GetMinValue().GetRealVal());
    realRow.SetThrowAwayCount(0);
    // All are negative, so a maximum that started at 0 or at the smallest positive double would
    // never move.
    for (double v : {-5.0, -2.5, -7.0}) realRow.SetValue(value_of(v), nullptr);
    EXPECT_DOUBLE_EQ(-2.5, realRow.GetMaxValue().GetRealVal());
    EXPECT_DOUBLE_EQ(-7.0, realRow.GetMinValue().GetRealVal());
}

TEST(StatDefinition, NoneBoundsNeverMove) {
    StatDefinition parse(KYV::kStatPreParseTimeElapsed);  // NONE, NONE, NO_AVG
    parse.SetThrowAwayCount(0);
    // 1e9 and -1e9 lie on either side of the NONE marker, so a bound that was tracked would have
    // moved.
    for (double v : {1e9, -1e9, 0.0}) parse.SetValue(value_of(v), nullptr);
    EXPECT_EQ(KYV::NONE, parse.GetMinValue().GetRealVal());
    EXPECT_EQ(KYV::NONE, parse.GetMaxValue().GetRealVal());
    // With averaging off, the average remains the integer 0 it started with.
    EXPECT_EQ(0, parse.GetAverageValue().GetIntVal());
    EXPECT_EQ(KYV::kVariantInt, parse.GetAverageValue().GetVariantType());
}

TEST(StatDefinition, AverageOverEveryValueRestartsBeforeOverflow) {
    // A copy, so the changed averaging stays out of the shared table.
    KYV::StatParameters row = KYV::StatDescriptions::getStatParameters(KYV::kStatPhysicalReadRate);
    row.averaging = KYV::ALL_DATA;
    CustomDefinition all(row);
    all.SetThrowAwayCount(0);
    all.SetValue(value_of(2.0), nullptr);
    all.SetValue(value_of(4.0), nullptr);
    EXPECT_DOUBLE_EQ(3.0, all.GetAverageValue().GetRealVal());
    // Three quarters of the largest double: a sum can hold one of these but not two.
    const double huge = std::numeric_limits<double>::max() * 0.75;
    // 6 + huge is still huge in a double, and the sum now covers three values.
    all.SetValue(value_of(huge), nullptr);
    all.SetValue(value_of(huge), nullptr);  // sum would pass the largest double
    // Instead of reaching infinity, the sum starts again from the new value with a count of 1.
    EXPECT_DOUBLE_EQ(huge, all.GetAverageValue().GetRealVal());
    all.SetValue(value_of(0.0), nullptr);
    // Two values since the restart, huge and 0.0. Had the old count been kept, the divisor would
    // be 5.
    EXPECT_DOUBLE_EQ(huge / 2, all.GetAverageValue().GetRealVal());
}

// Values handed over together (SetReals) leave a definition as SetValue of each in turn does, to
// the bit: its value, count, extremes and average, for rows of every kind of tracking and
// averaging, in batches of any size that cross the values only stored, wrap the window, repeat
// the bits a slot holds, come within the variants' tolerance of an extreme and restart a running
// sum before it overflows.
TEST(StatDefinition, ValuesHandedOverTogetherLeaveWhatEachInTurnLeaves) {
    KYV::StatParameters everyValue = KYV::StatDescriptions::getStatParameters(KYV::kStatPhysicalReadRate);
    everyValue.averaging = KYV::ALL_DATA;
    KYV::StatParameters integerRow = KYV::StatDescriptions::getStatParameters(KYV::kStatFrameSize);
    const KYV::StatParameters* rows[] = {
        &KYV::StatDescriptions::getStatParameters(KYV::kStatVideoSampleFetchTime),  // window 20, CALC
        &KYV::StatDescriptions::getStatParameters(KYV::kStatVideoChannelTime),      // NONE, NO_AVG
        &everyValue,                                                               // every value
        &integerRow,                                                               // integer extremes
    };
    const double huge = std::numeric_limits<double>::max() * 0.75;
    std::vector<double> values;
    // Runs of 0.1 last 25 values, more than the window of 20, and alternate with mixed values,
    // some of them below zero.
    for (int i = 0; i < 130; ++i) {
        const double v = (i / 25) % 2 == 0 ? 0.1 : (i % 7 == 0 ? 0.3 : 0.1 * (i % 3) - 0.05 * (i % 4));
        values.push_back(v);
    }
    // Lands well after the throw-away values. The neighbours of -0.25 and 7.5 differ from them by
    // less than 1e-9, and two huge values in a row make the running sum restart.
    values.insert(values.begin() + 60, {-0.25, -0.25 + 1e-10, -0.25 - 5e-10, 7.5, 7.5 + 1e-10, huge, huge, 0.0});
    for (const KYV::StatParameters* row : rows) {
        // A batch of 10 ends exactly at the throw-away count, one of 21 passes it midway and is
        // longer than the window, and the last size hands over everything at once.
        for (const size_t batch : {size_t{1}, size_t{3}, size_t{10}, size_t{21}, values.size()}) {
            // A new pair for each batch size, so no history carries over.
            CustomDefinition each(*row);
            CustomDefinition together(*row);
            for (size_t from = 0; from < values.size(); from += batch) {
                // The last batch may be short: 138 values in batches of 21 end with one of 12.
                const size_t count = std::min(batch, values.size() - from);
                for (size_t i = from; i < from + count; ++i) each.SetValue(value_of(values[i]), nullptr);
                together.SetReals(values.data() + from, count);
                SCOPED_TRACE("row " + std::to_string(row->id) + ", batch " + std::to_string(batch) + ", at " + std::to_string(from));
                ASSERT_EQ(each.GetValueCount(), together.GetValueCount());
                for (auto read : {&StatDefinition::GetValue, &StatDefinition::GetMinValue,
                                  &StatDefinition::GetMaxValue, &StatDefinition::GetAverageValue}) {
                    const LiberalVariant& a = (each.*read)();
                    const LiberalVariant& b = (together.*read)();
                    ASSERT_EQ(a.GetVariantType(), b.GetVariantType());
                    if (a.GetVariantType() == KYV::kVariantReal) {
                        const double x = a.GetRealVal(), y = b.GetRealVal();
                        // Compares bytes, because == takes 0.0 and -0.0 as the same and a NaN as
                        // unlike itself.
                        ASSERT_EQ(0, std::memcmp(&x, &y, sizeof x)) << x << " against " << y;
                    } else if (a.GetVariantType() == KYV::kVariantInt) {
                        ASSERT_EQ(a.GetInt64Val(), b.GetInt64Val());
                    }
                }
            }
        }
    }
}

// A listener hears of every value handed over together, each time with that value in place.
TEST(StatDefinition, ValuesHandedOverTogetherAreEachAnnounced) {
    class Values : public KYV::Listener {
    public:
        void OnNotify(KYV::Broadcaster&, int code, void* data) override {
            // Reads the value from the definition, so a batch that stored everything first and
            // announced afterwards would show 5.0 each time.
            if (code == StatDefinition::kValueAccepted)
                seen.push_back(static_cast<StatDefinition*>(data)->GetValue().GetRealVal());
        }
        std::vector<double> seen;
    } listener;
    StatDefinition fetch(KYV::kStatVideoSampleFetchTime);
    // 1.0 and 2.0 are stored in silence, so the throw-away count runs out in the middle of the
    // batch.
    fetch.SetThrowAwayCount(2);
    fetch.SubscribeListener(&listener);
    const double values[] = {1.0, 2.0, 3.0, 4.0, 5.0};
    fetch.SetReals(values, 5);
    fetch.UnsubscribeListener(&listener);
    EXPECT_EQ(listener.seen, (std::vector<double>{3.0, 4.0, 5.0}));
    // The count includes the values that were only stored.
    EXPECT_EQ(fetch.GetValueCount(), 5u);
}

TEST(StatDefinition, NegativeWindowIsRefused) {
    KYV::StatParameters row = KYV::StatDescriptions::getStatParameters(KYV::kStatPhysicalReadRate);
    // Not one of the negative averaging markers, so it is taken as a window length. An array new
    // with a negative length throws the type expected here.
    row.averaging = -3;
    EXPECT_THROW(CustomDefinition bad(row), std::bad_array_new_length);
}

TEST(StatDefinition, ResetHistoryStartsOver) {
    Recorder recorder;
    // This constructor also subscribes the listener. The recorder is declared first, so it is
    // destroyed after the definition that refers to it.
    StatDefinition fetch(KYV::UniqueStatID(L"fetch"), KYV::kStatAudioSampleFetchTime, &recorder);
    for (int i = 0; i < 15; ++i) fetch.SetValue(value_of(i * 1.0), nullptr);
    // 15 values less the 10 thrown away.
    EXPECT_EQ(5u, recorder.notices.size());
    // Clears the value, count, average and extremes but keeps the identifier.
    fetch.ResetHistory();
    EXPECT_EQ(0, fetch.GetValue().GetIntVal());
    EXPECT_EQ(0, fetch.GetAverageValue().GetIntVal());
    EXPECT_EQ(std::numeric_limits<double>::max(), fetch.GetMinValue().GetRealVal());
    EXPECT_EQ(0u, fetch.GetValueCount());
    EXPECT_EQ(L"fetch", fetch.GetID().GetString());
    // Ten are thrown away again and the eleventh brings the sixth notice. An average of 100 shows
    // that nothing from before the reset is left in the window.
    for (int i = 0; i < 11; ++i) fetch.SetValue(value_of(100.0), nullptr);
    EXPECT_EQ(6u, recorder.notices.size());  // listener kept, throw-away counted again
    EXPECT_DOUBLE_EQ(100.0, fetch.GetAverageValue().GetRealVal());
}

TEST(StatDefinition, ValueWithTime) {
    StatDefinition channel(KYV::kStatVideoChannelTime);
    KYV::Time at(0, 1, 2, 3, 4, 5);
    channel.SetValue(value_of(3723.004), &at);
    LiberalVariant value;
    KYV::Time copy;
    // This overload fills both of the caller's objects in one call and returns the first of them.
    EXPECT_EQ(&value, &channel.GetValue(value, copy));
    EXPECT_DOUBLE_EQ(3723.004, value.GetRealVal());
    EXPECT_EQ(at.TotalNanoseconds(), copy.TotalNanoseconds());
}

TEST(StatDefinition, UnknownRowThrowsAndRegistersNothing) {
    const size_t before = StatCollection::GetStatCount();
    // Neither number has a row: 41 is a gap in the table and 54 comes after its end.
    for (int id : {41, 54}) {
        try {
            // The constructor throws, so no object exists afterwards that could remove an entry
            // left in the collection.
            StatDefinition bad(static_cast<KYV::StatName>(id));
            ADD_FAILURE() << "no exception for " << id;
        } catch (const KYV::exception& e) {
            EXPECT_EQ(L"Requested Stat is not defined.", e.describe_simple());
        }
    }
    EXPECT_EQ(before, StatCollection::GetStatCount());
}

// ---- identifiers and the collection ----

// The number that a made identifier carries after the row name.
unsigned long long number_after(const std::wstring& id, const std::wstring& name) {
    // EXPECT does not stop the function, so a wrong identifier is reported before the number is
    // read. Without a digit to read, stoull throws.
    EXPECT_EQ(0u, id.find(name)) << std::string(id.begin(), id.end());
    const std::wstring digits = id.substr(name.size());
    EXPECT_FALSE(digits.empty());
    EXPECT_EQ(std::wstring::npos, digits.find_first_not_of(L"0123456789"));
    return std::stoull(digits);
}

TEST(StatCollection, MadeIdentifiersNeverRepeat) {
    const std::wstring name = L"Physical read rate";
    StatDefinition first(KYV::kStatPhysicalReadRate);
    StatCollection::AddStatistic(&first);
    auto second = std::make_unique<StatDefinition>(KYV::kStatPhysicalReadRate);
    StatCollection::AddStatistic(second.get());
    // Taken out before it is destroyed, or the collection would keep the address of a dead object.
    StatCollection::RemoveStatistic(second.get());
    second.reset();
    // Made after a removal while the first is still registered: it must not take the first's text.
    StatDefinition third(KYV::kStatPhysicalReadRate);
    EXPECT_NO_THROW(StatCollection::AddStatistic(&third));
    const unsigned long long a = number_after(first.GetID().GetString(), name);
    const unsigned long long c = number_after(third.GetID().GetString(), name);
    // The later definition needs the larger number, even though the text of the second one was
    // free again.
    EXPECT_LT(a, c);
    EXPECT_FALSE(first.GetID() == third.GetID());
    StatCollection::RemoveStatistic(&third);
    StatCollection::RemoveStatistic(&first);
}

TEST(StatCollection, AddAndRemoveNotifyWhileTheEntryExists) {
    Recorder recorder;
    StatCollection::StaticSubscribeListener(&recorder);
    // Counts are compared with this one, as the collection is shared and may already hold entries.
    const size_t before = StatCollection::GetStatCount();
    StatDefinition size(KYV::kStatReadAheadBufferSize);
    StatCollection::AddStatistic(&size);
    EXPECT_EQ(before + 1, StatCollection::GetStatCount());
    EXPECT_EQ(&size, StatCollection::FindStatistic(size.GetID()));
    EXPECT_EQ(&size, StatCollection::GetAllStats().at(size.GetID().GetString()));
    StatCollection::RemoveStatistic(&size);
    EXPECT_EQ(nullptr, StatCollection::FindStatistic(size.GetID()));
    // The collection outlives this test, so a local listener has to be taken off before it goes
    // out of scope.
    StatCollection::StaticUnsubscribeListener(&recorder);

    ASSERT_EQ(2u, recorder.notices.size());
    // The added notice goes out after the entry is in and the removing notice before it is out, so
    // a listener can look the definition up in both cases.
    EXPECT_EQ(StatCollection::kStatisticAdded, recorder.notices[0].code);
    EXPECT_TRUE(recorder.notices[0].registered);
    EXPECT_EQ(StatCollection::kStatisticRemoving, recorder.notices[1].code);
    EXPECT_TRUE(recorder.notices[1].registered);
    EXPECT_EQ(&size, recorder.notices[1].data);
    EXPECT_EQ(&StatCollection::instance(), recorder.notices[1].sender);
}

namespace {

// Checks that act throws the collection's error with text, raised in the function named.
template <typename Act>
void ExpectRefused(const Act& act, const wchar_t* text, const char* function) {
    // The function name is compared as well as the text, which ties the error to the operation
    // that refused.
    try {
        act();
        ADD_FAILURE() << "no exception from " << function;
    } catch (const KYV::exception& e) {
        EXPECT_EQ(text, e.describe_simple());
        EXPECT_STREQ(function, e.function());
    }
}

}  // namespace

TEST(StatCollection, DuplicateAndMissingEntriesAreRefused) {
    Recorder recorder;
    // Two objects with equal text in their identifiers, which is what the collection takes for a
    // duplicate.
    StatDefinition first(UniqueStatID(L"same"), KYV::kStatBufferedReadRate);
    StatDefinition second(UniqueStatID(L"same"), KYV::kStatBufferedReadRate);
    StatCollection::AddStatistic(&first);
    // Subscribed after the first addition, so that notice is not in the log.
    StatCollection::StaticSubscribeListener(&recorder);
    ExpectRefused([&] { StatCollection::AddStatistic(&second); },
                  L"Stat object with specified uniqueID already in Stat Collection.", "AddStatistic");
    // The refused addition has not replaced the first definition.
    EXPECT_EQ(&first, StatCollection::FindStatistic(UniqueStatID(L"same")));
    // The other definition under the same text is not registered.
    EXPECT_THROW(StatCollection::RemoveStatistic(&second), KYV::exception);
    // Removal needs the registered object itself; the text alone is not enough.
    StatCollection::RemoveStatistic(&first);
    // Removing twice is an error and not a silent no-op, and it sends no notice.
    ExpectRefused([&] { StatCollection::RemoveStatistic(&first); },
                  L"Stat object with specified uniqueID does not exist in Stat Collection.",
                  "RemoveStatistic");
    StatCollection::StaticUnsubscribeListener(&recorder);
    ASSERT_EQ(1u, recorder.notices.size());  // only the one real removal
    EXPECT_EQ(StatCollection::kStatisticRemoving, recorder.notices[0].code);
}

TEST(StatCollection, FailedRegistrationLeavesNothingBehind) {
    Recorder recorder;
    recorder.throwOnCode = StatCollection::kStatisticAdded;
    StatCollection::StaticSubscribeListener(&recorder);
    const size_t before = StatCollection::GetStatCount();
    StatDefinition lost(KYV::kStatPreParseTimeElapsed);
    // The listener's exception reaches the caller, and the new entry is taken out again on the
    // way.
    EXPECT_THROW(StatCollection::AddStatistic(&lost), std::runtime_error);
    EXPECT_EQ(nullptr, StatCollection::FindStatistic(lost.GetID()));
    EXPECT_EQ(before, StatCollection::GetStatCount());

    StatDefinition kept(KYV::kStatPreParseTimeElapsed);
    recorder.throwOnCode = -1;
    StatCollection::AddStatistic(&kept);
    // Set only after the addition, so that the removal is the step that fails.
    recorder.throwOnCode = StatCollection::kStatisticRemoving;
    EXPECT_THROW(StatCollection::RemoveStatistic(&kept), std::runtime_error);
    // The entry goes although the listener threw; otherwise the collection would keep the address
    // of a local whose life is about to end.
    EXPECT_EQ(nullptr, StatCollection::FindStatistic(kept.GetID()));
    StatCollection::StaticUnsubscribeListener(&recorder);
}

TEST(StatCollection, ClearForgetsWithoutNotifying) {
    Recorder recorder;
    StatDefinition a(KYV::kStatVideoSampleReadTime);
    StatDefinition b(KYV::kStatVideoSampleSeekTime);
    StatCollection::AddStatistic(&a);
    StatCollection::AddStatistic(&b);
    StatCollection::StaticSubscribeListener(&recorder);
    // Empties the whole collection, entries of others included. The definitions are locals here,
    // so Clear must forget them without deleting them.
    StatCollection::Clear();
    StatCollection::StaticUnsubscribeListener(&recorder);
    EXPECT_EQ(0u, StatCollection::GetStatCount());
    EXPECT_TRUE(recorder.notices.empty());
    EXPECT_EQ(nullptr, StatCollection::FindStatistic(a.GetID()));
}

// Byte streams are made and destroyed on more than one thread at once.
TEST(StatCollection, RegistrationsFromSeveralThreads) {
    const size_t before = StatCollection::GetStatCount();
    constexpr int kThreads = 4;
    constexpr int kRounds = 4000;
    std::vector<std::thread> threads;
    // One counter for each thread, so no two threads write the same element and no lock is needed.
    std::vector<int> misses(kThreads, 0);
    std::atomic<int> ready{0};
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it. The other two are shared, and the
        // joins below keep them alive long enough.
        threads.emplace_back([t, &misses, &ready] {
            ++ready;
            // Spins until all four threads have started, so that their rounds overlap instead of
            // following one another.
            while (ready.load() < kThreads) {
            }
            for (int i = 0; i < kRounds; ++i) {
                // The thread number is part of the text, so AddStatistic has no duplicate to
                // refuse.
                const std::wstring id = L"thread " + std::to_wstring(t) + L" " + std::to_wstring(i);
                StatDefinition d(UniqueStatID(id), KYV::kStatBufferedReadRate);
                StatCollection::AddStatistic(&d);
                // Looks up by a newly made identifier, while other threads add and remove entries
                // of their own.
                if (StatCollection::FindStatistic(UniqueStatID(id)) != &d) ++misses[t];
                StatCollection::RemoveStatistic(&d);
            }
        });
    }
    // Joining puts each thread's writes to its counter before the reads below.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(misses, std::vector<int>(kThreads, 0));
    EXPECT_EQ(StatCollection::GetStatCount(), before);
}

TEST(UniqueStatID, ComparesByText) {
    UniqueStatID a(L"x1");
    UniqueStatID b;
    EXPECT_FALSE(a == b);
    // Assignment copies the text, and equal text is all that equality asks for.
    b = a;
    EXPECT_TRUE(a == b);
    EXPECT_EQ(L"x1", b.GetString());
    // Bound to no row, so its value is null and not the integer 0 of a definition that was reset.
    StatDefinition unbound;
    EXPECT_EQ(L"", unbound.GetID().GetString());
    EXPECT_EQ(KYV::kVariantNull, unbound.GetValue().GetVariantType());
}

}  // namespace
