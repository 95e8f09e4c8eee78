#pragma once
// A block of statistic rows (name, then the value as the statistic's presentation draws it)
// in one corner of a picture. The value columns widen to the widest value text, minimum text,
// bar and maximum text drawn since the last layout, so the block settles after the first frames.
// UI thread only; the statistics lock their own values.

#include <windows.h>

#include <vector>

#include "common/kyv_drawing.h"

namespace KYV {

class Statistic;

// The rows are the vector's entries, in order, not owned: the owner clears the display before
// deleting its statistics. A null entry is skipped: it takes no row and widens no column.
class StatisticsDisplay : public std::vector<Statistic*> {
public:
    enum Location : int { UpperLeft = 0, UpperRight = 1, LowerLeft = 2, LowerRight = 3, Hidden = 4 };

    StatisticsDisplay();
    virtual ~StatisticsDisplay();
    StatisticsDisplay(const StatisticsDisplay&) = delete;
    StatisticsDisplay& operator=(const StatisticsDisplay&) = delete;

    // Take effect at the next Update or Draw.
    void SetLocation(Location location) { m_location = location; }
    void SetTextProtection(TextProtectionMode mode) { m_protection = mode; }
    void EnableLineDrawing(bool on) { m_lineDrawing = on; }

    // Lays out the name column and the row height for the font selected in dc and forgets the
    // widest widths; after adding statistics or changing the font. Nothing on a hidden display.
    void Update(HDC dc);
    // Draws the rows into dc in the display's corner of rect. Nothing when hidden.
    void Draw(HDC dc, const RECT& rect);

    Location GetLocation() const { return m_location; }
    TextProtectionMode GetTextProtection() const { return m_protection; }
    bool LineDrawing() const { return m_lineDrawing; }
    int RowHeight() const { return m_rowHeight; }
    // 0: the value column (also the name column's width), 1: the second column, 2: the third.
    int Column(int index) const { return m_columns[index]; }
    // 0: value text, 1: minimum text, 2: bar, 3: maximum text.
    int WidestWidth(int index) const { return m_widest[index]; }

private:
    HPEN m_pen;  // separator lines, 0x404040
    int m_rowHeight = 0;
    int m_columns[3] = {0, 0, 0};
    int m_widest[4] = {0, 0, 0, 0};
    Location m_location = Hidden;
    TextProtectionMode m_protection = TextProtectionOutlined;
    bool m_lineDrawing = true;
};

}  // namespace KYV
