#pragma once

#include "kumo/studio/reader/WidgetPropertiesReader.h"

namespace studio {

/// The rules of layouts of version 250 and later, and of every binary layout: widgets come
/// from the class registry and their options go to the property reader registered under
/// the class name followed by "Reader".
class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    static WidgetPropertiesReader0300* create();

    kumo::ui::Widget* createWidget(const rapidjson::Value& document, const char* directory,
                                   const char* fileName) override;
    kumo::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& node) override;
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, kumo::ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& classType, kumo::ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;
    kumo::ui::Widget* createWidgetFromBinary(const KsbLoader* loader, const KsbNode* root,
                                             const char* fileName) override;
    kumo::ui::Widget* widgetFromBinary(const KsbLoader* loader, const KsbNode* node) override;
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, kumo::ui::Widget* widget,
                                        const KsbLoader* loader, const KsbNode* options) override;
    /// Custom classes of binary layouts have nothing of their own to read.
    virtual void setPropsForAllCustomWidgetFromBinary(const std::string& classType, kumo::ui::Widget* widget,
                                                      const KsbLoader* loader, const KsbNode* options);

protected:
    WidgetPropertiesReader0300() = default;
};

}  // namespace studio
