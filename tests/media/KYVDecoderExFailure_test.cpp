// Failures of the decoding engine: damaged samples in a stream (reported at their frame, earlier
// frames intact, Flush makes the engine usable again), failures of later slots, copy callbacks that
// throw, decoders that fail, construction that fails halfway, and callers that overlap Flush with
// retrieval.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "media/KYVDecoderEx.h"
#include "support/EngineTestSupport.h"
#include "tests/common/support/kyv_program_threads.h"
#include "support/MediaTestSupport.h"
#include "devkit/media/ZerovurStream.h"

using namespace KYV;
using namespace KYV::devkit;
using namespace enginetest;
using mediatest::ExpectFailure;

namespace {

constexpr const wchar_t* kWorkerFailed = L"KYV::KYVDecoderEx decoding thread had exception";

ZerovurStreamOptions Small(unsigned int frames, unsigned int keyFrameInterval, uint32_t seed = 11) {
    ZerovurStreamOptions o = enginetest::SmallStreamOptions(frames, keyFrameInterval, seed);
    o.height = 24;  // the slot-size limits below are worked out for 32 x 24
    return o;
}

bool Submit(KYVDecoderEx& engine, BaseMediaSample* sample) {
    std::unique_ptr<BaseMediaSample> owned(sample);
    if (!engine.SetNextSample(*owned)) return false;
    owned.release();
    return true;
}

// What came out of the engine when the samples of count frames (made by sample(i)) were all submitted
// and retrieved in turn: the frames decoded, in order, and the failures told.
struct Outcome {
    struct Failure {
        unsigned long long number;
        bool keyFrame;
        std::string function;
        int line;
        std::string text;
    };
    std::vector<unsigned long long> numbers;
    std::map<unsigned long long, Picture> pictures;
    std::vector<Failure> failures;
};

Outcome RunThrough(KYVDecoderEx& engine, size_t count, const std::function<BaseMediaSample*(size_t)>& sample) {
    Outcome out;
    size_t next = 0;
    for (;;) {
        if (next < count && Submit(engine, sample(next))) {
            ++next;
            continue;
        }
        try {
            std::optional<Retrieved> r = RetrieveOne(engine);
            if (!r.has_value()) break;
            out.numbers.push_back(r->number);
            out.pictures[r->number] = r->picture;
        } catch (const frame_decoding_exception& e) {
            out.failures.push_back({e.sample_number(), e.key_frame(), e.function(), e.line(),
                                    mediatest::Narrow(e.describe_simple())});
        }
    }
    return out;
}

enum class Damage { OneByte, DisplayFlag, TruncatedPayload, ShortDataSize };

const char* DamageName(Damage d) {
    switch (d) {
        case Damage::OneByte:
            return "OneByte";
        case Damage::DisplayFlag:
            return "DisplayFlag";
        case Damage::TruncatedPayload:
            return "TruncatedPayload";
        case Damage::ShortDataSize:
            return "ShortDataSize";
    }
    return "?";
}

struct DamageCase {
    Damage damage;
    unsigned short workers;
    const char* error;  // the end of the worker's error text
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << DamageName(c.damage) << c.workers; }

class EngineDamage : public testing::TestWithParam<DamageCase> {};

// The sample of frame i, damaged as the case says. keep holds bytes that a borrowed sample points to.
BaseMediaSample* DamagedSample(const ZerovurStreamFrame& frame, Damage damage, std::vector<uint8_t>& keep) {
    std::vector<uint8_t> bytes = frame.sample;
    CopyMode mode = kCopyModeCopied;
    unsigned int size = static_cast<unsigned int>(bytes.size());
    switch (damage) {
        case Damage::OneByte:
            size = 1;
            break;
        case Damage::DisplayFlag:
            bytes[0] = 2;
            break;
        case Damage::TruncatedPayload:
            size = static_cast<unsigned int>(bytes.size() / 2);
            break;
        case Damage::ShortDataSize:
            // The whole frame in the buffer, but the sample says it is shorter: the decoder must be
            // told the sample's size, not read on to the end of the buffer.
            keep = bytes;
            return new BaseMediaSample(Time(), Time(), frame.index + 1ULL, frame.keyFrame,
                                       static_cast<unsigned int>(keep.size() / 2), keep.data(),
                                       kCopyModeBorrowed);
    }
    return new BaseMediaSample(Time(), Time(), frame.index + 1ULL, frame.keyFrame, size, bytes.data(), mode);
}

TEST_P(EngineDamage, IsReportedOnceAtItsFrameAndTheFramesAfterItComeOut) {
    const DamageCase c = GetParam();
    SmallStream s(Small(24, 4));
    const size_t bad = 9;  // inside the third group, not a key frame
    ASSERT_EQ(s.frames[bad].frameType == 2, false) << "a repeated frame reads no payload";
    RecordingListener listener;
    KYVDecoderEx engine(*s.stream, c.workers, static_cast<unsigned short>(4 * c.workers), &listener);
    std::vector<uint8_t> keep;
    const Outcome out = RunThrough(engine, s.frames.size(), [&](size_t i) {
        return i == bad ? DamagedSample(s.frames[i], c.damage, keep) : MakeZerovurSample(s.frames[i], {25, 1});
    });
    const std::vector<unsigned long long>& numbers = out.numbers;
    std::map<unsigned long long, Picture> pictures = out.pictures;
    std::vector<unsigned long long> failures;
    for (const Outcome::Failure& f : out.failures) {
        EXPECT_TRUE(f.text.ends_with(mediatest::Narrow(kWorkerFailed)));
        EXPECT_EQ(f.function, "GetNextSample");
        EXPECT_EQ(f.line, 331);
        EXPECT_FALSE(f.keyFrame);
        failures.push_back(f.number);
    }
    // The failure is told once, with its frame's number; every other frame comes out, in order.
    EXPECT_EQ(failures, std::vector<unsigned long long>{bad + 1});
    std::vector<unsigned long long> expected;
    for (size_t i = 0; i < s.frames.size(); ++i)
        if (i != bad) expected.push_back(i + 1);
    EXPECT_EQ(numbers, expected);
    // The frames before it are intact, and so is every group after its own (the frames after it
    // in its group decode from what its decoder holds).
    for (size_t i = 0; i < s.frames.size(); ++i)
        if (i < bad || i >= 12) {
            EXPECT_TRUE(pictures[i + 1] == s.frames[i].reference) << "frame " << i;
        }
    listener.WaitForErrors(1);
    const std::vector<std::string> errors = listener.Errors();
    EXPECT_TRUE(errors[0].ends_with(c.error)) << errors[0];
    EXPECT_TRUE(engine.IsAcceptingMoreSamples());
    EXPECT_FALSE(RetrieveOne(engine).has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Samples, EngineDamage,
    testing::Values(DamageCase{Damage::OneByte, 1, "Invalid KYV encoded frame"},
                    DamageCase{Damage::OneByte, 3, "Invalid KYV encoded frame"},
                    DamageCase{Damage::DisplayFlag, 1, "The 'dont display flag' is something other than T/F"},
                    DamageCase{Damage::DisplayFlag, 3, "The 'dont display flag' is something other than T/F"},
                    DamageCase{Damage::TruncatedPayload, 1, ""}, DamageCase{Damage::TruncatedPayload, 3, ""},
                    DamageCase{Damage::ShortDataSize, 1, ""}, DamageCase{Damage::ShortDataSize, 3, ""}),
    [](const auto& info) {
        return std::string(DamageName(info.param.damage)) + std::to_string(info.param.workers);
    });

TEST(KYVDecoderExFailure, ALaterFailureLeavesEarlierFramesIntact) {
    SmallStream s(Small(5, 4));  // frames 0-3 one group, frame 4 a key frame
    Gate hold;
    RecordingListener listener(&hold);
    KYVDecoderEx engine(*s.stream, 2, 8, &listener);
    ASSERT_TRUE(Submit(engine, MakeZerovurSample(s.frames[0], {25, 1})));
    listener.firstDecodedEntered.Wait();
    for (int i = 1; i < 4; ++i) ASSERT_TRUE(Submit(engine, MakeZerovurSample(s.frames[i], {25, 1})));
    std::vector<uint8_t> keep;
    ASSERT_TRUE(Submit(engine, DamagedSample(s.frames[4], Damage::OneByte, keep)));  // the idle worker
    listener.WaitForErrors(1);  // failed while frames 1 to 3 wait behind the held worker
    hold.Open();
    for (int i = 0; i < 4; ++i) {
        std::optional<Retrieved> r = RetrieveOne(engine);
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->picture == s.frames[i].reference) << i;
    }
    try {
        RetrieveOne(engine);
        ADD_FAILURE() << "the key frame's failure is not told";
    } catch (const frame_decoding_exception& e) {
        EXPECT_EQ(e.sample_number(), 5u);
        EXPECT_TRUE(e.key_frame());
    }
    // Told once: nothing is left in flight.
    EXPECT_FALSE(RetrieveOne(engine).has_value());
    EXPECT_EQ(listener.ErrorFunctions(), std::vector<std::string>{"DoTransform"});
}

// A key frame goes to whichever worker is least loaded and must decode from its own bytes: a sample
// flagged a key frame whose bytes are a predicted frame's (a container's flag whole over damaged
// data) fails at its frame; decoded on that worker's picture it would have come out wrong.
TEST(KYVDecoderExFailure, AKeyFrameWhoseBytesAreAnotherKindOfFrameFails) {
    SmallStream s(Small(8, 8));  // frame 0 a key frame, the others built on it
    ASSERT_TRUE(s.frames[0].keyFrame);
    // A frame whose type is not the I-frame's.
    size_t other = 1;
    while (other < s.frames.size() && s.frames[other].frameType == 1) ++other;
    ASSERT_LT(other, s.frames.size());
    KYVDecoderEx engine(*s.stream, 2, 8, nullptr);
    std::atomic<int> deletions{0};
    ASSERT_TRUE(engine.SetNextSample(*new CountedSample(s.frames[0].sample, true, deletions)));
    auto* flagged = new CountedSample(s.frames[other].sample, true, deletions);
    flagged->SetNumber(2);
    ASSERT_TRUE(engine.SetNextSample(*flagged));
    std::optional<Retrieved> first = RetrieveOne(engine);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(first->picture == s.frames[0].reference);
    try {
        RetrieveOne(engine);
        ADD_FAILURE() << "the predicted frame flagged a key frame came out";
    } catch (const frame_decoding_exception& e) {
        EXPECT_EQ(e.sample_number(), 2u);
        EXPECT_TRUE(e.key_frame());
    }
    EXPECT_FALSE(RetrieveOne(engine).has_value());
    EXPECT_EQ(deletions, 2);
}

TEST(KYVDecoderExFailure, AFailureNobodyRetrievedIsGoneAfterFlush) {
    SmallStream s(Small(2, 1));
    RecordingListener listener;
    KYVDecoderEx engine(*s.stream, 2, 4, &listener);
    std::vector<uint8_t> keep;
    ASSERT_TRUE(Submit(engine, DamagedSample(s.frames[0], Damage::OneByte, keep)));
    listener.WaitForErrors(1);
    engine.Flush();
    ASSERT_TRUE(Submit(engine, MakeZerovurSample(s.frames[1], {25, 1})));
    std::optional<Retrieved> r = RetrieveOne(engine);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->picture == s.frames[1].reference);
}

