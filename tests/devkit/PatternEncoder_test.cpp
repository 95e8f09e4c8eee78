// The test-pattern coder: its q choices through the reference model's q vectors, its frames
// through the decoder and the reference model at every zoom the stream offers (the same bytes at
// each), the pictures within the tolerance of the pattern, frame kinds as asked, and a picture that
// moves.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "devkit/media/ZerovurStream.h"
#include "devkit/zerovur/PatternEncoder.h"
#include "devkit/zerovur/QTableSource.h"
#include "devkit/zerovur/TestPattern.h"
#include "support/SampleTestSupport.h"

using namespace KYV;
using namespace KYV::devkit;
using samplegentest::Picture;

namespace {

ZerovurStreamOptions PatternOptions(unsigned int blockWidth, unsigned int maxZoom) {
    ZerovurStreamOptions o;
    o.content = ZerovurContent::TestPattern;
    o.width = 96;
    o.height = 64;
    o.displayWidth = 90;
    o.displayHeight = 58;
    o.blockWidth = blockWidth;
    o.minBlockWidth = 1;
    o.maxZoom = maxZoom;
    o.frameCount = 36;
    o.keyFrameInterval = 9;
    o.seed = 5;
    return o;
}

}  // namespace

TEST(PatternEncoder, QChoicesGiveExactlyTheWantedOffsetsThroughTheReferenceModel) {
    const ZerovurGeometry g{64, 32, 16, 1};
    QTableSource source(g);
    PatternEncoder coder(g, source.Tables());
    const int values[] = {-128, -127, -125, -124, -100, -9, -5, -4,  -1,  0,  1,
                          3,    4,    7,    8,    11,   12, 50, 100, 122, 123};
    int plain = 0;
    for (int a : values)
        for (int b : values)
            for (int c : values) {
                const int wanted[3] = {a, b, c};
                const PatternEncoder::QChoice q = coder.ChooseQ(wanted);
                ZerovurOp op;
                op.level = 4;
                op.qEscape = q.escape;
                op.qValue = q.value;
                op.refinement = q.refinement;
                int offsets[3];
                ZerovurQOffsets(ZerovurQVector(source.Tables(), PatternEncoder::kQbits, 4, op), offsets);
                for (int k = 0; k < 3; ++k) {
                    ASSERT_EQ(offsets[k], q.offsets[k]) << a << " " << b << " " << c;
                    // The packing's borrow keeps a channel above one with a negative base from -128.
                    if (wanted[k] == -128 && k > 0) {
                        ASSERT_GE(q.offsets[k], -128);
                        ASSERT_LE(q.offsets[k], -127);
                    } else {
                        ASSERT_EQ(q.offsets[k], wanted[k]) << a << " " << b << " " << c;
                    }
                }
                plain += q.escape ? 0 : 1;
            }
    EXPECT_GT(plain, 0);
    const int none[3] = {0, 0, 0};
    const PatternEncoder::QChoice q = coder.ChooseQ(none);
    EXPECT_FALSE(q.escape);
    EXPECT_EQ(q.bits, 1 + 9);  // the one-bit symbol 0 (-4 per channel) and 4 in every refinement field
}

struct ZoomCase {
    unsigned int blockWidth;
    unsigned int maxZoom;
    Packing packing;
};

class PatternStream : public testing::TestWithParam<ZoomCase> {};

