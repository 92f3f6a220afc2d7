/*
 * Applies a TextBMFont's font file and string from JSON or from binary nodes. The JSON path sets
 * the font before the string; the binary path sets each one as the file lists it, between staging
 * and applying the basic properties.
 */
#include "kumo/studio/reader/TextBMFontReader.h"

#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/ui/TextBMFont.h"

#include <cstring>

namespace studio {

void TextBMFontReader::setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (auto* label = dynamic_cast<kumo::ui::TextBMFont*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        const rapidjson::Value& font = json->getSubDictionary(options, "fileNameData");
        if (json->getIntValue(font, "resourceType") == 0) {
            const std::string file = GUIReader::getInstance()->resolveLayoutPath(json->getStringValue(font, "path"));
            // A refused path keeps the label's current font, and the string below is set all the
            // same.
            if (!file.empty()) {
                label->setFntFile(file);
            }
        }
        label->setString(json->getStringValue(options, "text", "Text Label"));
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void TextBMFontReader::setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) {
    auto* label = dynamic_cast<kumo::ui::TextBMFont*>(widget);
    stageBasicProperties(widget);
    forEachOption(loader, options, [&](const KsbNode* option, const char* key, const char* value) {
        // The null test follows the two setters so that a widget of another type still gets its
        // basic and colour properties.
        if (setBasicPropFromBinary(widget, loader, option, key, value) || setColorPropFromBinary(widget, key, value) ||
            label == nullptr) {
            return;
        }
        if (std::strcmp(key, "fileNameData") == 0) {
            const ResourceData font = readResource(loader, option);
            // Only a file can be a font here; a sprite frame or an empty name leaves the label's
            // font as it was.
            if (font.type == kumo::ui::Widget::TextureResType::LOCAL && !font.name.empty()) {
                label->setFntFile(font.name);
            }
        } else if (std::strcmp(key, "text") == 0) {
            label->setString(value);
        }
    });
    applyBasicProperties(widget);
}

}  // namespace studio
