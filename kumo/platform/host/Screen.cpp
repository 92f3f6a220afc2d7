/*
 * Holds the shared screen's numbers, derives pixel sizes from them, and fits shapes into areas. A
 * setter that refuses a value leaves the earlier one standing, so the pixel sizes come from
 * checked numbers.
 */
#include "kumo/platform/host/Screen.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace host {

namespace {

// Large enough for any display, small enough that pixel counts stay far inside an int.
constexpr double kLargestSide = 32768;

bool usable(double value) { return std::isfinite(value) && value > 0 && value <= kLargestSide; }

// The cap, 524288, is also the largest side times the largest scale, so the cast to int cannot
// overflow.
int roundedPixels(double points, double scale) {
    const double pixels = std::round(points * scale);
    return pixels > kLargestSide * 16 ? static_cast<int>(kLargestSide * 16) : static_cast<int>(pixels);
}

}  // namespace

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

bool Screen::setSize(double width, double height) {
    // Both sides are checked before either is stored, so a refusal never leaves half a new size.
    if (!usable(width) || !usable(height)) {
        return false;
    }
    width_ = width;
    height_ = height;
    return true;
}

bool Screen::setScale(double scale) {
    if (!std::isfinite(scale) || scale <= 0 || scale > 16) {
        return false;
    }
    scale_ = scale;
    return true;
}

int Screen::pixelWidth() const { return roundedPixels(width_, scale_); }

int Screen::pixelHeight() const { return roundedPixels(height_, scale_); }

std::pair<int, int> Screen::fitShape(int shapeWidth, int shapeHeight, int areaWidth, int areaHeight) {
    if (shapeWidth <= 0 || shapeHeight <= 0 || areaWidth <= 0 || areaHeight <= 0) {
        return {0, 0};
    }
    const double scale = std::min(static_cast<double>(areaWidth) / shapeWidth,
                                  static_cast<double>(areaHeight) / shapeHeight);
    // The lower bound matters for thin shapes: 1000:1 in 100 × 100 has a height of 0.1, which
    // becomes 1.
    const int roundedWidth = std::clamp(static_cast<int>(std::floor(shapeWidth * scale)), 1, areaWidth);
    const int roundedHeight = std::clamp(static_cast<int>(std::floor(shapeHeight * scale)), 1, areaHeight);
    const int common = std::gcd(shapeWidth, shapeHeight);
    const int stepWidth = shapeWidth / common;
    const int stepHeight = shapeHeight / common;
    const int steps = std::min(areaWidth / stepWidth, areaHeight / stepHeight);
    // 16:9 in 1000 × 700 rounds to 1000 × 562; 62 steps give 992 × 558, near enough to win.
    // 640:1136 (40:71) in 60 × 200 has one step, 71 high against 106, so 60 × 106 is returned.
    if (steps > 0 && static_cast<double>(steps) * stepHeight >= 0.9 * roundedHeight) {
        return {steps * stepWidth, steps * stepHeight};
    }
    return {roundedWidth, roundedHeight};
}

void Screen::reset() { *this = Screen(); }

}  // namespace host
