#pragma once

#include "kumo/studio/reader/WidgetReader.h"

namespace studio {

/// Reads the options of an ImageView: its image and nine-slice size and insets.
class ImageViewReader : public ReaderInstance<ImageViewReader, WidgetReader> {
public:
    void setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) override;

protected:
    friend class ReaderInstance<ImageViewReader, WidgetReader>;
    ImageViewReader() = default;
};

}  // namespace studio
