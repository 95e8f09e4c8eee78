/*
 * Lays out and draws a list of statistics as a block of rows in one corner of a rectangle. Update
 * measures the names with the font selected in dc and sets the row height and starting columns;
 * Draw then places the block, draws each row and widens the columns from the widths the rows
 * report. The widths carry over from one Draw to the next until Update resets them, so call Update
 * before the first Draw and again when the font or the names change.
 */
#include "statistics/StatisticsDisplay.h"

#include "common/kyv_error.h"
#include "common/kyv_geometry.h"
#include "statistics/Statistic.h"

namespace KYV {

namespace {

constexpr COLORREF kNameColour = 0xFFFFFF;
constexpr COLORREF kProtectionColour = 0x000000;
constexpr COLORREF kLineColour = 0x404040;

// Selects a GDI object for its lifetime, so a statistic that throws leaves dc as it was.
class ScopedSelection {
public:
    ScopedSelection(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(SelectObject(dc, object)) {}
    ~ScopedSelection() { SelectObject(m_dc, m_previous); }
    ScopedSelection(const ScopedSelection&) = delete;
    ScopedSelection& operator=(const ScopedSelection&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

}  // namespace

StatisticsDisplay::StatisticsDisplay() : m_pen(CreatePen(PS_SOLID, 1, kLineColour)) {
    if (!m_pen) KYV_THROW(exception, L"can't create the statistics display's pen");
}

StatisticsDisplay::~StatisticsDisplay() { DeleteObject(m_pen); }

void StatisticsDisplay::Update(HDC dc) {
    if (m_location == Hidden) return;
    SIZE xj{};
    GetTextExtentPoint32W(dc, L"Xj", 2, &xj);
    // A text height of 16 gives rows of 20 pixels.
    m_rowHeight = KYV::round(1.25 * xj.cy);
    if (!empty()) {
        int widest = 0;
        for (const Statistic* statistic : *this) {
            if (!statistic) continue;  // skipped when drawing too
            const int width = GdiTextWidth(statistic->GetName(), dc);
            if (width > widest) widest = width;
        }
        m_columns[0] = widest + GdiTextWidth(L"   ", dc);
    }
    // Provisional offsets; Draw replaces them as soon as it has measured wider values.
    m_columns[1] = m_columns[0] + 50;
    m_columns[2] = m_columns[0] + 100;
    // Draw only ever raises these, so this reset is what lets the columns become narrow again.
    for (int& width : m_widest) width = 0;
}

void StatisticsDisplay::Draw(HDC dc, const RECT& rect) {
    // A hidden display has no corner; drawing it would put it in the lower right.
    if (empty() || m_location < UpperLeft || m_location > LowerRight) return;
    const ScopedSelection pen(dc, m_pen);

    // Fixed before the first row, so every row's separator has the same length.
    const int blockWidth = m_columns[2] + m_widest[2] + m_widest[3];
    // Right-hand corners are placed by the block's width: with rect.right at 1000 and a block of
    // 530, rows start at 470.
    const int x = (m_location == UpperLeft || m_location == LowerLeft) ? rect.left : rect.right - blockWidth;
    int y = (m_location == UpperLeft || m_location == UpperRight)
                ? rect.top
                : rect.bottom - static_cast<int>(size()) * m_rowHeight;
    const int fourBlanks = GdiTextWidth(L"    ", dc);

    for (size_t i = 0; i < size(); ++i) {
        Statistic* statistic = (*this)[i];
        if (!statistic) continue;
        draw_text(dc, statistic->GetName().c_str(), x, y, kNameColour, kProtectionColour, m_protection);
        // Zeroed for each row, because a presentation that draws nothing leaves the array as it
        // was.
        int widths[4] = {0, 0, 0, 0};
        statistic->Draw(dc, m_protection, x, m_columns, y, widths);

        // A wider value pushes the later columns right for the rows that follow: 120 for names, 16
        // for blanks and a value of 60 put the second column at 196. The third column builds on
        // the second, so it is recomputed in both branches.
        if (widths[0] > m_widest[0]) {
            m_widest[0] = widths[0];
            m_columns[1] = m_columns[0] + fourBlanks + m_widest[0];
            m_columns[2] = m_columns[1] + m_widest[1];
        }
        if (widths[1] > m_widest[1]) {
            m_widest[1] = widths[1];
            m_columns[2] = m_columns[1] + m_widest[1];
        }
        if (widths[2] > m_widest[2]) m_widest[2] = widths[2];
        if (widths[3] > m_widest[3]) m_widest[3] = widths[3];

        // Separators go between rows, so the last entry gets none. In a 20 pixel row the line lies
        // 18 pixels down.
        if (m_lineDrawing && i + 1 < size()) {
            const int lineY = y + KYV::round(m_rowHeight * 0.9);
            MoveToEx(dc, x, lineY, nullptr);
            LineTo(dc, x + blockWidth, lineY);
        }
        y += m_rowHeight;
    }
}

}  // namespace KYV
