#pragma once
// Brush maps colour the segments of level bars (draw_bar) by value.

#include <windows.h>

namespace KYV {

// The ten solid brushes the maps hand out; owned here.
class BrushMapLibrary {
public:
    BrushMapLibrary();
    virtual ~BrushMapLibrary();
    BrushMapLibrary(const BrushMapLibrary&) = delete;
    BrushMapLibrary& operator=(const BrushMapLibrary&) = delete;

    HBRUSH white = nullptr;      // 255, 255, 255
    HBRUSH yellow = nullptr;     // 255, 255, 0
    HBRUSH green = nullptr;      // 50, 200, 0
    HBRUSH red = nullptr;        // 255, 0, 0
    HBRUSH orange = nullptr;     // 255, 128, 0
    HBRUSH green101 = nullptr;   // 101, 214, 0
    HBRUSH green153 = nullptr;   // 153, 227, 0
    HBRUSH amber = nullptr;      // 255, 192, 0
    HBRUSH redOrange = nullptr;  // 255, 64, 0
    HBRUSH green204 = nullptr;   // 204, 241, 0
};

class BrushMap {
public:
    virtual ~BrushMap() = default;
    virtual void SetLibrary(BrushMapLibrary* library) { m_library = library; }
    // The brush of a segment and its value range (written where places are given);
    // null past the last segment or without a library.
    virtual HBRUSH GetBrush(double value, int segment, double* start, double* end) = 0;

protected:
    BrushMapLibrary* m_library = nullptr;  // not owned
};

// One segment: green below 0.75, yellow below 1, red from 1 on.
class TemperateBrushMap : public BrushMap {
public:
    HBRUSH GetBrush(double value, int segment, double* start, double* end) override;
};

// One segment: green from 0.5 on, yellow from 0.25 on, red below.
class ReverseTemperateBrushMap : public BrushMap {
public:
    HBRUSH GetBrush(double value, int segment, double* start, double* end) override;
};

// Four segments: green to 0.25, light green to 0.375, yellow to 0.5, red beyond.
class RainbowBrushMap : public BrushMap {
public:
    HBRUSH GetBrush(double value, int segment, double* start, double* end) override;
};

// A draw_bar brush callback whose data is the BrushMap to ask.
HBRUSH brush_map_callback(double value, int segment, double* start, double* end, void* brushMap);

}  // namespace KYV
