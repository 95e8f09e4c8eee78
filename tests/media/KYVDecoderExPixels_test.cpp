// Where the engine's decoded pixels live: a frame retrieved while its decoder still holds its picture
// (it has decoded at most one frame after it) is handed over from that picture, and its slot's
// buffer is not written for it; a frame retrieved later, after its decoder went on, was copied into
// its slot before the decoder wrote over its picture. Every picture is right whichever way it came,
// also across a flush that drops pictures lent, and the slots added later join written: every page
// of their buffers is in memory before a worker decodes into one. A frame kept past its retrieval
// reads as decoded until it is let go, whatever happens to its decoder meanwhile.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/GuardedBuffer.h"
#include "media/KYVDecoderEx.h"
#include "media/KYVDecoderExInternal.h"
#include "tests/common/support/kyv_resident_pages.h"
#include "support/EngineTestSupport.h"
#include "devkit/media/ZerovurStream.h"

using namespace KYV;
using namespace KYV::devkit;
using namespace enginetest;

namespace {

// An engine of one worker whose decoder the test can ask for its two pictures.
struct OneWorker {
    explicit OneWorker(unsigned int frames, size_t slots = 8)
        : s(SmallStreamOptions(frames, frames, 11)),
          engine(*s.stream, 1, static_cast<unsigned short>(slots), &listener, [this] {
              decoder = new BinaryDecoder();
              return decoder;
          }) {}

    bool Submit(size_t i) {
        std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(s.frames[i], {25, 1}));
        if (!engine.SetNextSample(*sample)) return false;
        sample.release();
        ++submitted;
        return true;
    }
    // Retrieves the oldest frame: its picture, and whether the pixels the callback read were the
    // decoder's own (lent) rather than the slot's.
    struct Handed {
        Picture picture;
        bool lent = false;
    };
    Handed Retrieve() {
        struct Read {
            Picture picture;
            const unsigned char* pixels = nullptr;
        } read;
        auto callback = [](void*, void* decoded, void* b) {
            auto* r = static_cast<Read*>(b);
            r->pixels = static_cast<BaseMediaSample*>(decoded)->GetData();
            CopyPicture(nullptr, decoded, &r->picture);
        };
        std::unique_ptr<BaseMediaSample> sample(engine.GetNextSample(nullptr, &read, callback));
        EXPECT_NE(sample, nullptr);
        // The worker is idle (every submission decoded): its decoder's buffers hold still.
        const bool lent = read.pixels == decoder->LastPicture() || read.pixels == decoder->NextPictureBuffer();
        return {read.picture, lent};
    }

    SmallStream s;
    RecordingListener listener;
    BinaryDecoder* decoder = nullptr;  // the worker's, owned by the engine
    KYVDecoderEx engine;
    int submitted = 0;
};

constexpr uintptr_t kPage = 4096;

// The whole pages inside [bytes, bytes + size), and how many of them are in the process's
// working set: memory never touched is not, memory written is.
struct Pages {
    size_t resident = 0;
    size_t all = 0;
};

Pages PagesOf(const unsigned char* bytes, unsigned long long size) {
    const kyvtest::PageSpan span = kyvtest::WholePages(bytes, static_cast<size_t>(size));
    Pages p;
    p.all = span.bytes() / span.page;
    p.resident = kyvtest::ResidentBytes(bytes, static_cast<size_t>(size)) / span.page;
    return p;
}

// Notes, as a worker begins to decode a sample, the slot it decodes into and how many of that
// slot's pages are in memory.
class PageWatchingEngine : public KYVDecoderEx {
public:
    using KYVDecoderEx::KYVDecoderEx;
    ~PageWatchingEngine() override { Flush(); }

    struct Seen {
        const unsigned char* buffer = nullptr;
        Pages pages;
    };
    std::map<unsigned long long, Seen> SeenBySample() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_seen;
    }

protected:
    void DoTransform(SampleEntry& slot) override {
        const Seen seen{slot.buffer, PagesOf(slot.buffer, slot.bufferSize)};
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_seen[slot.input->GetNumber()] = seen;
        }
        KYVDecoderEx::DoTransform(slot);
    }

private:
    std::mutex m_lock;
    std::map<unsigned long long, Seen> m_seen;
};

}  // namespace

