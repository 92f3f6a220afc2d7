/*
 * Declares a concrete reader that can be used through the WidgetPropertiesReader interface, with
 * entry points for both JSON and binary layouts. Beside the overrides stands a family of setters
 * with one shared signature: a widget, the JSON options to read, and no return value. Because they
 * return nothing, a caller cannot learn from them whether an option was found or used.
 */
#pragma once

#include "kumo/studio/reader/WidgetPropertiesReader.h"

namespace studio {

/// The rules of JSON layouts older than version 250: a fixed list of class names, widgets
/// made directly and their options read by one function per class. Binary layouts never
/// use these rules.
class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
public:
    // The constructor is protected, so code outside the class hierarchy has to come through here
    // to get an instance.
    static WidgetPropertiesReader0250* create();

    kumo::ui::Widget* createWidget(const rapidjson::Value& document, const char* directory,
                                   const char* fileName) override;
    kumo::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& node) override;
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, kumo::ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, kumo::ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;
    // The binary entry points stay callable through a base class pointer, so choosing the right
    // reader for a binary layout is the caller's job; the type system does not prevent the call.
    kumo::ui::Widget* createWidgetFromBinary(const KsbLoader* loader, const KsbNode* root,
                                             const char* fileName) override;
    kumo::ui::Widget* widgetFromBinary(const KsbLoader* loader, const KsbNode* node) override;
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, kumo::ui::Widget* widget,
                                        const KsbLoader* loader, const KsbNode* options) override;

    // The setters are virtual, so a subclass can replace the handling of one widget class and keep
    // the rest. Each takes the base Widget type, so the compiler cannot notice when a widget of
    // another class is passed.
    virtual void setPropsForWidgetFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setColorPropsForWidgetFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForButtonFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForCheckBoxFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForImageViewFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelAtlasFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelBMFontFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLoadingBarFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForSliderFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForTextFieldFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLayoutFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForScrollViewFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options);

protected:
    WidgetPropertiesReader0250() = default;
};

}  // namespace studio