// The same bytes decode at every zoom the record offers: one decoder and the reference model agree
// frame by frame, and at zoom 1 the pictures are the pattern within the tolerance.
TEST_P(PatternStream, DecodesToTheReferenceAtEveryZoomAndFollowsThePattern) {
    const ZoomCase& c = GetParam();
    ZerovurStreamOptions o = PatternOptions(c.blockWidth, c.maxZoom);
    o.packing = c.packing;
    const std::vector<ZerovurStreamFrame> base = samplegentest::FramesAtZoom(o, 1);
    std::vector<std::vector<uint8_t>> samples;
    for (const ZerovurStreamFrame& f : base) samples.push_back(f.sample);
    for (unsigned int zoom = 1; zoom <= c.maxZoom; zoom *= 2) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        const std::vector<ZerovurStreamFrame> frames = samplegentest::FramesAtZoom(o, zoom);
        ZerovurStreamOptions at = o;
        at.zoom = zoom;
        std::unique_ptr<VELOMAVideoMediaStream> stream = ZerovurStreamGenerator(at).MakeStream();
        const std::vector<Picture> decoded = samplegentest::DecodeOnOneDecoder(*stream, samples);
        ASSERT_EQ(decoded.size(), frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].sample, base[i].sample) << "frame " << i;
            EXPECT_TRUE(decoded[i] == frames[i].reference)
                << "frame " << i << " (" << ZerovurFrameKindName(frames[i].kind) << ")";
        }
    }
    const TestPattern pattern(96, 64, 90, 58, o.frameCount, o.seed);
    unsigned int shown = 0;
    for (const ZerovurStreamFrame& f : base) {
        if (f.kind != ZerovurFrameKind::Repeated) shown = f.index;
        EXPECT_LE(samplegentest::LargestDifference(f.reference, pattern.Picture(shown)), o.tolerance)
            << "frame " << f.index << " (" << ZerovurFrameKindName(f.kind) << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Zooms, PatternStream,
                         testing::Values(ZoomCase{16, 1, Packing::Lz4Type1}, ZoomCase{8, 2, Packing::Deflate},
                                         ZoomCase{4, 4, Packing::Stored}, ZoomCase{2, 8, Packing::Lz4Type1}),
                         [](const testing::TestParamInfo<ZoomCase>& info) {
                             return "Block" + std::to_string(info.param.blockWidth) + "Zoom" +
                                    std::to_string(info.param.maxZoom) + PackingName(info.param.packing);
                         });

TEST(PatternEncoder, FramesAreOfTheKindsAsked) {
    ZerovurStreamOptions o = PatternOptions(8, 2);
    o.frameCount = 12;
    o.keyFrameInterval = 6;
    o.groupPattern = {ZerovurFrameKind::Predicted, ZerovurFrameKind::Fresh, ZerovurFrameKind::PredictedNoCode,
                      ZerovurFrameKind::Repeated, ZerovurFrameKind::Fresh};
    const std::vector<ZerovurStreamFrame> frames = MakeZerovurStream(o);
    const int types[] = {1, 0, 1, 0, 2, 1, 1, 0, 1, 0, 2, 1};
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(frames[i].frameType, types[i]);
        EXPECT_EQ(frames[i].keyFrame, i % 6 == 0);
        if (frames[i].keyFrame) {
            EXPECT_FALSE(frames[i].usesColourFillMethods);
        }
        EXPECT_EQ(frames[i].sample.size() > 2, frames[i].frameType != 2);
    }
    // The type-1 frames after a predicted frame copy blocks through its code (methods 3 and 7).
    EXPECT_TRUE(frames[2].usesColourFillMethods);
    EXPECT_TRUE(frames[8].usesColourFillMethods);
}

TEST(PatternEncoder, AFreshFrameBeforeAnyCodeOfItsGroupCopiesNothing) {
    ZerovurStreamOptions o = PatternOptions(8, 2);
    o.frameCount = 4;
    o.keyFrameInterval = 4;
    o.groupPattern = {ZerovurFrameKind::Fresh, ZerovurFrameKind::Predicted, ZerovurFrameKind::Fresh};
    o.references = true;
    const std::vector<ZerovurStreamFrame> frames = MakeZerovurStream(o);
    EXPECT_FALSE(frames[1].usesColourFillMethods);
    EXPECT_EQ(frames[1].frameType, 1);
    EXPECT_FALSE(frames[1].keyFrame);
    EXPECT_TRUE(frames[3].usesColourFillMethods);
}

TEST(PatternEncoder, ThePictureMovesAndTheCounterCounts) {
    ZerovurStreamOptions o = PatternOptions(8, 2);
    o.frameCount = 20;
    o.groupPattern = {ZerovurFrameKind::Predicted};
    o.references = true;
    const std::vector<ZerovurStreamFrame> frames = MakeZerovurStream(o);
    const TestPattern pattern(96, 64, 90, 58, o.frameCount, o.seed);
    std::set<std::pair<int, int>> positions;
    for (size_t i = 1; i < frames.size(); ++i) {
        EXPECT_FALSE(frames[i].reference == frames[i - 1].reference) << "frame " << i;
        const PatternPoint p = pattern.BlockPosition(static_cast<unsigned int>(i));
        positions.insert({p.x, p.y});
    }
    EXPECT_GT(positions.size(), 10u);
}

