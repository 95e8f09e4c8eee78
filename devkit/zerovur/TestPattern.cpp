/*
 * Paints numbered test pictures from nothing but the constructor's arguments and the frame index,
 * so a frame can be produced in any order and comes out the same each time. The constructor
 * settles the grid unit, the block's size, path and colour, and the number of digits. Picture then
 * paints in layers over a crop-coloured canvas: gradient, moving block, counter. Later layers
 * cover earlier ones, so the counter stays readable when the block passes under it.
 */
#include "devkit/zerovur/TestPattern.h"

#include <algorithm>
#include <stdexcept>

namespace KYV::devkit {

namespace {

// 3 x 5 glyphs of the digits, one row per 3 bits, top row first, left column in the top bit.
constexpr uint16_t kGlyphs[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Block colours that stand out from the gradient (lanes blue, green, red).
constexpr uint32_t kBlockColours[] = {0xFFF0E020, 0xFF20E0F0, 0xFFE8E8E8, 0xFF2090F0};

uint32_t Pixel(int blue, int green, int red) {
    return 0xFF000000u | static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 |
           static_cast<uint32_t>(blue);
}

// The salt draws a separate value for each property from one seed; the unsigned arithmetic wraps,
// so the result is repeatable.
uint32_t Mix(uint32_t seed, uint32_t salt) {
    uint32_t h = seed * 0x9E3779B1u ^ salt * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

}  // namespace

TestPattern::TestPattern(int width, int height, int displayWidth, int displayHeight, unsigned int frameCount,
                         uint32_t seed)
    : m_width(width), m_height(height), m_displayWidth(displayWidth), m_displayHeight(displayHeight) {
    if (width <= 0 || height <= 0 || displayWidth <= 0 || displayHeight <= 0 || displayWidth > width ||
        displayHeight > height)
        throw std::invalid_argument("test pattern geometry");
    const int shorter = std::min(displayWidth, displayHeight);
    // Doubles from 2 while the result is at most a 24th of the shorter side, up to 16: a side of
    // 480 gives 20 and so 16, a side of 240 gives 10 and so 8.
    m_unit = 2;
    while (m_unit < 16 && m_unit * 2 <= shorter / 24) m_unit *= 2;
    m_blockSize = std::max(m_unit, std::min(6 * m_unit, shorter / 2 / m_unit * m_unit));
    m_digits = 3;
    // Sized for the last index, not the count: 1000 frames end at 999 and keep three digits, 1001
    // frames need four.
    for (unsigned int last = frameCount > 0 ? frameCount - 1 : 0; last >= 1000; last /= 10) ++m_digits;
    const int rangeX = std::max(0, (displayWidth - m_blockSize) / m_unit);
    const int rangeY = std::max(0, (displayHeight - m_blockSize) / m_unit);
    m_start = {static_cast<int>(Mix(seed, 1) % static_cast<uint32_t>(rangeX + 1)) * m_unit,
               static_cast<int>(Mix(seed, 2) % static_cast<uint32_t>(rangeY + 1)) * m_unit};
    m_speed = {(Mix(seed, 3) % 2 ? 1 : -1) * m_unit * static_cast<int>(1 + Mix(seed, 4) % 2),
               (Mix(seed, 5) % 2 ? 1 : -1) * m_unit};
    m_blockColour = kBlockColours[Mix(seed, 6) % 4];
    m_blueBase = 64 + Mix(seed, 7) % 128;
}

// Folds a straight path into a back-and-forth one with a period of twice the range. With range 10,
// start 8 and speed 2, index 3 gives 14, past the edge, and so 20 - 14 = 6. The remainder of a
// negative position is negative in C++, hence the added period.
int TestPattern::Bounce(long long start, long long speed, unsigned int index, int range) {
    if (range <= 0) return 0;
    const long long period = 2LL * range;
    long long p = (start + speed * static_cast<long long>(index)) % period;
    if (p < 0) p += period;
    return static_cast<int>(p <= range ? p : period - p);
}

PatternPoint TestPattern::BlockPosition(unsigned int index) const {
    // Rounded down to whole units, so the turning point is on the grid too and each bounced
    // position stays a multiple of the unit.
    const int rangeX = std::max(0, (m_displayWidth - m_blockSize) / m_unit * m_unit);
    const int rangeY = std::max(0, (m_displayHeight - m_blockSize) / m_unit * m_unit);
    return {Bounce(m_start.x, m_speed.x, index, rangeX), Bounce(m_start.y, m_speed.y, index, rangeY)};
}

uint32_t TestPattern::Gradient(int x, int y) const {
    const int red = 16 + 224 * x / std::max(1, m_displayWidth - 1);
    const int green = 16 + 224 * y / std::max(1, m_displayHeight - 1);
    return Pixel(static_cast<int>(m_blueBase), green, red);
}

std::vector<uint32_t> TestPattern::Picture(unsigned int index) const {
    std::vector<uint32_t> picture(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), kCropColour);
    // Clips to the displayed area, which keeps the crop colour intact and the writes inside the
    // picture even when the counter is wider than a small display.
    auto fill = [&](int x0, int y0, int w, int h, uint32_t colour) {
        for (int y = std::max(0, y0); y < std::min(m_displayHeight, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(m_displayWidth, x0 + w); ++x)
                picture[static_cast<size_t>(y) * m_width + x] = colour;
    };
    // The gradient's red follows the column and its green the row: a row of it differs from the
    // row above in green alone.
    std::vector<uint32_t> row(static_cast<size_t>(m_displayWidth));
    for (int x = 0; x < m_displayWidth; ++x) row[static_cast<size_t>(x)] = Gradient(x, 0) & 0xFFFF00FFu;
    for (int y = 0; y < m_displayHeight; ++y) {
        const uint32_t green = Gradient(0, y) & 0x0000FF00u;
        uint32_t* out = picture.data() + static_cast<size_t>(y) * m_width;
        for (int x = 0; x < m_displayWidth; ++x) out[x] = row[static_cast<size_t>(x)] | green;
    }
    const PatternPoint block = BlockPosition(index);
    fill(block.x, block.y, m_blockSize, m_blockSize, m_blockColour);

    // The counter: digits of 3 x 5 cells, one cell apart, on a box with a margin of one cell.
    const int u = m_unit;
    fill(u, u, (4 * m_digits + 1) * u, 7 * u, kCounterBackground);
    unsigned int value = index;
    // Fills the digits from the last to the first, which leaves leading zeros: index 7 shows as
    // 007.
    for (int d = m_digits - 1; d >= 0; --d, value /= 10) {
        const uint16_t* glyph = kGlyphs[value % 10];
        for (int row = 0; row < 5; ++row)
            for (int column = 0; column < 3; ++column)
                if (glyph[row] & (4 >> column))
                    fill(2 * u + (4 * d + column) * u, 2 * u + row * u, u, u, kCounterDigit);
    }
    return picture;
}

}  // namespace KYV::devkit
