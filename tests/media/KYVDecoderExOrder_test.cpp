// The engine serves the frame its caller waits for first: each worker decodes a group of its own,
// and with every group decoding at once the next frame in order would share the processors with
// all of them and come last. While the oldest is served first, the frame waited for is decoded
// beside at most kDecodesBesideOldest others, whatever the number of workers: the next group in
// order, and never a decode that makes a decoder or writes one of its pictures for the first
// time; a Flush and the engine's end drop what is held back undecoded. The decodes are held at a
// gate the test opens, so what runs beside what is counted, never timed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "media/KYVDecoderEx.h"
#include "media/KYVDecoderExInternal.h"
#include "support/EngineTestSupport.h"
#include "devkit/media/ZerovurStream.h"

using namespace KYV;
using namespace KYV::devkit;
using namespace enginetest;

namespace {

constexpr unsigned int kGroup = 8;

// An engine whose every decode, once its worker starts it, waits until the test lets its frame
// (numbered from 1) go.
class GatedEngine : public KYVDecoderEx {
public:
    GatedEngine(VELOMAVideoMediaStream& stream, unsigned short workers, unsigned short slots)
        : KYVDecoderEx(stream, workers, slots, &m_finished) {}
    ~GatedEngine() override {
        // Everything goes while this object is whole: the workers call its DoTransform.
        LetAllGo();
        Flush();
    }

    std::set<unsigned long long> Begun() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_begun;
    }
    std::set<unsigned long long> EverBegun() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_everBegun;
    }
    // Decodes the engine has finished with (its worker has done all it does for them), which
    // Decoded may name a moment before.
    size_t Finished() const { return m_finished.count.load(); }
    std::set<unsigned long long> Decoded() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_decoded;
    }
    void LetGo(const std::set<unsigned long long>& frames) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_letGo.insert(frames.begin(), frames.end());
        }
        m_changed.notify_all();
    }
    void LetAllGo() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_allGo = true;
        }
        m_changed.notify_all();
    }

protected:
    void DoTransform(SampleEntry& slot) override {
        const unsigned long long n = slot.input->GetNumber();
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_begun.insert(n);
            m_everBegun.insert(n);
            m_changed.wait(lock, [&] { return m_allGo || m_letGo.count(n) > 0; });
        }
        KYVDecoderEx::DoTransform(slot);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_begun.erase(n);
        m_decoded.insert(n);
    }

private:
    struct FinishCount : public IKYVDecoderExListener {
        void OnAcceptingMoreSamples() override {}
        void OnSampleDecoded() override { ++count; }
        void OnDecodingError(exception&) override {}
        std::atomic<size_t> count{0};
    };
    FinishCount m_finished;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<unsigned long long> m_begun, m_everBegun, m_decoded, m_letGo;
    bool m_allGo = false;
};

void SubmitAll(KYVDecoderEx& engine, const std::vector<ZerovurStreamFrame>& frames) {
    for (const ZerovurStreamFrame& frame : frames) {
        std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(frame, {25, 1}));
        ASSERT_TRUE(engine.SetNextSample(*sample));
        sample.release();
    }
}

// The workers that have frames left: one a group, each group on a worker of its own.
size_t WorkersWithFramesLeft(const std::set<unsigned long long>& decoded, size_t groups) {
    size_t left = 0;
    for (size_t g = 0; g < groups; ++g)
        for (unsigned long long n = g * kGroup + 1; n <= (g + 1) * kGroup; ++n)
            if (decoded.count(n) == 0) {
                ++left;
                break;
            }
    return left;
}

unsigned long long OldestLeft(const std::set<unsigned long long>& decoded) {
    unsigned long long n = 1;
    while (decoded.count(n) > 0) ++n;
    return n;
}

