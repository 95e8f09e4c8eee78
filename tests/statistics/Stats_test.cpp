/*
 * Statistic sets are checked for how they map identifiers to indexes and for what they send to
 * their listeners. A set numbers its statistics locally from zero and has a base; a collection
 * joins several sets into one index sequence and adds each base to get global identifiers. Setting
 * a value on a recorder notifies its subscribers with the local identifier and a pointer to the
 * value, which a small listener here stores for later comparison. The last test covers the order
 * of descriptions by name.
 */
#include "statistics/Stats.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>
#include "statistics/PlayerStatRecorder.h"
#include "support/print_string.h"
#include "tests/common/support/kyv_same_list.h"

namespace {

using KYV::string;

// Records every notification it gets.
class Recorder : public KYV::Listener {
public:
    struct Call {
        KYV::Broadcaster* from;
        int code;
        double number;
        string text;
    };
    explicit Recorder(bool texts = false) : m_texts(texts) {}
    // The data pointer carries no type, so the constructor's flag must match what the broadcaster
    // sends: a string if set, a double otherwise. The value is copied here because the calls are
    // examined after the notification has returned.
    void OnNotify(KYV::Broadcaster& from, int code, void* data) override {
        Call call{&from, code, 0.0, string()};
        if (m_texts)
            call.text = *static_cast<string*>(data);
        else
            call.number = *static_cast<double*>(data);
        calls.push_back(call);
    }
    std::vector<Call> calls;

private:
    bool m_texts;
};

// The content recorder's identifiers, then the two read rates' bases, which the registry keeps.
TEST(StatisticSets, PlayersCollectionListsItsGlobalIdentifiersInOrder) {
    const KYV::StatisticSetCollection& all = KYV::g_zuzidivUdizevStatDescs;
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->GetBaseStatId(), 0);
    EXPECT_EQ(all[1]->GetBaseStatId(), 1000);
    EXPECT_EQ(all[2]->GetBaseStatId(), 2000);
    std::vector<int> ids, expected;
    // Indexes run through the members one after another, so the content recorder's identifiers
    // come first and the last two indexes give 1000 and 2000. One index past either end gives -1.
    for (int i = 0; i < all.GetStatCount(); ++i) ids.push_back(all.GetStatIdForIndex(i));
    for (int id = 0; id < KYV::DovivozEravereStatRecorder::kStatCount; ++id) expected.push_back(id);
    expected.push_back(1000);
    expected.push_back(2000);
    EXPECT_TRUE(kyvtest::SameList(ids, expected));
    EXPECT_EQ(all.GetStatIdForIndex(all.GetStatCount()), -1);
    EXPECT_EQ(all.GetStatIdForIndex(-1), -1);
}

// An identifier belongs to the member whose base it has reached, up to the next member's base. The
// result is not checked against the member's size: 999 is still index 999 of the first member,
// while 1500 falls to a member with a single statistic and gives 0. Negative identifiers and the
// largest int find no member.
TEST(StatisticSets, IndexForIdentifierIsTheIndexWithinItsMember) {
    const KYV::StatisticSetCollection& all = KYV::g_zuzidivUdizevStatDescs;
    struct Case {
        int id, index;
    };
    for (const Case& c : {Case{0, 0}, Case{43, 43}, Case{999, 999}, Case{1000, 0}, Case{1500, 0},
                          Case{2000, 0}, Case{2147483646, 0}, Case{2147483647, -1}, Case{-5, -1}})
        EXPECT_EQ(all.GetIndexForStatId(c.id), c.index) << c.id;
}

TEST(StatisticSets, CollectionOfOwnMembersAddsTheirBases) {
    KYV::DovivozEravereStatRecorder content;
    KYV::ByteStreamStatRecorder first, second;
    first.SetBaseStatId(10);
    second.SetBaseStatId(20);
    KYV::StatisticSetCollection sets;
    sets.push_back(&first);
    sets.push_back(&second);
    EXPECT_EQ(sets.GetStatCount(), 2);
    EXPECT_EQ(sets.GetStatIdForIndex(0), 10);
    EXPECT_EQ(sets.GetStatIdForIndex(1), 20);
    // 9 lies just below the lowest base, 10, so no member takes it.
    EXPECT_EQ(sets.GetIndexForStatId(9), -1);
    // Two single-statistic recorders plus the content recorder have to add up to the same total as
    // the global collection.
    EXPECT_EQ(sets.GetStatCount() + content.GetStatCount(), KYV::g_zuzidivUdizevStatDescs.GetStatCount());

    KYV::StatisticSetCollection empty;
    EXPECT_EQ(empty.GetStatCount(), 0);
    EXPECT_EQ(empty.GetStatIdForIndex(0), -1);
    EXPECT_EQ(empty.GetIndexForStatId(0), -1);
}

