#pragma once

#include "kumo/studio/reader/WidgetReader.h"

namespace studio {

/// Reads the options of a TextBMFont: its font file and string.
class TextBMFontReader : public ReaderInstance<TextBMFontReader, WidgetReader> {
public:
    void setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) override;

protected:
    friend class ReaderInstance<TextBMFontReader, WidgetReader>;
    TextBMFontReader() = default;
};

}  // namespace studio
