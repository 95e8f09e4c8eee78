#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "decoder/ColourFill.h"
#include "devkit/zerovur/coded_frame.h"
#include "devkit/zerovur/colour_fill_header.h"
#include "devkit/zerovur/colour_fill_reference.h"
#include "support/decoder_context.h"

using namespace KYV::test;
using namespace KYV::devkit;

namespace {

constexpr uint32_t kUntouched = 0xDEADBEEF;

struct Geometry {
    int blocksWide, blocksHigh, block, zoom;  // block at the stream's own resolution
};

std::string GeometryText(const Geometry& g) {
    return std::to_string(g.blocksWide) + "x" + std::to_string(g.blocksHigh) + "_blocks_of_" +
           std::to_string(g.block) + "_zoom_" + std::to_string(g.zoom);
}

std::string GeometryName(const ::testing::TestParamInfo<Geometry>& info) { return GeometryText(info.param); }

void PrintTo(const Geometry& g, std::ostream* os) { *os << GeometryText(g); }

// A context whose previous frame holds a pattern and whose next frame holds kUntouched.
class ColourFillFixture {
public:
    explicit ColourFillFixture(const Geometry& g)
        : m_geometry{g.blocksWide * g.block * g.zoom, g.blocksHigh * g.block * g.zoom, g.block * g.zoom,
                     g.zoom},
          m_ctx(MakeInitInfo(m_geometry.width, m_geometry.height, m_geometry.blockWidth, g.zoom)) {}

    KYVDecodingContext* ctx() { return m_ctx.get(); }
    const CfGeometry& geometry() const { return m_geometry; }
    int InitResult() const { return m_ctx.Result(); }

    void Prepare(uint32_t seed) {
        m_previous = PatternFrame(m_ctx.get(), seed);
        WriteFrame(m_ctx.get(), m_ctx->Current_framebufptr, m_previous);
        WriteFrame(m_ctx.get(), m_ctx->Next_framebufptr,
                   std::vector<uint32_t>(m_previous.size(), kUntouched));
    }

    // Runs the pass on `frame` (null: no data) and compares picture, result and read position
    // with the reference model.
    void ExpectLikeReference(const std::vector<uint8_t>* frame, int type) {
        const uint8_t* data = frame != nullptr && !frame->empty() ? frame->data() : nullptr;
        const int64_t result = RunColourFillPass(m_ctx.get(), data, type);
        const uint8_t* header = data != nullptr && type != 2 ? data + 1 : nullptr;
        const CfReferenceResult ref = ReferenceColourFill(m_geometry, m_previous, type, header);
        ASSERT_EQ(result, ref.result);
        const std::vector<uint32_t> next = ReadFrame(m_ctx.get(), m_ctx->Next_framebufptr);
        if (ref.result != 0) {
            EXPECT_EQ(next, std::vector<uint32_t>(next.size(), kUntouched))
                << "refused frames stay untouched";
            return;
        }
        ASSERT_EQ(next.size(), ref.next.size());
        for (size_t i = 0; i < next.size(); ++i)
            ASSERT_EQ(next[i], ref.next[i])
                << "pixel " << i % m_geometry.width << ", " << i / m_geometry.width;
        if (header == nullptr) {
            EXPECT_EQ(m_ctx->Videocodeptr, nullptr);
            EXPECT_EQ(m_ctx->totalBytesDecoded, 0u);
            return;
        }
        if (type != 0) {
            EXPECT_EQ(m_ctx->Videocodeptr, header);
        } else {
            EXPECT_EQ(m_ctx->Videocodeptr - header, static_cast<std::ptrdiff_t>(ref.bytePos));
        }
        EXPECT_EQ(m_ctx->Bit_position, type != 0 ? 0 : ref.bitPos);
        EXPECT_EQ(m_ctx->totalBytesDecoded, 1u + static_cast<uint64_t>(m_ctx->Videocodeptr - header));
    }

