/*
 * Sets up a layout's background, clipping and placement type on top of the shared widget options.
 * The JSON path looks up each key with a fallback and sets the layout as it goes, with background
 * colours that depend on the widget's type. The binary path meets options in stored order, so
 * values made of several options are gathered in locals and set after the walk, and
 * applyBasicProperties finishes the job. Some staged values live in members of the reader, so one
 * widget must be finished before the same reader starts another.
 */
#include "kumo/studio/reader/LayoutReader.h"

#include "kumo/foundation/Director.h"
#include "kumo/studio/ColorByte.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/ui/ListView.h"
#include "kumo/ui/PageView.h"

#include <cstring>

namespace studio {

namespace {

// The background colours a JSON layout takes when it names none, by widget type.
struct BackgroundDefaults {
    kumo::Color3B color;
    // The end of the gradient; its start is read without a per-type default.
    kumo::Color3B end;
};

BackgroundDefaults backgroundDefaults(kumo::ui::Widget* widget) {
    // The first match wins, so the special views are tested before ScrollView: a ListView that is
    // also a ScrollView would otherwise take the scroll view's colours. Anything else gets the
    // plain layout colours at the end.
    if (dynamic_cast<kumo::ui::PageView*>(widget) != nullptr) {
        return {kumo::Color3B(150, 150, 100), kumo::Color3B(255, 150, 100)};
    }
    if (dynamic_cast<kumo::ui::ListView*>(widget) != nullptr) {
        return {kumo::Color3B(150, 150, 255), kumo::Color3B(150, 150, 255)};
    }
    if (dynamic_cast<kumo::ui::ScrollView*>(widget) != nullptr) {
        return {kumo::Color3B(255, 150, 100), kumo::Color3B(255, 150, 100)};
    }
    return {kumo::Color3B(150, 200, 255), kumo::Color3B(150, 200, 255)};
}

}  // namespace

void LayoutReader::setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (auto* layout = dynamic_cast<kumo::ui::Layout*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        // With adaptScreen the window size is used and the stored width and height are not read
        // here.
        if (json->getBoolValue(options, "adaptScreen")) {
            layout->setContentSize(kumo::Director::getInstance()->getWinSize());
        } else {
            layout->setContentSize(
                kumo::Size(json->getFloatValue(options, "width"), json->getFloatValue(options, "height")));
        }
        layout->setClippingEnabled(json->getBoolValue(options, "clipAble"));
        const bool scale9 = json->getBoolValue(options, "backGroundScale9Enable");
        layout->setBackGroundImageScale9Enabled(scale9);
        const BackgroundDefaults defaults = backgroundDefaults(widget);
        const kumo::Color3B color = readColor(options, "bgColorR", "bgColorG", "bgColorB", defaults.color);
        const kumo::Color3B start = readColor(options, "bgStartColorR", "bgStartColorG", "bgStartColorB");
        const kumo::Color3B end = readColor(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", defaults.end);
        layout->setBackGroundColorVector(
            kumo::Vec2(json->getFloatValue(options, "vectorX"), json->getFloatValue(options, "vectorY", -0.5f)));
        const int opacity = json->getIntValue(options, "bgColorOpacity", 100);
        layout->setBackGroundColorType(backGroundColorType(json->getIntValue(options, "colorType", 1)));
        // The two overloads take different things: the pair is the gradient's start and end, the
        // single colour is the plain fill. Both are set whatever the colour type, so neither
        // depends on which type was chosen above.
        layout->setBackGroundColor(start, end);
        layout->setBackGroundColor(color);
        layout->setBackGroundColorOpacity(toColorByte(opacity));
        const ResourceData image = readResource(options, "backGroundImageData");
        layout->setBackGroundImage(image.name, image.type);
        // Insets are read only when the background image is nine-sliced; a missing inset width or
        // height becomes 1.
        if (scale9) {
            layout->setBackGroundImageCapInsets(kumo::Rect(json->getFloatValue(options, "capInsetsX"),
                                                           json->getFloatValue(options, "capInsetsY"),
                                                           json->getFloatValue(options, "capInsetsWidth", 1.0f),
                                                           json->getFloatValue(options, "capInsetsHeight", 1.0f)));
        }
        layout->setLayoutType(layoutType(json->getIntValue(options, "layoutType")));
        // The keys that colour the widget tint its background image too.
        layout->setBackGroundImageColor(readColor(options, "colorR", "colorG", "colorB"));
        // Without an opacity option the background image is fully opaque, at 255.
        layout->setBackGroundImageOpacity(toColorByte(json->getIntValue(options, "opacity", 255)));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void LayoutReader::setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) {
    auto* layout = dynamic_cast<kumo::ui::Layout*>(widget);
    stageBasicProperties(widget);
    // Colour channels arrive as separate options, so the three colours are gathered here and set
    // after the walk. A file that holds only bgColorR at 150 gives (150, 0, 0); the per-type
    // defaults of the JSON path play no part.
    kumo::Color3B color = kumo::Color3B::BLACK;
    kumo::Color3B start = kumo::Color3B::BLACK;
    kumo::Color3B end = kumo::Color3B::BLACK;
    kumo::Vec2 vector;
    // Starting from the layout's present opacity means that a file without bgColorOpacity hands
    // the same value back, where the JSON path falls back to 100.
    int opacity = layout != nullptr ? layout->getBackGroundColorOpacity() : 0;
    kumo::Rect capInsets;
    // A file without a layoutType option still sets layoutType(0), replacing the type the layout
    // had.
    int type = 0;
    auto channel = [&](const char* value) { return toColorByte(valueToInt(value)); };
    forEachOption(loader, options, [&](const KsbNode* option, const char* key, const char* value) {
        // The shared, colour and inset helpers run before the null test, so a widget that is no
        // layout still has those options staged or set. A key that one of them takes is not
        // compared below.
        if (setBasicPropFromBinary(widget, loader, option, key, value) || setColorPropFromBinary(widget, key, value) ||
            stageCapInsets(key, value, &capInsets) ||
            layout == nullptr) {
            return;
        }
        if (std::strcmp(key, "adaptScreen") == 0) {
            // Recorded in the reader only; unlike the JSON path, this loop sets no size from it.
            _isAdaptScreen = valueToBool(value);
        } else if (std::strcmp(key, "clipAble") == 0) {
            layout->setClippingEnabled(valueToBool(value));
        } else if (std::strcmp(key, "backGroundScale9Enable") == 0) {
            layout->setBackGroundImageScale9Enabled(valueToBool(value));
        } else if (std::strcmp(key, "bgColorR") == 0) {
            color.r = channel(value);
        } else if (std::strcmp(key, "bgColorG") == 0) {
            color.g = channel(value);
        } else if (std::strcmp(key, "bgColorB") == 0) {
            color.b = channel(value);
        } else if (std::strcmp(key, "bgStartColorR") == 0) {
            start.r = channel(value);
        } else if (std::strcmp(key, "bgStartColorG") == 0) {
            start.g = channel(value);
        } else if (std::strcmp(key, "bgStartColorB") == 0) {
            start.b = channel(value);
        } else if (std::strcmp(key, "bgEndColorR") == 0) {
            end.r = channel(value);
        } else if (std::strcmp(key, "bgEndColorG") == 0) {
            end.g = channel(value);
        } else if (std::strcmp(key, "bgEndColorB") == 0) {
            end.b = channel(value);
        } else if (std::strcmp(key, "vectorX") == 0) {
            vector.x = valueToFloat(value);
        } else if (std::strcmp(key, "vectorY") == 0) {
            vector.y = valueToFloat(value);
        } else if (std::strcmp(key, "bgColorOpacity") == 0) {
            opacity = valueToInt(value);
        } else if (std::strcmp(key, "colorType") == 0) {
            // The colour type is complete in a single option, so it can be set at once instead of
            // waiting for the end of the walk.
            layout->setBackGroundColorType(backGroundColorType(valueToInt(value)));
        } else if (std::strcmp(key, "backGroundImageData") == 0) {
            const ResourceData image = readResource(loader, option);
            layout->setBackGroundImage(image.name, image.type);
        } else if (std::strcmp(key, "layoutType") == 0) {
            type = valueToInt(value);
        }
    });
    if (layout != nullptr) {
        layout->setBackGroundColor(start, end);
        layout->setBackGroundColor(color);
        layout->setBackGroundColorVector(vector);
        layout->setBackGroundColorOpacity(toColorByte(opacity));
        // _color and _opacity are inherited members, not the local color and opacity above. They
        // are read after the walk because the options that fill them may come at any point in it.
        layout->setBackGroundImageColor(_color);
        layout->setBackGroundImageOpacity(toColorByte(_opacity));
        // The nine-slice flag and the insets may be stored in either order, so the flag is tested
        // when both are known.
        if (layout->isBackGroundImageScale9Enabled()) {
            layout->setBackGroundImageCapInsets(capInsets);
        }
        layout->setLayoutType(layoutType(type));
    }
    applyBasicProperties(widget);
}

}  // namespace studio
