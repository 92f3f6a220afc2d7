#pragma once

#include "kumo/studio/reader/ScrollViewReader.h"

namespace studio {

/// Reads the options of a ListView: the ScrollView options, then its direction, gravity and item margin.
class ListViewReader : public ReaderInstance<ListViewReader, ScrollViewReader> {
public:
    void setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) override;

protected:
    friend class ReaderInstance<ListViewReader, ScrollViewReader>;
    ListViewReader() = default;
};

}  // namespace studio
