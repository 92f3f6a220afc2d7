/*
 * Reports the screen's density, passes accelerometer settings to the dispatcher and draws
 * system-font text into RGBA bitmaps. Nearly all the work is in getTextureDataForText, which sets
 * the font, measures the text, settles the image's size and the text's place in it, and then
 * draws. One renderer serves all calls and is told the font only once per call, so setFont has to
 * come before measuring and drawing. Sizes stay doubles until they have been bounded by the
 * largest image side.
 */
#include "kumo/platform/Device.h"

#include "kumo/foundation/Log.h"
#include "kumo/graphics/FontDefinition.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/host/Screen.h"
#include "kumo/platform/host/TextRenderer.h"
#include "kumo/platform/ios/KMAccelerometerDispatcher.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace kumo {

namespace {

// The widest a wrapping box gets when its width is left free.
constexpr double kUnboundedSide = 2147483648.0;
// Image sides travel as 16-bit signed values.
constexpr int kLargestSideTheOutputsCarry = 32767;

// The system this build stands in for draws strokes the way the 7.0 releases and later do.
bool s_systemVersionExamined = false;
bool s_systemVersionAtLeast7 = false;

void examineSystemVersion() {
    if (!s_systemVersionExamined) {
        s_systemVersionExamined = true;
        s_systemVersionAtLeast7 = true;
    }
}

host::TextRenderer& textRenderer() {
    static host::TextRenderer renderer;
    return renderer;
}

// "fonts/Marker Felt.ttf" names the font "Marker Felt".
std::string bareFontName(const std::string& name) {
    std::string last = name;
    const auto slash = last.find_last_of('/');
    if (slash != std::string::npos) {
        last = last.substr(slash + 1);
    }
    const auto dot = last.find_last_of('.');
    // A dot in first place is no extension: cutting there would leave an empty name, so ".face"
    // stays whole.
    if (dot != std::string::npos && dot > 0) {
        last = last.substr(0, dot);
    }
    return last;
}

// A side truncated to whole pixels; NaN and anything not positive is 0, and no side is
// larger than `limit`.
double wholeSide(double value, double limit) {
    // Written as a negated test because every comparison with NaN is false; value <= 0.0 would let
    // NaN through.
    if (!(value > 0.0)) {
        return 0.0;
    }
    return std::floor(std::min(value, limit));
}

}  // namespace

int Device::getDPI() {
    const host::Screen& screen = host::Screen::main();
    const double perPoint = screen.idiom() == host::Screen::Idiom::Pad ? 132.0 : 163.0;
    // A phone at scale 2 gives 326, a pad at scale 2 gives 264.
    return static_cast<int>(std::lround(perPoint * screen.scale()));
}

