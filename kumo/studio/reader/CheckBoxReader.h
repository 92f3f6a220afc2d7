#pragma once

#include "kumo/studio/reader/WidgetReader.h"

namespace studio {

/// Reads the options of a CheckBox: its five images (the selected state is not stored).
class CheckBoxReader : public ReaderInstance<CheckBoxReader, WidgetReader> {
public:
    void setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) override;

protected:
    friend class ReaderInstance<CheckBoxReader, WidgetReader>;
    CheckBoxReader() = default;
};

}  // namespace studio
