#pragma once

#include "kumo/studio/reader/WidgetReader.h"

namespace studio {

/// Reads the options of a TextAtlas: its string and character map.
class TextAtlasReader : public ReaderInstance<TextAtlasReader, WidgetReader> {
public:
    void setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) override;

protected:
    friend class ReaderInstance<TextAtlasReader, WidgetReader>;
    TextAtlasReader() = default;
};

}  // namespace studio
