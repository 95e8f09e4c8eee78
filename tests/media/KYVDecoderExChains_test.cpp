// The engine's decoders follow the chains of frames, not the workers: a looping group of pictures
// keeps no more decoders than chains in flight at once, whichever workers the rotation picks; a
// decoder moves between workers (also while a frame kept from it is still read); a Flush that drops
// queued frames leaves their decoder free for the next chain. Every picture equals the stream's
// reference, which one decoder on one thread gives.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "media/KYVDecoderEx.h"
#include "support/EngineTestSupport.h"
#include "devkit/media/ZerovurStream.h"

using namespace KYV;
using namespace KYV::devkit;
using namespace enginetest;

namespace {

// A decoder factory that counts the decoders made.
KYVDecoderEx::DecoderFactory Counting(std::atomic<int>& made) {
    return [&made] {
        ++made;
        return new BinaryDecoder();
    };
}

bool SubmitFrame(KYVDecoderEx& engine, const ZerovurStreamFrame& frame) {
    std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(frame, {25, 1}));
    if (!engine.SetNextSample(*sample)) return false;
    sample.release();
    return true;
}

}  // namespace

TEST(KYVDecoderExChains, ALoopingGroupKeepsNoMoreDecodersThanChainsInFlight) {
    // One group of pictures played over and over as the player feeds it: slots - 1 submissions in
    // flight before a key frame span at most `chains` groups, so a key frame finds one of
    // chains + 1 decoders idle, whichever worker the rotation gives it.
    struct Case {
        unsigned short workers;
        unsigned short slots;
        unsigned int group;
        int decoders;  // at most
    };
    const Case cases[] = {{8, 16, 8, 3}, {4, 8, 4, 3}, {8, 8, 2, 5}};
    constexpr int kPasses = 12;  // more than the workers: the rotation reaches every one
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.slots << " slots, group of " << c.group);
        SmallStream s(SmallStreamOptions(c.group, c.group, 23));
        std::atomic<int> made{0};
        KYVDecoderEx engine(*s.stream, c.workers, c.slots, nullptr, Counting(made));
        const size_t total = static_cast<size_t>(kPasses) * c.group;
        size_t submitted = 0;
        size_t taken = 0;
        auto take = [&] {
            std::optional<Retrieved> r = RetrieveOne(engine);
            if (!r) return false;
            EXPECT_EQ(r->picture, s.frames[taken % c.group].reference) << "submission " << taken;
            ++taken;
            return true;
        };
        while (submitted < total) {
            if (SubmitFrame(engine, s.frames[submitted % c.group]))
                ++submitted;
            else
                ASSERT_TRUE(take());
        }
        while (take()) {
        }
        EXPECT_EQ(taken, total);
        EXPECT_LE(made, c.decoders);
    }
}

