/*
 * Gives a TextAtlas its string, character map, cell size and first character. Both paths pass all
 * five values in a single setProperty call, and make it only when the map is a file with a
 * non-empty name. The binary path therefore gathers the values in locals during its walk and calls
 * setProperty afterwards, before applyBasicProperties.
 */
#include "kumo/studio/reader/TextAtlasReader.h"

#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/ui/TextAtlas.h"

#include <cstring>

namespace studio {

void TextAtlasReader::setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (auto* atlas = dynamic_cast<kumo::ui::TextAtlas*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        const rapidjson::Value& charMap = json->getSubDictionary(options, "charMapFileData");
        // When the map is of another type or its path is refused, setProperty is skipped as a
        // whole, so the string is not applied either.
        if (json->getIntValue(charMap, "resourceType") == 0) {
            const std::string file = GUIReader::getInstance()->resolveLayoutPath(json->getStringValue(charMap, "path"));
            if (!file.empty()) {
                atlas->setProperty(json->getStringValue(options, "stringValue", "12345678"), file,
                                   textureSide(json->getFloatValue(options, "itemWidth", 24.0f)),
                                   textureSide(json->getFloatValue(options, "itemHeight", 32.0f)),
                                   json->getStringValue(options, "startCharMap"));
            }
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void TextAtlasReader::setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) {
    auto* atlas = dynamic_cast<kumo::ui::TextAtlas*>(widget);
    stageBasicProperties(widget);
    // Keys missing from the node leave these as they start, empty or 0; the JSON defaults, such as
    // cells of 24 by 32, do not apply here.
    std::string stringValue;
    std::string startCharMap;
    float itemWidth = 0.0f;
    float itemHeight = 0.0f;
    bool hasCharMap = false;
    ResourceData charMap;
    forEachOption(loader, options, [&](const KsbNode* option, const char* key, const char* value) {
        // No null test is needed at this point: the branches below fill locals only, and atlas is
        // checked after the walk.
        if (setBasicPropFromBinary(widget, loader, option, key, value) || setColorPropFromBinary(widget, key, value)) {
            return;
        }
        if (std::strcmp(key, "stringValue") == 0) {
            stringValue = value;
        } else if (std::strcmp(key, "charMapFileData") == 0) {
            charMap = readResource(loader, option);
            // Tells a node without the key from one that has it, so the type of an unread
            // ResourceData is never consulted.
            hasCharMap = true;
        } else if (std::strcmp(key, "itemWidth") == 0) {
            itemWidth = valueToFloat(value);
        } else if (std::strcmp(key, "itemHeight") == 0) {
            itemHeight = valueToFloat(value);
        } else if (std::strcmp(key, "startCharMap") == 0) {
            startCharMap = value;
        }
    });
    if (atlas != nullptr && hasCharMap && charMap.type == kumo::ui::Widget::TextureResType::LOCAL &&
        !charMap.name.empty()) {
        atlas->setProperty(stringValue, charMap.name, textureSide(itemWidth), textureSide(itemHeight), startCharMap);
    }
    applyBasicProperties(widget);
}

}  // namespace studio
