/*
 * Colour arithmetic is checked for two families with opposite range rules. The 8-bit colours store
 * each result back into a byte, dropping fractions and wrapping modulo 256, while the
 * floating-point colours keep values below 0 and above 1. Converting the latter to bytes scales by
 * 255 and truncates without limiting to 255. The named constants are checked through that same
 * conversion.
 */
#include "common/kyv_color.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using KYV::RGB8BitColor;
using KYV::RGBA8BitColor;
using KYV::RGBAColor;
using KYV::RGBColor;

void ExpectBytes(const RGB8BitColor& c, int r, int g, int b) {
    EXPECT_EQ(c.red, r);
    EXPECT_EQ(c.green, g);
    EXPECT_EQ(c.blue, b);
}

void ExpectBytes(const RGBA8BitColor& c, int r, int g, int b, int a) {
    EXPECT_EQ(c.red, r);
    EXPECT_EQ(c.green, g);
    EXPECT_EQ(c.blue, b);
    EXPECT_EQ(c.alpha, a);
}

// A single argument fills all the channels; with two, the second is alpha. 0x2FF keeps 0xFF and
// 0x101 keeps 1.
TEST(Color8Bit, ConstructionKeepsTheLowByte) {
    ExpectBytes(RGB8BitColor(0x1234u), 0x34, 0x34, 0x34);
    ExpectBytes(RGBA8BitColor(0x101u, 0x2FFu), 1, 1, 1, 0xFF);
    ExpectBytes(RGBA8BitColor(1, 2, 3, 4), 1, 2, 3, 4);
}

// 250 + 10 = 260 wraps to 4, and 4 - 20 = -16 wraps to 240. Alpha takes part as well: 255 + 1
// gives 0.
TEST(Color8Bit, AddAndSubtractWrap) {
    RGB8BitColor c(250, 10, 0);
    c += 10;
    ExpectBytes(c, 4, 20, 10);
    c -= 20;
    ExpectBytes(c, 240, 0, 246);

    RGBA8BitColor a(0, 128, 255, 255);
    a += 1;
    ExpectBytes(a, 1, 129, 0, 0);
}

// Each step starts from the stored bytes, so fractions are lost on the way: 11 / 2 gives 5, then 5
// * 0.5 gives 2. Negating 63 gives -63, which wraps to 193.
TEST(Color8Bit, ScaleTruncatesAndWraps) {
    RGBA8BitColor c(100u, 100u);
    c *= 3.0;
    ExpectBytes(c, 44, 44, 44, 44);  // 300 modulo 256

    RGB8BitColor d(10, 11, 255);
    d /= 2.0;
    ExpectBytes(d, 5, 5, 127);
    d *= 0.5;
    ExpectBytes(d, 2, 2, 63);
    d *= -1.0;  // negative products wrap too
    ExpectBytes(d, 254, 254, 193);
}

// Lerp moves the colour itself a quarter of the way, 200 towards 0 giving 150. Mix replaces the
// target with a blend of its two arguments, and 127.5 is cut to 127.
TEST(Color8Bit, LerpAndMix) {
    RGB8BitColor c(0, 100, 200);
    c.Lerp(RGB8BitColor(100, 100, 0), 0.25);
    ExpectBytes(c, 25, 100, 150);

    RGBA8BitColor m;
    m.Mix(RGBA8BitColor(0, 0, 0, 0), RGBA8BitColor(255, 10, 3, 200), 0.5);
    ExpectBytes(m, 127, 5, 1, 100);
}

TEST(Color8Bit, PowWorksOnEachChannelOnItsOwn) {
    RGB8BitColor ends(0, 255, 0);
    ends.Pow(1.0);
    ExpectBytes(ends, 0, 255, 0);

    RGBA8BitColor c(64, 128, 255, 0);
    c.Pow(2.0);
    // (64/255)^2*255 = 16.06, (128/255)^2*255 = 64.25, 255 stays, 0 stays.
    ExpectBytes(c, 16, 64, 255, 0);
}

TEST(Color8Bit, ToneMapInverts) {
    RGBA8BitColor c(0, 51, 255, 255);
    c.ToneMap(0.0, 1.0, 1.0, 0.0);
    // 255 * (1 - 51/255) = 204 in exact arithmetic; doubles may land just below it.
    EXPECT_EQ(c.red, 255);
    EXPECT_NEAR(c.green, 204, 1);
    EXPECT_EQ(c.blue, 0);
    EXPECT_EQ(c.alpha, 0);
    // Despite its name, Clamp returns a value above 1 unchanged.
    EXPECT_DOUBLE_EQ(c.Clamp(7.5), 7.5);
}

// Truncation is towards zero: -0.5 * 255 = -127.5 gives -127, not -128. Callers that need a real
// byte must limit the result themselves.
TEST(ColorFloat, BytesAreNotLimited) {
    const RGBAColor grey(0.5, 1.0);
    EXPECT_EQ(grey.ByteR(), 127);
    EXPECT_EQ(grey.ByteA(), 255);
    const RGBAColor bright(2.0, 1.0);
    EXPECT_EQ(bright.ByteR(), 510);
    const RGBColor negative(-0.5, 0.999, 1e12);
    EXPECT_EQ(negative.ByteR(), -127);
    EXPECT_EQ(negative.ByteG(), 254);
    EXPECT_GT(negative.ByteB(), 0);  // saturates instead of overflowing
}