void ThrowingCopy(void* a, void*, void*) {
    int& calls = *static_cast<int*>(a);
    if (calls++ == 0) throw std::runtime_error("copy failed");
}

TEST(KYVDecoderExFailure, AThrowingCopyCallbackStillFreesItsSlot) {
    SmallStream s(Small(6, 1));
    RecordingListener listener;
    KYVDecoderEx engine(*s.stream, 1, 2, &listener);
    ASSERT_TRUE(Submit(engine, MakeZerovurSample(s.frames[0], {25, 1})));
    ASSERT_TRUE(Submit(engine, MakeZerovurSample(s.frames[1], {25, 1})));
    EXPECT_FALSE(engine.IsAcceptingMoreSamples());
    int calls = 0;
    EXPECT_THROW(engine.GetNextSample(&calls, nullptr, ThrowingCopy), std::runtime_error);
    EXPECT_TRUE(engine.IsAcceptingMoreSamples());
    ASSERT_TRUE(Submit(engine, MakeZerovurSample(s.frames[2], {25, 1})));
    for (size_t i = 1; i < 3; ++i) {
        std::optional<Retrieved> r = RetrieveOne(engine);
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(r->picture == s.frames[i].reference) << i;
    }
    // Both slots take samples again.
    ASSERT_TRUE(Submit(engine, MakeZerovurSample(s.frames[3], {25, 1})));
    ASSERT_TRUE(Submit(engine, MakeZerovurSample(s.frames[4], {25, 1})));
    EXPECT_EQ(DecodeThrough(engine, s.frames, 5, 6).size(), 3u);
    EXPECT_EQ(listener.accepting, 5);  // one per frame that came out, none for the failed copy
}