// Waits until every worker with frames left either decodes one (held at the test's gate) or holds
// one back, and the oldest frame left is among those decoding; the frames decoding then.
bool Settled(GatedEngine& engine, size_t groups, std::set<unsigned long long>& begun) {
    return Eventually(
        [&] {
            const std::set<unsigned long long> decoded = engine.Decoded();
            const std::set<unsigned long long> before = engine.Begun();
            const size_t held = engine.GetNumberOfHeldSubmissions();
            begun = engine.Begun();
            // A worker between held and begun would be counted twice: the two looks must agree.
            return before == begun && begun.size() + held == WorkersWithFramesLeft(decoded, groups) &&
                   begun.count(OldestLeft(decoded)) > 0;
        },
        std::chrono::seconds(60));
}

}  // namespace

TEST(KYVDecoderExOrder, TheFrameWaitedForIsDecodedBesideAtMostOneOtherWhateverTheWorkers) {
    // A group a worker, every frame submitted at once, as a refill feeds the engine. At each
    // settled moment the test lets every decode begun go: the frames decoded together are those a
    // machine runs side by side, and the oldest (the one the clock waits for) is among them with at
    // most kDecodesBesideOldest of the later groups, with 4 workers as with 8.
    for (const unsigned short workers : {4, 8}) {
        SCOPED_TRACE(testing::Message() << workers << " workers");
        const size_t groups = workers;
        const unsigned int frames = static_cast<unsigned int>(groups * kGroup);
        SmallStream s(SmallStreamOptions(frames, kGroup, 41));
        GatedEngine engine(*s.stream, workers, static_cast<unsigned short>(frames));
        engine.ServeOldestFirst(true);
        SubmitAll(engine, s.frames);
        size_t rounds = 0;
        while (engine.Decoded().size() < frames) {
            std::set<unsigned long long> begun;
            ASSERT_TRUE(Settled(engine, groups, begun)) << "after " << engine.Decoded().size() << " frames";
            EXPECT_LE(begun.size(), 1 + KYVDecoderEx::kDecodesBesideOldest)
                << "the oldest frame " << OldestLeft(engine.Decoded()) << " decodes beside " << begun.size() - 1;
            const size_t before = engine.Decoded().size();
            engine.LetGo(begun);
            ASSERT_TRUE(Eventually([&] { return engine.Decoded().size() == before + begun.size(); },
                                   std::chrono::seconds(60)));
            ASSERT_LT(++rounds, 2u * frames);
        }
        // Each group decoded on its own decoder in order: every picture is the reference's.
        for (unsigned int i = 0; i < frames; ++i) {
            std::optional<Retrieved> r = RetrieveOne(engine);
            ASSERT_TRUE(r.has_value()) << i;
            EXPECT_EQ(r->number, i + 1ULL);
            EXPECT_EQ(r->picture, s.frames[i].reference) << "frame " << i + 1;
        }
    }
}

namespace {

// The frame after the oldest that is not of the oldest's group: the next group's next frame, which
// a worker beside the oldest's decodes ahead. 0 when none is left.
unsigned long long NextAhead(const std::set<unsigned long long>& decoded, unsigned long long frames) {
    const unsigned long long oldest = OldestLeft(decoded);
    for (unsigned long long n = (oldest - 1) / kGroup * kGroup + kGroup + 1; n <= frames; ++n)
        if (decoded.count(n) == 0) return n;
    return 0;
}

// Lets every decode begun go, round after round, until all frames are decoded; check(begun) looks
// at each settled round first.
void DecodeInRounds(GatedEngine& engine, size_t groups, unsigned int frames,
                    const std::function<void(const std::set<unsigned long long>&)>& check) {
    size_t rounds = 0;
    while (engine.Decoded().size() < frames) {
        std::set<unsigned long long> begun;
        ASSERT_TRUE(Settled(engine, groups, begun)) << "after " << engine.Decoded().size() << " frames";
        check(begun);
        const size_t before = engine.Finished();
        engine.LetGo(begun);
        // Finished, not only decoded: a worker still ending a decode looks busy to the engine.
        ASSERT_TRUE(Eventually([&] { return engine.Finished() == before + begun.size(); },
                               std::chrono::seconds(60)));
        ASSERT_LT(++rounds, 2u * frames);
    }
}

}  // namespace

