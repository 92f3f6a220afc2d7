#pragma once

#include "kumo/studio/reader/WidgetReader.h"

namespace studio {

/// Reads the options of a LoadingBar: its image, nine-slice insets, direction and percent.
class LoadingBarReader : public ReaderInstance<LoadingBarReader, WidgetReader> {
public:
    void setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) override;

protected:
    friend class ReaderInstance<LoadingBarReader, WidgetReader>;
    LoadingBarReader() = default;
};

}  // namespace studio