TEST(KYVDecoderExChains, FramesComeOutRightWhileDecodersMoveBetweenChains) {
    // Two workers; key frames every two frames (K P K P ...). Steps in order: submit a frame,
    // take the oldest (it must be the frame named), keep it, flush, rescale.
    enum class Op { Submit, Take, Keep, Flush, Rescale };
    struct Step {
        Op op;
        size_t frame = 0;
    };
    struct Case {
        const char* name;
        unsigned short slots;
        std::vector<Step> steps;
        int decoders;  // exactly, or at most when negative
    };
    using enum Op;
    const Case cases[] = {
        // Frame 0's decoder is idle once it is taken: the next chain takes it on the other worker
        // and writes both its pictures while frame 0, kept, is still read from one of them.
        {"kept frame, its decoder on another worker",
         4,
         {{Submit, 0}, {Keep, 0}, {Submit, 2}, {Submit, 3}, {Take, 2}, {Take, 3}, {Submit, 4}, {Submit, 5},
          {Take, 4}, {Take, 5}},
         1},
        {"chains side by side",
         6,
         {{Submit, 0}, {Submit, 1}, {Submit, 2}, {Submit, 3}, {Submit, 4}, {Submit, 5}, {Take, 0}, {Submit, 6},
          {Take, 1}, {Submit, 7}, {Take, 2}, {Take, 3}, {Take, 4}, {Take, 5}, {Take, 6}, {Take, 7}},
         -4},
        {"flush with chains in flight",
         6,
         {{Submit, 0}, {Submit, 1}, {Submit, 2}, {Submit, 3}, {Submit, 4}, {Take, 0}, {Flush}, {Submit, 2},
          {Submit, 3}, {Submit, 4}, {Submit, 5}, {Take, 2}, {Take, 3}, {Take, 4}, {Take, 5}},
         -4},
        {"kept frame across a flush",
         4,
         {{Submit, 0}, {Keep, 0}, {Submit, 2}, {Submit, 3}, {Flush}, {Submit, 4}, {Submit, 5}, {Take, 4},
          {Take, 5}, {Submit, 6}, {Submit, 7}, {Take, 6}, {Take, 7}},
         -3},
        {"rescale with chains in flight",
         6,
         {{Submit, 0}, {Submit, 1}, {Submit, 2}, {Submit, 3}, {Take, 0}, {Rescale}, {Submit, 4}, {Submit, 5},
          {Submit, 6}, {Submit, 7}, {Take, 4}, {Take, 5}, {Take, 6}, {Take, 7}},
         -6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmallStream s(SmallStreamOptions(8, 2, 29));
        std::atomic<int> made{0};
        KYVDecoderEx engine(*s.stream, 2, c.slots, nullptr, Counting(made));
        std::unique_ptr<KeptDecodedFrame> kept;
        size_t keptFrame = 0;
        std::set<long long> threads;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(testing::Message() << "step at frame " << step.frame);
            switch (step.op) {
                case Submit:
                    ASSERT_TRUE(SubmitFrame(engine, s.frames[step.frame]));
                    break;
                case Take: {
                    std::optional<Retrieved> r = RetrieveOne(engine);
                    ASSERT_TRUE(r.has_value());
                    EXPECT_EQ(r->number, step.frame + 1);
                    EXPECT_EQ(r->picture, s.frames[step.frame].reference);
                    threads.insert(r->threadId);
                    break;
                }
                case Keep: {
                    std::unique_ptr<BaseMediaSample> sample(engine.GetNextSample(nullptr, nullptr, nullptr, {}, &kept));
                    ASSERT_NE(sample, nullptr);
                    ASSERT_NE(kept, nullptr);
                    EXPECT_EQ(sample->GetNumber(), step.frame + 1);
                    threads.insert(static_cast<long long>(sample->GetAttributeValue(kSampleDecoderThreadId)));
                    keptFrame = step.frame;
                    break;
                }
                case Flush:
                    engine.Flush();
                    break;
                case Rescale:
                    engine.Rescale();
                    break;
            }
            if (kept) {
                EXPECT_EQ(ReadKept(*kept), s.frames[keptFrame].reference);
            }
        }
        if (c.decoders > 0) {
            EXPECT_EQ(made, c.decoders);
            EXPECT_EQ(threads.size(), 2u) << "one decoder, both workers";
        } else {
            EXPECT_LE(made, -c.decoders);
        }
    }
}

TEST(KYVDecoderExChains, AFlushThatDropsQueuedFramesLeavesTheirDecoderFree) {
    // Frame 0's decode is held while the rest of its chain waits on the worker; the Flush drops
    // those unrun. The next chain's key frame finds the decoder idle and no new one is made.
    SmallStream s(SmallStreamOptions(8, 4, 31));
    FakeDecoder::Shared shared;
    shared.holding = true;
    for (size_t i = 1; i < shared.holds.size(); ++i) shared.holds[i].Open();
    RecordingListener listener;
    KYVDecoderEx engine(*s.stream, 2, 4, &listener, [&] { return new FakeDecoder(shared); });
    for (size_t i = 0; i < 4; ++i) ASSERT_TRUE(SubmitFrame(engine, s.frames[i]));
    shared.decodes.WaitFor(1);
    std::thread opener([&] {
        // Opened once the Flush has dropped the queued frames, so that it waits for frame 0 alone.
        Eventually([&] { return engine.GetNumberOfQueuedSamples() == 0; });
        shared.holds[0].Open();
    });
    engine.Flush();
    opener.join();
    EXPECT_EQ(shared.decodes.Count(), 1) << "the queued frames were decoded, not dropped";
    for (size_t round = 0; round < 3; ++round) {
        for (size_t i = 4; i < 8; ++i) ASSERT_TRUE(SubmitFrame(engine, s.frames[i]));
        for (size_t i = 4; i < 8; ++i) {
            std::optional<Retrieved> r = RetrieveOne(engine);
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->picture, s.frames[i].reference) << "round " << round << ", frame " << i;
        }
    }
    EXPECT_EQ(shared.made, 1);
}
