// Damage that the reader passes over costs no exception a place: under Wine one thrown and caught
// costs tens of microseconds, more than the rest of a damaged block's reading, so a file of many
// small damaged places would cost many times what its bytes allow. A damaged block is its reader's
// status and a stray element whose size does not fit goes to the recovery at once. Each case reads
// a file of n such places and one of 4n, every frame of it; the exceptions thrown (counted at the
// throw: the program links with --wrap=__cxa_throw) are the same in both.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <ostream>
#include <typeinfo>

#include "common/kyv_trace.h"
#include "support/mkv_crafted_shapes.h"

namespace {

std::atomic<unsigned long long> g_throws{0};

}  // namespace

extern "C" {
[[noreturn]] void __real___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*));
[[noreturn]] void __wrap___cxa_throw(void* object, std::type_info* type, void (*destroy)(void*)) {
    g_throws.fetch_add(1, std::memory_order_relaxed);
    __real___cxa_throw(object, type, destroy);
}
}

using namespace mkvtest;

namespace {

struct Read {
    size_t frames = 0;
    unsigned long long throws = 0;
};

Read ReadEveryFrame(const Bytes& file) {
    KYV::TraceVisibilityChange quiet(false);
    const unsigned long long before = g_throws.load();
    Read read;
    Puller puller(file);
    read.frames = puller.PullAll(1).size();
    read.throws = g_throws.load() - before;
    return read;
}

// n clusters, each of a time code, a damaged block (or what the case puts there) and a whole block.
Bytes Clusters(unsigned long long n, const Bytes& damage) {
    Bytes out = Element(kTracksId, shapes::AudioTrack(1));
    for (unsigned long long c = 0; c < n; ++c)
        out = out + Element(kClusterId, Uint(0xE7, c * 10) + damage +
                                            SimpleBlock(1, 5, true, Bytes{static_cast<unsigned char>(c)}));
    return shapes::OpenSegment(out);
}

struct DamageCase {
    const char* name;
    std::function<Bytes(unsigned long long)> file;
    size_t extraFrames = 0;  // besides one a place
};

void PrintTo(const DamageCase& c, std::ostream* out) { *out << c.name; }

class DamagePassedOver : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagePassedOver, ThrowsNoExceptionAPlace) {
    constexpr unsigned long long n = 50;
    const Read small = ReadEveryFrame(GetParam().file(n));
    const Read large = ReadEveryFrame(GetParam().file(4 * n));
    EXPECT_EQ(small.frames, n + GetParam().extraFrames);
    EXPECT_EQ(large.frames, 4 * n + GetParam().extraFrames);
    EXPECT_EQ(large.throws, small.throws) << small.throws << " exceptions for " << n << " places";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagePassedOver,
    testing::Values(
        // The header zeroed, its ID and size whole.
        DamageCase{"SpoiledHeader", [](unsigned long long n) { return shapes::SpoiledBlocks(n); }},
        DamageCase{"PayloadShorterThanItsHeader",
                   [](unsigned long long n) { return Clusters(n, Element(kSimpleBlockId, Bytes{0x81, 0x00})); }},
        DamageCase{"LaceCountMissing",
                   [](unsigned long long n) {
                       return Clusters(n, Element(kSimpleBlockId, Bytes{0x81, 0x00, 0x01, 0x84}));
                   }},
        DamageCase{"TrackOfNoEntry",
                   [](unsigned long long n) { return Clusters(n, SimpleBlock(9, 0, true, Bytes{2, 2})); }},
        // A track entry in a cluster, whose size runs past the cluster.
        DamageCase{"StrayElementPastItsCluster",
                   [](unsigned long long n) {
                       // Behind the last one a cluster of one frame, so that the damage is passed over.
                       const Bytes strays = shapes::StraysInClusters(n, Bytes{0xAE, 0x9F});
                       return strays + Cluster(10 * n, {SimpleBlock(1, 0, true, Bytes{0x77})});
                   },
                   1}),
    [](const testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

}  // namespace