struct ConstantCase {
    RGBAColor color;
    int r, g, b, a;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ConstantCase.
void PrintTo(const ConstantCase& c, std::ostream* os) {
    *os << c.r << "," << c.g << "," << c.b << "," << c.a;
}

class ColorConstantTest : public testing::TestWithParam<ConstantCase> {};

TEST_P(ColorConstantTest, Bytes) {
    const ConstantCase& c = GetParam();
    EXPECT_EQ(c.color.ByteR(), c.r);
    EXPECT_EQ(c.color.ByteG(), c.g);
    EXPECT_EQ(c.color.ByteB(), c.b);
    EXPECT_EQ(c.color.ByteA(), c.a);
}

// Grey is 127 because 0.5 * 255 = 127.5 is truncated, not rounded.
INSTANTIATE_TEST_SUITE_P(
    Named, ColorConstantTest,
    testing::Values(ConstantCase{KYV::RGBA_WHITE, 255, 255, 255, 255},
                    ConstantCase{KYV::RGBA_BLACK, 0, 0, 0, 255},
                    ConstantCase{KYV::RGBA_RED, 255, 0, 0, 255},
                    ConstantCase{KYV::RGBA_GREEN, 0, 255, 0, 255},
                    ConstantCase{KYV::RGBA_BLUE, 0, 0, 255, 255},
                    ConstantCase{KYV::RGBA_YELLOW, 255, 255, 0, 255},
                    ConstantCase{KYV::RGBA_CYAN, 0, 255, 255, 255},
                    ConstantCase{KYV::RGBA_MAGENTA, 255, 0, 255, 255},
                    ConstantCase{KYV::RGBA_GREY, 127, 127, 127, 255},
                    ConstantCase{KYV::RGBA_VELOMA_BLUE, 0, 83, 186, 255}));

// The comparison is exact because the byte conversion truncates: a stored green slightly too low
// could come out as 82 instead of 83.
TEST(ColorFloat, VelomaBlueIsTheNearestFloat) {
    EXPECT_EQ(KYV::RGBA_VELOMA_BLUE.green, static_cast<float>(83.0 / 255.0));
    EXPECT_EQ(KYV::RGBA_VELOMA_BLUE.blue, static_cast<float>(186.0 / 255.0));
}

// Red runs 0.5, 1.25, 0.25, 0.5, 0.125. A limit at 1 after the addition would make the later
// values wrong.
TEST(ColorFloat, ArithmeticLeavesChannelsUnlimited) {
    RGBAColor c(0.5, 0.25, 0.0, 1.0);
    c += 0.75;
    EXPECT_FLOAT_EQ(c.red, 1.25f);
    EXPECT_FLOAT_EQ(c.alpha, 1.75f);
    c -= 1.0;
    EXPECT_FLOAT_EQ(c.blue, -0.25f);
    c *= 2.0;
    EXPECT_FLOAT_EQ(c.green, 0.0f);
    c /= 4.0;
    EXPECT_FLOAT_EQ(c.red, 0.125f);
    EXPECT_FLOAT_EQ(c.alpha, 0.375f);

    RGBColor d(0.2, 0.4, 0.6);
    d.Lerp(RGBColor(1.0), 0.5);
    EXPECT_FLOAT_EQ(d.red, 0.6f);
    EXPECT_FLOAT_EQ(d.blue, 0.8f);
    // Mix discards the earlier colour and gives 1, 2, 3; squaring gives 1, 4, 9, and Clamp leaves
    // the 9.
    d.Mix(RGBColor(0.0), RGBColor(2.0, 4.0, 6.0), 0.5);
    EXPECT_FLOAT_EQ(d.green, 2.0f);
    d.Pow(2.0);
    EXPECT_FLOAT_EQ(d.red, 1.0f);
    EXPECT_FLOAT_EQ(d.blue, 9.0f);
    d.Clamp();
    EXPECT_FLOAT_EQ(d.blue, 9.0f);
}

// The first two arguments are the input range and the last two the output range. In the second
// case 0.5 is the top of its input range, so it maps to 20.
TEST(ColorFloat, ToneMapInvertsAlphaToo) {
    RGBAColor c(0.25, 0.5, 1.0, 1.0);
    c.ToneMap(0.0, 1.0, 1.0, 0.0);
    EXPECT_FLOAT_EQ(c.red, 0.75f);
    EXPECT_FLOAT_EQ(c.green, 0.5f);
    EXPECT_FLOAT_EQ(c.blue, 0.0f);
    EXPECT_FLOAT_EQ(c.alpha, 0.0f);

    RGBColor s(0.5);
    s.ToneMap(0.0, 0.5, 10.0, 20.0);
    EXPECT_FLOAT_EQ(s.green, 20.0f);
}

}  // namespace
