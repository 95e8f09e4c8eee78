// Generated streams (every frame type, colour-fill headers, key frames every k frames, zoom 1 and
// 2) through engines of 1, 2, 4 and 8 workers: frame by frame the pictures of one decoder on one
// thread and of the reference model, also after Flush and a restart at a key frame, and for single
// steps.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "media/KYVDecoderEx.h"
#include "support/EngineTestSupport.h"
#include "devkit/media/ZerovurStream.h"

using namespace KYV;
using namespace KYV::devkit;
using enginetest::DecodeThrough;
using enginetest::Picture;
using enginetest::Retrieved;
using enginetest::RetrieveOne;

namespace {

struct StreamCase {
    unsigned short workers;
    unsigned short slots;
    unsigned int zoom;
    unsigned int keyFrameInterval;
    Packing packing;
};

std::string Name(const StreamCase& c) {
    return "Workers" + std::to_string(c.workers) + "Slots" + std::to_string(c.slots) + "Zoom" +
           std::to_string(c.zoom) + "Key" + std::to_string(c.keyFrameInterval) + PackingName(c.packing);
}

void PrintTo(const StreamCase& c, std::ostream* os) { *os << Name(c); }

class EngineStream : public testing::TestWithParam<StreamCase> {
protected:
    void SetUp() override {
        const StreamCase& c = GetParam();
        ZerovurStreamOptions o;
        o.width = 48;
        o.height = 32;
        o.blockWidth = 8;
        o.minBlockWidth = 2;
        o.zoom = c.zoom;
        o.frameCount = 40;
        o.keyFrameInterval = c.keyFrameInterval;
        o.packing = c.packing;
        o.seed = 1000 + c.workers * 10 + c.zoom + c.keyFrameInterval;
        o.references = true;
        frames = MakeZerovurStream(o);
        stream = ZerovurStreamGenerator(o).MakeStream();
        engine = std::make_unique<KYVDecoderEx>(*stream, c.workers, c.slots, nullptr);
    }

    // Frames [first, last) decoded by the engine equal the reference pictures.
    void ExpectReferences(const std::vector<Retrieved>& out, size_t first, size_t last) {
        ASSERT_EQ(out.size(), last - first);
        for (size_t i = first; i < last; ++i) {
            EXPECT_EQ(out[i - first].number, i + 1);
            EXPECT_TRUE(out[i - first].picture == frames[i].reference)
                << "frame " << i << " (" << ZerovurFrameKindName(frames[i].kind) << ")";
        }
    }

    // Fills every slot from frame first on and takes two frames out (which must be right).
    void LeaveWorkInFlight(size_t first) {
        size_t next = first;
        while (next < frames.size()) {
            std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(frames[next], {25, 1}));
            if (!engine->SetNextSample(*sample)) break;
            sample.release();
            ++next;
        }
        for (size_t i = first; i < std::min(first + 2, next); ++i) {
            std::optional<Retrieved> r = RetrieveOne(*engine);
            ASSERT_TRUE(r.has_value());
            EXPECT_TRUE(r->picture == frames[i].reference) << "frame " << i;
        }
    }

    // Flush, then one sample decoded on its own.
    Picture Step(size_t i) {
        engine->Flush();
        std::unique_ptr<BaseMediaSample> sample(MakeZerovurSample(frames[i], {25, 1}));
        EXPECT_TRUE(engine->SetNextSample(*sample));
        sample.release();
        std::optional<Retrieved> r = RetrieveOne(*engine);
        EXPECT_TRUE(r.has_value());
        return r ? r->picture : Picture{};
    }

    std::vector<ZerovurStreamFrame> frames;
    std::unique_ptr<VELOMAVideoMediaStream> stream;
    std::unique_ptr<KYVDecoderEx> engine;
};

TEST_P(EngineStream, DecodesLikeOneDecoderAndTheReferenceModel) {
    std::map<int, int> types;
    int withColourFillMethods = 0;
    int reusingACode = 0;  // methods 3 and 7 with the code of an earlier frame of the group
    for (const ZerovurStreamFrame& f : frames) {
        ++types[f.frameType];
        if (f.usesColourFillMethods) ++withColourFillMethods;
        if (f.usesColourFillMethods &&
            (f.kind == ZerovurFrameKind::Fresh || f.kind == ZerovurFrameKind::PredictedNoCode))
            ++reusingACode;
    }
    if (GetParam().keyFrameInterval > 1) {
        EXPECT_EQ(types.size(), 3u);  // types 0, 1 and 2 all occur
        EXPECT_GT(withColourFillMethods, 0);
        EXPECT_GT(reusingACode, 0);
    }

    const std::vector<Picture> single = enginetest::DecodeSingleThreaded(*engine, frames);
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_TRUE(single[i] == frames[i].reference) << "one decoder, frame " << i;
    const std::vector<Retrieved> out = DecodeThrough(*engine, frames, 0, frames.size());
    ExpectReferences(out, 0, frames.size());
}

TEST_P(EngineStream, FlushAndARestartAtAKeyFrameDecodeLikeTheStreamFromThere) {
    const size_t k = GetParam().keyFrameInterval;
    LeaveWorkInFlight(0);
    engine->Flush();
    EXPECT_TRUE(engine->IsAcceptingMoreSamples());
    EXPECT_FALSE(RetrieveOne(*engine).has_value());

    const size_t forward = 3 * k < frames.size() ? 3 * k : k;
    ExpectReferences(DecodeThrough(*engine, frames, forward, frames.size()), forward, frames.size());
    // Back to an earlier key frame, and flushed again with work in flight.
    LeaveWorkInFlight(k);
    engine->Flush();
    ExpectReferences(DecodeThrough(*engine, frames, 0, frames.size()), 0, frames.size());
}

TEST_P(EngineStream, SingleStepsGiveTheStreamsPictures) {
    const size_t k = GetParam().keyFrameInterval;
    // Play the start of a group to the end of what was fed, then step on frame by frame.
    ExpectReferences(DecodeThrough(*engine, frames, k, k + 2), k, k + 2);
    for (size_t i = k + 2; i < std::min(frames.size(), 3 * k + 2); ++i)
        EXPECT_TRUE(Step(i) == frames[i].reference) << "step to frame " << i;
    // A seek back to the first key frame, then steps again.
    for (size_t i = 0; i < std::min(frames.size(), k + 2); ++i)
        EXPECT_TRUE(Step(i) == frames[i].reference) << "step to frame " << i;
}

std::vector<StreamCase> Cases() {
    std::vector<StreamCase> cases;
    for (unsigned short workers : {1, 2, 4, 8})
        for (unsigned int zoom : {1u, 2u}) {
            // The player's two slots per worker, and a group of pictures per worker.
            cases.push_back(
                StreamCase{workers, static_cast<unsigned short>(2 * workers), zoom, 4, Packing::Lz4Type1});
            cases.push_back(StreamCase{workers, static_cast<unsigned short>(5 * workers), zoom, 5,
                                       zoom == 1 ? Packing::Deflate : Packing::Stored});
        }
    cases.push_back(StreamCase{4, 8, 1, 1, Packing::Lz4Type2});  // every frame a key frame
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Workers, EngineStream, testing::ValuesIn(Cases()),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
