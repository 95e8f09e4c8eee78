/*
 * Implements integer and float rectangles, point shifts, groups of rectangles and rounding
 * helpers. The edge arithmetic sits in templates that the public methods call with their own
 * coordinate type. The four-edge constructors and Inflate reject a rectangle only when both its
 * sides are negative, while Rect's Width and Height each throw for their own side alone. In the
 * groups, Contiguous takes its grid origin from Bounds, and the point lookup falls back to the
 * closest rectangle.
 */
#include "common/kyv_geometry.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "common/kyv_error.h"

namespace KYV {

namespace {

// Rect and FRect share their edge arithmetic; only the coordinate type differs.
template <class R, class T>
void offset_edges(R& r, T dx, T dy) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

// False when both sides came out negative; the edges keep the inflated values either way.
template <class R, class T>
bool inflate_edges(R& r, T dx, T dy) {
    r.left -= dx;
    r.right += dx;
    r.top -= dy;
    r.bottom += dy;
    // One inverted side passes: left 0 and right 10 with dx -6 become 6 and 4, which fails only if
    // top and bottom cross as well.
    return !(r.right < r.left && r.bottom < r.top);
}

// Written field by field: a union of valid rectangles needs no size check, and out may alias a or b.
template <class R>
void union_edges(R& out, const R& a, const R& b) {
    const auto l = a.left < b.left ? a.left : b.left;
    const auto t = a.top < b.top ? a.top : b.top;
    const auto r = a.right > b.right ? a.right : b.right;
    const auto bottom = a.bottom > b.bottom ? a.bottom : b.bottom;
    out.left = l;
    out.top = t;
    out.right = r;
    out.bottom = bottom;
}

// A count of zero or less touches nothing.
template <class P, class T>
void offset_points(P* points, int count, T dx, T dy) {
    for (int i = 0; i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
}

}  // namespace

Rect::Rect(int left, int top, int right, int bottom)
    : left(left), top(top), right(right), bottom(bottom) {
    if (right < left && bottom < top) {
        KYV_THROW(exception, L"Rectangle has negative dimensions.");
    }
}

// Needs no size check, as both edges of an axis move by the same amount.
void Rect::Offset(int dx, int dy) {
    offset_edges(*this, dx, dy);
}

void Rect::Inflate(int dx, int dy) {
    if (!inflate_edges(*this, dx, dy)) {
        KYV_THROW(exception, L"Inflate failed - rect has negative dimensions.");
    }
}

bool Rect::AreEqual(const Rect& other) const {
    return left == other.left && top == other.top && right == other.right &&
           bottom == other.bottom;
}

bool Rect::GetUnion(Rect& out, const Rect& other) const {
    union_edges(out, *this, other);
    return true;
}

// Zero width is valid. An inverted pair throws here even though the constructor accepts it when
// the height is not negative.
int Rect::Width() const {
    if (right < left) {
        KYV_THROW(exception, L"Rectangle has negative width.");
    }
    return right - left;
}

int Rect::Height() const {
    if (bottom < top) {
        KYV_THROW(exception, L"Rectangle has negative height.");
    }
    return bottom - top;
}

FRect::FRect(float left, float top, float right, float bottom)
    : left(left), top(top), right(right), bottom(bottom) {
    if (left > right && top > bottom) {
        KYV_THROW(exception, L"Rectangle has negative dimensions.");
    }
}

void FRect::Offset(float dx, float dy) {
    offset_edges(*this, dx, dy);
}

void FRect::Inflate(float dx, float dy) {
    if (!inflate_edges(*this, dx, dy)) {
        KYV_THROW(exception, L"Inflate failed - rect has negative dimensions.");
    }
}

bool FRect::GetUnion(FRect& out, const FRect& other) const {
    union_edges(out, *this, other);
    return true;
}

void Point::OffsetPoints(Point* points, int count, int dx, int dy) {
    offset_points(points, count, dx, dy);
}

void DPoint::OffsetPoints(DPoint* points, int count, double dx, double dy) {
    offset_points(points, count, dx, dy);
}

void OffsetPoints(POINT* points, int count, int dx, int dy) {
    offset_points(points, count, dx, dy);
}

void PositionAndSize::Set(int x_, int y_, int width_, int height_) {
    x = x_;
    y = y_;
    width = width_;
    height = height_;
}

void PositionAndSize::Set(const Rect& rect) {
    x = rect.left;
    y = rect.top;
    // If Height throws, width keeps its old value too; if Width throws, height is already the new
    // one.
    height = rect.Height();
    width = rect.Width();
}

PositionAndSize& PositionAndSize::operator=(const Rect& rect) {
    Set(rect);
    return *this;
}

namespace {

// Built without the negative-size test: cells and copied rectangles are data.
Rect MakeRect(int left, int top, int right, int bottom) {
    Rect r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    return r;
}

}  // namespace

// Edges are compared one by one, so rectangles without area count too: {0,0,10,10} and
// {50,50,50,50} give {0,0,50,50}. An empty group gives the zero rectangle.
Rect RectangleGroup::Bounds() const {
    if (empty()) {
        return MakeRect(0, 0, 0, 0);
    }
    Rect bounds = front();
    for (size_t i = 1; i < size(); ++i) {
        bounds.GetUnion(bounds, (*this)[i]);
    }
    return bounds;
}

// Builds each wanted cell and searches the whole list for an exact match, so order does not
// matter, duplicates do no harm, and extra rectangles matter only if they move the origin. For 2 x
// 1, {5,5,15,15} and {15,5,25,15} pass: the cell is 10 x 10, the origin 5,5, and the cells start
// at x 5 and 15.
bool RectangleGroup::Contiguous(int columns, int rows) const {
    if (empty()) {
        return false;
    }
    // Subtracted directly, because Width and Height would throw on an inverted first rectangle.
    const int cellWidth = front().right - front().left;
    const int cellHeight = front().bottom - front().top;
    const Rect origin = Bounds();
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            Rect cell = MakeRect(j * cellWidth, i * cellHeight, (j + 1) * cellWidth,
                                 (i + 1) * cellHeight);
            cell.Offset(origin.left, origin.top);
            bool found = false;
            for (const Rect& r : *this) {
                if (r.AreEqual(cell)) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                return false;
            }
        }
    }
    return true;
}