TEST(KYVDecoderExOrder, AtAnOpeningOnlyTheFrameWaitedForDecodesWhateverTheWorkers) {
    // An engine just made has one decoder with one picture written (the first frame's): every later
    // group's first decode would make a decoder and write its pictures for the first time, memory
    // that the frame waited for and the pictures it goes into then share the machine with. So the
    // frames come one after another as with one worker, and each group's decoder is made when the
    // group's turn comes.
    constexpr unsigned short kWorkers = 8;
    const unsigned int frames = kWorkers * kGroup;
    SmallStream s(SmallStreamOptions(frames, kGroup, 53));
    GatedEngine engine(*s.stream, kWorkers, static_cast<unsigned short>(frames));
    engine.ServeOldestFirst(true);
    SubmitAll(engine, s.frames);
    DecodeInRounds(engine, kWorkers, frames, [&](const std::set<unsigned long long>& begun) {
        EXPECT_EQ(begun, std::set<unsigned long long>{OldestLeft(engine.Decoded())});
    });
    for (unsigned int i = 0; i < frames; ++i) {
        std::optional<Retrieved> r = RetrieveOne(engine);
        ASSERT_TRUE(r.has_value()) << i;
        EXPECT_EQ(r->picture, s.frames[i].reference) << "frame " << i + 1;
    }
}

TEST(KYVDecoderExOrder, TheDecodeBesideTheFrameWaitedForIsTheNextGroupsWithEightWorkers) {
    // Every group's decoder has written both its pictures (two frames each, decoded while nobody
    // waited), and each worker has its group's third frame begun when the oldest is served first.
    // From then on, whichever workers end first, the one decode beside the oldest is the next
    // frame of the next group in order: the frames after the oldest's group come next, never a
    // group the clock needs later.
    constexpr unsigned short kWorkers = 8;
    const unsigned int frames = kWorkers * kGroup;
    SmallStream s(SmallStreamOptions(frames, kGroup, 59));
    GatedEngine engine(*s.stream, kWorkers, static_cast<unsigned short>(frames));
    SubmitAll(engine, s.frames);
    std::set<unsigned long long> begun;
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(Settled(engine, kWorkers, begun));
        ASSERT_EQ(begun.size(), kWorkers);
        const size_t before = engine.Finished();
        engine.LetGo(begun);
        ASSERT_TRUE(Eventually([&] { return engine.Finished() == before + kWorkers; }, std::chrono::seconds(60)));
    }
    ASSERT_TRUE(Settled(engine, kWorkers, begun));
    engine.ServeOldestFirst(true);
    // The later groups' third frames end in reverse order, the last group's first.
    for (unsigned long long n = frames - kGroup + 3; n > kGroup; n -= kGroup) {
        const size_t before = engine.Finished();
        engine.LetGo({n});
        ASSERT_TRUE(Eventually([&] { return engine.Finished() == before + 1; }, std::chrono::seconds(60)));
    }
    DecodeInRounds(engine, kWorkers, frames, [&](const std::set<unsigned long long>& begun) {
        const std::set<unsigned long long> decoded = engine.Decoded();
        std::set<unsigned long long> expected{OldestLeft(decoded)};
        if (const unsigned long long ahead = NextAhead(decoded, frames); ahead != 0) expected.insert(ahead);
        EXPECT_EQ(begun, expected) << "after " << decoded.size() << " frames";
    });
    for (unsigned int i = 0; i < frames; ++i) {
        std::optional<Retrieved> r = RetrieveOne(engine);
        ASSERT_TRUE(r.has_value()) << i;
        EXPECT_EQ(r->picture, s.frames[i].reference) << "frame " << i + 1;
    }
}

