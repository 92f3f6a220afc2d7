/*
 * Builds widget trees from JSON layouts of one older format, using a fixed table instead of the
 * class registry. widgetFromJsonDictionary finds a node's class in the table, creates the widget,
 * runs the matching property function on its "options" and then recurses into "children". The
 * property functions share one pattern: common properties first, then those of the widget's own
 * type behind a cast, and colours last. Sprite sheets, design size, timelines and the widget limit
 * come from the base class, and the binary entry points build nothing.
 */
#include "kumo/studio/reader/WidgetPropertiesReader0250.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/studio/ColorByte.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/CheckBox.h"
#include "kumo/ui/ImageView.h"
#include "kumo/ui/Layout.h"
#include "kumo/ui/ListView.h"
#include "kumo/ui/LoadingBar.h"
#include "kumo/ui/ScrollView.h"
#include "kumo/ui/Slider.h"
#include "kumo/ui/Text.h"
#include "kumo/ui/TextAtlas.h"
#include "kumo/ui/TextBMFont.h"
#include "kumo/ui/TextField.h"

#include <new>
#include <string>

namespace studio {

namespace {

using TextureResType = kumo::ui::Widget::TextureResType;
using PropertySetter = void (WidgetPropertiesReader0250::*)(kumo::ui::Widget*, const rapidjson::Value&);

// The classes these files know, with the widget each makes and the function that reads it.
struct LegacyClass {
    // Compared exactly with a node's "classname", including case.
    const char* name;
    // A plain function pointer, so creating the widget needs no reader object.
    kumo::ui::Widget* (*create)();
    // A member function pointer, called on the reader that is walking the tree. It must accept the
    // widget type that create returns, or its cast fails and only the common properties and
    // colours are applied.
    PropertySetter setProperties;
};

// Gives each widget type's create() the same signature, returning the base pointer, so that they
// all fit in one table column.
template <class Widget>
kumo::ui::Widget* make() {
    return Widget::create();
}

// Several names can share a widget and a function: "Label" and "TextArea" both make a Text, and
// "ScrollView" and "DragPanel" both make a ScrollView. A class needs a row here to be read at all,
// as there is no fallback to the registry.
const LegacyClass kClasses[] = {
    {"Button", &make<kumo::ui::Button>, &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary},
    {"TextButton", &make<kumo::ui::Button>, &WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary},
    {"CheckBox", &make<kumo::ui::CheckBox>, &WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary},
    {"Label", &make<kumo::ui::Text>, &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary},
    {"TextArea", &make<kumo::ui::Text>, &WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary},
    {"LabelAtlas", &make<kumo::ui::TextAtlas>, &WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary},
    {"LabelBMFont", &make<kumo::ui::TextBMFont>,
     &WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary},
    {"LoadingBar", &make<kumo::ui::LoadingBar>, &WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary},
    {"Slider", &make<kumo::ui::Slider>, &WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary},
    {"TextField", &make<kumo::ui::TextField>, &WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary},
    {"ImageView", &make<kumo::ui::ImageView>, &WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary},
    {"Panel", &make<kumo::ui::Layout>, &WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary},
    {"ScrollView", &make<kumo::ui::ScrollView>, &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary},
    {"DragPanel", &make<kumo::ui::ScrollView>, &WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary},
};

// An image name of these files: a sprite-frame name as written when the options use the
// merged texture, else a file in the layout's directory.
struct LegacyImage {
    // The frame name unchanged for a merged texture, otherwise the resolved path, which is empty
    // when the file cannot be resolved.
    std::string name;
    // Tells the widget whether the name is a sprite frame or a file.
    TextureResType type;
};

// The merged texture flag belongs to the node, not to the single image, so all images of one node
// get the same type. That is why callers can pass the type of the first image for the whole set.
// With the flag on, "ok.png" stays "ok.png" with type PLIST.
LegacyImage imageName(const rapidjson::Value& options, const char* key) {
    const JsonHelper* json = JsonHelper::getInstance();
    const std::string name = json->getStringValue(options, key);
    if (json->getBoolValue(options, "useMergedTexture")) {
        return {name, TextureResType::PLIST};
    }
    return {GUIReader::getInstance()->resolveLayoutPath(name), TextureResType::LOCAL};
}

// Callers apply these insets only when the node turns nine-slice scaling on.
kumo::Rect capInsets(const rapidjson::Value& options) {
    const JsonHelper* json = JsonHelper::getInstance();
    return kumo::Rect(json->getFloatValue(options, "capInsetsX"), json->getFloatValue(options, "capInsetsY"),
                      json->getFloatValue(options, "capInsetsWidth"), json->getFloatValue(options, "capInsetsHeight"));
}

// Both members present: their size.
bool readSize(const rapidjson::Value& options, const char* width, const char* height, kumo::Size* size) {
    // One member alone is not enough: with a width but no height the function returns false and
    // leaves the caller's size untouched.
    if (!isPresent(options, width) || !isPresent(options, height)) {
        return false;
    }
    const JsonHelper* json = JsonHelper::getInstance();
    *size = kumo::Size(json->getFloatValue(options, width), json->getFloatValue(options, height));
    return true;
}

}  // namespace

// Returns null if the allocation fails. The object comes straight from new and is not autoreleased
// here, so releasing it is left to whoever asked for it.
WidgetPropertiesReader0250* WidgetPropertiesReader0250::create() {
    return new (std::nothrow) WidgetPropertiesReader0250();
}

// The shared steps come back into this class through widgetFromJsonDictionary for the root of
// "widgetTree".
kumo::ui::Widget* WidgetPropertiesReader0250::createWidget(const rapidjson::Value& document, const char* directory,
                                                           const char* fileName) {
    return buildFromDocument(document, directory, fileName);
}

// Works depth first: a widget has all its own properties before its first child is created. Null
// means that the node and everything below it are left out.
kumo::ui::Widget* WidgetPropertiesReader0250::widgetFromJsonDictionary(const rapidjson::Value& node) {
    const JsonHelper* json = JsonHelper::getInstance();
    const std::string className = json->getStringValue(node, "classname");
    const LegacyClass* known = nullptr;
    // The rows are few, so a linear search does; a name that matches no row leaves the pointer
    // null.
    for (const LegacyClass& entry : kClasses) {
        if (className == entry.name) {
            known = &entry;
            break;
        }
    }
    // Checked before the widget is created, so unknown classes count as well. Once the limit is
    // passed, every later node is refused too, which ends the recursion quickly, and the base
    // class then drops the root.
    if (!admitWidget()) {
        return nullptr;
    }
    // An unknown class and a failed create() both end as null here. Past the following test the
    // table row is therefore known to exist, and its function can be called without another check.
    kumo::ui::Widget* widget = known != nullptr ? known->create() : nullptr;
    if (widget == nullptr) {
        kumo::log("studio: layout %s names the unknown widget class \"%s\"; the node and its children are skipped",
                  _fileName.c_str(), className.c_str());
        return nullptr;
    }
    (this->*known->setProperties)(widget, json->getSubDictionary(node, "options"));
    const int children = json->getArrayCount(node, "children");
    for (int i = 0; i < children; ++i) {
        // A child that could not be made is skipped without affecting its siblings: of three
        // children with an unknown class in the middle, the first and third are added.
        if (kumo::ui::Widget* child = widgetFromJsonDictionary(json->getDictionaryFromArray(node, "children", i))) {
            widget->addChild(child);
        }
    }
    return widget;
}

// Does nothing, because properties are read by this class's own functions and not by separate
// reader objects.
void WidgetPropertiesReader0250::setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol*, kumo::ui::Widget*,
                                                                        const rapidjson::Value&) {}

