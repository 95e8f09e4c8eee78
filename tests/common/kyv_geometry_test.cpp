/*
 * Pins down the arithmetic of the geometry helpers: rectangles and points, groups of rectangles
 * such as monitor layouts, and small numeric functions. Many cases fix behaviour at the edges:
 * which negative sizes throw, what an object holds after a throw, which element wins a tie, and
 * how negative or extreme numbers round. ThrownMessage turns a throw into text that can be
 * compared, and ExpectRect reads the four sides directly. TwoMonitors supplies the same layouts to
 * the tests of both group classes, so that these can be held to the same answers.
 */
#include "common/kyv_geometry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include "common/kyv_error.h"

namespace {

using KYV::Rect;

// Runs f, which must throw T; returns its describe_simple text.
template <class T>
std::wstring ThrownMessage(const std::function<void()>& f) {
    // Another exception type, or none at all, comes back as a marker text, so the caller's
    // comparison fails with a readable difference instead of ending the test early.
    try {
        f();
    } catch (const T& e) {
        return e.describe_simple();
    } catch (...) {
        return L"<other exception>";
    }
    return L"<no exception>";
}

// Reads the sides and not Width() or Height(), since those throw for the negative rectangles that
// several tests need to look at.
void ExpectRect(const Rect& r, int l, int t, int rr, int b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

TEST(Rect, OneNegativeSideIsAcceptedButItsSizeThrows) {
    // The width is 5 - 10 = -5 and the height 20 - 10 = 10. The constructor refuses only when both
    // are negative, so the error surfaces later, in Width().
    const Rect r(10, 10, 5, 20);
    EXPECT_EQ(r.Height(), 10);
    EXPECT_EQ(ThrownMessage<KYV::exception>([&] { (void)r.Width(); }),
              L"Rectangle has negative width.");
    const Rect tall(10, 10, 20, 5);
    EXPECT_EQ(tall.Width(), 10);
    EXPECT_EQ(ThrownMessage<KYV::exception>([&] { (void)tall.Height(); }),
              L"Rectangle has negative height.");
}

TEST(Rect, BothSidesNegativeIsRefusedWithTheRootException) {
    try {
        Rect r(10, 10, 5, 5);
        FAIL() << "accepted";
    } catch (const KYV::exception& e) {
        // rfind with position 0 can match only at the start, so a result of 0 means the text
        // begins with this prefix.
        EXPECT_EQ(std::wstring(e.describe()).rfind(L"Unknown file(", 0), 0u);
        EXPECT_STREQ(e.function(), "Rect");
        EXPECT_EQ(e.describe_simple(), L"Rectangle has negative dimensions.");
    }
}

TEST(Rect, InflateKeepsTheChangedCoordinatesWhenItThrows) {
    Rect r(0, 0, 10, 10);
    // Each side moves inward by 10: left 0 + 10 = 10, right 10 - 10 = 0, and likewise top and
    // bottom. The new values stay in place although the call throws.
    EXPECT_EQ(ThrownMessage<KYV::exception>([&] { r.Inflate(-10, -10); }),
              L"Inflate failed - rect has negative dimensions.");
    ExpectRect(r, 10, 10, 0, 0);

    Rect s(0, 0, 10, 10);
    s.Inflate(-10, 0);
    ExpectRect(s, 10, 0, 0, 10);
    // The width is already -10 here and becomes -12, but the height grows from 10 to 16. With only
    // one negative side, Inflate does not throw.
    s.Inflate(-1, 3);
    ExpectRect(s, 11, -3, -1, 13);
}

TEST(Rect, OffsetEqualityAndUnion) {
    Rect r(1, 2, 3, 4);
    r.Offset(10, -2);
    ExpectRect(r, 11, 0, 13, 2);
    EXPECT_TRUE(r.AreEqual(Rect(11, 0, 13, 2)));
    EXPECT_FALSE(r.AreEqual(Rect(11, 0, 13, 3)));

    Rect u;
    // The union takes the smaller left and top and the larger right and bottom: min(0, -3) = -3,
    // min(5, 7) = 5, max(10, 4) = 10, max(6, 20) = 20.
    EXPECT_TRUE(Rect(0, 5, 10, 6).GetUnion(u, Rect(-3, 7, 4, 20)));
    ExpectRect(u, -3, 5, 10, 20);
    // The output may be the rectangle itself.
    Rect self(0, 0, 1, 1);
    self.GetUnion(self, Rect(5, 5, 6, 6));
    ExpectRect(self, 0, 0, 6, 6);
}

TEST(FRect, SameRulesOnFloats) {
    EXPECT_EQ(ThrownMessage<KYV::exception>([] { KYV::FRect f(1.f, 1.f, 0.5f, 0.5f); }),
              L"Rectangle has negative dimensions.");
    KYV::FRect f(0.f, 0.f, 1.f, 1.f);
    f.Offset(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(f.left, 0.5f);
    EXPECT_FLOAT_EQ(f.bottom, 1.25f);
    EXPECT_EQ(ThrownMessage<KYV::exception>([&] { f.Inflate(-1.f, -1.f); }),
              L"Inflate failed - rect has negative dimensions.");
    KYV::FRect u;
    KYV::FRect(0.f, 0.f, 1.f, 1.f).GetUnion(u, KYV::FRect(-1.f, 0.5f, 0.5f, 3.f));
    EXPECT_FLOAT_EQ(u.left, -1.f);
    EXPECT_FLOAT_EQ(u.top, 0.f);
    EXPECT_FLOAT_EQ(u.right, 1.f);
    EXPECT_FLOAT_EQ(u.bottom, 3.f);
}

TEST(Points, OffsetOnlyTheFirstCount) {
    KYV::Point p[3] = {{0, 0}, {1, 1}, {2, 2}};
    // The second argument is the number of points to move, so p[2] must keep its value.
    KYV::Point::OffsetPoints(p, 2, 5, -5);
    EXPECT_EQ(p[1].x, 6);
    EXPECT_EQ(p[1].y, -4);
    EXPECT_EQ(p[2].x, 2);

    KYV::DPoint d[2] = {{0.5, 0.5}, {1, 1}};
    KYV::DPoint::OffsetPoints(d, 2, 0.25, -1.0);
    EXPECT_DOUBLE_EQ(d[1].x, 1.25);
    EXPECT_DOUBLE_EQ(d[0].y, -0.5);

    POINT w[2] = {{1, 2}, {3, 4}};
    KYV::OffsetPoints(w, 1, 10, 20);
    EXPECT_EQ(w[0].x, 11);
    EXPECT_EQ(w[0].y, 22);
    EXPECT_EQ(w[1].x, 3);
    KYV::SetPoint(w[1], -7, 8);
    EXPECT_EQ(w[1].x, -7);
    EXPECT_EQ(w[1].y, 8);
}

TEST(PositionAndSize, FromRectTestsHeightFirst) {
    KYV::PositionAndSize ps;
    ps = Rect(10, 20, 40, 60);
    EXPECT_EQ(ps.x, 10);
    EXPECT_EQ(ps.y, 20);
    EXPECT_EQ(ps.width, 30);
    EXPECT_EQ(ps.height, 40);

    // Both sizes negative is refused by Rect itself; with one negative side the
    // position is already taken when the size throws.
    KYV::PositionAndSize bad;
    // Ones everywhere make it visible which fields the failing Set below has reached.
    bad.Set(1, 1, 1, 1);
    EXPECT_EQ(ThrownMessage<KYV::exception>([&] { bad.Set(Rect(5, 6, 4, 9)); }),
              L"Rectangle has negative width.");
    EXPECT_EQ(bad.x, 5);
    EXPECT_EQ(bad.y, 6);
    // The height, 9 - 6 = 3, is stored before the width, 4 - 5 = -1, throws; the width therefore
    // keeps its old 1. Swapping the two steps would change this result.
    EXPECT_EQ(bad.height, 3);
    EXPECT_EQ(bad.width, 1);
}

// With secondLeft 1920 the second rectangle touches the first; with 1930 a gap of 10 lies between
// them.
KYV::RectangleGroup TwoMonitors(int secondLeft) {
    KYV::RectangleGroup g;
    g.push_back(Rect(0, 0, 1920, 1080));
    g.push_back(Rect(secondLeft, 0, secondLeft + 1920, 1080));
    return g;
}

TEST(RectangleGroup, BoundsAndGrid) {
    EXPECT_TRUE(KYV::RectangleGroup().Bounds().AreEqual(Rect(0, 0, 0, 0)));
    const KYV::RectangleGroup side = TwoMonitors(1920);
    ExpectRect(side.Bounds(), 0, 0, 3840, 1080);
    // The first argument counts columns and the second rows. Two rectangles side by side are 2 by
    // 1, and the same pair must fail as 1 by 2.
    EXPECT_TRUE(side.Contiguous(2, 1));
    EXPECT_FALSE(side.Contiguous(1, 2));
    EXPECT_FALSE(side.Contiguous(3, 1));
    EXPECT_FALSE(TwoMonitors(1930).Contiguous(2, 1));
    EXPECT_FALSE(KYV::RectangleGroup().Contiguous(1, 1));

    // A 2 x 2 grid given out of order, with its origin away from 0, 0, plus a
    // stray rectangle inside the bounds that matches no cell.
    KYV::RectangleGroup grid;
    // The bounds run from (-100, -50) to (100, 50), so each of the four cells is 100 wide and 50
    // high.
    grid.push_back(Rect(-100, -50, 0, 0));
    grid.push_back(Rect(0, 0, 100, 50));
    grid.push_back(Rect(-100, 0, 0, 50));
    grid.push_back(Rect(0, -50, 100, 0));
    grid.push_back(Rect(-10, -10, 10, 10));
    EXPECT_TRUE(grid.Contiguous(2, 2));
}

TEST(RectangleGroup, HitTestPrefersTheLaterAndFallsBackToTheNearest) {
    KYV::RectangleGroup g;
    g.push_back(Rect(0, 0, 100, 100));
    g.push_back(Rect(50, 50, 150, 150));
    g.push_back(Rect(300, 0, 400, 100));
    EXPECT_EQ(g.GetIndexOfRectPointIsIn(KYV::Point(10, 10)), 0);
    EXPECT_EQ(g.GetIndexOfRectPointIsIn(KYV::Point(60, 60)), 1);
    EXPECT_EQ(g.GetIndexOfRectPointIsIn(KYV::Point(99, 99)), 1);
    // Right and bottom are exclusive: (100, 20) lies in no rectangle, and the
    // nearest top-left corner is that of rectangle 1 (80 away, rectangle 0 is 120).
    EXPECT_EQ(g.GetIndexOfRectPointIsIn(KYV::Point(99, 20)), 0);
    EXPECT_EQ(g.GetIndexOfRectPointIsIn(KYV::Point(100, 20)), 1);
    // No rectangle contains this point. Distance is the horizontal plus the vertical offset from
    // the top-left corner: 60 + 300 = 360 for rectangle 0, 10 + 250 = 260 for rectangle 1 and 240
    // + 300 = 540 for rectangle 2.
    EXPECT_EQ(g.GetIndexOfRectPointIsIn(KYV::Point(60, 300)), 1);
    EXPECT_EQ(g.GetIndexOfClosestRectToPoint(KYV::Point(290, -10)), 2);
    // (25, 25) is 50 away from the corners of rectangles 0 and 1: the lower index wins.
    EXPECT_EQ(g.GetIndexOfClosestRectToPoint(KYV::Point(25, 25)), 0);
    EXPECT_EQ(KYV::RectangleGroup().GetIndexOfRectPointIsIn(KYV::Point(0, 0)), -1);
}

TEST(WinRectGroup, MatchesTheRectangleGroup) {
    KYV::WinRectGroup w;
    w.push_back(RECT{5, 5, 5, 5});  // no area: skipped by the union
    // The conversion replaces the group's contents and does not append, so the size below is 2 and
    // not 3.
    w.SetFromKYVRectGroup(TwoMonitors(1920));
    ASSERT_EQ(w.size(), 2u);
    ExpectRect(w.Bounds(), 0, 0, 3840, 1080);
    EXPECT_TRUE(w.Contiguous(2, 1));

    KYV::WinRectGroup gap;
    gap.SetFromKYVRectGroup(TwoMonitors(1930));
    EXPECT_FALSE(gap.Contiguous(2, 1));

    KYV::WinRectGroup withEmpty;
    withEmpty.push_back(RECT{0, 0, 10, 10});
    // A height of 100 does not help: with a width of 0 the rectangle has no area, and the bounds
    // must not stretch to 500.
    withEmpty.push_back(RECT{500, 500, 500, 600});
    ExpectRect(withEmpty.Bounds(), 0, 0, 10, 10);
    EXPECT_TRUE(KYV::WinRectGroup().Bounds().AreEqual(Rect(0, 0, 0, 0)));

    // Copied without the negative-size test.
    KYV::WinRectGroup odd;
    // Rect's four-value constructor would throw for these sides, so the conversion has to carry
    // them over without that check.
    odd.push_back(RECT{10, 10, 0, 0});
    const KYV::RectangleGroup back = odd.ToKYVRectGroup();
    ASSERT_EQ(back.size(), 1u);
    ExpectRect(back[0], 10, 10, 0, 0);
}

TEST(Numeric, MaxAndMinOnTiesKeepTheirSides) {
    // Signed zeros compare equal but can be told apart.
    EXPECT_FALSE(std::signbit(KYV::KYV_max(0.0, -0.0)));
    // On a tie KYV_max returns its first argument and KYV_min its second.
    EXPECT_TRUE(std::signbit(KYV::KYV_max(-0.0, 0.0)));
    EXPECT_TRUE(std::signbit(KYV::KYV_min(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(KYV::KYV_min(-0.0, 0.0)));
    EXPECT_EQ(KYV::KYV_max(3, 7), 7);
    EXPECT_EQ(KYV::KYV_min(3u, 7u), 3u);
    // The type is named because the arguments differ in type. The value needs more than 32 bits,
    // so narrowing it would show.
    EXPECT_EQ(KYV::KYV_max<unsigned long long>(1ull << 40, 5), 1ull << 40);
    EXPECT_EQ(KYV::KYV_min(-4L, 2L), -4L);
}

struct RoundCase {
    double value;
    int expected;
};

// GoogleTest finds this overload by argument type and uses it to print the parameter instead of
// its raw bytes.
void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.value; }

class RoundTest : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundTest, HalvesGoUp) {
    EXPECT_EQ(KYV::round(GetParam().value), GetParam().expected) << GetParam().value;
}

// Halves go toward positive infinity: -2.5 gives -2, while -0.51 is past the half and gives -1.
// Values beyond int are held at its limits, and NaN gives 0.
INSTANTIATE_TEST_SUITE_P(Cases, RoundTest,
                         testing::Values(RoundCase{2.5, 3}, RoundCase{-2.5, -2}, RoundCase{-1.7, -2},
                                         RoundCase{-0.4, 0}, RoundCase{0.49, 0}, RoundCase{1.5, 2},
                                         RoundCase{-0.5, 0}, RoundCase{-0.51, -1},
                                         RoundCase{1e12, INT_MAX}, RoundCase{-1e12, INT_MIN},
                                         RoundCase{NAN, 0}));

struct ModulusCase {
    int a;
    int b;
    int expected;
};

void PrintTo(const ModulusCase& c, std::ostream* os) { *os << c.a << " mod " << c.b; }

class SignedModulusTest : public testing::TestWithParam<ModulusCase> {};

TEST_P(SignedModulusTest, StaysInZeroToBMinusOne) {
    EXPECT_EQ(KYV::signed_modulus(GetParam().a, GetParam().b), GetParam().expected);
}

// The C++ remainder takes the sign of the dividend: -7 % 5 is -2, and adding 5 gives 3. For -5 the
// remainder is 0 and must stay 0, not become 5. INT_MIN % 3 is -2, which gives 1.
INSTANTIATE_TEST_SUITE_P(Cases, SignedModulusTest,
                         testing::Values(ModulusCase{7, 5, 2}, ModulusCase{-7, 5, 3},
                                         ModulusCase{0, 5, 0}, ModulusCase{-5, 5, 0},
                                         ModulusCase{5, 5, 0}, ModulusCase{-1, 1000, 999},
                                         ModulusCase{INT_MIN, 3, 1}, ModulusCase{INT_MAX, 2, 1}));

TEST(Numeric, SignedModulusRefusesANonPositiveDivisor) {
    EXPECT_THROW(KYV::signed_modulus(3, 0), KYV::range_check_exception);
    EXPECT_THROW(KYV::signed_modulus(3, -2), KYV::range_check_exception);
}

TEST(Numeric, BoundaryRound) {
    // Rounds up to a multiple of the second argument; an exact multiple stays. Up means toward
    // positive infinity, so -65 becomes -64 and not -128.
    EXPECT_EQ(KYV::boundary_round(65537, 65536), 131072);
    EXPECT_EQ(KYV::boundary_round(65536, 65536), 65536);
    EXPECT_EQ(KYV::boundary_round(0, 64), 0);
    EXPECT_EQ(KYV::boundary_round(1, 64), 64);
    EXPECT_EQ(KYV::boundary_round(-65, 64), -64);
    EXPECT_EQ(KYV::boundary_round(7, 1), 7);
}

TEST(Numeric, SmallHelpers) {
    // A difference equal to the tolerance still counts as equal. These numbers are exact in
    // binary, so the comparison does not depend on rounding.
    EXPECT_TRUE(KYV::equals(1.0, 1.25, 0.25));
    EXPECT_FALSE(KYV::equals(1.0, 1.2, 0.1));
    EXPECT_EQ(KYV::sgn(-9), -1);
    EXPECT_EQ(KYV::sgn(0), 0);
    EXPECT_EQ(KYV::sgn(INT_MIN), -1);
    EXPECT_EQ(KYV::sgn(4), 1);
    EXPECT_DOUBLE_EQ(KYV::lerp(10.0, 20.0, 0.25), 12.5);
    // The fraction is not clamped to 1: 10 + 1.5 * 10 = 25.
    EXPECT_DOUBLE_EQ(KYV::lerp(10.0, 20.0, 1.5), 25.0);
    EXPECT_DOUBLE_EQ(KYV::norm(12.5, 10.0, 20.0), 0.25);
    int v = 5, lo = 5, hi = 6;
    EXPECT_TRUE(KYV::in_range(v, lo, hi));
    unsigned int u = 7, ulo = 5, uhi = 6;
    EXPECT_FALSE(KYV::in_range(u, ulo, uhi));
    const RECT r{10, 20, 5, 50};
    // Unlike Rect::Width(), this helper returns a negative size and does not throw.
    EXPECT_EQ(KYV::width(r), -5);
    EXPECT_EQ(KYV::height(r), 30);
}

TEST(Numeric, OrderSwapsOnlyWhenOutOfOrder) {
    long a = 5, b = 3;
    KYV::order(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 5);
    // The pair is now in order, so a second call must leave it alone.
    KYV::order(a, b);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 5);
}

}  // namespace