TEST(TestPattern, LayoutFollowsTheDisplayedSize) {
    struct Case {
        int width, height, displayWidth, displayHeight, unit;
    };
    for (const Case& c : {Case{1920, 1088, 1920, 1080, 16}, Case{640, 368, 640, 360, 8},
                          Case{64, 48, 64, 48, 2}, Case{16, 16, 16, 16, 2}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const TestPattern pattern(c.width, c.height, c.displayWidth, c.displayHeight, 100, 3);
        EXPECT_EQ(pattern.Unit(), c.unit);
        EXPECT_EQ(pattern.BlockSize() % c.unit, 0);
        const Picture picture = pattern.Picture(0);
        for (unsigned int i = 0; i < 400; i += 7) {
            const PatternPoint p = pattern.BlockPosition(i);
            EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + pattern.BlockSize() <= c.displayWidth &&
                        p.y + pattern.BlockSize() <= c.displayHeight && p.x % c.unit == 0 &&
                        p.y % c.unit == 0)
                << i;
        }
        // What lies beyond the displayed area is the crop colour, nothing else.
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if (x >= c.displayWidth || y >= c.displayHeight) {
                    ASSERT_EQ(picture[static_cast<size_t>(y) * c.width + x], TestPattern::kCropColour);
                }
    }
}

TEST(TestPattern, TheCounterShowsTheFrameIndex) {
    const TestPattern pattern(64, 48, 64, 48, 2000, 1);  // unit 2, four digits
    ASSERT_EQ(pattern.Digits(), 4);
    const Picture picture = pattern.Picture(1207);
    // Digit d's cells start at x = 2u + 4u * d, y = 2u; a lit cell is the digit colour.
    auto lit = [&](int digit, int column, int row) {
        const int u = pattern.Unit();
        return picture[static_cast<size_t>(2 * u + row * u) * 64 + (2 * u + (4 * digit + column) * u)] ==
               TestPattern::kCounterDigit;
    };
    // "1": only the middle column in the top row; "2": the whole top row; "0": a hollow middle;
    // "7": the right column only in its lower rows.
    EXPECT_EQ(std::vector<bool>({lit(0, 0, 0), lit(0, 1, 0), lit(0, 2, 0)}),
              std::vector<bool>({false, true, false}));
    EXPECT_EQ(std::vector<bool>({lit(1, 0, 0), lit(1, 1, 0), lit(1, 2, 0)}),
              std::vector<bool>({true, true, true}));
    EXPECT_EQ(std::vector<bool>({lit(2, 0, 2), lit(2, 1, 2), lit(2, 2, 2)}),
              std::vector<bool>({true, false, true}));
    EXPECT_EQ(std::vector<bool>({lit(3, 0, 3), lit(3, 1, 3), lit(3, 2, 3)}),
              std::vector<bool>({false, false, true}));
}