int RectangleGroup::GetIndexOfRectPointIsIn(const Point& point) const {
    // The test sees i before the decrement, so the body runs from size() - 1 down to 0 and not at
    // all for an empty group, without the unsigned index wrapping inside the loop.
    for (size_t i = size(); i-- > 0;) {
        const Rect& r = (*this)[i];
        if (r.left <= point.x && point.x < r.right && r.top <= point.y && point.y < r.bottom) {
            return static_cast<int>(i);
        }
    }
    return GetIndexOfClosestRectToPoint(point);
}

// Only the top-left corners are measured, not the edges: with equal tops and lefts at 0 and 100, a
// point at x 90 picks the second rectangle, 10 away against 90.
int RectangleGroup::GetIndexOfClosestRectToPoint(const Point& point) const {
    int best = -1;
    long long bestDistance = 0;
    for (size_t i = 0; i < size(); ++i) {
        const Rect& r = (*this)[i];
        // Widened before subtracting, since the difference of -2000000000 and 2000000000 does not
        // fit an int.
        const long long distance = std::llabs(static_cast<long long>(r.left) - point.x) +
                                   std::llabs(static_cast<long long>(r.top) - point.y);
        // The best < 0 test admits the first rectangle at whatever distance, so bestDistance needs
        // no large starting value.
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

Rect WinRectGroup::Bounds() const {
    if (empty()) {
        return MakeRect(0, 0, 0, 0);
    }
    RECT bounds = front();
    for (size_t i = 1; i < size(); ++i) {
        const RECT current = bounds;
        // UnionRect ignores a rectangle without area, so {0,0,10,10} and {50,50,50,50} stay
        // {0,0,10,10} here, unlike in RectangleGroup::Bounds.
        UnionRect(&bounds, &current, &(*this)[i]);
    }
    return MakeRect(bounds.left, bounds.top, bounds.right, bounds.bottom);
}

// The same search as RectangleGroup::Contiguous, but the origin follows the UnionRect rule for
// rectangles without area.
bool WinRectGroup::Contiguous(int columns, int rows) const {
    if (empty()) {
        return false;
    }
    const int cellWidth = width(front());
    const int cellHeight = height(front());
    const Rect origin = Bounds();
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < columns; ++j) {
            RECT cell;
            SetRect(&cell, j * cellWidth, i * cellHeight, (j + 1) * cellWidth,
                    (i + 1) * cellHeight);
            OffsetRect(&cell, origin.left, origin.top);
            bool found = false;
            for (const RECT& r : *this) {
                if (EqualRect(&r, &cell)) {
                    found = true;
                    break;
                }
            }
            if (!found) {
                return false;
            }
        }
    }
    return true;
}