    // One block code per block: an entry whose source lies inside the frame, or an escape.
    BitWriter RandomBlockCodes(const ColourFillHeader& h, std::mt19937& rng, int escapePercent) const {
        BitWriter w;
        const int s = m_geometry.blockWidth, z = m_geometry.zoom;
        for (int y0 = 0; y0 < m_geometry.height; y0 += s) {
            for (int x0 = 0; x0 < m_geometry.width; x0 += s) {
                std::vector<int> fitting;
                for (size_t i = 0; i < h.Entries().size(); ++i)
                    if (Fits(x0, y0, h.Entries()[i].dx, h.Entries()[i].dy))
                        fitting.push_back(static_cast<int>(i));
                if (!fitting.empty() && std::uniform_int_distribution<int>(0, 99)(rng) >= escapePercent) {
                    h.PutEntry(w, fitting[std::uniform_int_distribution<size_t>(0, fitting.size() - 1)(rng)]);
                    continue;
                }
                auto range = [&](int origin, int size) {
                    const int lo = std::max(-128, -(origin / z));
                    const int hi = std::min(127, (size - s - origin) / z);
                    return std::uniform_int_distribution<int>(lo, hi)(rng);
                };
                h.PutEscape(w, range(x0, m_geometry.width), range(y0, m_geometry.height));
            }
        }
        return w;
    }

    bool Fits(int x0, int y0, int dx, int dy) const {
        const int x = x0 + dx * m_geometry.zoom, y = y0 + dy * m_geometry.zoom;
        const int s = m_geometry.blockWidth;
        return x >= 0 && y >= 0 && x + s <= m_geometry.width && y + s <= m_geometry.height;
    }

private:
    CfGeometry m_geometry;
    DecoderContext m_ctx;
    std::vector<uint32_t> m_previous;
};

}  // namespace

class ColourFillRandom : public ::testing::TestWithParam<Geometry> {};

