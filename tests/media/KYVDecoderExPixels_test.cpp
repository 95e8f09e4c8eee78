// Where the engine's decoded pixels live: a frame retrieved while its decoder still holds its picture
// (it has decoded at most one frame after it) is handed over from that picture, and its slot's
// buffer is not written for it; a frame retrieved later, after its decoder went on, was copied into
// its slot before the decoder wrote over its picture. Every picture is right whichever way it came,
// also across a flush that drops pictures lent, and the slots added later join written.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <vector>

#include "media/KYVDecoderEx.h"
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
