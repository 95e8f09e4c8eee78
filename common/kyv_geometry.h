#pragma once
// Screen geometry value types and small numeric helpers. Right and bottom are
// exclusive: a point lies in a rectangle when left <= x < right and
// top <= y < bottom.

#include <windows.h>

#include <cstdint>
#include <vector>

namespace KYV {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    Rect() = default;
    // Throws when both width and height are negative; one negative side is allowed.
    Rect(int left, int top, int right, int bottom);

    void Offset(int dx, int dy);
    // The rectangle keeps the inflated coordinates even when this throws.
    void Inflate(int dx, int dy);
    bool AreEqual(const Rect& other) const;
    // Writes the smallest rectangle holding this one and other; always true.
    bool GetUnion(Rect& out, const Rect& other) const;
    int Width() const;
    int Height() const;
};

struct FRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    FRect() = default;
    FRect(float left, float top, float right, float bottom);

    void Offset(float dx, float dy);
    void Inflate(float dx, float dy);
    bool GetUnion(FRect& out, const FRect& other) const;
};

struct Point {
    int x = 0;
    int y = 0;

    Point() = default;
    Point(int x, int y) : x(x), y(y) {}

    static void OffsetPoints(Point* points, int count, int dx, int dy);
};

struct DPoint {
    double x = 0.0;
    double y = 0.0;

    DPoint() = default;
    DPoint(double x, double y) : x(x), y(y) {}

    static void OffsetPoints(DPoint* points, int count, double dx, double dy);
};

void OffsetPoints(POINT* points, int count, int dx, int dy);

struct PositionAndSize {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    void Set(int x, int y, int width, int height);
    // Position first, then height and width: a negative size throws after the
    // position was taken.
    void Set(const Rect& rect);
    PositionAndSize& operator=(const Rect& rect);
};

// Monitor layouts and similar lists of rectangles, in insertion order.
class RectangleGroup : public std::vector<Rect> {
public:
    using std::vector<Rect>::vector;

    Rect Bounds() const;
    // Whether the group tiles columns x rows cells of the first rectangle's size,
    // starting at the top-left of Bounds. False for an empty group.
    bool Contiguous(int columns, int rows) const;
    // The last rectangle holding the point, else the one nearest to it; -1 when empty.
    int GetIndexOfRectPointIsIn(const Point& point) const;
    // Distance is |left - x| + |top - y|; the lowest index wins a tie; -1 when empty.
    int GetIndexOfClosestRectToPoint(const Point& point) const;
};

// The same list over Win32 rectangles, combined with the Win32 rectangle calls.
class WinRectGroup : public std::vector<RECT> {
public:
    using std::vector<RECT>::vector;

    Rect Bounds() const;
    bool Contiguous(int columns, int rows) const;
    void SetFromKYVRectGroup(const RectangleGroup& group);
    RectangleGroup ToKYVRectGroup() const;
};

// The second when the first is less than it, else the first.
template <class T>
T KYV_max(T a, T b) {
    return a < b ? b : a;
}

// The first when it is less than the second, else the second.
template <class T>
T KYV_min(T a, T b) {
    return a < b ? a : b;
}

template <class T>
bool in_range(const T& value, const T& low, const T& high) {
    return low <= value && value <= high;
}

template <class T>
void order(T& first, T& second) {
    if (second < first) {
        T kept = first;
        first = second;
        second = kept;
    }
}

int sgn(int value);
double lerp(double a, double b, double t);
double norm(double x, double low, double high);
// Nearest integer, halves upwards (floor(value + 0.5)); saturates outside the int range.
int round(double value);
bool equals(double a, double b, double tolerance);
// Rounds up to a multiple of boundary, which must be a power of two.
int boundary_round(int value, int boundary);
// a mod b in 0..b-1 for any sign of a; b must be positive.
int signed_modulus(int a, int b);
int width(const RECT& rect);
int height(const RECT& rect);
void SetPoint(POINT& point, int x, int y);

}  // namespace KYV