// A largest block met again with the same target and starting pixels is coded as the first time,
// not searched again: every kind of frame comes out as the search alone makes it, and a key frame
// of a picture coded before adds no coding.
TEST(PatternEncoder, ABlockMetAgainIsCodedAsBeforeWithoutASearch) {
    const ZerovurGeometry g{96, 64, 8, 1};
    QTableSource source(g);
    PatternEncoder remembering(g, source.Tables());
    PatternEncoder searching(g, source.Tables(), 3, false);
    const TestPattern pattern(96, 64, 90, 58, 100, 5);
    const auto motion = [&](unsigned int from, unsigned int to) {
        const PatternPoint a = pattern.BlockPosition(from), b = pattern.BlockPosition(to);
        return std::vector<CfVector>{CfVector{a.x - b.x, a.y - b.y}};
    };
    const auto same = [&](const ZerovurEncodedFrame& a, const ZerovurEncodedFrame& b, const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(a.bytes, b.bytes);
        ASSERT_EQ(a.ops.size(), b.ops.size());
        for (size_t i = 0; i < a.ops.size(); ++i) {
            EXPECT_EQ(a.ops[i].x, b.ops[i].x) << i;
            EXPECT_EQ(a.ops[i].y, b.ops[i].y) << i;
            EXPECT_EQ(a.ops[i].level, b.ops[i].level) << i;
            EXPECT_EQ(a.ops[i].qValue, b.ops[i].qValue) << i;
            EXPECT_EQ(a.ops[i].refinement, b.ops[i].refinement) << i;
        }
        EXPECT_TRUE(remembering.Picture() == searching.Picture());
    };
    same(remembering.EncodeKey(pattern.Picture(0)), searching.EncodeKey(pattern.Picture(0)), "key 0");
    const size_t afterKey = remembering.BlocksRemembered();
    EXPECT_GT(afterKey, 0u);
    EXPECT_LE(afterKey, 12u * 8u);
    same(remembering.EncodePredicted(pattern.Picture(1), motion(0, 1), true),
         searching.EncodePredicted(pattern.Picture(1), motion(0, 1), true), "predicted 1");
    same(remembering.EncodePredicted(pattern.Picture(2), motion(1, 2), false),
         searching.EncodePredicted(pattern.Picture(2), motion(1, 2), false), "predicted without a code 2");
    same(remembering.EncodeFresh(pattern.Picture(3), motion(2, 3)),
         searching.EncodeFresh(pattern.Picture(3), motion(2, 3)), "fresh 3");
    same(remembering.EncodeKey(pattern.Picture(4)), searching.EncodeKey(pattern.Picture(4)), "key 4");
    // The key frame of picture 0 again: each of its blocks is one met before.
    const size_t before = remembering.BlocksRemembered();
    const ZerovurEncodedFrame again = remembering.EncodeKey(pattern.Picture(0));
    EXPECT_EQ(remembering.BlocksRemembered(), before);
    same(again, searching.EncodeKey(pattern.Picture(0)), "key 0 again");
}

// A clip of every kind of frame over several groups, whose groups repeat most of their blocks, is
// the same bytes and decodes to the same pictures with blocks remembered as with every block
// searched.
TEST(PatternEncoder, AClipOfRememberedBlocksDecodesAsOneSearchedThrough) {
    for (unsigned int maxZoom : {1u, 2u}) {
        SCOPED_TRACE("largest zoom " + std::to_string(maxZoom));
        ZerovurStreamOptions o = PatternOptions(16 / maxZoom, maxZoom);
        o.frameCount = 30;
        o.keyFrameInterval = 6;
        o.groupPattern = {ZerovurFrameKind::Predicted, ZerovurFrameKind::Fresh, ZerovurFrameKind::PredictedNoCode,
                          ZerovurFrameKind::Repeated, ZerovurFrameKind::Fresh};
        ZerovurStreamOptions slow = o;
        slow.rememberBlocks = false;
        const std::vector<ZerovurStreamFrame> fast = MakeZerovurStream(o), searched = MakeZerovurStream(slow);
        ASSERT_EQ(fast.size(), searched.size());
        std::vector<std::vector<uint8_t>> fastSamples, searchedSamples;
        for (size_t i = 0; i < fast.size(); ++i) {
            EXPECT_EQ(fast[i].sample, searched[i].sample) << "frame " << i;
            fastSamples.push_back(fast[i].sample);
            searchedSamples.push_back(searched[i].sample);
        }
        std::unique_ptr<VELOMAVideoMediaStream> stream = ZerovurStreamGenerator(o).MakeStream();
        const std::vector<Picture> pictures = samplegentest::DecodeOnOneDecoder(*stream, fastSamples);
        const std::vector<Picture> searchedPictures = samplegentest::DecodeOnOneDecoder(*stream, searchedSamples);
        ASSERT_EQ(pictures.size(), fast.size());
        for (size_t i = 0; i < pictures.size(); ++i) EXPECT_TRUE(pictures[i] == searchedPictures[i]) << "frame " << i;
    }
}
