#pragma once

#include "kumo/studio/reader/WidgetReader.h"

namespace studio {

/// Reads the options of a Button: its three images, nine-slice insets and size, and title.
class ButtonReader : public ReaderInstance<ButtonReader, WidgetReader> {
public:
    void setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) override;

protected:
    friend class ReaderInstance<ButtonReader, WidgetReader>;
    ButtonReader() = default;
};

}  // namespace studio
