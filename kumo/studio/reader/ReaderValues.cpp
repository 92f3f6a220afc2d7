/*
 * Turns the raw values of a layout into ones the property readers can hand to widgets. JSON
 * members are read through JsonHelper, stored integers are range-checked before they become
 * enumerators, and floats are clamped before they are cast to int. Font and image names go through
 * GUIReader, which resolves them. These functions keep no state of their own; the two apply
 * functions write straight to the widget.
 */
#include "kumo/studio/reader/ReaderValues.h"

#include "kumo/platform/FileUtils.h"
#include "kumo/studio/ColorByte.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/reader/GUIReader.h"

#include <climits>

namespace studio {

namespace {

// An enumeration value stored as an integer; one outside first..last reads as first.
template <class Enum>
Enum enumValue(int value, Enum first, Enum last) {
    // The cast is valid only if the enumerators run without gaps from first to last; a gap would
    // let an undeclared value through.
    return value >= static_cast<int>(first) && value <= static_cast<int>(last) ? static_cast<Enum>(value) : first;
}

}  // namespace

bool isPresent(const rapidjson::Value& options, const char* key) {
    const JsonHelper* json = JsonHelper::getInstance();
    return json->isValid(json->getSubDictionary(options, key));
}

kumo::Color3B readColor(const rapidjson::Value& options, const char* red, const char* green, const char* blue,
                        const kumo::Color3B& fallback) {
    const JsonHelper* json = JsonHelper::getInstance();
    return kumo::Color3B(toColorByte(json->getIntValue(options, red, fallback.r)),
                         toColorByte(json->getIntValue(options, green, fallback.g)),
                         toColorByte(json->getIntValue(options, blue, fallback.b)));
}

void applyColorKeys(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    const JsonHelper* json = JsonHelper::getInstance();
    if (isPresent(options, "opacity")) {
        widget->setOpacity(toColorByte(json->getIntValue(options, "opacity")));
    }
    widget->setColor(readColor(options, "colorR", "colorG", "colorB"));
    applyAnchorPoint(widget, options);
    widget->setFlippedX(json->getBoolValue(options, "flipX"));
    widget->setFlippedY(json->getBoolValue(options, "flipY"));
}

void applyAnchorPoint(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    const JsonHelper* json = JsonHelper::getInstance();
    const bool hasX = isPresent(options, "anchorPointX");
    const bool hasY = isPresent(options, "anchorPointY");
    if (!hasX && !hasY) {
        return;
    }
    // The current anchor fills in for a missing coordinate: with only anchorPointX = 0 on a widget
    // anchored at (0.5, 0.5), the result is (0, 0.5).
    const kumo::Vec2 current = widget->getAnchorPoint();
    widget->setAnchorPoint(kumo::Vec2(hasX ? json->getFloatValue(options, "anchorPointX") : current.x,
                                      hasY ? json->getFloatValue(options, "anchorPointY") : current.y));
}

int fontSize(float size) {
    // The upper bound is tested before the cast because casting a float beyond the int range is
    // undefined. NaN fails the first comparison and gives 0. So 12.9 gives 12, 5000 gives 1024 and
    // -3 gives 0.
    return size > 0.0f ? (size < kMaxFontSize ? static_cast<int>(size) : kMaxFontSize) : 0;
}

int textureSide(float size) {
    // Clamps in the same way as fontSize: 0.5 is cut to 0 and 20000 is held to 16384.
    return size > 0.0f ? (size < kMaxTextureSide ? static_cast<int>(size) : kMaxTextureSide) : 0;
}

int toInt(float value) {
    // The comparison is negated so that NaN, which compares false, also enters this branch; it
    // becomes 0 and the rest INT_MIN.
    if (!(value > static_cast<float>(INT_MIN))) {
        return value != value ? 0 : INT_MIN;
    }
    // INT_MAX has no exact float and rounds up to 2147483648, one more than an int holds, so
    // equality must be caught here too.
    if (value >= static_cast<float>(INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(value);
}

std::string layoutFontName(const std::string& name) {
    // An empty name goes back without a lookup; TextReader's applyFont takes the empty result as
    // no font to set.
    if (name.empty()) {
        return name;
    }
    const std::string candidate = GUIReader::getInstance()->resolveLayoutPath(name);
    // A name refused here stays refused: the root lookup below is not tried for it.
    if (candidate.empty()) {
        return candidate;
    }
    if (kumo::FileUtils::getInstance()->isFileExist(candidate)) {
        return candidate;
    }
    // A system font name, or a font file found from the resource root.
    return GUIReader::getInstance()->resolveRootPath(name);
}

kumo::ui::Widget::SizeType sizeType(int value) {
    // The bounds name the first and last enumerators. If one is added after the last, the bound
    // here must move with it, or the new value reads as the first; the same holds for the
    // conversions below.
    return enumValue(value, kumo::ui::Widget::SizeType::ABSOLUTE, kumo::ui::Widget::SizeType::PERCENT);
}

kumo::ui::Widget::PositionType positionType(int value) {
    return enumValue(value, kumo::ui::Widget::PositionType::ABSOLUTE, kumo::ui::Widget::PositionType::PERCENT);
}

kumo::ui::Widget::TextureResType textureType(int value) {
    return enumValue(value, kumo::ui::Widget::TextureResType::LOCAL, kumo::ui::Widget::TextureResType::PLIST);
}

kumo::ui::LinearLayoutParameter::LinearGravity linearGravity(int value) {
    using Gravity = kumo::ui::LinearLayoutParameter::LinearGravity;
    return enumValue(value, Gravity::NONE, Gravity::CENTER_HORIZONTAL);
}

kumo::ui::RelativeLayoutParameter::RelativeAlign relativeAlign(int value) {
    using Align = kumo::ui::RelativeLayoutParameter::RelativeAlign;
    return enumValue(value, Align::NONE, Align::LOCATION_BELOW_RIGHTALIGN);
}

kumo::ui::Layout::Type layoutType(int value) {
    return enumValue(value, kumo::ui::Layout::Type::ABSOLUTE, kumo::ui::Layout::Type::RELATIVE);
}

kumo::ui::Layout::BackGroundColorType backGroundColorType(int value) {
    using ColorType = kumo::ui::Layout::BackGroundColorType;
    return enumValue(value, ColorType::NONE, ColorType::GRADIENT);
}

kumo::ui::ScrollView::Direction scrollDirection(int value) {
    return enumValue(value, kumo::ui::ScrollView::Direction::NONE, kumo::ui::ScrollView::Direction::BOTH);
}

kumo::ui::ListView::Gravity listGravity(int value) {
    return enumValue(value, kumo::ui::ListView::Gravity::LEFT, kumo::ui::ListView::Gravity::CENTER_VERTICAL);
}

kumo::ui::LoadingBar::Direction barDirection(int value) {
    return enumValue(value, kumo::ui::LoadingBar::Direction::LEFT, kumo::ui::LoadingBar::Direction::RIGHT);
}

kumo::TextHAlignment textHAlignment(int value) {
    return enumValue(value, kumo::TextHAlignment::LEFT, kumo::TextHAlignment::RIGHT);
}

kumo::TextVAlignment textVAlignment(int value) {
    return enumValue(value, kumo::TextVAlignment::TOP, kumo::TextVAlignment::BOTTOM);
}

std::string resolveName(const std::string& name, kumo::ui::Widget::TextureResType type) {
    if (type == kumo::ui::Widget::TextureResType::PLIST) {
        return name;
    }
    return GUIReader::getInstance()->resolveLayoutPath(name);
}

}  // namespace studio
