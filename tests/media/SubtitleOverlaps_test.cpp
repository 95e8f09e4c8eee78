// The overlap checks of timed-text lists against the plain comparison of every pair, on random
// lists over a few milliseconds, so that items share starts and ends, have no length or end before
// they start, and lie in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "media/SubtitleOverlaps.h"
#include "media/VideoSubtitle.h"
#include "support/SubtitleTestSupport.h"

namespace {

using KYV::SubtitleOverlaps;
using KYV::Subtitles;
using KYV::VideoSubtitle;
using kyvtest::ms;

// A list of n items with random times in [0, span) ms. The items are added far apart and then
// moved through references, as the list itself refuses overlaps.
Subtitles random_list(std::mt19937& random, int n, int span) {
    Subtitles list;
    for (int i = 0; i < n; ++i) list.Add(kyvtest::item(L"x", 10000 * i, 10000 * i + 1));
    std::uniform_int_distribution<int> time(0, span - 1);
    for (int i = 0; i < n; ++i) {
        VideoSubtitle& item = list.Get(i);
        item.SetStartTime(ms(time(random)));
        item.SetEndTime(ms(time(random)));
    }
    return list;
}

int plain_count(const Subtitles& list, const VideoSubtitle& item) {
    int count = 0;
    for (int i = 0; i < list.Count(); ++i) count += list.GetConst(i).Intersects(item) ? 1 : 0;
    return std::min(count, 2);
}

bool plain_any_intersect(const Subtitles& list) {
    for (int i = 0; i < list.Count(); ++i)
        for (int j = i + 1; j < list.Count(); ++j)
            if (list.GetConst(i).Intersects(list.GetConst(j))) return true;
    return false;
}

bool plain_pairs_up(const Subtitles& items, const Subtitles& others) {
    for (int i = 0; i < items.Count(); ++i)
        if (plain_count(others, items.GetConst(i)) >= 2) return false;
    return true;
}

std::wstring describe(const Subtitles& list) {
    std::wstring text;
    for (int i = 0; i < list.Count(); ++i) {
        const VideoSubtitle& s = list.GetConst(i);
        text += L"[" + std::to_wstring(s.GetStartTime().TotalNanoseconds() / 1000000) + L"," +
                std::to_wstring(s.GetEndTime().TotalNanoseconds() / 1000000) + L"] ";
    }
    return text;
}

TEST(SubtitleOverlaps, AgreeWithComparingEveryPairOnRandomLists) {
    std::mt19937 random(54);
    int invalid = 0, unpaired = 0;
    for (int round = 0; round < 6000; ++round) {
        const int span = 2 + round % 24;
        const Subtitles list = random_list(random, round % 13, span);
        const Subtitles others = random_list(random, round % 7, span);
        SCOPED_TRACE(describe(list) + L"| " + describe(others));
        const bool anyIntersect = plain_any_intersect(list);
        ASSERT_EQ(SubtitleOverlaps(list).AnyIntersect(), anyIntersect);
        ASSERT_EQ(list.IsValid(), !anyIntersect);
        const SubtitleOverlaps overlaps(others);
        for (int i = 0; i < list.Count(); ++i)
            ASSERT_EQ(overlaps.Count(list.GetConst(i)), plain_count(others, list.GetConst(i))) << i;
        const bool pairsUp = plain_pairs_up(list, others);
        ASSERT_EQ(KYV::PairsUp(list, others), pairsUp);
        invalid += anyIntersect ? 1 : 0;
        unpaired += pairsUp ? 0 : 1;
    }
    // Both answers came up often enough to mean something.
    EXPECT_GT(invalid, 1000);
    EXPECT_LT(invalid, 5000);
    EXPECT_GT(unpaired, 500);
    EXPECT_LT(unpaired, 5500);
}

// The cases the order by start makes easy to get wrong: an item hidden behind a neighbour that has
// no length, or that ends before it starts, still meets the long item before both; items that only
// touch, or share a start without length, do not intersect.
TEST(SubtitleOverlaps, ItemsBehindANeighbourWithoutLength) {
    struct Case {
        std::vector<std::pair<int, int>> items;
        bool anyIntersect;
    };
    const Case cases[] = {
        {{{0, 10}, {0, 0}, {5, 6}}, true},
        {{{0, 10}, {1, 0}, {5, 6}}, true},
        {{{0, 10}, {10, 20}, {20, 20}}, false},
        {{{5, 5}, {5, 5}, {5, 9}}, false},
        {{{5, 5}, {0, 9}}, true},
        {{{3, 1}, {0, 2}}, false},
        {{{3, 1}, {0, 4}}, true},
        {{}, false},
    };
    for (const Case& c : cases) {
        Subtitles list;
        for (size_t i = 0; i < c.items.size(); ++i) list.Add(kyvtest::item(L"x", 100 * i, 100 * i + 1));
        for (size_t i = 0; i < c.items.size(); ++i) {
            list.Get(int(i)).SetStartTime(ms(c.items[i].first));
            list.Get(int(i)).SetEndTime(ms(c.items[i].second));
        }
        SCOPED_TRACE(describe(list));
        EXPECT_EQ(plain_any_intersect(list), c.anyIntersect);
        EXPECT_EQ(SubtitleOverlaps(list).AnyIntersect(), c.anyIntersect);
        EXPECT_EQ(list.IsValid(), !c.anyIntersect);
    }
}

}  // namespace
