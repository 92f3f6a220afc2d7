#pragma once

#include "kumo/foundation/Ref.h"

#include <rapidjson/document.h>

#include <string>

namespace kumo::ui {
class Widget;
}

namespace studio {

class KsbLoader;
class KsbNode;
class WidgetReaderProtocol;

/// One generation of layout reading rules, made for one load and released after it.
class WidgetPropertiesReader : public kumo::Ref {
public:
    /// The most widgets one layout may make: a layout that asks for more is refused.
    static constexpr int kMaxWidgets = 4096;

    ~WidgetPropertiesReader() override = default;

    /// The layout's root widget from a parsed JSON layout, or null.
    virtual kumo::ui::Widget* createWidget(const rapidjson::Value& document, const char* directory,
                                           const char* fileName) = 0;
    /// The widget of one widget node with its subtree, or null.
    virtual kumo::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& node) = 0;
    virtual void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, kumo::ui::Widget* widget,
                                                        const rapidjson::Value& options) = 0;
    /// Hands a custom class's properties to the parser registered for the class, if any.
    virtual void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, kumo::ui::Widget* widget,
                                                              const rapidjson::Value& customOptions) = 0;
    /// The layout's root widget from the root node of a binary layout, or null.
    virtual kumo::ui::Widget* createWidgetFromBinary(const KsbLoader* loader, const KsbNode* root,
                                                     const char* fileName) = 0;
    virtual kumo::ui::Widget* widgetFromBinary(const KsbLoader* loader, const KsbNode* node) = 0;
    virtual void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, kumo::ui::Widget* widget,
                                                const KsbLoader* loader, const KsbNode* options) = 0;

protected:
    WidgetPropertiesReader() = default;

    /// The class name a legacy name stands for ("Panel" is "Layout", ...); others unchanged.
    std::string getGUIClassName(const std::string& name) const;
    /// A new widget of the (mapped) class from the class registry; null, with a log line,
    /// for a class that is not registered or not a widget, and past the widget limit.
    kumo::ui::Widget* createGUI(const std::string& className);
    /// Counts a widget the layout is about to make: false, with a log line the first time,
    /// once the layout asks for more than kMaxWidgets.
    bool admitWidget();
    /// The root built, or null when the layout asked for more widgets than it may make.
    kumo::ui::Widget* withinWidgetLimit(kumo::ui::Widget* root) const;
    /// The property reader registered under the name, or null.
    WidgetReaderProtocol* createWidgetReaderProtocol(const std::string& readerName) const;
    /// The (mapped) class name followed by "Reader".
    std::string getWidgetReaderClassName(const std::string& className) const;
    /// The reader name for the widget's type; "WidgetReader" for other widgets, "" for null.
    std::string getWidgetReaderClassName(kumo::ui::Widget* widget) const;
    /// The anchor from "anchorPointX" and "anchorPointY"; a missing one keeps its coordinate.
    void setAnchorPointForWidget(kumo::ui::Widget* widget, const rapidjson::Value& options) const;

    /// The steps both generations share: sprite sheets, design size, the root from
    /// "widgetTree", the size of an empty root Layout, and the timelines.
    kumo::ui::Widget* buildFromDocument(const rapidjson::Value& document, const char* directory, const char* fileName);
    /// Parses a custom class's "customProperty" text and hands it on.
    void applyCustomProperty(const std::string& classType, kumo::ui::Widget* widget, const char* text);
    /// Adds a child built from a layout to its parent: as a page, a list item, a Layout
    /// child, or, under a leaf widget, offset by the parent's anchor.
    static void attachChild(kumo::ui::Widget* parent, kumo::ui::Widget* child);

    std::string _filePath;
    /// The layout file being read, as its loader was given it: for log lines.
    std::string _fileName;
    int _widgetsMade = 0;
};

}  // namespace studio
