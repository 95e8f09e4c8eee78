#pragma once
// Colour values and the named colour constants. Channels are never limited:
// 8-bit channels wrap modulo 256 and float channels keep any value (0 to 1 is
// the nominal range; alpha 1 is opaque).

#include <cstdint>

namespace KYV {

struct RGB8BitColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    RGB8BitColor() = default;
    // Every channel takes the low 8 bits of value.
    explicit RGB8BitColor(unsigned int value);
    RGB8BitColor(uint8_t red, uint8_t green, uint8_t blue) : red(red), green(green), blue(blue) {}

    RGB8BitColor& operator+=(uint8_t value);
    RGB8BitColor& operator-=(uint8_t value);
    RGB8BitColor& operator*=(double value);
    RGB8BitColor& operator/=(double value);
    void Lerp(const RGB8BitColor& other, double t);
    void Mix(const RGB8BitColor& a, const RGB8BitColor& b, double t);
    void Pow(double exponent);
    void ToneMap(double inLow, double inHigh, double outLow, double outHigh);
    double Clamp(double value) const;
};

struct RGBA8BitColor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;

    RGBA8BitColor() = default;
    // Red, green and blue take the low 8 bits of value, alpha those of alphaValue.
    RGBA8BitColor(unsigned int value, unsigned int alphaValue);
    RGBA8BitColor(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha)
        : red(red), green(green), blue(blue), alpha(alpha) {}

    RGBA8BitColor& operator+=(uint8_t value);
    RGBA8BitColor& operator-=(uint8_t value);
    RGBA8BitColor& operator*=(double value);
    RGBA8BitColor& operator/=(double value);
    void Lerp(const RGBA8BitColor& other, double t);
    void Mix(const RGBA8BitColor& a, const RGBA8BitColor& b, double t);
    void Pow(double exponent);
    void ToneMap(double inLow, double inHigh, double outLow, double outHigh);
    double Clamp(double value) const;
};

struct RGBColor {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;

    constexpr RGBColor() = default;
    constexpr explicit RGBColor(double grey)
        : red(static_cast<float>(grey)), green(static_cast<float>(grey)), blue(static_cast<float>(grey)) {}
    constexpr RGBColor(double red, double green, double blue)
        : red(static_cast<float>(red)), green(static_cast<float>(green)), blue(static_cast<float>(blue)) {}

    // 255 times the channel, truncated toward zero, not limited to 0..255.
    int ByteR() const;
    int ByteG() const;
    int ByteB() const;

    RGBColor& operator+=(double value);
    RGBColor& operator-=(double value);
    RGBColor& operator*=(double value);
    RGBColor& operator/=(double value);
    void Lerp(const RGBColor& other, double t);
    void Mix(const RGBColor& a, const RGBColor& b, double t);
    void Pow(double exponent);
    void ToneMap(double inLow, double inHigh, double outLow, double outHigh);
    // The channels are deliberately left unlimited: both bounds keep them as they are.
    void Clamp();
    void ClampUpper();
    void ClampLower();
};

struct RGBAColor {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 0.0f;

    constexpr RGBAColor() = default;
    constexpr RGBAColor(double grey, double alpha)
        : red(static_cast<float>(grey)),
          green(static_cast<float>(grey)),
          blue(static_cast<float>(grey)),
          alpha(static_cast<float>(alpha)) {}
    constexpr RGBAColor(double red, double green, double blue, double alpha)
        : red(static_cast<float>(red)),
          green(static_cast<float>(green)),
          blue(static_cast<float>(blue)),
          alpha(static_cast<float>(alpha)) {}

    int ByteR() const;
    int ByteG() const;
    int ByteB() const;
    int ByteA() const;

    RGBAColor& operator+=(double value);
    RGBAColor& operator-=(double value);
    RGBAColor& operator*=(double value);
    RGBAColor& operator/=(double value);
    void Lerp(const RGBAColor& other, double t);
    void Mix(const RGBAColor& a, const RGBAColor& b, double t);
    void Pow(double exponent);
    void ToneMap(double inLow, double inHigh, double outLow, double outHigh);
    void Clamp();
    void ClampUpper();
    void ClampLower();
};

// Each including module has its own copies (namespace-scope constants have
// internal linkage); they are constant-initialised, so any static initialiser may use them.
constexpr RGBAColor RGBA_WHITE(1.0, 1.0);
constexpr RGBAColor RGBA_BLACK(0.0, 1.0);
constexpr RGBAColor RGBA_RED(1.0, 0.0, 0.0, 1.0);
constexpr RGBAColor RGBA_GREEN(0.0, 1.0, 0.0, 1.0);
constexpr RGBAColor RGBA_BLUE(0.0, 0.0, 1.0, 1.0);
constexpr RGBAColor RGBA_YELLOW(1.0, 1.0, 0.0, 1.0);
constexpr RGBAColor RGBA_CYAN(0.0, 1.0, 1.0, 1.0);
constexpr RGBAColor RGBA_MAGENTA(1.0, 0.0, 1.0, 1.0);
constexpr RGBAColor RGBA_GREY(0.5, 0.5, 0.5, 1.0);
constexpr RGBAColor RGBA_VELOMA_BLUE(0.0, 83.0 / 255.0, 186.0 / 255.0, 1.0);

}  // namespace KYV