TEST(KYVDecoderExPixels, AFrameIsCopiedOnlyWhenItsDecoderGoesOnBeforeItIsTaken) {
    // Frames of one chain decoded ahead of retrieval: the decoder holds the last two pictures.
    struct Case {
        int ahead;  // frames decoded and waiting when the oldest is taken
        bool lent;
    };
    const Case cases[] = {{1, true}, {2, true}, {3, false}, {7, false}};
    constexpr unsigned int kFrames = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ahead << " ahead");
        OneWorker w(kFrames);
        size_t next = 0;
        for (; next < static_cast<size_t>(c.ahead); ++next) {
            ASSERT_TRUE(w.Submit(next));
        }
        for (size_t taken = 0; taken < kFrames; ++taken) {
            w.listener.WaitForDecoded(w.submitted);
            const OneWorker::Handed h = w.Retrieve();
            EXPECT_EQ(h.picture, w.s.frames[taken].reference) << "frame " << taken;
            // Toward the end fewer frames follow the one taken.
            const bool followed = static_cast<int>(w.submitted - taken) > 2;
            EXPECT_EQ(h.lent, c.lent || !followed) << "frame " << taken;
            if (next < kFrames) {
                ASSERT_TRUE(w.Submit(next++));
            }
        }
    }
}

TEST(KYVDecoderExPixels, AFlushDropsThePicturesLentAndTheChainStartsAgain) {
    constexpr unsigned int kFrames = 6;
    OneWorker w(kFrames);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_TRUE(w.Submit(i));
    }
    w.listener.WaitForDecoded(4);
    EXPECT_EQ(w.Retrieve().picture, w.s.frames[0].reference);
    w.engine.Flush();
    // The chain again from its key frame, each frame taken at once: lent and right.
    for (size_t i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(w.Submit(i));
        w.listener.WaitForDecoded(w.submitted);
        const OneWorker::Handed h = w.Retrieve();
        EXPECT_EQ(h.picture, w.s.frames[i].reference) << "frame " << i;
        EXPECT_TRUE(h.lent) << "frame " << i;
    }
}

TEST(KYVDecoderExPixels, SlotsAddedLaterHoldFramesRight) {
    // Two slots, then twelve: the frames decoded ahead into the added slots are copied there
    // before the decoder writes over them, and come out right.
    constexpr unsigned int kFrames = 12;
    OneWorker w(kFrames, 2);
    w.engine.ReserveSlots(kFrames);
    ASSERT_EQ(w.engine.GetNumberOfSlots(), kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(w.Submit(i));
    }
    w.listener.WaitForDecoded(kFrames);
    for (size_t i = 0; i < kFrames; ++i) {
        const OneWorker::Handed h = w.Retrieve();
        EXPECT_EQ(h.picture, w.s.frames[i].reference) << "frame " << i;
        EXPECT_EQ(h.lent, i + 2 >= kFrames) << "frame " << i;
    }
}

TEST(KYVDecoderExPixels, SlotsAddedLaterJoinWithEveryPageWritten) {
    // Memory written for the first time costs a fault per page on the thread that writes it: a slot
    // added while the engine decodes comes written, and no worker decoding into it meets a fresh
    // page. Frames of 256 x 64 pixels: 16 pages a slot.
    ZerovurStreamOptions o = SmallStreamOptions(8, 8, 5);
    o.width = 256;
    o.height = 64;
    SmallStream s(o);
    PageWatchingEngine engine(*s.stream, 2, 2, nullptr);
    Init_decode_info_typeEX info;
    unsigned long long frameBytes = 0;
    engine.BuildInitDecodeInfo(info, frameBytes);
    ASSERT_EQ(frameBytes, 256u * 64 * 4);
    {
        // The probe tells here: a buffer made as the slots' are has none of its pages in memory
        // until it is written.
        auto* fresh = static_cast<unsigned char*>(GuardedBufferAlloc(frameBytes));
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(PagesOf(fresh, frameBytes).resident, 0u);
        std::memset(fresh, 0, frameBytes);
        const Pages written = PagesOf(fresh, frameBytes);
        EXPECT_EQ(written.resident, written.all);
        EXPECT_EQ(written.all, frameBytes / kPage);
        GuardedBufferFree(fresh, frameBytes);
    }
    // The two slots the engine was made with are busy: the six after them can only go to the slots
    // added now.
    auto submit = [&](size_t i) {
        std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(s.frames[i], {25, 1}));
        if (!engine.SetNextSample(*sample)) return false;
        sample.release();
        return true;
    };
    ASSERT_TRUE(submit(0));
    ASSERT_TRUE(submit(1));
    ASSERT_FALSE(engine.IsAcceptingMoreSamples());
    engine.ReserveSlots(8);
    for (size_t i = 2; i < 8; ++i) ASSERT_TRUE(submit(i)) << i;
    for (size_t i = 0; i < 8; ++i) {
        std::optional<Retrieved> r = RetrieveOne(engine);
        ASSERT_TRUE(r.has_value()) << i;
        EXPECT_EQ(r->picture, s.frames[i].reference) << "frame " << i;
    }
    const std::map<unsigned long long, PageWatchingEngine::Seen> seen = engine.SeenBySample();
    ASSERT_EQ(seen.size(), 8u);
    for (unsigned long long number = 3; number <= 8; ++number) {
        const PageWatchingEngine::Seen& added = seen.at(number);
        EXPECT_NE(added.buffer, seen.at(1).buffer) << "frame " << number;
        EXPECT_NE(added.buffer, seen.at(2).buffer) << "frame " << number;
        EXPECT_EQ(added.pages.all, frameBytes / kPage) << "frame " << number;
        EXPECT_EQ(added.pages.resident, added.pages.all)
            << "frame " << number << " was decoded into a slot added later with fresh pages";
    }
}