// Custom classes have no row in the table, so there is nothing to hand on.
void WidgetPropertiesReader0250::setPropsForAllCustomWidgetFromJsonDictionary(const std::string&, kumo::ui::Widget*,
                                                                              const rapidjson::Value&) {}

// This generation reads JSON only, so a binary root gives null and callers must treat that as no
// layout.
kumo::ui::Widget* WidgetPropertiesReader0250::createWidgetFromBinary(const KsbLoader*, const KsbNode*, const char*) {
    return nullptr;
}

kumo::ui::Widget* WidgetPropertiesReader0250::widgetFromBinary(const KsbLoader*, const KsbNode*) { return nullptr; }

// Empty for the same reason: without binary widgets there are no binary options to apply.
void WidgetPropertiesReader0250::setPropsForAllWidgetFromBinary(WidgetReaderProtocol*, kumo::ui::Widget*,
                                                                const KsbLoader*, const KsbNode*) {}

// The common step that the functions for the single widget types run first. Size, tags, touch,
// name, position and z-order are written whether or not their keys exist, while the guarded ones
// keep the widget's own value when the key is missing.
void WidgetPropertiesReader0250::setPropsForWidgetFromJsonDictionary(kumo::ui::Widget* widget,
                                                                     const rapidjson::Value& options) {
    const JsonHelper* json = JsonHelper::getInstance();
    // Set before the size, so that the widget is already in the chosen sizing mode when it gets
    // its width and height.
    if (isPresent(options, "ignoreSize")) {
        widget->ignoreContentAdaptWithSize(json->getBoolValue(options, "ignoreSize"));
    }
    widget->setContentSize(kumo::Size(json->getFloatValue(options, "width"), json->getFloatValue(options, "height")));
    widget->setTag(json->getIntValue(options, "tag"));
    widget->setActionTag(json->getIntValue(options, "actiontag"));
    widget->setTouchEnabled(json->getBoolValue(options, "touchAble"));
    // A node without a name is called "default", so several widgets in one layout can carry that
    // name.
    widget->setName(json->getStringValue(options, "name", "default"));
    widget->setPosition(kumo::Vec2(json->getFloatValue(options, "x"), json->getFloatValue(options, "y")));
    // Each axis is guarded by itself: a node with only "scaleX" keeps the widget's vertical scale.
    if (isPresent(options, "scaleX")) {
        widget->setScaleX(json->getFloatValue(options, "scaleX"));
    }
    if (isPresent(options, "scaleY")) {
        widget->setScaleY(json->getFloatValue(options, "scaleY"));
    }
    if (isPresent(options, "rotation")) {
        widget->setRotation(json->getFloatValue(options, "rotation"));
    }
    if (isPresent(options, "visible")) {
        widget->setVisible(json->getBoolValue(options, "visible"));
    }
    widget->setLocalZOrder(json->getIntValue(options, "ZOrder"));
}

