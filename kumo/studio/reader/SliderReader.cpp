/*
 * Applies a Slider's options from JSON or from binary nodes. The JSON path runs in a fixed order:
 * base options, slider options, colours. Binary options come in file order, so the walk stands
 * between stageBasicProperties and applyBasicProperties, and offers each option to the shared
 * basic and colour handlers before the slider's own keys. Percent and length are held back until
 * the walk ends.
 */
#include "kumo/studio/reader/SliderReader.h"

#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/ui/Slider.h"

#include <cstring>

namespace studio {

void SliderReader::setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (auto* slider = dynamic_cast<kumo::ui::Slider*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        const bool scale9 = json->getBoolValue(options, "scale9Enable");
        slider->setScale9Enabled(scale9);
        slider->setPercent(json->getIntValue(options, "percent"));
        const ResourceData bar = readResource(options, "barFileNameData");
        slider->loadBarTexture(bar.name, bar.type);
        // The length counts only for a scale-9 slider. It is set after the bar texture is loaded,
        // so the height kept is the one the slider reports by then.
        if (scale9) {
            slider->setContentSize(kumo::Size(json->getFloatValue(options, "length", 290.0f),
                                              slider->getContentSize().height));
        }
        const ResourceData normal = readResource(options, "ballNormalData");
        slider->loadSlidBallTextureNormal(normal.name, normal.type);
        const ResourceData pressed = readResource(options, "ballPressedData");
        slider->loadSlidBallTexturePressed(pressed.name, pressed.type);
        const ResourceData disabled = readResource(options, "ballDisabledData");
        slider->loadSlidBallTextureDisabled(disabled.name, disabled.type);
        const ResourceData progress = readResource(options, "progressBarData");
        slider->loadProgressBarTexture(progress.name, progress.type);
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void SliderReader::setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) {
    auto* slider = dynamic_cast<kumo::ui::Slider*>(widget);
    stageBasicProperties(widget);
    // Starting from the slider's own percent means that a node without the key sets the same value
    // again after the walk.
    int percent = slider != nullptr ? slider->getPercent() : 0;
    float length = 0.0f;
    forEachOption(loader, options, [&](const KsbNode* option, const char* key, const char* value) {
        // The two setters are called for their effect, and the first to return true ends the
        // option. The null test must come last, so that a widget that is not a Slider still gets
        // its basic and colour properties.
        if (setBasicPropFromBinary(widget, loader, option, key, value) || setColorPropFromBinary(widget, key, value) ||
            slider == nullptr) {
            return;
        }
        if (std::strcmp(key, "scale9Enable") == 0) {
            slider->setScale9Enabled(valueToBool(value));
        } else if (std::strcmp(key, "percent") == 0) {
            percent = valueToInt(value);
        } else if (std::strcmp(key, "length") == 0) {
            length = valueToFloat(value);
        } else if (std::strcmp(key, "barFileNameData") == 0) {
            const ResourceData image = readResource(loader, option);
            slider->loadBarTexture(image.name, image.type);
        } else if (std::strcmp(key, "ballNormalData") == 0) {
            const ResourceData image = readResource(loader, option);
            slider->loadSlidBallTextureNormal(image.name, image.type);
        } else if (std::strcmp(key, "ballPressedData") == 0) {
            const ResourceData image = readResource(loader, option);
            slider->loadSlidBallTexturePressed(image.name, image.type);
        } else if (std::strcmp(key, "ballDisabledData") == 0) {
            const ResourceData image = readResource(loader, option);
            slider->loadSlidBallTextureDisabled(image.name, image.type);
        } else if (std::strcmp(key, "progressBarData") == 0) {
            const ResourceData image = readResource(loader, option);
            slider->loadProgressBarTexture(image.name, image.type);
        }
    });
    if (slider != nullptr) {
        // Waits for the end of the walk because scale9Enable, length and the bar image may be
        // listed in any order. A length listed before scale9Enable therefore still counts; without
        // a length key the width is 0.
        if (slider->isScale9Enabled()) {
            slider->setContentSize(kumo::Size(length, slider->getContentSize().height));
        }
        // Set after the images and the size, as in no fixed place in the file percent could be
        // sure to follow them.
        slider->setPercent(percent);
    }
    // Runs for other widget types as well, since their basic properties were staged above too.
    applyBasicProperties(widget);
}

}  // namespace studio