TEST(KYVDecoderExFailure, ADecoderThatDeliversNoPixelsFailsTheFrame) {
    SmallStream s(Small(1, 1));
    FakeDecoder::Shared shared;
    shared.noPixels = true;
    RecordingListener listener;
    KYVDecoderEx engine(*s.stream, 2, 2, &listener, [&] { return new FakeDecoder(shared); });
    ASSERT_TRUE(Submit(engine, MakeZerovurSample(s.frames[0], {25, 1})));
    ExpectFailure<exception>([&] { RetrieveOne(engine); }, kWorkerFailed, "GetNextSample", 331);
    listener.WaitForErrors(1);
    EXPECT_TRUE(listener.Errors()[0].ends_with("Decode frame failed"));
    EXPECT_EQ(listener.ErrorFunctions()[0], "DoTransform");
}

TEST(KYVDecoderExFailure, AFirstDecoderThatCannotBeMadeFailsTheEngineAtOnce) {
    SmallStream s(Small(1, 1));
    FakeDecoder::Shared shared;
    shared.failInit = 1;
    const auto threadsBefore = kyvtest::ProgramThreads();
    EXPECT_THROW(KYVDecoderEx(*s.stream, 4, 8, nullptr, [&] { return new FakeDecoder(shared); }),
                 decoder_memory_exception);
    EXPECT_EQ(shared.made, 1);
    EXPECT_EQ(shared.alive, 0);
    EXPECT_TRUE(kyvtest::ThreadsStartedSince(threadsBefore).empty());
}