void Device::setAccelerometerEnabled(bool isEnabled) {
    KMAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval) {
    KMAccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

int Device::getMaxTextImageSide() {
    const int gpu = Configuration::getInstance()->getMaxTextureSize();
    // Zero means gatherGPUInfo has not supplied a size yet, which leaves only the fixed limit. A
    // GPU maximum of 4096 gives 4096.
    return gpu > 0 ? std::min(gpu, kLargestSideTheOutputsCarry) : kLargestSideTheOutputsCarry;
}

Size Device::measureTextInBounds(const std::string& text, host::TextRenderer& font, const Size& constrainSize) {
    // Only the width takes part in measuring; the caller compares the height with the box
    // afterwards.
    const double maxWidth = constrainSize.width > 0.0f ? static_cast<double>(constrainSize.width) : kUnboundedSide;
    const host::TextRenderer::Extent extent = font.measure(text, maxWidth);
    // Rounding up keeps the last partly covered pixel: a width of 40.2 needs 41.
    return Size(static_cast<float>(std::ceil(extent.width)), static_cast<float>(std::ceil(extent.height)));
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& definition, TextAlignCode align,
                                   int& width, int& height, bool& hasPremultipliedAlpha) {
    examineSystemVersion();
    Data result;
    if (text == nullptr) {
        return result;
    }
    host::TextRenderer& font = textRenderer();
    // The directory and extension are stripped first, since the renderer is given a font name and
    // not a path.
    if (!font.setFont(bareFontName(definition._fontName), static_cast<float>(definition._fontSize))) {
        return result;
    }

    // Every size below is bounded by the largest image side before it becomes an integer.
    const double limit = getMaxTextImageSide();
    // A side of 0 means the box does not set that side, and the text's own size decides it.
    const double constraintWidth = wholeSide(definition._dimensions.width, limit);
    const double constraintHeight = wholeSide(definition._dimensions.height, limit);
    const Size measured =
        measureTextInBounds(text, font, Size(static_cast<float>(constraintWidth), static_cast<float>(constraintHeight)));
    const double measuredWidth = std::min(static_cast<double>(measured.width), limit);
    const double measuredHeight = std::min(static_cast<double>(measured.height), limit);

    const auto code = static_cast<unsigned int>(align);
    // BOTTOM_RIGHT, 0x22, splits into vertical 2 and horizontal 2; CENTER, 0x33, into 3 and 3.
    const unsigned int vertical = (code >> 4) & 0x0F;
    const unsigned int horizontal = code & 0x0F;

    double startRow = 0.0;
    // Vertical placement matters only when the box is taller than the text. With a box of 100 and
    // text of 40, centre starts at row 30, top at 0, and bottom, like any other code, at 60.
    if (constraintHeight > measuredHeight) {
        if (vertical == 3) {
            startRow = std::floor((constraintHeight - measuredHeight) / 2.0);
        } else if (vertical != 1) {
            startRow = constraintHeight - measuredHeight;
        }
    }
    // Each side is chosen separately: a box of 200 x 20 around text of 120 x 50 gives 200 x 50.
    const double textWidth = constraintWidth > measuredWidth ? constraintWidth : measuredWidth;
    const double textHeight = constraintHeight > measuredHeight ? constraintHeight : measuredHeight;

    const FontStroke& stroke = definition._stroke;
    const bool stroked = stroke._strokeEnabled && stroke._strokeSize > 0.0f;
    // A stroke of 1.5 reserves 2 whole pixels on each side, so the image grows by 4 both ways; the
    // drawing call still gets 1.5.
    const double margin = stroked ? std::ceil(std::min(static_cast<double>(stroke._strokeSize), limit)) : 0.0;

    double imageWidth = textWidth + 2.0 * margin;
    double imageHeight = textHeight + 2.0 * margin;
    if (imageWidth > limit || imageHeight > limit) {
        kumo::log("Device: text image of %.0f x %.0f pixels cut to the largest texture side, %.0f", imageWidth,
                  imageHeight, limit);
        // Only the bitmap shrinks. The text box and margin keep their sizes, so the box can reach
        // past the right and bottom edges of the bitmap.
        imageWidth = std::min(imageWidth, limit);
        imageHeight = std::min(imageHeight, limit);
    }
    const auto pixelsWide = static_cast<std::size_t>(imageWidth);
    const auto pixelsHigh = static_cast<std::size_t>(imageHeight);
    // Leaves before calloc is asked for zero bytes, where a null result would not tell failure
    // from success.
    if (pixelsWide == 0 || pixelsHigh == 0) {
        return result;
    }
    const std::size_t bytesPerRow = pixelsWide * 4;
    // With both sides at most 32767 the product is at most 4294705156, which still fits an
    // unsigned 32-bit size.
    const std::size_t byteCount = bytesPerRow * pixelsHigh;
    // Zeroed memory makes every pixel the text does not touch fully transparent.
    auto* pixels = static_cast<unsigned char*>(std::calloc(byteCount, 1));
    if (pixels == nullptr) {
        return result;
    }

    // Left also serves horizontal codes other than 2 and 3.
    host::TextRenderer::Alignment alignment = host::TextRenderer::Alignment::Left;
    if (horizontal == 2) {
        alignment = host::TextRenderer::Alignment::Right;
    } else if (horizontal == 3) {
        alignment = host::TextRenderer::Alignment::Center;
    }
    // The text's box sits inside the stroke margin on all four sides, so that an outline on
    // the left (or right) of the text is not cut off by the image's edge.
    const host::TextRenderer::Box box{margin, margin + startRow, textWidth, textHeight};
    const host::TextRenderer::Bitmap bitmap{pixels, static_cast<int>(pixelsWide), static_cast<int>(pixelsHigh),
                                            bytesPerRow};
    const host::TextRenderer::Color fill{definition._fontFillColor.r, definition._fontFillColor.g,
                                         definition._fontFillColor.b};
    const host::TextRenderer::Color strokeColor{stroke._strokeColor.r, stroke._strokeColor.g,
                                                stroke._strokeColor.b};
    font.draw(text, bitmap, box, alignment, fill, stroked ? &strokeColor : nullptr,
              stroked ? static_cast<double>(stroke._strokeSize) : 0.0);

    // The buffer is handed over by pointer and is not freed in this function after that.
    result.fastSet(pixels, static_cast<ptrdiff_t>(byteCount));
    // The outputs are set only past the last early return, so a failed call cannot leave them half
    // changed.
    width = static_cast<int>(pixelsWide);
    height = static_cast<int>(pixelsHigh);
    hasPremultipliedAlpha = true;
    return result;
}

}  // namespace kumo
