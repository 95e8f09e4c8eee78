#pragma once
// How a displayed statistic draws its value in a row of the statistics display: as text, as a
// title over the name column, or as text with a minimum, a level bar and a maximum.
//
// Drawing contract: x and y are the row's left and top; columns[0..2] are x offsets of the
// value column, the second and the third column; widths[0..3] receive the drawn widths of the
// value text, the minimum text, the bar and the maximum text (0 for parts not drawn).

#include <windows.h>

#include "common/kyv_drawing.h"
#include "common/kyv_drawing_brushes.h"

namespace KYV {

class NumericalStatistic;
class BooleanStatistic;
class TextualStatistic;

// The base draws nothing, so a presentation given a kind of statistic it does not know draws nothing.
class IStatisticPresentation {
public:
    virtual ~IStatisticPresentation() = default;
    virtual void Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y,
                      NumericalStatistic& statistic, int* widths);
    virtual void Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y,
                      BooleanStatistic& statistic, int* widths);
    virtual void Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y,
                      TextualStatistic& statistic, int* widths);
};

// The value text in the value column.
class StandardNumericStatisticPresentation : public IStatisticPresentation {
public:
    using IStatisticPresentation::Draw;
    void Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y,
              NumericalStatistic& statistic, int* widths) override;
};

class StandardTextStatisticPresentation : public IStatisticPresentation {
public:
    using IStatisticPresentation::Draw;
    void Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y, TextualStatistic& statistic,
              int* widths) override;
};

// The text from the row's left edge, over the name column: a title line such as the file name.
class TitleTextStatisticPresentation : public IStatisticPresentation {
public:
    using IStatisticPresentation::Draw;
    void Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y, TextualStatistic& statistic,
              int* widths) override;
};

// Value text, then (when minimum and maximum differ) the minimum, a bar filled to the value's
// place in the range in the brush map's colours (white without a map), and the maximum.
class StandardRangedStatisticPresentation : public IStatisticPresentation {
public:
    using IStatisticPresentation::Draw;
    void Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y,
              NumericalStatistic& statistic, int* widths) override;
    // Not owned.
    virtual void SetBrushMap(BrushMap* brushMap) { m_brushMap = brushMap; }
    // Lets the bar show values beyond the maximum.
    virtual void SetAllowOverflow(bool allow) { m_allowOverflow = allow; }

private:
    BrushMap* m_brushMap = nullptr;
    bool m_allowOverflow = false;
};

}  // namespace KYV
