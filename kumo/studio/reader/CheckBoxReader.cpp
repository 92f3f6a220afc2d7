/*
 * Loads a check box's textures by walking one table that pairs an option key with the loader
 * method it feeds. The JSON path reads the shared widget options, then calls the loader for every
 * row of the table, then sets the colours. The binary path stages the shared properties, walks the
 * stored options once, loads the images it meets on the way, and applies the staged properties at
 * the end.
 */
#include "kumo/studio/reader/CheckBoxReader.h"

#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/ui/CheckBox.h"

#include <cstring>

namespace studio {

namespace {

// The five images of a check box, by option key.
struct CheckBoxImage {
    const char* key;
    void (kumo::ui::CheckBox::*load)(const std::string&, kumo::ui::Widget::TextureResType);
};

// Both paths loop over this table, so a further image needs just a row here. Keys must stay
// distinct, since the binary loop loads for each row that matches.
const CheckBoxImage kImages[] = {
    {"backGroundBoxData", &kumo::ui::CheckBox::loadTextureBackGround},
    {"backGroundBoxSelectedData", &kumo::ui::CheckBox::loadTextureBackGroundSelected},
    {"frontCrossData", &kumo::ui::CheckBox::loadTextureFrontCross},
    {"backGroundBoxDisabledData", &kumo::ui::CheckBox::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", &kumo::ui::CheckBox::loadTextureFrontCrossDisabled},
};

}  // namespace

void CheckBoxReader::setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (auto* checkBox = dynamic_cast<kumo::ui::CheckBox*>(widget)) {
        for (const CheckBoxImage& image : kImages) {
            const ResourceData data = readResource(options, image.key);
            (checkBox->*image.load)(data.name, data.type);
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void CheckBoxReader::setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) {
    auto* checkBox = dynamic_cast<kumo::ui::CheckBox*>(widget);
    stageBasicProperties(widget);
    forEachOption(loader, options, [&](const KsbNode* option, const char* key, const char* value) {
        // The null test comes last so that a widget of another type still gets its shared and
        // colour options.
        if (setBasicPropFromBinary(widget, loader, option, key, value) || setColorPropFromBinary(widget, key, value) ||
            checkBox == nullptr) {
            return;
        }
        for (const CheckBoxImage& image : kImages) {
            if (std::strcmp(key, image.key) == 0) {
                const ResourceData data = readResource(loader, option);
                (checkBox->*image.load)(data.name, data.type);
            }
        }
    });
    applyBasicProperties(widget);
}

}  // namespace studio