namespace {

// Retrieves the oldest frame, decoded, and keeps it.
std::unique_ptr<KeptDecodedFrame> RetrieveKept(KYVDecoderEx& engine, unsigned long long number) {
    std::unique_ptr<KeptDecodedFrame> kept;
    std::unique_ptr<BaseMediaSample> sample(engine.GetNextSample(nullptr, nullptr, nullptr, {}, &kept));
    EXPECT_NE(sample, nullptr);
    if (sample) { EXPECT_EQ(sample->GetNumber(), number); }
    return kept;
}

}  // namespace

TEST(KYVDecoderExPixels, AKeptFrameStaysAsDecodedWhileItsDecoderGoesOnAndItsSlotTakesNothing) {
    // A frame shown before it is copied anywhere (a layout's first frame) is kept in the engine: it
    // is read from its decoder's picture until the decoder writes there again, and its slot stays
    // out of use until it is let go.
    constexpr unsigned int kFrames = 8;
    OneWorker w(kFrames, 3);
    ASSERT_TRUE(w.Submit(0));
    w.listener.WaitForDecoded(1);
    std::unique_ptr<KeptDecodedFrame> kept = RetrieveKept(w.engine, 1);
    ASSERT_NE(kept, nullptr);
    const unsigned char* pixels = nullptr;
    kept->Read([&](IMediaSample& decoded) { pixels = decoded.GetData(); });
    EXPECT_EQ(pixels, w.decoder->LastPicture()) << "the kept frame was copied out of its decoder's picture";
    EXPECT_EQ(ReadKept(*kept), w.s.frames[0].reference);
    // Two slots of three are left to the frames after it.
    ASSERT_TRUE(w.Submit(1));
    ASSERT_TRUE(w.Submit(2));
    EXPECT_FALSE(w.engine.IsAcceptingMoreSamples());
    // Read while the decoder goes on past its picture and writes over it, twice over.
    size_t next = 3;
    for (size_t i = 1; i < kFrames; ++i) {
        EXPECT_EQ(ReadKept(*kept), w.s.frames[0].reference) << "before frame " << i << " was taken";
        w.listener.WaitForDecoded(w.submitted);
        EXPECT_EQ(w.Retrieve().picture, w.s.frames[i].reference) << "frame " << i;
        if (next < kFrames) {
            ASSERT_TRUE(w.Submit(next++));
        }
    }
    EXPECT_EQ(ReadKept(*kept), w.s.frames[0].reference) << "at the end";
    kept.reset();
    // Let go, its slot takes submissions again.
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(w.Submit(i)) << i;
    }
}

