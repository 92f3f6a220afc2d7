/*
 * Applies a TextField's options from JSON or from binary nodes. The JSON path fills in defaults
 * for missing members and reads the length limit and password text only when their switches are
 * on. The binary path applies each option on its own as the file lists it, without looking at the
 * switches, between stageBasicProperties and applyBasicProperties.
 */
#include "kumo/studio/reader/TextFieldReader.h"

#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/ui/TextField.h"

#include <cstring>

namespace studio {

namespace {

// The font as the field is given it: a name as written, kept inside the resource root.
void applyFont(kumo::ui::TextField* field, const std::string& name) {
    // Unlike TextReader, which tries the layout's directory first through layoutFontName, this
    // resolves the name from the root only. An empty result leaves the field's font as it is.
    const std::string font = GUIReader::getInstance()->resolveRootPath(name);
    if (!font.empty()) {
        field->setFontName(font);
    }
}

}  // namespace

void TextFieldReader::setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) {
    WidgetReader::setPropsFromJsonDictionary(widget, options);
    if (auto* field = dynamic_cast<kumo::ui::TextField*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        if (isPresent(options, "placeHolder")) {
            field->setPlaceHolder(json->getStringValue(options, "placeHolder", "input words here"));
        }
        field->setText(json->getStringValue(options, "text", "Text Tield"));
        // A missing size reads as 20, and fontSize holds the rest to its range: 5000 gives 1024
        // and -1 gives 0.
        field->setFontSize(fontSize(static_cast<float>(json->getIntValue(options, "fontSize", 20))));
        applyFont(field, json->getStringValue(options, "fontName", "微软雅黑"));
        // Both sides must be present here; one alone is ignored, whereas the binary path accepts a
        // single side.
        if (isPresent(options, "touchSizeWidth") && isPresent(options, "touchSizeHeight")) {
            field->setTouchSize(kumo::Size(json->getFloatValue(options, "touchSizeWidth"),
                                           json->getFloatValue(options, "touchSizeHeight")));
        }
        const bool maxLength = json->getBoolValue(options, "maxLengthEnable");
        field->setMaxLengthEnabled(maxLength);
        // A maxLength stored while the switch is off is not passed on, so the field keeps the
        // limit it had.
        if (maxLength) {
            field->setMaxLength(json->getIntValue(options, "maxLength", 10));
        }
        const bool password = json->getBoolValue(options, "passwordEnable");
        field->setPasswordEnabled(password);
        if (password) {
            field->setPasswordStyleText(json->getStringValue(options, "passwordStyleText", "*"));
        }
    }
    setColorPropsFromJsonDictionary(widget, options);
}

void TextFieldReader::setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) {
    auto* field = dynamic_cast<kumo::ui::TextField*>(widget);
    stageBasicProperties(widget);
    forEachOption(loader, options, [&](const KsbNode* option, const char* key, const char* value) {
        // The shared setters come before the null test, so a widget that is not a TextField still
        // gets its basic and colour properties.
        if (setBasicPropFromBinary(widget, loader, option, key, value) || setColorPropFromBinary(widget, key, value) ||
            field == nullptr) {
            return;
        }
        if (std::strcmp(key, "placeHolder") == 0) {
            field->setPlaceHolder(value);
        } else if (std::strcmp(key, "text") == 0) {
            field->setText(value);
        } else if (std::strcmp(key, "fontSize") == 0) {
            field->setFontSize(fontSize(static_cast<float>(valueToInt(value))));
        } else if (std::strcmp(key, "fontName") == 0) {
            applyFont(field, value);
        } else if (std::strcmp(key, "touchSizeWidth") == 0) {
            // Width and height are separate options, so each branch replaces one side and reads
            // the other back from the field. This relies on getTouchSize returning what
            // setTouchSize stored; then the two keys may come in either order.
            field->setTouchSize(kumo::Size(valueToFloat(value), field->getTouchSize().height));
        } else if (std::strcmp(key, "touchSizeHeight") == 0) {
            field->setTouchSize(kumo::Size(field->getTouchSize().width, valueToFloat(value)));
        } else if (std::strcmp(key, "maxLengthEnable") == 0) {
            field->setMaxLengthEnabled(valueToBool(value));
        } else if (std::strcmp(key, "maxLength") == 0) {
            field->setMaxLength(valueToInt(value));
        } else if (std::strcmp(key, "passwordEnable") == 0) {
            field->setPasswordEnabled(valueToBool(value));
        } else if (std::strcmp(key, "passwordStyleText") == 0) {
            field->setPasswordStyleText(value);
        }
    });
    applyBasicProperties(widget);
}

}  // namespace studio
