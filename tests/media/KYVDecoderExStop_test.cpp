// Stopping the decoding engine's work: Flush empties every worker's queue before it waits for any
// running decode, and a retrieval waiting for a decode gives up at once when its caller says so.
// The decoders here hold each decode until the test lets it go, so every step is ordered by
// conditions, never by time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "media/KYVDecoderEx.h"
#include "support/EngineTestSupport.h"
#include "devkit/media/ZerovurStream.h"

using namespace KYV;
using namespace KYV::devkit;
using enginetest::CopyPicture;
using enginetest::Eventually;
using enginetest::FakeDecoder;
using enginetest::Gate;
using enginetest::SmallStream;
using enginetest::Picture;
using enginetest::RetrieveOne;

namespace {

// Limits that only guard a failing test.
constexpr std::chrono::seconds kLimit(20);

ZerovurStreamOptions Small(unsigned int frames, unsigned int keyFrameInterval) {
    return enginetest::SmallStreamOptions(frames, keyFrameInterval, 5);
}

bool Submit(KYVDecoderEx& engine, const ZerovurStreamFrame& frame) {
    std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(frame, {25, 1}));
    if (!engine.SetNextSample(*sample)) return false;
    sample.release();
    return true;
}

// Opens every hold and joins the thread, also when an assertion left the test early: the engine
// and the thread must not outlive the held decodes.
class Release {
public:
    Release(FakeDecoder::Shared& shared, std::thread& thread) : m_shared(shared), m_thread(thread) {}
    ~Release() {
        for (Gate& hold : m_shared.holds) hold.Open();
        if (m_thread.joinable()) m_thread.join();
    }
    Release(const Release&) = delete;
    Release& operator=(const Release&) = delete;

private:
    FakeDecoder::Shared& m_shared;
    std::thread& m_thread;
};

// One frame of a small stream submitted to an engine of one worker, whose decoder holds it.
class KYVDecoderExStopHeld : public ::testing::Test {
protected:
    struct HoldingShared : FakeDecoder::Shared {
        HoldingShared() { holding = true; }
    };

    void SetUp() override {
        ASSERT_TRUE(Submit(engine, s.frames[0]));
        shared.decodes.WaitFor(1);
    }

    SmallStream s{Small(1, 1)};
    HoldingShared shared;
    KYVDecoderEx engine{*s.stream, 1, 2, nullptr, [this] { return new FakeDecoder(shared); }};
};

}  // namespace

TEST(KYVDecoderExStop, FlushEmptiesEveryQueueBeforeWaitingForARunningDecode) {
    SmallStream s(Small(4, 2));  // key, dependent, key, dependent
    FakeDecoder::Shared shared;
    shared.holding = true;
    KYVDecoderEx engine(*s.stream, 2, 8, nullptr, [&] { return new FakeDecoder(shared); });
    // Frames 0 and 1 go to the first worker, 2 and 3 to the second; each worker holds its first.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Submit(engine, s.frames[i])) << i;
    shared.decodes.WaitFor(2);
    ASSERT_EQ(engine.GetNumberOfQueuedSamples(), 2u);

    std::thread flush([&] { engine.Flush(); });
    Release release(shared, flush);
    // Both queues are empty while both decodes are still held: Flush dropped the second worker's
    // frame before it waited for the first worker.
    EXPECT_TRUE(Eventually([&] { return engine.GetNumberOfQueuedSamples() == 0; }, kLimit));
    EXPECT_EQ(engine.GetNumberOfActiveThread(), 2);
    // The second worker's decode ends first: with its queue emptied it starts nothing more.
    shared.holds[1].Open();
    shared.holds[0].Open();
    flush.join();
    EXPECT_EQ(shared.decodes.Count(), 2);
    EXPECT_EQ(engine.GetNumberOfActiveThread(), 0);
    EXPECT_FALSE(RetrieveOne(engine).has_value());
    EXPECT_TRUE(engine.IsAcceptingMoreSamples());
}

TEST_F(KYVDecoderExStopHeld, AWaitingRetrievalGivesUpAtOnceAndLosesNothing) {

    std::atomic<bool> stop{false};
    std::atomic<bool> gotSample{false};
    std::atomic<int> copies{0};
    Gate returned;
    std::thread retrieval([&] {
        Picture picture;
        std::unique_ptr<BaseMediaSample> sample(engine.GetNextSample(
            &copies, &picture, [](void* a, void*, void*) { ++*static_cast<std::atomic<int>*>(a); },
            [&] { return stop.load(); }));
        gotSample = sample != nullptr;
        returned.Open();
    });
    Release release(shared, retrieval);
    stop = true;
    engine.WakeRetrieval();
    // The decode is still held: the retrieval can only have returned because it was told to.
    EXPECT_TRUE(returned.WaitFor(kLimit));
    EXPECT_FALSE(gotSample);
    EXPECT_EQ(copies, 0);
    shared.holds[0].Open();
    retrieval.join();
    // The frame stayed the oldest submission and comes out whole.
    std::optional<enginetest::Retrieved> frame = RetrieveOne(engine);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->number, 1u);
    EXPECT_EQ(frame->picture, s.frames[0].reference);
}

TEST_F(KYVDecoderExStopHeld, AGiveUpThatStaysFalseWaitsForTheDecode) {
    Picture picture;
    std::thread opener;
    Release release(shared, opener);
    // Woken while the condition is still false, the retrieval waits on until the decode ends.
    opener = std::thread([&] {
        engine.WakeRetrieval();
        shared.holds[0].Open();
    });
    std::unique_ptr<BaseMediaSample> sample(
        engine.GetNextSample(nullptr, &picture, CopyPicture, [] { return false; }));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetNumber(), 1u);
    EXPECT_EQ(picture, s.frames[0].reference);
}