// The engine makes the first decoder; a chain that finds every decoder busy has a new one made by
// its worker before its first decode, so that an opening's first frame pays for one decoder's
// tables and buffers. One that cannot be made fails the frame, and the next frame given to that
// decoder's record tries again.
TEST(KYVDecoderExFailure, AWorkersDecoderIsMadeForItsFirstFrameAndOneThatCannotBeFailsOnlyThatFrame) {
    SmallStream s(Small(4, 1));  // four key frames: workers 0, 1, 0, 1 in turn
    FakeDecoder::Shared shared;
    shared.failInit = 2;  // the second decoder
    shared.holding = true;
    for (size_t i = 1; i < shared.holds.size(); ++i) shared.holds[i].Open();
    RecordingListener listener;
    KYVDecoderEx engine(*s.stream, 2, 4, &listener, [&] { return new FakeDecoder(shared); });
    EXPECT_EQ(shared.made, 1) << "only the first decoder is made with the engine";
    const std::vector<Picture> reference = DecodeSingleThreaded(engine, s.frames);

    // The first decoder is held in frame 0's decode: frame 1's chain needs a decoder of its own.
    ASSERT_TRUE(Submit(engine, MakeZerovurSample(s.frames[0], {25, 1})));
    ASSERT_TRUE(Submit(engine, MakeZerovurSample(s.frames[1], {25, 1})));
    shared.holds[0].Open();
    std::optional<Retrieved> first = RetrieveOne(engine);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->picture, reference[0]);
    try {
        RetrieveOne(engine);
        ADD_FAILURE() << "the frame of the decoder that could not be made came out";
    } catch (const frame_decoding_exception& e) {
        EXPECT_EQ(e.sample_number(), 2u);
    }
    listener.WaitForErrors(1);
    EXPECT_TRUE(listener.Errors()[0].ends_with("no memory for the test"));

    const std::vector<Retrieved> after = DecodeThrough(engine, s.frames, 2, 4);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].picture, reference[2]);
    EXPECT_EQ(after[1].picture, reference[3]);
    EXPECT_NE(after[0].threadId, after[1].threadId) << "both workers decode";
    EXPECT_EQ(shared.made, 3) << "the decoder that could not be made was made again for worker 1's next frame";
}

