// The moving test pattern of the sample videos: a colour gradient over the displayed area, a block
// of one colour that moves across it and bounces off its edges, and a frame counter in the top-left
// corner; the rows and columns below and right of the displayed area (the coded frame's crop) are
// magenta, so a picture shown uncropped gives itself away.
//
// Everything is laid out on a grid of Unit() pixels (a power of two), so edges fall on the block
// grid of the coder and a frame costs few blocks. Pictures are in the decoder's pixel order: lane 0
// blue, lane 1 green, lane 2 red, lane 3 alpha (255).
#pragma once

#include <cstdint>
#include <vector>

namespace KYV::devkit {

struct PatternPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PatternPoint&) const = default;
};

class TestPattern {
public:
    // width x height: the coded picture; the displayed area is its top-left displayWidth x
    // displayHeight. frameCount sets the counter's digits; seed the block's start, path and colour.
    TestPattern(int width, int height, int displayWidth, int displayHeight, unsigned int frameCount,
                uint32_t seed);

    // The picture of frame index (from 0).
    std::vector<uint32_t> Picture(unsigned int index) const;
    // Top-left of the moving block at frame index.
    PatternPoint BlockPosition(unsigned int index) const;

    int Unit() const { return m_unit; }
    int BlockSize() const { return m_blockSize; }
    int Digits() const { return m_digits; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }

    static constexpr uint32_t kCropColour = 0xFFF010F0;  // magenta
    static constexpr uint32_t kCounterBackground = 0xFF181818;
    static constexpr uint32_t kCounterDigit = 0xFFF0F0F0;

private:
    uint32_t Gradient(int x, int y) const;
    // One bounce coordinate: start + speed * index folded into 0 .. range (both multiples of the unit).
    static int Bounce(long long start, long long speed, unsigned int index, int range);

    int m_width;
    int m_height;
    int m_displayWidth;
    int m_displayHeight;
    int m_unit;
    int m_blockSize;
    int m_digits;
    PatternPoint m_start;
    PatternPoint m_speed;
    uint32_t m_blockColour;
    uint32_t m_blueBase;
};

}  // namespace KYV::devkit
