#pragma once

#include "kumo/studio/reader/LayoutReader.h"

namespace studio {

/// Reads the options of a ScrollView: the Layout options, then its inner size, direction and bounce.
class ScrollViewReader : public ReaderInstance<ScrollViewReader, LayoutReader> {
public:
    void setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) override;

protected:
    friend class ReaderInstance<ScrollViewReader, LayoutReader>;
    ScrollViewReader() = default;
};

}  // namespace studio
