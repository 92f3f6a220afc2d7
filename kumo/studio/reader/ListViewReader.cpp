/*
 * Adds direction, gravity and item margin to what the scroll view reader sets, which runs first in
 * both paths so that the list's own values have the last word. The JSON path sets all three, with
 * fallback codes for direction and gravity; the binary path leaves the widget's value alone when
 * an option is absent.
 */
#include "kumo/studio/reader/ListViewReader.h"

#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/ui/ListView.h"

#include <cstring>

namespace studio {

void ListViewReader::setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    ScrollViewReader::setPropsFromJsonDictionary(widget, options);
    if (auto* listView = dynamic_cast<kumo::ui::ListView*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        listView->setDirection(scrollDirection(json->getIntValue(options, "direction", 2)));
        listView->setGravity(listGravity(json->getIntValue(options, "gravity", 3)));
        listView->setItemsMargin(json->getFloatValue(options, "itemMargin"));
    }
}

void ListViewReader::setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) {
    ScrollViewReader::setPropsFromBinary(widget, loader, options);
    auto* listView = dynamic_cast<kumo::ui::ListView*>(widget);
    if (listView == nullptr) {
        return;
    }
    // This is a further walk over the same options, made after the base reader's work, and it
    // picks out the list's keys alone.
    forEachOption(loader, options, [&](const KsbNode*, const char* key, const char* value) {
        if (std::strcmp(key, "direction") == 0) {
            listView->setDirection(scrollDirection(valueToInt(value)));
        } else if (std::strcmp(key, "gravity") == 0) {
            listView->setGravity(listGravity(valueToInt(value)));
        } else if (std::strcmp(key, "itemMargin") == 0) {
            listView->setItemsMargin(valueToFloat(value));
        }
    });
}

}  // namespace studio
