#pragma once

#include <rapidjson/document.h>

namespace kumo::ui {
class Widget;
}

namespace studio {

class KsbLoader;
class KsbNode;

/// What the layout loader asks of a property reader: apply a widget node's options, given
/// as JSON or as the options node of a binary layout.
class WidgetReaderProtocol {
public:
    virtual ~WidgetReaderProtocol() = default;

    virtual void setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) = 0;
};

}  // namespace studio
