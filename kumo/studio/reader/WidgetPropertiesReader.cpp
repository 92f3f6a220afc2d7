/*
 * Supplies the steps that the layout reading generations share, from a parsed document to a
 * finished widget tree. buildFromDocument loads the sprite sheets first, records the design size,
 * lets the subclass build the tree through the virtual widgetFromJsonDictionary, and hands the
 * result to the timelines last. Subclasses call back into the helpers here to map class names,
 * create widgets, find property readers and attach children. The file name and the widget count
 * are shared by the whole load: the name feeds the log lines, and once the count passes the limit
 * the entire tree is dropped.
 */
#include "kumo/studio/reader/WidgetPropertiesReader.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/ObjectFactory.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/studio/reader/ReaderValues.h"
#include "kumo/studio/reader/WidgetReaderProtocol.h"
#include "kumo/studio/timeline/ActionManagerEx.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/CheckBox.h"
#include "kumo/ui/ImageView.h"
#include "kumo/ui/ListView.h"
#include "kumo/ui/LoadingBar.h"
#include "kumo/ui/PageView.h"
#include "kumo/ui/ScrollView.h"
#include "kumo/ui/Slider.h"
#include "kumo/ui/Text.h"
#include "kumo/ui/TextAtlas.h"
#include "kumo/ui/TextBMFont.h"
#include "kumo/ui/TextField.h"

#include <utility>