void WinRectGroup::SetFromKYVRectGroup(const RectangleGroup& group) {
    // Cleared first, so the list ends up with the same rectangles in the same order as group.
    clear();
    for (const Rect& r : group) {
        RECT w;
        w.left = r.left;
        w.top = r.top;
        w.right = r.right;
        w.bottom = r.bottom;
        push_back(w);
    }
}

RectangleGroup WinRectGroup::ToKYVRectGroup() const {
    RectangleGroup group;
    for (const RECT& r : *this) {
        // MakeRect avoids the constructor's check, so a RECT inverted on both sides converts
        // instead of throwing.
        group.push_back(MakeRect(r.left, r.top, r.right, r.bottom));
    }
    return group;
}

int sgn(int value) {
    return (value > 0) - (value < 0);
}

// t is not clamped: lerp(0, 10, 1.5) gives 15.
double lerp(double a, double b, double t) {
    return (b - a) * t + a;
}

// The inverse of lerp: norm(15, 10, 20) is 0.5. low and high must differ, as their distance is the
// divisor.
double norm(double x, double low, double high) {
    return (x - low) / (high - low);
}

int round(double value) {
    // floor, unlike a cast, does not cut towards zero: 2.5 becomes 3 and -2.5 becomes -2.
    const double r = std::floor(value + 0.5);
    // NaN compares false with both limits below and would reach the cast, which is undefined for
    // it and for values outside the int range.
    if (std::isnan(r)) {
        return 0;
    }
    if (r >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    if (r <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    return static_cast<int>(r);
}

// A difference of exactly the tolerance counts as equal; a NaN on either side gives false.
bool equals(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

int boundary_round(int value, int boundary) {
    // Unsigned arithmetic: values near INT_MAX wrap instead of overflowing.
    const unsigned int b = static_cast<unsigned int>(boundary);
    // For a power of two, 0u - b masks off the low bits: value 13 with boundary 8 gives 13 + 7 =
    // 20, masked to 16. A multiple such as 16 stays as it is.
    return static_cast<int>((static_cast<unsigned int>(value) + b - 1u) & (0u - b));
}

int signed_modulus(int a, int b) {
    if (b <= 0) {
        KYV_THROW(range_check_exception, L"Modulus must be positive");
    }
    if (a > 0) {
        return a % b;
    }
    // |INT_MIN| does not fit an int.
    const long long magnitude = -static_cast<long long>(a);
    const int rest = static_cast<int>(magnitude % b);
    // For a = -7 and b = 5 the rest is 2 and the result 3. A rest of 0 is kept apart, since b - 0
    // would fall outside the range.
    return rest == 0 ? 0 : b - rest;
}

// An inverted RECT gives a negative width here, where Rect::Width would throw.
int width(const RECT& rect) {
    return rect.right - rect.left;
}

int height(const RECT& rect) {
    return rect.bottom - rect.top;
}

void SetPoint(POINT& point, int x, int y) {
    point.x = x;
    point.y = y;
}

}  // namespace KYV
