// The memory the decoding engine makes for its picture, charged to the picture account of the
// reading under way before it is made: each output slot a picture, and the first decoder's two
// buffers. A lower bound on each charge for known work, so that a charge taken away fails here.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "common/kyv_reader_budget.h"
#include "common/kyv_reader_work.h"
#include "devkit/media/ZerovurStream.h"
#include "media/IndependentFrameProbe.h"
#include "media/KYVDecoderEx.h"
#include "support/EngineTestSupport.h"

using namespace KYV;

namespace {

std::unique_ptr<VELOMAVideoMediaStream> StreamOf(unsigned int width, unsigned int height) {
    devkit::ZerovurStreamOptions o;
    o.width = width;
    o.height = height;
    o.blockWidth = 8;
    o.minBlockWidth = 4;
    o.frameCount = 2;
    return devkit::ZerovurStreamGenerator(o).MakeStream();
}

// The picture memory an engine of that many workers and slots charged as it was made, all within
// the picture told for its workers.
uint64_t EngineCharge(VELOMAVideoMediaStream& stream, unsigned short workers, unsigned short slots) {
    ReaderWorkBudget budget(L"clip.mkv");
    AllowReaderMemoryForPictures(KYVDecoderEx::DecodedFrameBytes(stream), workers);
    { KYVDecoderEx engine(stream, workers, slots, nullptr); }
    EXPECT_EQ(budget.Spent(), 0u) << "picture memory charged as work";
    return budget.PictureMemorySpent();
}

}  // namespace

TEST(KYVDecoderExPictureMemory, TheFramesBytesFollowThePictureAndItsZoom) {
    std::unique_ptr<VELOMAVideoMediaStream> stream = StreamOf(640, 360);
    EXPECT_EQ(KYVDecoderEx::DecodedFrameBytes(*stream), 640ull * 360 * 4);
    stream->SetScalingRatio(Ratio<unsigned long long>(2, 1));
    EXPECT_EQ(KYVDecoderEx::DecodedFrameBytes(*stream), 1280ull * 720 * 4);
}

TEST(KYVDecoderExPictureMemory, EachSlotAndTheFirstDecodersBuffersAreChargedBeforeTheyAreMade) {
    struct Case {
        unsigned int width, height;
        unsigned short workers;
    };
    for (const Case c : {Case{320, 184, 1}, Case{640, 360, 2}, Case{1920, 1080, 4}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        std::unique_ptr<VELOMAVideoMediaStream> stream = StreamOf(c.width, c.height);
        const uint64_t picture = uint64_t{c.width} * c.height;  // units of a picture: four bytes each
        const uint64_t few = EngineCharge(*stream, c.workers, c.workers);
        const uint64_t many = EngineCharge(*stream, c.workers, static_cast<unsigned short>(2 * c.workers));
        // The slots: each one a picture.
        EXPECT_GE(many - few, c.workers * picture);
        // The first decoder's two buffers beside the slots (the others are made by their workers).
        EXPECT_GE(few, c.workers * picture + 2 * picture);
    }
}

namespace {

std::atomic<int> g_picturesTold{0};
void CountPictureTold() { ++g_picturesTold; }

}  // namespace

// Each frame a worker decodes is a picture its frame's budget allows for, told (to the fuzz driver's
// cap too) before the decoder writes it: a frame that writes its picture without it has the
// allowance of a frame of no picture.
TEST(KYVDecoderExPictureMemory, EachFrameAWorkerDecodesTellsItsPicture) {
    enginetest::SmallStream s(enginetest::SmallStreamOptions(8, 4, 7));
    int written = 0;  // a repeated frame reads no payload and writes no picture of its own
    for (const devkit::ZerovurStreamFrame& frame : s.frames) written += frame.frameType != 2 ? 1 : 0;
    ASSERT_GT(written, 0);
    g_picturesTold = 0;
    SetReaderPictureWatch(&CountPictureTold);
    {
        KYVDecoderEx engine(*s.stream, 2, 4, nullptr);
        EXPECT_EQ(enginetest::DecodeThrough(engine, s.frames, 0, s.frames.size()).size(), s.frames.size());
    }
    SetReaderPictureWatch(nullptr);
    EXPECT_GE(g_picturesTold.load(), written);
}

// The probe that tells which frames of an image sequence decode alone makes a decoder of the
// stream's picture at the first key frame it probes: a picture the opening's budget allows for.
TEST(KYVDecoderExPictureMemory, AKeyFrameProbeTellsThePictureItsDecoderMakes) {
    enginetest::SmallStream s(enginetest::SmallStreamOptions(4, 4, 7));
    const devkit::ZerovurStreamFrame& key = s.frames.front();
    ASSERT_TRUE(key.keyFrame);
    g_picturesTold = 0;
    SetReaderPictureWatch(&CountPictureTold);
    {
        IndependentFrameProbe probe(*s.stream);
        EXPECT_TRUE(probe.DecodesAlone(key.sample.data(), key.sample.size()));
    }
    SetReaderPictureWatch(nullptr);
    EXPECT_GE(g_picturesTold.load(), 1);
}
