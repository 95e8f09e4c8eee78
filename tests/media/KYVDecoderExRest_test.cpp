// The decoding engine at rest: the decoders of idle workers that no submission follows on from and the
// buffers of idle slots are given back, what frames in flight and the chain under way need stays, and
// work that comes again makes them again and decodes as before.
#include <gtest/gtest.h>

#include <cwchar>
#include <memory>
#include <string>

#include "media/KYVDecoderEx.h"
#include "support/EngineTestSupport.h"
#include "tests/player/support/trace_recorder.h"
#include "devkit/media/ZerovurStream.h"

using namespace KYV;
using namespace KYV::devkit;
using namespace enginetest;

namespace {

// What one give-back's trace line tells.
struct Rest {
    unsigned int decodersGone = 0, buffersGone = 0, decodersKept = 0, buffersKept = 0;
    bool operator==(const Rest& o) const {
        return decodersGone == o.decodersGone && buffersGone == o.buffersGone && decodersKept == o.decodersKept &&
               buffersKept == o.buffersKept;
    }
};

void PrintTo(const Rest& r, std::ostream* os) {
    *os << r.decodersGone << " decoders and " << r.buffersGone << " buffers gone, " << r.decodersKept
        << " decoders and " << r.buffersKept << " buffers kept";
}

// Gives back and reads the line it wrote.
Rest GiveBack(KYVDecoderEx& engine, bool nextIsKeyFrame) {
    playertest::LockedTraceRecorder recorder;
    engine.GiveBackIdleMemory(nextIsKeyFrame);
    Rest r;
    for (const std::wstring& line : recorder.Lines()) {
        const size_t at = line.find(L"Decoding engine rests: ");
        if (at == std::wstring::npos) continue;
        const int read = std::swscanf(line.c_str() + at,
                                      L"Decoding engine rests: %u decoders and %u slot buffers given back, %u "
                                      L"decoders and %u slot buffers kept",
                                      &r.decodersGone, &r.buffersGone, &r.decodersKept, &r.buffersKept);
        EXPECT_EQ(read, 4) << std::string(line.begin(), line.end());
        return r;
    }
    ADD_FAILURE() << "no trace line of the give-back";
    return r;
}

bool Submit(KYVDecoderEx& engine, const ZerovurStreamFrame& frame) {
    std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(frame, {25, 1}));
    if (!engine.SetNextSample(*sample)) return false;
    sample.release();
    return true;
}

// An engine of three workers over FakeDecoders (which count the decoders alive) and six slots, fed a
// clip of three groups of two frames: each group goes to a worker of its own.
struct ThreeGroups {
    ThreeGroups()
        : s(SmallStreamOptions(6, 2, 7)),
          engine(*s.stream, 3, 6, &listener, [this] { return new FakeDecoder(decoders); }) {}
    FakeDecoder::Shared decoders;
    RecordingListener listener;
    SmallStream s;
    KYVDecoderEx engine;
};

}  // namespace

TEST(KYVDecoderExRest, IdleDecodersAndSlotBuffersGoTheChainUnderWayKeepsItsDecoder) {
    ThreeGroups t;
    const std::vector<Retrieved> out = DecodeThrough(t.engine, t.s.frames, 0, t.s.frames.size());
    ASSERT_EQ(out.size(), 6u);
    ASSERT_EQ(t.decoders.alive.load(), 3);
    // The next submission may follow the last group's frames: its worker keeps the picture.
    EXPECT_EQ(GiveBack(t.engine, false), (Rest{2, 6, 1, 0}));
    EXPECT_EQ(t.decoders.alive.load(), 1);
    EXPECT_EQ(t.engine.GetNumberOfSlots(), 6u);  // the slots stay, their buffers made when claimed
    // A key frame next: nothing follows on, every decoder goes.
    EXPECT_EQ(GiveBack(t.engine, true), (Rest{1, 0, 0, 0}));
    EXPECT_EQ(t.decoders.alive.load(), 0);
}

TEST(KYVDecoderExRest, WorkAfterRestMakesThemAgainAndDecodesAsBefore) {
    ThreeGroups t;
    ASSERT_EQ(DecodeThrough(t.engine, t.s.frames, 0, t.s.frames.size()).size(), 6u);
    GiveBack(t.engine, true);
    ASSERT_EQ(t.decoders.alive.load(), 0);
    const int made = t.decoders.made.load();
    // A seek back to the start: every group again, on decoders and slot buffers made anew.
    t.engine.Flush();
    const std::vector<Retrieved> again = DecodeThrough(t.engine, t.s.frames, 0, t.s.frames.size());
    ASSERT_EQ(again.size(), 6u);
    for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].picture, t.s.frames[i].reference) << i;
    EXPECT_EQ(t.decoders.made.load(), made + 3);
    EXPECT_EQ(GiveBack(t.engine, true), (Rest{3, 6, 0, 0}));
}

TEST(KYVDecoderExRest, AFrameFollowingOnAfterRestIsDecodedOntoItsPredecessor) {
    ThreeGroups t;
    // The first frame of a group, then rest before the second, which follows on from it.
    ASSERT_TRUE(Submit(t.engine, t.s.frames[0]));
    std::optional<Retrieved> first = RetrieveOne(t.engine);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(GiveBack(t.engine, false), (Rest{0, 6, 1, 0}));
    ASSERT_TRUE(Submit(t.engine, t.s.frames[1]));
    std::optional<Retrieved> second = RetrieveOne(t.engine);
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->picture, t.s.frames[1].reference);
    EXPECT_EQ(second->threadId, first->threadId);
}

TEST(KYVDecoderExRest, FramesInFlightKeepTheirPixelsAndTheirSlots) {
    ThreeGroups t;
    // The first group decoded and waiting (its pictures lent from its worker's decoder), the second's
    // key frame decoded on another worker, which the next frame would follow.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Submit(t.engine, t.s.frames[i]));
    t.listener.WaitForDecoded(3);
    ASSERT_TRUE(Eventually([&] { return t.engine.GetNumberOfActiveThread() == 0; }));
    EXPECT_EQ(GiveBack(t.engine, false), (Rest{1, 3, 1, 3}));
    EXPECT_EQ(t.decoders.alive.load(), 1);
    EXPECT_EQ(t.engine.GetNumberOfSamplesInFlight(), 3u);
    for (int i = 0; i < 3; ++i) {
        std::optional<Retrieved> r = RetrieveOne(t.engine);
        ASSERT_TRUE(r.has_value()) << i;
        EXPECT_EQ(r->picture, t.s.frames[i].reference) << i;
    }
    EXPECT_EQ(t.engine.GetNumberOfSamplesInFlight(), 0u);
}