TEST(KYVDecoderExPixels, TheNextDecodeOfAKeptFramesDecoderDoesNotWaitForItsReading) {
    // A layout's first frame is copied into the cache out of its decoder's picture while the frame
    // after it decodes into the decoder's other picture: that decode leaves the kept pixels alone and
    // must not wait for the copy (of a large picture, a good part of a second). The reading is held
    // until the next frame is decoded; the frame two decodes on writes over the kept picture and
    // waits for the reading, which then reads the frame as decoded.
    OneWorker w(4, 4);
    ASSERT_TRUE(w.Submit(0));
    w.listener.WaitForDecoded(1);
    std::unique_ptr<KeptDecodedFrame> kept = RetrieveKept(w.engine, 1);
    ASSERT_NE(kept, nullptr);
    Gate reading, readingGoesOn;
    Picture read;
    std::thread reader([&] {
        kept->Read([&](IMediaSample& decoded) {
            reading.Open();
            readingGoesOn.Wait();
            read.resize(decoded.GetDataSize() / 4);
            std::memcpy(read.data(), decoded.GetData(), read.size() * 4);
        });
    });
    reading.Wait();
    ASSERT_TRUE(w.Submit(1));
    const bool decodedBeside = Eventually([&] { return w.listener.Decoded() >= 2; });
    EXPECT_TRUE(decodedBeside) << "the next frame waited for the kept frame's reading";
    // The frame after it takes the kept pixels back into the slot's buffer, after the reading.
    ASSERT_TRUE(w.Submit(2));
    readingGoesOn.Open();
    reader.join();
    EXPECT_EQ(read, w.s.frames[0].reference);
    w.listener.WaitForDecoded(3);
    EXPECT_EQ(ReadKept(*kept), w.s.frames[0].reference);
    EXPECT_EQ(w.Retrieve().picture, w.s.frames[1].reference);
    EXPECT_EQ(w.Retrieve().picture, w.s.frames[2].reference);
}

TEST(KYVDecoderExPixels, AKeptFrameOutlivesAFlushARescaleAndTheEngine) {
    // Each takes the decoder's pictures away (a flush lets the decoder write over them at once; a
    // rescale and the engine's end free them): the kept frame reads what was decoded all the same.
    enum class End { Flush, Rescale, Engine };
    const struct {
        const char* name;
        End end;
    } cases[] = {{"flush", End::Flush}, {"rescale", End::Rescale}, {"engine's end", End::Engine}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmallStream s(SmallStreamOptions(6, 6, 17));
        RecordingListener listener;
        auto engine = std::make_unique<KYVDecoderEx>(*s.stream, 1, 4, &listener);
        auto submit = [&](size_t i) {
            std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(s.frames[i], {25, 1}));
            ASSERT_TRUE(engine->SetNextSample(*sample));
            sample.release();
        };
        submit(0);
        listener.WaitForDecoded(1);
        std::unique_ptr<KeptDecodedFrame> kept = RetrieveKept(*engine, 1);
        ASSERT_NE(kept, nullptr);
        switch (c.end) {
            case End::Flush:
                engine->Flush();
                for (size_t i = 0; i < 3; ++i) submit(i);
                for (size_t i = 0; i < 3; ++i) {
                    std::optional<Retrieved> r = RetrieveOne(*engine);
                    ASSERT_TRUE(r.has_value());
                    EXPECT_EQ(r->picture, s.frames[i].reference) << "frame " << i;
                }
                break;
            case End::Rescale:
                engine->Rescale();
                break;
            case End::Engine:
                engine.reset();
                break;
        }
        EXPECT_EQ(ReadKept(*kept), s.frames[0].reference);
        kept.reset();
    }
}

TEST(KYVDecoderExPixels, EachDecodersFirstWritingOfItsTwoPicturesIsTold) {
    // The first two decodes of a decoder write its buffers for the first time, and say so; so do
    // the first two of the decoder a rescale makes.
    OneWorker w(6);
    auto decode = [&](size_t i) {
        EXPECT_TRUE(w.Submit(i));
        std::unique_ptr<BaseMediaSample> sample(w.engine.GetNextSample(nullptr, nullptr, nullptr));
        EXPECT_NE(sample, nullptr);
        return sample && static_cast<bool>(sample->GetAttributeValue(kSampleDecodeWroteFresh));
    };
    const bool before[] = {decode(0), decode(1), decode(2), decode(3)};
    EXPECT_TRUE(before[0]);
    EXPECT_TRUE(before[1]);
    EXPECT_FALSE(before[2]);
    EXPECT_FALSE(before[3]);
    w.engine.Rescale();
    const bool after[] = {decode(0), decode(1), decode(2)};
    EXPECT_TRUE(after[0]);
    EXPECT_TRUE(after[1]);
    EXPECT_FALSE(after[2]);
}