// Random complete codes of 1 to 39 entries, random block choices and escapes, random pictures.
TEST_P(ColourFillRandom, MatchesTheReference) {
    ColourFillFixture f(GetParam());
    ASSERT_EQ(f.InitResult(), 0);
    std::mt19937 rng(1234 + GetParam().block * 7 + GetParam().zoom);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        f.Prepare(static_cast<uint32_t>(round));
        const int n = std::uniform_int_distribution<int>(1, 39)(rng);
        const int maxLength = round % 3 == 0 ? 8 : 16;
        const ColourFillHeader h = ColourFillHeader::Random(rng, n, maxLength, 4);
        BitWriter bits = f.RandomBlockCodes(h, rng, 20);
        bits.PutBits(0x2A5, 10);  // the start of a fractal section
        const std::vector<uint8_t> frame = CodedFrameType0(8, h, bits);
        f.ExpectLikeReference(&frame, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Geometries, ColourFillRandom,
                         ::testing::Values(Geometry{5, 4, 16, 1}, Geometry{6, 5, 8, 1}, Geometry{7, 3, 4, 1},
                                           Geometry{9, 6, 2, 1}, Geometry{11, 7, 1, 1}, Geometry{3, 2, 8, 2},
                                           Geometry{4, 3, 4, 4}, Geometry{3, 3, 2, 8}, Geometry{5, 5, 1, 2},
                                           Geometry{1, 5, 16, 1}),
                         GeometryName);

TEST(ColourFill, FramesWithoutAColourFillSection) {
    ColourFillFixture f(Geometry{3, 2, 8, 1});
    ASSERT_EQ(f.InitResult(), 0);
    BitWriter fractal;
    fractal.PutBits(0x35, 7);
    const std::vector<uint8_t> type1 = CodedFrameType1(8, fractal);
    const std::vector<uint8_t> type2 = CodedFrameType2();
    const std::vector<uint8_t> type3 = CodedFrameType1(8, fractal);
    struct Case {
        const std::vector<uint8_t>* frame;
        int type;
    } cases[] = {{&type2, 2}, {nullptr, 0}, {nullptr, 1}, {&type1, 1}, {&type3, 3}, {&type1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        f.Prepare(77);
        f.ExpectLikeReference(c.frame, c.type);
    }
    // Type 1 starts from grey in every pixel.
    f.Prepare(5);
    ASSERT_EQ(RunColourFillPass(f.ctx(), type1.data(), 1), 0);
    const std::vector<uint32_t> grey = ReadFrame(f.ctx(), f.ctx()->Next_framebufptr);
    EXPECT_EQ(grey, std::vector<uint32_t>(grey.size(), 0x80808080u));
}

TEST(ColourFill, EmptyHeaderCopiesAndStepsOverTwoBytes) {
    ColourFillFixture f(Geometry{3, 2, 8, 1});
    ASSERT_EQ(f.InitResult(), 0);
    f.Prepare(3);
    BitWriter fractal;
    fractal.PutBits(1, 1);
    for (uint8_t e : {0, 5, 39}) {
        const std::vector<uint8_t> frame = CodedFrameType0Raw(8, {0, e}, fractal);
        f.ExpectLikeReference(&frame, 0);
        EXPECT_EQ(f.ctx()->Videocodeptr, frame.data() + 3);
        EXPECT_EQ(f.ctx()->Bit_position, 0);
    }
}

// Headers out of range (-6) and codes that cannot be decoded safely (-7) leave the next frame and
// the previous frame's code as they were.
struct BadHeader {
    const char* what;
    std::vector<uint8_t> header;
    int result;
};

void PrintTo(const BadHeader& h, std::ostream* os) { *os << h.what; }

class ColourFillRefuses : public ::testing::TestWithParam<BadHeader> {};

TEST_P(ColourFillRefuses, KeepingThePreviousCode) {
    ColourFillFixture f(Geometry{2, 2, 8, 1});
    ASSERT_EQ(f.InitResult(), 0);
    // A good frame first, so that a code is in place.
    const ColourFillHeader good({{1, 0, 1}, {0, 1, 2}}, 2);
    BitWriter bits;
    for (int i = 0; i < 4; ++i) good.PutEntry(bits, i % 2);
    f.Prepare(1);
    const std::vector<uint8_t> first = CodedFrameType0(8, good, bits);
    ASSERT_EQ(RunColourFillPass(f.ctx(), first.data(), 0), 0);
    KYVDecodingContext* c = f.ctx();
    const std::vector<uint8_t> shortBefore(c->cf_shorthuffinvtbl, c->cf_shorthuffinvtbl + 256);
    const std::vector<int32_t> offsetsBefore(c->cf_offsettbl, c->cf_offsettbl + 2);
    const int32_t escapeBefore = c->cf_escape_huffcode;

    f.Prepare(2);
    BitWriter none;
    none.PutBits(0, 32);
    const std::vector<uint8_t> frame = CodedFrameType0Raw(8, GetParam().header, none);
    f.ExpectLikeReference(&frame, 0);
    EXPECT_EQ(RunColourFillPass(c, frame.data(), 0), GetParam().result);
    EXPECT_EQ(c->Videocodeptr, frame.data() + 1);
    EXPECT_EQ(std::vector<uint8_t>(c->cf_shorthuffinvtbl, c->cf_shorthuffinvtbl + 256), shortBefore);
    EXPECT_EQ(std::vector<int32_t>(c->cf_offsettbl, c->cf_offsettbl + 2), offsetsBefore);
    EXPECT_EQ(c->cf_escape_huffcode, escapeBefore);
    EXPECT_EQ(c->num_cfs, 2);
}

std::vector<uint8_t> Header(int n, int e, std::vector<int> lengths) {
    std::vector<uint8_t> h{static_cast<uint8_t>(n), static_cast<uint8_t>(e)};
    for (int l : lengths) h.insert(h.end(), {0, 0, static_cast<uint8_t>(l)});
    return h;
}

INSTANTIATE_TEST_SUITE_P(Headers, ColourFillRefuses,
                         ::testing::Values(BadHeader{"N = 40", Header(40, 5, std::vector<int>(40, 6)), -6},
                                           BadHeader{"E = 40", Header(1, 40, {1}), -6},
                                           BadHeader{"E = 17", Header(1, 17, {1}), -7},
                                           BadHeader{"E = 39", Header(2, 39, {1, 2}), -7},
                                           BadHeader{"entry of 17 bits", Header(2, 1, {2, 17}), -7},
                                           BadHeader{"entry of 40 bits", Header(2, 1, {2, 40}), -7},
                                           BadHeader{"entry of 41 bits", Header(2, 1, {2, 41}), -7},
                                           BadHeader{"entry of 0 bits", Header(2, 1, {0, 2}), -7},
                                           BadHeader{"escape of 0 bits", Header(2, 0, {1, 1}), -7},
                                           BadHeader{"out of order", Header(3, 2, {3, 2, 3}), -7},
                                           BadHeader{"over-subscribed", Header(3, 1, {1, 2, 2}), -7}),
                         [](const ::testing::TestParamInfo<BadHeader>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A frame's code is its own: the lookup cells its header leaves unreached end the pass even where the
// frame decoded before had a codeword, in the short table and in the long one. The second frame's
// block codes are the first frame's codeword `used`, which the second code does not hold.
TEST(ColourFill, CellsAnIncompleteCodeLeavesOpenForgetTheCodeBefore) {
    struct Row {
        const char* table;
        std::vector<CfEntry> before, after;
        int escapeBefore, escapeAfter, used;
    };
    auto lengths = [](std::vector<int> ls) {
        std::vector<CfEntry> entries;
        for (int l : ls) entries.push_back(CfEntry{0, 0, l});
        return entries;
    };
    const Row rows[] = {
        // 0, 10 and the escape 11; then 00 and the escape 01, so that 1x is open.
        {"short", lengths({1, 2}), lengths({2}), 2, 2, 1},
        // The escape 0, then 10 .. 1111111110 and 1111111111; the second code lacks the last.
        {"long", lengths({2, 3, 4, 5, 6, 7, 8, 9, 10, 10}), lengths({2, 3, 4, 5, 6, 7, 8, 9, 10}), 1, 1, 9},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.table);
        ColourFillFixture f(Geometry{2, 2, 8, 1});
        ASSERT_EQ(f.InitResult(), 0);
        const ColourFillHeader before(row.before, row.escapeBefore);
        const ColourFillHeader after(row.after, row.escapeAfter);
        BitWriter bits;
        for (int i = 0; i < 4; ++i) before.PutEntry(bits, row.used);
        bits.PutBits(0, 32);
        f.Prepare(1);
        const std::vector<uint8_t> first = CodedFrameType0(8, before, bits);
        f.ExpectLikeReference(&first, 0);
        f.Prepare(2);
        const std::vector<uint8_t> second = CodedFrameType0(8, after, bits);
        f.ExpectLikeReference(&second, 0);
        EXPECT_EQ(RunColourFillPass(f.ctx(), second.data(), 0), -7);
    }
}

TEST(ColourFill, ThirtyNineEntriesPassTheHeaderCheck) {
    ColourFillFixture f(Geometry{4, 4, 4, 1});
    ASSERT_EQ(f.InitResult(), 0);
    f.Prepare(9);
    // 24 codes of 5 bits and 16 of 6 bits, the escape among the 6-bit ones.
    std::vector<CfEntry> entries;
    for (int i = 0; i < 39; ++i) entries.push_back(CfEntry{i % 3 - 1, (i / 3) % 3 - 1, i < 24 ? 5 : 6});
    const ColourFillHeader h(entries, 6);
    std::mt19937 rng(39);
    const std::vector<uint8_t> frame = CodedFrameType0(8, h, f.RandomBlockCodes(h, rng, 10));
    f.ExpectLikeReference(&frame, 0);
}

// Where the escape goes: after all entries when E is at least the longest, first (all zeros) when
// every entry is longer, after the entries of its own length otherwise.
TEST(ColourFill, EscapePlacement) {
    struct Placement {
        std::vector<int> lengths;
        int e;
        uint32_t escapeCode;  // as written, top bit first
    } placements[] = {
        {{1, 2}, 2, 0b11},        // last
        {{1, 2, 3}, 3, 0b111},    // last, as long as the longest entry
        {{2, 2}, 1, 0b0},         // first
        {{2, 2, 3, 3}, 2, 0b10},  // after the entries of its own length
        {{1, 3, 3}, 2, 0b10},     // before the first longer entry
    };
    for (const Placement& p : placements) {
        SCOPED_TRACE(p.e);
        ColourFillFixture f(Geometry{4, 3, 4, 1});
        ASSERT_EQ(f.InitResult(), 0);
        f.Prepare(11);
        std::vector<CfEntry> entries;
        for (size_t i = 0; i < p.lengths.size(); ++i)
            entries.push_back(CfEntry{static_cast<int>(i) - 1, static_cast<int>(i % 2), p.lengths[i]});
        const ColourFillHeader h(entries, p.e);
        ASSERT_EQ(h.EscapeCode().value, p.escapeCode);
        std::mt19937 rng(p.e);
        const std::vector<uint8_t> frame = CodedFrameType0(8, h, f.RandomBlockCodes(h, rng, 50));
        f.ExpectLikeReference(&frame, 0);
        uint32_t reversed = 0;
        for (int b = 0; b < p.e; ++b) reversed |= ((p.escapeCode >> b) & 1u) << (p.e - 1 - b);
        EXPECT_EQ(static_cast<uint32_t>(f.ctx()->cf_escape_huffcode), reversed);
        EXPECT_EQ(f.ctx()->cf_escape_test, 255);
        EXPECT_EQ(f.ctx()->max_cfcodelength, std::max(p.e, p.lengths.back()));
    }
}

// Lengths 1, 2, ..., 16 and a 16-bit escape: the long codes go through the long lookup.
TEST(ColourFill, SixteenBitCodesDecodeThroughTheLongTable) {
    ColourFillFixture f(Geometry{4, 4, 8, 1});
    ASSERT_EQ(f.InitResult(), 0);
    f.Prepare(21);
    std::vector<CfEntry> entries;
    for (int l = 1; l <= 16; ++l) entries.push_back(CfEntry{(l % 3) - 1, ((l / 3) % 3) - 1, l});
    const ColourFillHeader h(entries, 16);
    BitWriter bits;
    const int order[] = {15, 14, 9, 0, 8, 12, 15, 3, 13, 11, 10, 1, 2, 7, 5, 6};
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int e = order[y * 4 + x];
            const CfEntry& entry = entries[static_cast<size_t>(e)];
            if (f.Fits(x * 8, y * 8, entry.dx, entry.dy)) {
                h.PutEntry(bits, e);
            } else {
                h.PutEscape(bits, 0, 0);
            }
        }
    const std::vector<uint8_t> frame = CodedFrameType0(8, h, bits);
    f.ExpectLikeReference(&frame, 0);
    EXPECT_EQ(f.ctx()->longcf_mask, 0xFFFF);
    EXPECT_EQ(f.ctx()->complement_max_cfcodelength, 16);
}

TEST(ColourFill, ShortCodesNeverReadTheLongTable) {
    ColourFillFixture f(Geometry{5, 4, 4, 1});
    ASSERT_EQ(f.InitResult(), 0);
    f.Prepare(4);
    std::memset(f.ctx()->cf_longhuffinvtbl, 0xEE, 65536);
    std::mt19937 rng(8);
    const ColourFillHeader h = ColourFillHeader::Random(rng, 20, 8, 3);
    const std::vector<uint8_t> frame = CodedFrameType0(8, h, f.RandomBlockCodes(h, rng, 30));
    f.ExpectLikeReference(&frame, 0);
}

// The escape's 16 raw bits give the same displacement as an entry with the same vector, wherever
// they fall in the bytes and wherever the block is.
TEST(ColourFill, EscapesMatchEntriesAtEdgesAndByteBoundaries) {
    for (int pad = 0; pad < 8; ++pad) {
        SCOPED_TRACE(pad);
        ColourFillFixture f(Geometry{3, 2, 4, 1});
        ASSERT_EQ(f.InitResult(), 0);
        // Entry 0 (1 bit) copies from (-1, 0); entries 1.. pad the bit position.
        const ColourFillHeader h({{-1, 0, 1}, {0, 0, 2}, {0, 1, 3}}, 3);
        BitWriter viaEscape, viaEntry;
        for (int i = 0; i < pad; ++i) {
            h.PutEntry(viaEscape, 1);
            h.PutEntry(viaEntry, 1);
        }
        // Blocks 0..pad-1 copy in place, the rest from one pixel to the left (block 0 excepted).
        for (int b = pad; b < 6; ++b) {
            if (b % 3 == 0) {
                h.PutEntry(viaEscape, 1);
                h.PutEntry(viaEntry, 1);
                continue;
            }
            h.PutEscape(viaEscape, -1, 0);
            h.PutEntry(viaEntry, 0);
        }
        f.Prepare(31);
        const std::vector<uint8_t> a = CodedFrameType0(8, h, viaEscape);
        ASSERT_EQ(RunColourFillPass(f.ctx(), a.data(), 0), 0);
        const std::vector<uint32_t> escaped = ReadFrame(f.ctx(), f.ctx()->Next_framebufptr);
        f.ExpectLikeReference(&a, 0);
        const std::vector<uint8_t> b = CodedFrameType0(8, h, viaEntry);
        f.Prepare(31);
        ASSERT_EQ(RunColourFillPass(f.ctx(), b.data(), 0), 0);
        EXPECT_EQ(ReadFrame(f.ctx(), f.ctx()->Next_framebufptr), escaped);
    }
}

// A source in the zeroed margin above the frame is inside the buffer; one beyond it is refused
// like a fault, with nothing read outside the buffer.
TEST(ColourFill, SourcesOutsideTheFrame) {
    ColourFillFixture f(Geometry{2, 2, 8, 1});
    ASSERT_EQ(f.InitResult(), 0);
    const ColourFillHeader h({{0, -4, 1}, {0, -120, 2}}, 2);
    BitWriter margin;
    for (int i = 0; i < 4; ++i) h.PutEntry(margin, 0);
    f.Prepare(6);
    const std::vector<uint8_t> inMargin = CodedFrameType0(8, h, margin);
    f.ExpectLikeReference(&inMargin, 0);

    BitWriter beyond;
    h.PutEntry(beyond, 0);
    h.PutEntry(beyond, 0);
    h.PutEntry(beyond, 1);
    h.PutEntry(beyond, 0);
    f.Prepare(6);
    f.ctx()->statsEnabled = 0;
    const std::vector<uint8_t> frame = CodedFrameType0(8, h, beyond);
    EXPECT_EQ(RunColourFillPass(f.ctx(), frame.data(), 0), -7);
    EXPECT_EQ(f.ctx()->exceptionCode, static_cast<uint32_t>(EXCEPTION_ACCESS_VIOLATION));
    EXPECT_EQ(f.ctx()->stats->xhandler_do_cfs, 1u);
    // The two blocks before it were copied, the rest is untouched.
    const std::vector<uint32_t> next = ReadFrame(f.ctx(), f.ctx()->Next_framebufptr);
    EXPECT_EQ(next[16 * 8], kUntouched);
    EXPECT_EQ(next[0], 0u);
    // Far below the frame: past the end of the buffer.
    const ColourFillHeader down({{0, 3, 1}}, 1);
    BitWriter below;
    for (int i = 0; i < 4; ++i) down.PutEntry(below, 0);
    f.Prepare(6);
    const std::vector<uint8_t> frame2 = CodedFrameType0(8, down, below);
    EXPECT_EQ(RunColourFillPass(f.ctx(), frame2.data(), 0), -7);
}

TEST(ColourFill, StatisticsCountPassesAndBlocks) {
    ColourFillFixture f(Geometry{3, 2, 16, 1});
    ASSERT_EQ(f.InitResult(), 0);
    KYVDecodingContext* c = f.ctx();
    c->statsEnabled = 1;
    const ColourFillHeader h({{0, 0, 1}}, 1);
    BitWriter bits;
    for (int i = 0; i < 6; ++i) h.PutEntry(bits, 0);
    const std::vector<uint8_t> frame = CodedFrameType0(8, h, bits);
    ASSERT_EQ(RunColourFillPass(c, frame.data(), 0), 0);
    ASSERT_EQ(RunColourFillPass(c, frame.data(), 1), 0);
    ASSERT_EQ(RunColourFillPass(c, nullptr, 2), 0);
    EXPECT_EQ(c->stats->do_cfs, 3u);
    EXPECT_EQ(c->stats->cfblock16_3, 6u);
    EXPECT_EQ(c->stats->start_from_gray, 1u);
    EXPECT_EQ(c->stats->do_static_cf, 1u);
    c->statsEnabled = 0;
    ASSERT_EQ(RunColourFillPass(c, frame.data(), 0), 0);
    EXPECT_EQ(c->stats->do_cfs, 3u);
    EXPECT_EQ(c->stats->cfblock16_3, 6u);
}

// Every 1 x 1 block of an odd-sized frame, the last pixel included.
TEST(ColourFill, WholeFrameCopyAndFillReachTheLastPixel) {
    ColourFillFixture f(Geometry{3, 3, 1, 1});
    ASSERT_EQ(f.InitResult(), 0);
    f.Prepare(12);
    f.ExpectLikeReference(nullptr, 0);
    f.Prepare(12);
    f.ExpectLikeReference(nullptr, 1);
}
