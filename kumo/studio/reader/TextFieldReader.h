#pragma once

#include "kumo/studio/reader/WidgetReader.h"

namespace studio {

/// Reads the options of a TextField: placeholder, text, font, touch size, maximum length
/// and password mode.
class TextFieldReader : public ReaderInstance<TextFieldReader, WidgetReader> {
public:
    void setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) override;

protected:
    friend class ReaderInstance<TextFieldReader, WidgetReader>;
    TextFieldReader() = default;
};

}  // namespace studio
