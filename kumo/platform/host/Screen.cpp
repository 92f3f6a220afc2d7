#include "kumo/platform/host/Screen.h"

#include <cmath>

namespace host {

namespace {

// Large enough for any display, small enough that pixel counts stay far inside an int.
constexpr double kLargestSide = 32768;

bool usable(double value) { return std::isfinite(value) && value > 0 && value <= kLargestSide; }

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

void Screen::reset() { *this = Screen(); }

}  // namespace host