TEST(KYVDecoderExFailure, ASlotBufferThatCannotBeHadIsOutOfMemory) {
    SmallStream s(Small(1, 1));
    FakeDecoder::Shared shared;
    const auto threadsBefore = kyvtest::ProgramThreads();
    {
        enginetest::GuardedBufferLimit limit(32 * 24 * 4 - 1);
        ExpectFailure<out_of_memory_exception>(
            [&] { KYVDecoderEx engine(*s.stream, 3, 6, nullptr, [&] { return new FakeDecoder(shared); }); },
            L"Failed to allocate a decoded frame buffer");
    }
    EXPECT_EQ(shared.made, 1);
    EXPECT_EQ(shared.alive, 0);
    EXPECT_TRUE(kyvtest::ThreadsStartedSince(threadsBefore).empty());
}

class NoCalls : public IAsyncCallListener {
public:
    void OnInvoke(IAsyncCallParameter&, AsyncCallHandler&) override {}
    void OnError(exception&, IAsyncCallParameter&, AsyncCallHandler&) override {}
};

TEST(KYVDecoderExFailure, AForeignCallParameterIsRefused) {
    SmallStream s(Small(1, 1));
    RecordingListener listener;
    KYVDecoderEx engine(*s.stream, 1, 1, &listener);
    NoCalls noCalls;
    AsyncCallHandler handler(noCalls, "test");
    IAsyncCallParameter foreign;
    ExpectFailure<exception>([&] { engine.OnInvoke(foreign, handler); }, L"AsynCallParameter is invalid",
                             "OnInvoke", 390);
    exception error(L"reported", L"Unknown file", 1, "test");
    engine.OnError(error, foreign, handler);
    EXPECT_EQ(listener.Errors(), std::vector<std::string>{"reported"});
    // No slot was touched.
    EXPECT_TRUE(engine.IsAcceptingMoreSamples());
    EXPECT_FALSE(RetrieveOne(engine).has_value());
}

TEST(KYVDecoderExFailure, TheDestructorDeletesEverySampleInFlight) {
    SmallStream s(Small(8, 4));
    std::atomic<int> deletions{0};
    {
        KYVDecoderEx engine(*s.stream, 2, 8, nullptr);
        for (int i = 0; i < 7; ++i)
            ASSERT_TRUE(engine.SetNextSample(
                *new CountedSample(s.frames[i].sample, s.frames[i].keyFrame, deletions)));
        const std::vector<uint8_t> oneByte(1, 0);
        ASSERT_TRUE(engine.SetNextSample(*new CountedSample(oneByte, true, deletions)));
        RetrieveOne(engine);
    }
    EXPECT_EQ(deletions, 8);
}

TEST(KYVDecoderExFailure, BusyWorkersAreCountedUntilFlushEndsThem) {
    SmallStream s(Small(3, 1));
    Gate hold;
    RecordingListener listener(&hold);
    KYVDecoderEx engine(*s.stream, 2, 4, &listener);
    EXPECT_EQ(engine.GetNumberOfActiveThread(), 0);
    ASSERT_TRUE(Submit(engine, MakeZerovurSample(s.frames[0], {25, 1})));
    listener.firstDecodedEntered.Wait();
    EXPECT_EQ(engine.GetNumberOfActiveThread(), 1);
    hold.Open();
    engine.Flush();  // waits for the running call
    EXPECT_EQ(engine.GetNumberOfActiveThread(), 0);
}

