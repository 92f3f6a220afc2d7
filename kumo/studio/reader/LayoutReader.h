#pragma once

#include "kumo/studio/reader/WidgetReader.h"

namespace studio {

/// Reads the options of a Layout: size, clipping, background colours and image, and placement type. The base of the scroll, page and list view readers.
class LayoutReader : public ReaderInstance<LayoutReader, WidgetReader> {
public:
    void setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) override;

protected:
    friend class ReaderInstance<LayoutReader, WidgetReader>;
    LayoutReader() = default;
};

}  // namespace studio
