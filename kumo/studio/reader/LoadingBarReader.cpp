/*
 * Sets a loading bar's texture, nine-slice insets, direction and fill percentage along with the
 * shared widget options. The JSON path sets the percentage after the image, size and direction are
 * in place. The binary path reaches the same order by holding the percentage and insets back until
 * the walk over the stored options is done, then applies the staged shared properties.
 */
#include "kumo/studio/reader/LoadingBarReader.h"

#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/ui/LoadingBar.h"

#include <cstring>

namespace studio {

void LoadingBarReader::setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (auto* bar = dynamic_cast<kumo::ui::LoadingBar*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        const ResourceData image = readResource(options, "textureData");
        bar->loadTexture(image.name, image.type);
        const bool scale9 = json->getBoolValue(options, "scale9Enable");
        bar->setScale9Enabled(scale9);
        // Insets are read only in nine-slice mode, with 1 for a missing inset width or height; the
        // size below is set in either mode.
        if (scale9) {
            bar->setCapInsets(kumo::Rect(json->getFloatValue(options, "capInsetsX"),
                                         json->getFloatValue(options, "capInsetsY"),
                                         json->getFloatValue(options, "capInsetsWidth", 1.0f),
                                         json->getFloatValue(options, "capInsetsHeight", 1.0f)));
        }
        bar->setContentSize(kumo::Size(json->getFloatValue(options, "width"), json->getFloatValue(options, "height")));
        bar->setDirection(barDirection(json->getIntValue(options, "direction")));
        // The percentage is read as a whole number, and a layout without one gives a full bar at
        // 100.
        bar->setPercent(static_cast<float>(json->getIntValue(options, "percent", 100)));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void LoadingBarReader::setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) {
    auto* bar = dynamic_cast<kumo::ui::LoadingBar*>(widget);
    stageBasicProperties(widget);
    kumo::Rect capInsets;
    // Starts from the bar's present percentage, so a file without the option passes that back as a
    // whole number instead of the JSON path's 100.
    int percent = bar != nullptr ? toInt(bar->getPercent()) : 0;
    forEachOption(loader, options, [&](const KsbNode* option, const char* key, const char* value) {
        if (setBasicPropFromBinary(widget, loader, option, key, value) || setColorPropFromBinary(widget, key, value) ||
            stageCapInsets(key, value, &capInsets) ||
            bar == nullptr) {
            return;
        }
        if (std::strcmp(key, "textureData") == 0) {
            const ResourceData image = readResource(loader, option);
            bar->loadTexture(image.name, image.type);
        } else if (std::strcmp(key, "scale9Enable") == 0) {
            bar->setScale9Enabled(valueToBool(value));
        } else if (std::strcmp(key, "direction") == 0) {
            bar->setDirection(barDirection(valueToInt(value)));
        } else if (std::strcmp(key, "percent") == 0) {
            percent = valueToInt(value);
        }
    });
    if (bar != nullptr) {
        // The flag is read from the bar after the walk, so it does not matter whether scale9Enable
        // was stored before or after the insets.
        if (bar->isScale9Enabled()) {
            bar->setCapInsets(capInsets);
        }
        bar->setPercent(static_cast<float>(percent));
    }
    applyBasicProperties(widget);
}

}  // namespace studio