TEST(KYVDecoderExFailure, FlushOverlappingRetrievalNeitherDeadlocksNorGivesWrongFrames) {
    SmallStream s(Small(16, 1));  // key frames only: every frame that comes out must be right
    KYVDecoderEx engine(*s.stream, 3, 6, nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::atomic<int> retrieved{0};
    std::thread player([&] {
        size_t next = 0;
        while (!stop) {
            std::unique_ptr<BaseMediaSample> sample(
                MakeZerovurSample(s.frames[next % s.frames.size()], {25, 1}));
            if (engine.SetNextSample(*sample)) {
                sample.release();
                ++next;
                continue;
            }
            std::optional<Retrieved> r = RetrieveOne(engine);
            if (!r) continue;
            ++retrieved;
            if (!(r->picture == s.frames[(r->number - 1) % s.frames.size()].reference)) ++wrong;
        }
    });
    for (int i = 0; i < 200; ++i) engine.Flush();
    stop = true;
    player.join();
    EXPECT_EQ(wrong, 0);
    engine.Flush();
    EXPECT_FALSE(RetrieveOne(engine).has_value());
}

}  // namespace

namespace {

// A decoder whose pass over one frame's bytes runs on and on (counting its rows as the decoder
// does) and stops by itself only after many frames' worth of work; every other frame it decodes
// as the decoder does.
class RunawayDecoder : public BinaryDecoder {
public:
    RunawayDecoder(const std::vector<uint8_t>& runaway, std::atomic<bool>& finished)
        : m_runaway(runaway), m_finished(finished) {}
    using BinaryDecoder::Decode;
    int Decode(const uint8_t* frame, uint64_t frameSize, uint8_t** output) override {
        if (frameSize == m_runaway.size() && std::equal(m_runaway.begin(), m_runaway.end(), frame)) {
            for (uint64_t done = 0; done < 16 * ReaderWorkBudget::kFrameConstant; done += 4096)
                CountReaderWork(4096);
            m_finished = true;
        }
        return BinaryDecoder::Decode(frame, frameSize, output);
    }

private:
    const std::vector<uint8_t>& m_runaway;
    std::atomic<bool>& m_finished;
};

}  // namespace

TEST(KYVDecoderExFailure, AFrameWhoseDecodeRunsAwayFailsAloneAsDamage) {
    SmallStream s(Small(12, 4));
    // A frame that is not its group's key frame, whose bytes no other frame has (repeated frames
    // are all alike).
    size_t bad = 1;
    auto unique = [&](size_t i) {
        return std::count_if(s.frames.begin(), s.frames.end(),
                             [&](const ZerovurStreamFrame& f) { return f.sample == s.frames[i].sample; }) == 1;
    };
    while (bad < s.frames.size() && (s.frames[bad].keyFrame || !unique(bad))) ++bad;
    ASSERT_LT(bad, s.frames.size());
    std::atomic<bool> finished{false};
    RecordingListener listener;
    KYVDecoderEx engine(*s.stream, 2, 8, &listener,
                        [&] { return new RunawayDecoder(s.frames[bad].sample, finished); });
    const Outcome out = RunThrough(engine, s.frames.size(),
                                   [&](size_t i) { return MakeZerovurSample(s.frames[i], {25, 1}); });
    const std::vector<unsigned long long>& numbers = out.numbers;
    std::vector<unsigned long long> failures;
    for (const Outcome::Failure& f : out.failures) failures.push_back(f.number);
    // The frame's own budget ended its decode; the worker went on with the frames after it.
    EXPECT_FALSE(finished);
    ASSERT_EQ(failures, std::vector<unsigned long long>{bad + 1});
    std::vector<unsigned long long> expected;
    for (size_t i = 0; i < s.frames.size(); ++i)
        if (i != bad) expected.push_back(i + 1);
    EXPECT_EQ(numbers, expected);
    listener.WaitForErrors(1);
    const std::vector<std::string> errors = listener.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("decoding frame " + std::to_string(bad + 1) + " takes more work than one frame may"),
              std::string::npos)
        << errors[0];
}