TEST(KYVDecoderExOrder, AFlushAndTheEndDropWhatIsHeldBackUndecoded) {
    constexpr unsigned short kWorkers = 4;
    const unsigned int frames = kWorkers * kGroup;
    SmallStream s(SmallStreamOptions(frames, kGroup, 43));
    auto engine = std::make_unique<GatedEngine>(*s.stream, kWorkers, static_cast<unsigned short>(frames));
    engine->ServeOldestFirst(true);
    SubmitAll(*engine, s.frames);
    std::set<unsigned long long> begun;
    ASSERT_TRUE(Settled(*engine, kWorkers, begun));
    ASSERT_GE(engine->GetNumberOfHeldSubmissions(), 1u);
    // The Flush waits for the decodes begun, not for those held back: they go at once.
    std::thread flush([&] { engine->Flush(); });
    const bool dropped = Eventually([&] { return engine->GetNumberOfHeldSubmissions() == 0; },
                                    std::chrono::seconds(60));
    engine->LetGo(begun);
    flush.join();
    ASSERT_TRUE(dropped);
    EXPECT_EQ(engine->EverBegun(), begun);
    EXPECT_EQ(engine->GetNumberOfSamplesInFlight(), 0u);

    // The engine goes on from a key frame with every slot, and serves the oldest first again.
    SubmitAll(*engine, s.frames);
    ASSERT_TRUE(Settled(*engine, kWorkers, begun));
    EXPECT_GE(engine->GetNumberOfHeldSubmissions(), 1u);
    // Its end, with submissions held back, comes too.
    engine.reset();
}

TEST(KYVDecoderExOrder, EveryWorkerDecodesAtOnceWhenNobodyWaits) {
    // Off, as when the clock plays: a decode begins on every worker that has frames.
    constexpr unsigned short kWorkers = 4;
    const unsigned int frames = kWorkers * kGroup;
    SmallStream s(SmallStreamOptions(frames, kGroup, 47));
    GatedEngine engine(*s.stream, kWorkers, static_cast<unsigned short>(frames));
    SubmitAll(engine, s.frames);
    std::set<unsigned long long> begun;
    ASSERT_TRUE(Settled(engine, kWorkers, begun));
    EXPECT_EQ(begun, (std::set<unsigned long long>{1, 1 + kGroup, 1 + 2 * kGroup, 1 + 3 * kGroup}));
    // Two frames of each group, so that every decoder has made and written its pictures: what a
    // decode beside the oldest may then do.
    engine.LetGo(begun);
    ASSERT_TRUE(Eventually([&] { return engine.Decoded().size() == kWorkers; }, std::chrono::seconds(60)));
    ASSERT_TRUE(Settled(engine, kWorkers, begun));
    EXPECT_EQ(begun, (std::set<unsigned long long>{2, 2 + kGroup, 2 + 2 * kGroup, 2 + 3 * kGroup}));
    engine.LetGo(begun);
    ASSERT_TRUE(Eventually([&] { return engine.Decoded().size() == 2 * kWorkers; }, std::chrono::seconds(60)));
    ASSERT_TRUE(Settled(engine, kWorkers, begun));
    // Turned on with decodes of later groups running: none more begins beside them until they end.
    engine.ServeOldestFirst(true);
    engine.LetGo({3});
    ASSERT_TRUE(Eventually([&] { return engine.Decoded().size() == 2 * kWorkers + 1; }, std::chrono::seconds(60)));
    ASSERT_TRUE(Settled(engine, kWorkers, begun));
    EXPECT_EQ(begun, (std::set<unsigned long long>{4, 3 + kGroup, 3 + 2 * kGroup, 3 + 3 * kGroup}));
    EXPECT_EQ(engine.GetNumberOfHeldSubmissions(), 0u);
    engine.LetGo({3 + kGroup, 3 + 2 * kGroup, 3 + 3 * kGroup});
    ASSERT_TRUE(Eventually([&] { return engine.Decoded().size() == 3 * kWorkers; }, std::chrono::seconds(60)));
    ASSERT_TRUE(Settled(engine, kWorkers, begun));
    EXPECT_EQ(begun.size(), 1 + KYVDecoderEx::kDecodesBesideOldest);
    EXPECT_EQ(engine.GetNumberOfHeldSubmissions(), kWorkers - begun.size());
    // Off again: the workers held back begin.
    engine.ServeOldestFirst(false);
    EXPECT_TRUE(Eventually(
        [&] { return engine.GetNumberOfHeldSubmissions() == 0 && engine.Begun().size() == kWorkers; },
        std::chrono::seconds(60)));
}
