/*
 * Applies a ScrollView's options on top of those of a Layout, from JSON or from binary nodes. Both
 * paths run LayoutReader first and then test the widget's type, so a widget of another type still
 * gets the Layout options.
 */
#include "kumo/studio/reader/ScrollViewReader.h"

#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/ui/ScrollView.h"

#include <cstring>

namespace studio {

void ScrollViewReader::setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    LayoutReader::setPropsFromJsonDictionary(widget, options);
    if (auto* scrollView = dynamic_cast<kumo::ui::ScrollView*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        scrollView->setInnerContainerSize(kumo::Size(json->getFloatValue(options, "innerWidth", 200.0f),
                                                     json->getFloatValue(options, "innerHeight", 200.0f)));
        // A missing direction reads as 1, while one outside the enumeration becomes NONE.
        scrollView->setDirection(scrollDirection(json->getIntValue(options, "direction", 1)));
        scrollView->setBounceEnabled(json->getBoolValue(options, "bounceEnable"));
    }
    // Stands outside the type test, so the colour keys reach a widget that is not a ScrollView
    // too.
    setColorPropsFromJsonDictionary(widget, options);
}

void ScrollViewReader::setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) {
    LayoutReader::setPropsFromBinary(widget, loader, options);
    auto* scrollView = dynamic_cast<kumo::ui::ScrollView*>(widget);
    if (scrollView == nullptr) {
        return;
    }
    // The two sides arrive as separate options in file order, so they are gathered here and set
    // together after the walk; a side that is not listed keeps Size's default.
    kumo::Size inner;
    forEachOption(loader, options, [&](const KsbNode*, const char* key, const char* value) {
        if (std::strcmp(key, "innerWidth") == 0) {
            inner.width = valueToFloat(value);
        } else if (std::strcmp(key, "innerHeight") == 0) {
            inner.height = valueToFloat(value);
        } else if (std::strcmp(key, "direction") == 0) {
            scrollView->setDirection(scrollDirection(valueToInt(value)));
        } else if (std::strcmp(key, "bounceEnable") == 0) {
            scrollView->setBounceEnabled(valueToBool(value));
        }
    });
    scrollView->setInnerContainerSize(inner);
}

}  // namespace studio
