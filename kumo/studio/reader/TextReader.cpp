/*
 * Applies a Text's string, font, area and alignment from JSON or from binary nodes. Sizes and
 * alignments from both paths go through the same clamps and enumeration checks in ReaderValues.
 * The JSON path applies base options, text options and colours in turn; the binary path handles
 * options in file order between stageBasicProperties and applyBasicProperties.
 */
#include "kumo/studio/reader/TextReader.h"

#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/ui/Text.h"

#include <cstring>

namespace studio {

namespace {

// A text area of a layout, each side held to what a texture can hold.
kumo::Size areaSize(float width, float height) {
    // Cuts each side to whole points as well as limiting it: 20000 by 40.5 becomes 16384 by 40.
    return kumo::Size(static_cast<float>(textureSide(width)), static_cast<float>(textureSide(height)));
}

void applyFont(kumo::ui::Text* text, const std::string& name) {
    const std::string font = layoutFontName(name);
    // An empty result means that there was no name or that it was refused; the text then keeps its
    // current font.
    if (!font.empty()) {
        text->setFontName(font);
    }
}

}  // namespace

void TextReader::setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (auto* text = dynamic_cast<kumo::ui::Text*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        text->setTouchScaleChangeEnabled(json->getBoolValue(options, "touchScaleEnable"));
        text->setString(json->getStringValue(options, "text", "Text Label"));
        text->setFontSize(fontSize(static_cast<float>(json->getIntValue(options, "fontSize", 20))));
        applyFont(text, json->getStringValue(options, "fontName", "微软雅黑"));
        // One side alone is ignored here, while the binary path takes each side as it comes.
        if (isPresent(options, "areaWidth") && isPresent(options, "areaHeight")) {
            text->setTextAreaSize(areaSize(json->getFloatValue(options, "areaWidth"),
                                           json->getFloatValue(options, "areaHeight")));
        }
        // Without the key the alignment is left alone; a stored value outside the enumeration does
        // set it, to LEFT.
        if (isPresent(options, "hAlignment")) {
            text->setTextHorizontalAlignment(textHAlignment(json->getIntValue(options, "hAlignment")));
        }
        if (isPresent(options, "vAlignment")) {
            text->setTextVerticalAlignment(textVAlignment(json->getIntValue(options, "vAlignment")));
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void TextReader::setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) {
    auto* text = dynamic_cast<kumo::ui::Text*>(widget);
    stageBasicProperties(widget);
    forEachOption(loader, options, [&](const KsbNode* option, const char* key, const char* value) {
        // The shared setters must run before the null test, or a widget that is not a Text would
        // lose its basic and colour properties.
        if (setBasicPropFromBinary(widget, loader, option, key, value) || setColorPropFromBinary(widget, key, value) ||
            text == nullptr) {
            return;
        }
        if (std::strcmp(key, "touchScaleEnable") == 0) {
            text->setTouchScaleChangeEnabled(valueToBool(value));
        } else if (std::strcmp(key, "text") == 0) {
            text->setString(value);
        } else if (std::strcmp(key, "fontSize") == 0) {
            text->setFontSize(fontSize(static_cast<float>(valueToInt(value))));
        } else if (std::strcmp(key, "fontName") == 0) {
            applyFont(text, value);
        } else if (std::strcmp(key, "areaWidth") == 0) {
            // Only the width is new; the height is read back from the text so that this option
            // does not wipe out an areaHeight listed earlier. It passes through areaSize again,
            // which changes nothing for a side already whole and in range.
            text->setTextAreaSize(areaSize(valueToFloat(value), text->getTextAreaSize().height));
        } else if (std::strcmp(key, "areaHeight") == 0) {
            text->setTextAreaSize(areaSize(text->getTextAreaSize().width, valueToFloat(value)));
        } else if (std::strcmp(key, "hAlignment") == 0) {
            text->setTextHorizontalAlignment(textHAlignment(valueToInt(value)));
        } else if (std::strcmp(key, "vAlignment") == 0) {
            text->setTextVerticalAlignment(textVAlignment(valueToInt(value)));
        }
    });
    applyBasicProperties(widget);
}

}  // namespace studio
