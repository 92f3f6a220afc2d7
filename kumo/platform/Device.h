#pragma once
// The device services engine code calls without knowing the platform: the accelerometer
// switch, the screen's density and the rendering of system-font text into RGBA bitmaps.
// Main thread only.

#include "kumo/foundation/Data.h"
#include "kumo/foundation/Size.h"

#include <string>

namespace host {
class TextRenderer;
}

namespace kumo {

class FontDefinition;

class Device {
public:
    /// Where text sits in its image: the high four bits vertically (1 top, 2 bottom,
    /// 3 centre), the low four bits horizontally (1 left, 2 right, 3 centre).
    enum class TextAlignCode : unsigned char {
        TOP_LEFT = 0x11,
        TOP_RIGHT = 0x12,
        TOP = 0x13,
        BOTTOM_LEFT = 0x21,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        LEFT = 0x31,
        RIGHT = 0x32,
        CENTER = 0x33,
    };

    /// Dots per inch of the main screen: 163 per point of scale on a phone, 132 on a pad.
    static int getDPI();

    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);

    /// Renders `text` as `definition` says (its size, box and stroke in pixels) into RGBA
    /// bytes, premultiplied, top row first. The image is the text's size, or the box where a
    /// side of the box is larger; a stroke adds its margin on every side. Each side is at most
    /// the GPU's maximum texture size: text past it is cut off. An empty result (null text, no
    /// font, nothing to draw) leaves the three outputs as they were.
    static Data getTextureDataForText(const char* text, const FontDefinition& definition, TextAlignCode align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

    /// The largest side a text image may have: the GPU's maximum texture size when known,
    /// and never more than the 32767 pixels the outputs can carry.
    static int getMaxTextImageSide();

private:
    /// The size `text` needs in `font`, wrapped within `constrainSize` (a side that is not
    /// positive leaves that direction free), each side raised to a whole pixel.
    static Size measureTextInBounds(const std::string& text, host::TextRenderer& font, const Size& constrainSize);
};

}  // namespace kumo
