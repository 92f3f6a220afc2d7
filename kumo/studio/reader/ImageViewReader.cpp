/*
 * Sets an image view's texture and, in nine-slice mode, its size and cap insets. Shared widget
 * options and colours are handled even when the widget is no image view. The JSON path looks keys
 * up in the order it needs; binary options arrive in stored order, so the shared properties and
 * the insets are staged during the walk and applied after it.
 */
#include "kumo/studio/reader/ImageViewReader.h"

#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/ui/ImageView.h"

#include <cstring>

namespace studio {

void ImageViewReader::setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (auto* imageView = dynamic_cast<kumo::ui::ImageView*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        const ResourceData image = readResource(options, "fileNameData");
        imageView->loadTexture(image.name, image.type);
        const bool scale9 = json->getBoolValue(options, "scale9Enable");
        imageView->setScale9Enabled(scale9);
        // Size and insets are read here only in nine-slice mode. A missing width or height then
        // becomes 80, and a missing inset width or height becomes 1.
        if (scale9) {
            imageView->setContentSize(kumo::Size(json->getFloatValue(options, "scale9Width", 80.0f),
                                                 json->getFloatValue(options, "scale9Height", 80.0f)));
            imageView->setCapInsets(kumo::Rect(json->getFloatValue(options, "capInsetsX"),
                                               json->getFloatValue(options, "capInsetsY"),
                                               json->getFloatValue(options, "capInsetsWidth", 1.0f),
                                               json->getFloatValue(options, "capInsetsHeight", 1.0f)));
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void ImageViewReader::setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) {
    auto* imageView = dynamic_cast<kumo::ui::ImageView*>(widget);
    stageBasicProperties(widget);
    kumo::Rect capInsets;
    forEachOption(loader, options, [&](const KsbNode* option, const char* key, const char* value) {
        if (setBasicPropFromBinary(widget, loader, option, key, value) || setColorPropFromBinary(widget, key, value) ||
            stageCapInsets(key, value, &capInsets) ||
            imageView == nullptr) {
            return;
        }
        if (std::strcmp(key, "fileNameData") == 0) {
            const ResourceData image = readResource(loader, option);
            imageView->loadTexture(image.name, image.type);
        } else if (std::strcmp(key, "scale9Enable") == 0) {
            imageView->setScale9Enabled(valueToBool(value));
        } else if (std::strcmp(key, "scale9Width") == 0) {
            // Width and height are separate options, so each keeps the other side as it stands: a
            // width of 120 on an 80 by 60 view gives 120 by 60.
            imageView->setContentSize(kumo::Size(valueToFloat(value), imageView->getContentSize().height));
        } else if (std::strcmp(key, "scale9Height") == 0) {
            imageView->setContentSize(kumo::Size(imageView->getContentSize().width, valueToFloat(value)));
        }
    });
    // The flag may be stored after the insets, so it is tested once the walk is over. It is read
    // from the widget, so a view already in nine-slice mode takes the insets even without a
    // scale9Enable option.
    if (imageView != nullptr && imageView->isScale9Enabled()) {
        imageView->setCapInsets(capInsets);
    }
    applyBasicProperties(widget);
}

}  // namespace studio
