/*
 * Draws one statistic's value at a row's position and reports in widths how much room each part
 * took. The kind of statistic picks the overload: the base versions do nothing, and each concrete
 * class overrides the one kind it can draw. The text-only classes draw a single string and zero
 * the other widths, while the ranged class goes on to a minimum, a bar and a maximum.
 */
#include "statistics/StatisticPresentation.h"

#include "common/kyv_geometry.h"
#include "statistics/Statistic.h"

namespace KYV {

namespace {

constexpr COLORREF kTextColour = 0xFFFFFF;
constexpr COLORREF kProtectionColour = 0x000000;

// Draws text at (x, y) in the statistics' colours and returns its width.
int draw_statistic_text(HDC dc, const string& text, int x, int y, TextProtectionMode mode) {
    draw_text(dc, text.c_str(), x, y, kTextColour, kProtectionColour, mode);
    return GdiTextWidth(text, dc);
}

// Zeroes widths[from] up to widths[3], so the array must hold four entries.
void clear_widths(int* widths, int from) {
    for (int i = from; i < 4; ++i) widths[i] = 0;
}

}  // namespace

// widths is left untouched here, so a caller that reads it afterwards must have set it beforehand.
void IStatisticPresentation::Draw(HDC, TextProtectionMode, int, const int*, int, NumericalStatistic&, int*) {}
void IStatisticPresentation::Draw(HDC, TextProtectionMode, int, const int*, int, BooleanStatistic&, int*) {}
void IStatisticPresentation::Draw(HDC, TextProtectionMode, int, const int*, int, TextualStatistic&, int*) {}

void StandardNumericStatisticPresentation::Draw(HDC dc, TextProtectionMode mode, int x, const int* columns,
                                                int y, NumericalStatistic& statistic, int* widths) {
    string text;
    widths[0] = draw_statistic_text(dc, statistic.Text(text), x + columns[0], y, mode);
    clear_widths(widths, 1);
}

void StandardTextStatisticPresentation::Draw(HDC dc, TextProtectionMode mode, int x, const int* columns,
                                             int y, TextualStatistic& statistic, int* widths) {
    string text;
    widths[0] = draw_statistic_text(dc, statistic.Text(text), x + columns[0], y, mode);
    clear_widths(widths, 1);
}

void TitleTextStatisticPresentation::Draw(HDC dc, TextProtectionMode mode, int x, const int* columns, int y,
                                          TextualStatistic& statistic, int* widths) {
    string text;
    // The title starts at x itself: with columns[0] at 100, a 130 pixel title reports 30 and an 80
    // pixel one reports 0.
    const int width = draw_statistic_text(dc, statistic.Text(text), x, y, mode);
    // Only what reaches past the name column widens the value column.
    widths[0] = width - columns[0] > 0 ? width - columns[0] : 0;
    clear_widths(widths, 1);
}

void StandardRangedStatisticPresentation::Draw(HDC dc, TextProtectionMode mode, int x, const int* columns,
                                               int y, NumericalStatistic& statistic, int* widths) {
    // Cleared first, so the early return below leaves the minimum, bar and maximum at 0.
    clear_widths(widths, 1);
    string text;
    widths[0] = draw_statistic_text(dc, statistic.Text(text), x + columns[0], y, mode);

    const double low = statistic.Minimum(), high = statistic.Maximum();
    if (equals(low, high, 1e-6)) return;

    SIZE xj{};
    // The bar scales with the font selected in dc: an "Xj" of 12 by 16 pixels gives a bar 240 wide
    // and 12 high.
    GetTextExtentPoint32W(dc, L"Xj", 2, &xj);
    const int barWidth = 20 * xj.cx;
    const int barHeight = KYV::round(0.75 * xj.cy);
    widths[0] += 2 * xj.cx;  // a gap after the value

    // Stays in force to the end of the function, so it covers both bound texts but not the value,
    // which is already drawn.
    const ScopedUnitsHidden unitsHidden(statistic);
    string bound, label;
    label.format(L"%ls  ", statistic.MinimumText(bound).c_str());
    widths[1] = draw_statistic_text(dc, label, x + columns[1], y, mode);
    label.format(L"  %ls ", statistic.MaximumText(bound).c_str());
    const int maximumWidth = draw_statistic_text(dc, label, x + columns[2] + barWidth, y, mode);

    draw_bar(dc, x + columns[2], y, norm(static_cast<double>(statistic), low, high), m_allowOverflow,
             m_brushMap ? brush_map_callback : nullptr, m_brushMap, barWidth, barHeight, xj.cy);
    widths[2] = barWidth;
    widths[3] = maximumWidth;
}

}  // namespace KYV