TEST(StatisticSets, ContentRecorderNotifiesWithTheLocalIdentifierAndTheValue) {
    KYV::DovivozEravereStatRecorder recorder;
    recorder.SetBaseStatId(0);
    Recorder first, second;
    recorder.Subscribe(&first);
    recorder.Subscribe(&second);
    recorder.Set(KYV::DovivozEravereStatRecorder::kFrameRate, 24.0);
    recorder.Set(KYV::DovivozEravereStatRecorder::kFrameTotalTime, 3.5);
    ASSERT_EQ(first.calls.size(), 2u);
    EXPECT_EQ(first.calls[0].from, &recorder);
    // The literal numbers pin the enumerators: kFrameRate must stay 5 and kFrameTotalTime 43, or
    // code relying on these identifiers would see other statistics.
    EXPECT_EQ(first.calls[0].code, 5);
    EXPECT_EQ(first.calls[0].number, 24.0);
    EXPECT_EQ(first.calls[1].code, 43);
    EXPECT_EQ(first.calls[1].number, 3.5);
    EXPECT_EQ(second.calls.size(), 2u) << "every listener hears every value";

    // Text goes to a separate recorder with its own listener, since a listener set for texts would
    // read a double as a string.
    Recorder texts(true);
    KYV::DovivozEravereStatRecorder textRecorder;
    textRecorder.Subscribe(&texts);
    textRecorder.Set(KYV::DovivozEravereStatRecorder::kFilename, string(L"clip.kyv"));
    ASSERT_EQ(texts.calls.size(), 1u);
    EXPECT_EQ(texts.calls[0].code, 0);
    EXPECT_EQ(texts.calls[0].text, L"clip.kyv");

    EXPECT_EQ(recorder.GetStatCount(), KYV::DovivozEravereStatRecorder::kStatCount);
    EXPECT_EQ(recorder.GetStatIdForIndex(17), 17);
    EXPECT_EQ(recorder.GetIndexForStatId(17), 17);
}

TEST(StatisticSets, ByteStreamRecorderReportsReadRatesOnlyAsLocalIdentifierZero) {
    KYV::ByteStreamStatRecorder recorder;
    recorder.SetBaseStatId(2000);
    Recorder listener;
    recorder.Subscribe(&listener);
    // Rates are set through the interface, the way a byte stream that knows nothing of statistics
    // would do it.
    KYV::IByteStreamPerformanceStats& receiver = recorder;
    receiver.SetReadRate(123.25);
    receiver.SetWriteRate(99.0);
    ASSERT_EQ(listener.calls.size(), 1u) << "write rates notify nobody";
    // The code stays local: with a base of 2000 the listener still gets 0, so it has to know from
    // the sender which stream is meant.
    EXPECT_EQ(listener.calls[0].code, 0);
    EXPECT_EQ(listener.calls[0].number, 123.25);
    EXPECT_EQ(recorder.GetStatCount(), 1);
    // With a single statistic the index is ignored, so 5 also gives the local identifier 0.
    EXPECT_EQ(recorder.GetStatIdForIndex(5), 0);
    EXPECT_EQ(recorder.GetIndexForStatId(2000), 0);
    EXPECT_EQ(recorder.GetBaseStatId(), 2000);
}

TEST(StatisticSets, DescriptionsSortByNameAndStartEmpty) {
    KYV::StatisticDescription empty;
    EXPECT_EQ(empty.id, -1);
    EXPECT_TRUE(empty.name.empty());
    std::vector<KYV::StatisticDescription> list = {{1000, L"Physical read rate", L"d"},
                                                   {2, L"Frame", L"d"},
                                                   {25, L"Frame budget (smoothed over 72 frames)", L"d"},
                                                   {10, L"Frame budget", L"d"},
                                                   {7, L"apple", L"d"},
                                                   {14, L"GOP", L"d"},
                                                   {0, L"Filename", L"d"}};
    // Only the name decides, not the identifier. "Frame budget" comes before its longer form
    // because a prefix sorts first, and "apple" comes last because small letters have higher codes
    // than capitals.
    std::sort(list.begin(), list.end());
    std::vector<int> ids;
    for (const auto& description : list) ids.push_back(description.id);
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 10, 25, 14, 1000, 7})) << "code-unit order: capitals first";
}

}  // namespace