namespace studio {

// The match is exact and case-sensitive, and one pass is enough because no current name is itself
// a legacy name. Mapping a name twice therefore gives the same result: "TextArea" becomes "Text",
// and "Text" stays "Text".
std::string WidgetPropertiesReader::getGUIClassName(const std::string& name) const {
    static const std::pair<const char*, const char*> kLegacyNames[] = {
        {"Panel", "Layout"},          {"TextArea", "Text"},         {"TextButton", "Button"},
        {"Label", "Text"},            {"LabelAtlas", "TextAtlas"},  {"LabelBMFont", "TextBMFont"},
    };
    for (const auto& [legacy, current] : kLegacyNames) {
        if (name == legacy) {
            return current;
        }
    }
    return name;
}

// The node is counted before its class is looked up, so unknown classes use up the limit too.
kumo::ui::Widget* WidgetPropertiesReader::createGUI(const std::string& className) {
    if (!admitWidget()) {
        return nullptr;
    }
    const std::string name = getGUIClassName(className);
    kumo::Ref* object = kumo::ObjectFactory::getInstance()->createObject(name);
    // The cast gives null both for an unregistered class and for a registered object that is not a
    // widget, so one test covers both. The log shows the name as the layout spells it, not the
    // mapped one.
    auto* widget = dynamic_cast<kumo::ui::Widget*>(object);
    if (widget == nullptr) {
        kumo::log("studio: layout %s names the unknown widget class \"%s\"; the node and its children are skipped",
                  _fileName.c_str(), className.c_str());
    }
    return widget;
}

// The counter stops at one past the limit. Call 4096 is admitted, call 4097 raises the count to
// 4097, logs and refuses, and later calls leave at the first test without logging or counting.
bool WidgetPropertiesReader::admitWidget() {
    if (_widgetsMade > kMaxWidgets) {
        return false;
    }
    if (++_widgetsMade > kMaxWidgets) {
        kumo::log("studio: layout %s makes more than %d widgets; it is refused", _fileName.c_str(), kMaxWidgets);
        return false;
    }
    return true;
}

// Going past the limit refuses the whole layout instead of returning a tree with some widgets left
// out.
kumo::ui::Widget* WidgetPropertiesReader::withinWidgetLimit(kumo::ui::Widget* root) const {
    // The widgets made so far are autoreleased: dropping the root frees them.
    return _widgetsMade > kMaxWidgets ? nullptr : root;
}

// The cast makes a registered object that is no property reader come back as null, just like an
// unregistered name.
WidgetReaderProtocol* WidgetPropertiesReader::createWidgetReaderProtocol(const std::string& readerName) const {
    return dynamic_cast<WidgetReaderProtocol*>(kumo::ObjectFactory::getInstance()->createObject(readerName));
}

// The legacy name is mapped first, so "LabelBMFont" gives "TextBMFontReader". The name is only
// composed here; whether such a reader is registered shows in createWidgetReaderProtocol.
std::string WidgetPropertiesReader::getWidgetReaderClassName(const std::string& className) const {
    return getGUIClassName(className) + "Reader";
}

// Works from the object's real type, so a class derived from Button gets "ButtonReader" even if
// its own name is in no table.
std::string WidgetPropertiesReader::getWidgetReaderClassName(kumo::ui::Widget* widget) const {
    if (widget == nullptr) {
        return "";
    }
    // Most specific first: a ListView is a ScrollView is a Layout, a TextAtlas is no Text.
    if (dynamic_cast<kumo::ui::Button*>(widget) != nullptr) {
        return "ButtonReader";
    }
    if (dynamic_cast<kumo::ui::CheckBox*>(widget) != nullptr) {
        return "CheckBoxReader";
    }
    if (dynamic_cast<kumo::ui::ImageView*>(widget) != nullptr) {
        return "ImageViewReader";
    }
    if (dynamic_cast<kumo::ui::TextAtlas*>(widget) != nullptr) {
        return "TextAtlasReader";
    }
    if (dynamic_cast<kumo::ui::TextBMFont*>(widget) != nullptr) {
        return "TextBMFontReader";
    }
    if (dynamic_cast<kumo::ui::Text*>(widget) != nullptr) {
        return "TextReader";
    }
    if (dynamic_cast<kumo::ui::LoadingBar*>(widget) != nullptr) {
        return "LoadingBarReader";
    }
    if (dynamic_cast<kumo::ui::Slider*>(widget) != nullptr) {
        return "SliderReader";
    }
    if (dynamic_cast<kumo::ui::TextField*>(widget) != nullptr) {
        return "TextFieldReader";
    }
    // ListView and PageView must stay above ScrollView, and ScrollView above Layout, or the
    // broader test would take them first.
    if (dynamic_cast<kumo::ui::ListView*>(widget) != nullptr) {
        return "ListViewReader";
    }
    if (dynamic_cast<kumo::ui::PageView*>(widget) != nullptr) {
        return "PageViewReader";
    }
    if (dynamic_cast<kumo::ui::ScrollView*>(widget) != nullptr) {
        return "ScrollViewReader";
    }
    if (dynamic_cast<kumo::ui::Layout*>(widget) != nullptr) {
        return "LayoutReader";
    }
    return "WidgetReader";
}

void WidgetPropertiesReader::setAnchorPointForWidget(kumo::ui::Widget* widget, const rapidjson::Value& options) const {
    applyAnchorPoint(widget, options);
}

kumo::ui::Widget* WidgetPropertiesReader::buildFromDocument(const rapidjson::Value& document, const char* directory,
                                                            const char* fileName) {
    const JsonHelper* json = JsonHelper::getInstance();
    // Set before anything is built, because the log lines and the custom property parsing below
    // this call read both.
    _filePath = directory != nullptr ? directory : "";
    _fileName = fileName != nullptr ? fileName : "";
    GUIReader* guiReader = GUIReader::getInstance();
    // The sheets go into the frame cache before the tree is built, since widgets may name their
    // images by sprite frame. Entries that are not strings or do not resolve to a path are passed
    // over.
    const int sheets = json->getArrayCount(document, "textures");
    for (int i = 0; i < sheets; ++i) {
        const rapidjson::Value& entry = json->getSubDictionary(document, "textures", i);
        if (!entry.IsString()) {
            continue;
        }
        const std::string sheet = guiReader->resolveLayoutPath(entry.GetString());
        if (!sheet.empty()) {
            kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        }
    }
    const float width = json->getFloatValue(document, "designWidth");
    const float height = json->getFloatValue(document, "designHeight");
    // Both sides must be positive for the document's design size to count; a width of 960 with a
    // height of 0 stores the window size instead.
    if (width > 0.0f && height > 0.0f) {
        guiReader->storeFileDesignSize(fileName, kumo::Size(width, height));
    } else {
        guiReader->storeFileDesignSize(fileName, kumo::Director::getInstance()->getWinSize());
    }
    const rapidjson::Value& tree = json->getSubDictionary(document, "widgetTree");
    // The virtual call lets the generation in use build the tree. A missing tree, a root that
    // could not be made and a layout over the limit all end as null here.
    kumo::ui::Widget* widget = json->isValid(tree) ? withinWidgetLimit(widgetFromJsonDictionary(tree)) : nullptr;
    if (widget == nullptr) {
        kumo::log("studio: layout %s has no usable widget tree", fileName);
        return nullptr;
    }
    // Only a root Layout whose size is still zero is resized; a root of another type, or one with
    // its own size, is left as read.
    if (widget->getContentSize().equals(kumo::Size::ZERO) && dynamic_cast<kumo::ui::Layout*>(widget) != nullptr) {
        widget->setContentSize(kumo::Size(width, height));
    }
    // Runs last because the timelines are given the finished root, so a layout refused above never
    // registers any.
    studio::ActionManagerEx::getInstance()->initWithDictionary(fileName, json->getSubDictionary(document, "animation"),
                                                               widget);
    return widget;
}

// With null or empty text the document stays a JSON null and the class's parser is still called,
// so it must cope with options that are not an object.
void WidgetPropertiesReader::applyCustomProperty(const std::string& classType, kumo::ui::Widget* widget,
                                                 const char* text) {
    rapidjson::Document custom;
    if (text != nullptr && text[0] != '\0') {
        JsonHelper::getInstance()->parse(custom, text, _filePath + " (custom property of " + classType + ")");
    }
    setPropsForAllCustomWidgetFromJsonDictionary(classType, widget, custom);
}

// The page view and list view tests come before the Layout test, because a list view is a Layout
// as well and would otherwise get its items through plain addChild.
void WidgetPropertiesReader::attachChild(kumo::ui::Widget* parent, kumo::ui::Widget* child) {
    if (auto* pageView = dynamic_cast<kumo::ui::PageView*>(parent)) {
        if (auto* page = dynamic_cast<kumo::ui::Layout*>(child)) {
            pageView->addPage(page);
        } else {
            kumo::log("studio: a page view's page must be a Layout; the %s child is skipped",
                      child->getDescription().c_str());
        }
    } else if (auto* listView = dynamic_cast<kumo::ui::ListView*>(parent)) {
        listView->pushBackCustomItem(child);
    } else if (dynamic_cast<kumo::ui::Layout*>(parent) != nullptr) {
        parent->addChild(child);
    } else {
        // Under a leaf widget, positions count from the parent's anchor, not its corner.
        if (child->getPositionType() == kumo::ui::Widget::PositionType::PERCENT) {
            kumo::Vec2 percent = child->getPositionPercent();
            percent += parent->getAnchorPoint();
            child->setPositionPercent(percent);
        }
        // Uses the parent's anchor and size, so these must be set before its children are
        // attached. Under a 100 by 40 parent anchored at its middle, a child at (10, -5) moves to
        // (60, 15).
        kumo::Vec2 position = child->getPosition();
        position += parent->getAnchorPointInPoints();
        child->setPosition(position);
        parent->addChild(child);
    }
}

}  // namespace studio