// Kept apart from the common properties so that the callers can run it after the type's own
// properties are set.
void WidgetPropertiesReader0250::setColorPropsForWidgetFromJsonDictionary(kumo::ui::Widget* widget,
                                                                          const rapidjson::Value& options) {
    applyColorKeys(widget, options);
}

// If the widget is not a Button, only the common properties and the colours are applied.
void WidgetPropertiesReader0250::setPropsForButtonFromJsonDictionary(kumo::ui::Widget* widget,
                                                                     const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* button = dynamic_cast<kumo::ui::Button*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        const bool scale9 = json->getBoolValue(options, "scale9Enable");
        // The scaling mode is chosen before the images load, and the insets and size that depend
        // on it follow afterwards.
        button->setScale9Enabled(scale9);
        const LegacyImage normal = imageName(options, "normal");
        const LegacyImage pressed = imageName(options, "pressed");
        const LegacyImage disabled = imageName(options, "disabled");
        // One type serves all three images, since they come from the same options and so share the
        // merged texture flag.
        button->loadTextures(normal.name, pressed.name, disabled.name, normal.type);
        if (scale9) {
            button->setCapInsets(capInsets(options));
            kumo::Size size;
            // Replaces the "width" and "height" already set by the common step, but only when both
            // nine-slice members are there.
            if (readSize(options, "scale9Width", "scale9Height", &size)) {
                button->setContentSize(size);
            }
        }
        // Being present is not enough: a number or null under "text" leaves the title as it is.
        if (isPresent(options, "text") && json->getSubDictionary(options, "text").IsString()) {
            button->setTitleText(json->getStringValue(options, "text"));
        }
        button->setTitleColor(readColor(options, "textColorR", "textColorG", "textColorB"));
        if (isPresent(options, "fontSize")) {
            button->setTitleFontSize(static_cast<float>(fontSize(static_cast<float>(json->getIntValue(options, "fontSize")))));
        }
        // Fonts are resolved against the root path, unlike images, which are looked up in the
        // layout's directory. If nothing is found, the button keeps its current font.
        if (isPresent(options, "fontName")) {
            const std::string font = GUIReader::getInstance()->resolveRootPath(json->getStringValue(options, "fontName"));
            if (!font.empty()) {
                button->setTitleFontName(font);
            }
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Follows the same pattern as the button, with five images in place of three.
void WidgetPropertiesReader0250::setPropsForCheckBoxFromJsonDictionary(kumo::ui::Widget* widget,
                                                                       const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* checkBox = dynamic_cast<kumo::ui::CheckBox*>(widget)) {
        const LegacyImage background = imageName(options, "backGroundBox");
        // The order is box, selected box, cross, disabled box, disabled cross. All five are plain
        // strings, so a swapped pair would still compile and only show on screen.
        checkBox->loadTextures(background.name, imageName(options, "backGroundBoxSelected").name,
                               imageName(options, "frontCross").name, imageName(options, "backGroundBoxDisabled").name,
                               imageName(options, "frontCrossDisabled").name, background.type);
        // A missing key is read through the helper's default and still written, so the state is
        // set for every check box.
        checkBox->setSelectedState(JsonHelper::getInstance()->getBoolValue(options, "selectedState"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The nine-slice size and insets are read only when "scale9Enable" is on; otherwise these keys are
// ignored even if present.
void WidgetPropertiesReader0250::setPropsForImageViewFromJsonDictionary(kumo::ui::Widget* widget,
                                                                        const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* imageView = dynamic_cast<kumo::ui::ImageView*>(widget)) {
        const LegacyImage image = imageName(options, "fileName");
        const bool scale9 = JsonHelper::getInstance()->getBoolValue(options, "scale9Enable");
        imageView->setScale9Enabled(scale9);
        imageView->loadTexture(image.name, image.type);
        if (scale9) {
            kumo::Size size;
            // Overrides the size from the common step, so a 40 by 40 image with a nine-slice size
            // of 200 by 60 ends at 200 by 60.
            if (readSize(options, "scale9Width", "scale9Height", &size)) {
                imageView->setContentSize(size);
            }
            imageView->setCapInsets(capInsets(options));
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Reads both "Label" and "TextArea" nodes; what makes a text area is just the presence of the area
// size.
void WidgetPropertiesReader0250::setPropsForLabelFromJsonDictionary(kumo::ui::Widget* widget,
                                                                    const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* text = dynamic_cast<kumo::ui::Text*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        text->setTouchScaleChangeEnabled(json->getBoolValue(options, "touchScaleEnable"));
        // Written without a presence check, so a node without "text" also sets the string, to the
        // helper's default.
        text->setString(json->getStringValue(options, "text"));
        if (isPresent(options, "fontSize")) {
            text->setFontSize(fontSize(static_cast<float>(json->getIntValue(options, "fontSize"))));
        }
        if (isPresent(options, "fontName")) {
            const std::string font = GUIReader::getInstance()->resolveRootPath(json->getStringValue(options, "fontName"));
            // An unresolved font must not replace the current one with an empty name.
            if (!font.empty()) {
                text->setFontName(font);
            }
        }
        kumo::Size area;
        // Both sides are needed to set an area. Each passes through textureSide first, so the area
        // gets the value that helper returns and not the raw number from the layout.
        if (readSize(options, "areaWidth", "areaHeight", &area)) {
            text->setTextAreaSize(kumo::Size(static_cast<float>(textureSide(area.width)),
                                             static_cast<float>(textureSide(area.height))));
        }
        // The number from the layout goes through a helper that returns the alignment, so no raw
        // integer is cast to the enum here. Without the key the widget keeps its own alignment.
        if (isPresent(options, "hAlignment")) {
            text->setTextHorizontalAlignment(textHAlignment(json->getIntValue(options, "hAlignment")));
        }
        if (isPresent(options, "vAlignment")) {
            text->setTextVerticalAlignment(textVAlignment(json->getIntValue(options, "vAlignment")));
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// An atlas is set up in a single call that needs every part, so it is all or nothing: if one key
// is missing, the widget gets only its common properties and colours.
void WidgetPropertiesReader0250::setPropsForLabelAtlasFromJsonDictionary(kumo::ui::Widget* widget,
                                                                         const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    auto* atlas = dynamic_cast<kumo::ui::TextAtlas*>(widget);
    const JsonHelper* json = JsonHelper::getInstance();
    // All five keys must be there, because the glyph size and first character mean nothing without
    // the image, and the reverse.
    const bool complete = isPresent(options, "stringValue") && isPresent(options, "charMapFile") &&
                          isPresent(options, "itemWidth") && isPresent(options, "itemHeight") &&
                          isPresent(options, "startCharMap");
    const std::string charMap = json->getStringValue(options, "charMapFile");
    // The name is tested for being empty as well, since a key can be present and hold no text.
    if (atlas != nullptr && complete && !charMap.empty()) {
        const std::string file = GUIReader::getInstance()->resolveLayoutPath(charMap);
        // Item sizes in the layout are divided by the content scale factor: a 32 wide item at a
        // factor of 2 is passed on as 16.
        float scale = kumo::Director::getInstance()->getContentScaleFactor();
        // Written as a negated comparison so that zero, negative values and NaN all fall back to
        // 1, which keeps the divisions below well defined.
        if (!(scale > 0.0f)) {
            scale = 1.0f;
        }
        // Without a resolved file the call is left out, and the atlas stays as it was created.
        if (!file.empty()) {
            atlas->setProperty(json->getStringValue(options, "stringValue"), file,
                               textureSide(static_cast<float>(json->getIntValue(options, "itemWidth")) / scale),
                               textureSide(static_cast<float>(json->getIntValue(options, "itemHeight")) / scale),
                               json->getStringValue(options, "startCharMap"));
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The string is set even when the font file cannot be resolved.
void WidgetPropertiesReader0250::setPropsForLabelBMFontFromJsonDictionary(kumo::ui::Widget* widget,
                                                                          const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* label = dynamic_cast<kumo::ui::TextBMFont*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        const std::string file = GUIReader::getInstance()->resolveLayoutPath(json->getStringValue(options, "fileName"));
        // The font goes in before the string, so the text is set on a label that already has its
        // glyphs.
        if (!file.empty()) {
            label->setFntFile(file);
        }
        label->setString(json->getStringValue(options, "text"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Texture, direction and percentage are written whether or not their keys exist.
void WidgetPropertiesReader0250::setPropsForLoadingBarFromJsonDictionary(kumo::ui::Widget* widget,
                                                                         const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* bar = dynamic_cast<kumo::ui::LoadingBar*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        const LegacyImage image = imageName(options, "texture");
        bar->loadTexture(image.name, image.type);
        // The direction number is converted by a helper rather than cast, so the mapping stays in
        // one place.
        bar->setDirection(barDirection(json->getIntValue(options, "direction")));
        bar->setPercent(static_cast<float>(json->getIntValue(options, "percent")));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// The bar, the ball and the progress bar are loaded one after another, each with the type that its
// own lookup returned.
void WidgetPropertiesReader0250::setPropsForSliderFromJsonDictionary(kumo::ui::Widget* widget,
                                                                     const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* slider = dynamic_cast<kumo::ui::Slider*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        const bool scale9 = json->getBoolValue(options, "barTextureScale9Enable");
        slider->setScale9Enabled(scale9);
        // Takes effect only for a nine-slice slider that also names a bar image; in other cases
        // the value is read and not used.
        const float length = json->getFloatValue(options, "length");
        if (isPresent(options, "barFileName")) {
            const LegacyImage bar = imageName(options, "barFileName");
            slider->loadBarTexture(bar.name, bar.type);
            if (scale9) {
                // Only the width is replaced. The height is taken from the slider after its bar
                // has loaded: a length of 200 on a slider 14 high gives 200 by 14.
                slider->setContentSize(kumo::Size(length, slider->getContentSize().height));
            }
        }
        // As with the button, the three ball images share one type because they share one set of
        // options.
        const LegacyImage normal = imageName(options, "ballNormal");
        slider->loadSlidBallTextures(normal.name, imageName(options, "ballPressed").name,
                                     imageName(options, "ballDisabled").name, normal.type);
        slider->setPercent(json->getIntValue(options, "percent"));
        const LegacyImage progress = imageName(options, "progressBarFileName");
        slider->loadProgressBarTexture(progress.name, progress.type);
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Optional keys keep the field's own values, while the text and the two switches for length and
// password are always written.
void WidgetPropertiesReader0250::setPropsForTextFieldFromJsonDictionary(kumo::ui::Widget* widget,
                                                                        const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* field = dynamic_cast<kumo::ui::TextField*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        if (isPresent(options, "placeHolder")) {
            field->setPlaceHolder(json->getStringValue(options, "placeHolder"));
        }
        // Set whether or not the key is present, unlike the placeholder above.
        field->setText(json->getStringValue(options, "text"));
        if (isPresent(options, "fontSize")) {
            field->setFontSize(fontSize(static_cast<float>(json->getIntValue(options, "fontSize"))));
        }
        if (isPresent(options, "fontName")) {
            const std::string font = GUIReader::getInstance()->resolveRootPath(json->getStringValue(options, "fontName"));
            if (!font.empty()) {
                field->setFontName(font);
            }
        }
        kumo::Size touch;
        // The touch size is separate from the content size set in the common step and needs both
        // of its members.
        if (readSize(options, "touchSizeWidth", "touchSizeHeight", &touch)) {
            field->setTouchSize(touch);
        }
        // The limit itself is read only when the switch is on, so a "maxLength" beside a disabled
        // switch has no effect.
        const bool maxLength = json->getBoolValue(options, "maxLengthEnable");
        field->setMaxLengthEnabled(maxLength);
        if (maxLength) {
            field->setMaxLength(json->getIntValue(options, "maxLength"));
        }
        // The replacement text follows the same rule and is read only for password fields.
        const bool password = json->getBoolValue(options, "passwordEnable");
        field->setPasswordEnabled(password);
        if (password) {
            field->setPasswordStyleText(json->getStringValue(options, "passwordStyleText"));
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Also runs for scroll views, which are Layouts too, so a change here affects both kinds of node.
void WidgetPropertiesReader0250::setPropsForLayoutFromJsonDictionary(kumo::ui::Widget* widget,
                                                                     const rapidjson::Value& options) {
    setPropsForWidgetFromJsonDictionary(widget, options);
    if (auto* layout = dynamic_cast<kumo::ui::Layout*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        // For scroll views "clipAble" is not applied, which leaves their clipping as the widget
        // itself set it up.
        if (dynamic_cast<kumo::ui::ScrollView*>(widget) == nullptr) {
            layout->setClippingEnabled(json->getBoolValue(options, "clipAble"));
        }
        const bool scale9 = json->getBoolValue(options, "backGroundScale9Enable");
        layout->setBackGroundImageScale9Enabled(scale9);
        const kumo::Color3B black = kumo::Color3B::BLACK;
        // All three colours get black as the fallback that readColor is given.
        const kumo::Color3B color = readColor(options, "bgColorR", "bgColorG", "bgColorB", black);
        const kumo::Color3B start = readColor(options, "bgStartColorR", "bgStartColorG", "bgStartColorB", black);
        const kumo::Color3B end = readColor(options, "bgEndColorR", "bgEndColorG", "bgEndColorB", black);
        layout->setBackGroundColorVector(
            kumo::Vec2(json->getFloatValue(options, "vectorX"), json->getFloatValue(options, "vectorY")));
        const int opacity = json->getIntValue(options, "bgColorOpacity");
        // The type is chosen first, then the gradient pair and the single colour are both stored.
        // The two calls are overloads of one name, told apart only by their number of arguments.
        layout->setBackGroundColorType(backGroundColorType(json->getIntValue(options, "colorType")));
        layout->setBackGroundColor(start, end);
        layout->setBackGroundColor(color);
        // The opacity is an integer in the layout and is turned into a colour byte before it
        // reaches the widget.
        layout->setBackGroundColorOpacity(toColorByte(opacity));
        const LegacyImage image = imageName(options, "backGroundImage");
        layout->setBackGroundImage(image.name, image.type);
        // The insets come after the image, and only if nine-slice scaling was turned on above.
        if (scale9) {
            layout->setBackGroundImageCapInsets(capInsets(options));
        }
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

// Takes everything from the Layout function first, common properties included, then adds what only
// a scroll view has.
void WidgetPropertiesReader0250::setPropsForScrollViewFromJsonDictionary(kumo::ui::Widget* widget,
                                                                         const rapidjson::Value& options) {
    setPropsForLayoutFromJsonDictionary(widget, options);
    if (auto* scrollView = dynamic_cast<kumo::ui::ScrollView*>(widget)) {
        const JsonHelper* json = JsonHelper::getInstance();
        // The inner size is set after the view's own size, which the Layout step has already
        // applied.
        scrollView->setInnerContainerSize(
            kumo::Size(json->getFloatValue(options, "innerWidth"), json->getFloatValue(options, "innerHeight")));
        // Uses the scroll helper and not the one for loading bars, although both node types name
        // the key "direction".
        scrollView->setDirection(scrollDirection(json->getIntValue(options, "direction")));
        scrollView->setBounceEnabled(json->getBoolValue(options, "bounceEnable"));
    }
    setColorPropsForWidgetFromJsonDictionary(widget, options);
}

}  // namespace studio
