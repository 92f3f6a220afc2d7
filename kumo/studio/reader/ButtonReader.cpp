/*
 * Applies studio options to a button, from a JSON dictionary or from a binary node tree. The JSON
 * path looks up each option by key in an order it chooses. The binary path meets the options in
 * file order, so it applies at once what stands alone and collects what depends on other options,
 * namely cap insets, nine-slice size and title colour, until the loop has ended. Properties common
 * to all widgets are left to WidgetReader and its helpers in both paths.
 */
#include "kumo/studio/reader/ButtonReader.h"

#include "kumo/studio/ColorByte.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/ui/Button.h"

#include <cstring>

namespace studio {

// The base class applies the common properties first. A widget that is not a button still gets
// those and the colour properties at the end, and only the middle part is skipped.
void ButtonReader::setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (auto* button = dynamic_cast<kumo::ui::Button*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        const bool scale9 = json->getBoolValue(options, "scale9Enable");
        button->setScale9Enabled(scale9);
        const ResourceData normal = readResource(options, "normalData");
        button->loadTextureNormal(normal.name, normal.type);
        const ResourceData pressed = readResource(options, "pressedData");
        button->loadTexturePressed(pressed.name, pressed.type);
        const ResourceData disabled = readResource(options, "disabledData");
        button->loadTextureDisabled(disabled.name, disabled.type);
        // Insets and size are looked at only when nine-slice is on.
        if (scale9) {
            button->setCapInsets(kumo::Rect(json->getFloatValue(options, "capInsetsX"),
                                            json->getFloatValue(options, "capInsetsY"),
                                            json->getFloatValue(options, "capInsetsWidth"),
                                            json->getFloatValue(options, "capInsetsHeight")));
            // Both dimensions must be present. With just one of them the size is left alone,
            // unlike in the binary path, which fills the missing one from the texture.
            if (isPresent(options, "scale9Width") && isPresent(options, "scale9Height")) {
                button->setContentSize(kumo::Size(json->getFloatValue(options, "scale9Width"),
                                                  json->getFloatValue(options, "scale9Height")));
            }
        }
        if (isPresent(options, "text")) {
            button->setTitleText(json->getStringValue(options, "text"));
        }
        button->setTitleColor(readColor(options, "textColorR", "textColorG", "textColorB"));
        // The size is read as an integer, with 14 when the option is absent, so this path sets a
        // font size in every case.
        button->setTitleFontSize(static_cast<float>(fontSize(static_cast<float>(json->getIntValue(options, "fontSize", 14)))));
        const std::string font = GUIReader::getInstance()->resolveRootPath(json->getStringValue(options, "fontName", "微软雅黑"));
        // An empty result leaves the button's current font in place.
        if (!font.empty()) {
            button->setTitleFontName(font);
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void ButtonReader::setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) {
    auto* button = dynamic_cast<kumo::ui::Button*>(widget);
    // Any other widget is handed whole to the base reader, which does its own pass over the
    // options.
    if (button == nullptr) {
        WidgetReader::setPropsFromBinary(widget, loader, options);
        return;
    }
    // Opens the staging that applyBasicProperties closes after the loop; the basic options met in
    // between go through setBasicPropFromBinary.
    stageBasicProperties(widget);
    kumo::Rect capInsets;
    kumo::Size scale9Size;
    bool hasScale9Width = false;
    bool hasScale9Height = false;
    // White is the starting value and each channel is replaced on its own: if only textColorG is
    // given, as 128, the title becomes (255, 128, 255).
    kumo::Color3B titleColor = kumo::Color3B::WHITE;
    forEachOption(loader, options, [&](const KsbNode* option, const char* key, const char* value) {
        // The shared handlers are tried in turn, and a key one of them takes goes no further.
        // Unknown keys fall through the chain below and are ignored.
        if (setBasicPropFromBinary(widget, loader, option, key, value) || setColorPropFromBinary(widget, key, value) ||
            stageCapInsets(key, value, &capInsets)) {
            return;
        }
        if (std::strcmp(key, "scale9Enable") == 0) {
            button->setScale9Enabled(valueToBool(value));
        } else if (std::strcmp(key, "normalData") == 0) {
            const ResourceData image = readResource(loader, option);
            button->loadTextureNormal(image.name, image.type);
        } else if (std::strcmp(key, "pressedData") == 0) {
            const ResourceData image = readResource(loader, option);
            button->loadTexturePressed(image.name, image.type);
        } else if (std::strcmp(key, "disabledData") == 0) {
            const ResourceData image = readResource(loader, option);
            button->loadTextureDisabled(image.name, image.type);
        } else if (std::strcmp(key, "scale9Width") == 0) {
            // Only collected here, because scale9Enable and the texture options may still follow
            // in the file. The flags tell a width or height given as 0 from one not given.
            scale9Size.width = valueToFloat(value);
            hasScale9Width = true;
        } else if (std::strcmp(key, "scale9Height") == 0) {
            scale9Size.height = valueToFloat(value);
            hasScale9Height = true;
        } else if (std::strcmp(key, "text") == 0) {
            button->setTitleText(value);
        } else if (std::strcmp(key, "textColorR") == 0) {
            titleColor.r = toColorByte(valueToInt(value));
        } else if (std::strcmp(key, "textColorG") == 0) {
            titleColor.g = toColorByte(valueToInt(value));
        } else if (std::strcmp(key, "textColorB") == 0) {
            titleColor.b = toColorByte(valueToInt(value));
        } else if (std::strcmp(key, "fontSize") == 0) {
            // Runs only if the option exists, so without it the button keeps its font size, where
            // the JSON path would use 14.
            button->setTitleFontSize(static_cast<float>(fontSize(valueToFloat(value))));
        } else if (std::strcmp(key, "fontName") == 0) {
            const std::string font = GUIReader::getInstance()->resolveRootPath(value);
            if (!font.empty()) {
                button->setTitleFontName(font);
            }
        }
    });
    applyBasicProperties(widget);
    // Asks the button rather than a local flag, so this must wait until the loop has seen any
    // scale9Enable option.
    if (button->isScale9Enabled()) {
        button->setCapInsets(capInsets);
        // Without a nine-slice size the button keeps its texture's size, not (0, 0).
        const kumo::Size texture = button->getVirtualRendererSize();
        // Each dimension falls back by itself: with a 64 by 32 texture and only scale9Width given,
        // as 200, the size becomes 200 by 32.
        button->setContentSize(kumo::Size(hasScale9Width ? scale9Size.width : texture.width,
                                          hasScale9Height ? scale9Size.height : texture.height));
    }
    // Set even when no colour option was present, in which case the title turns white.
    button->setTitleColor(titleColor);
}

}  // namespace studio
