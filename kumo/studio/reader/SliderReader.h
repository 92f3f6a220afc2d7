#pragma once

#include "kumo/studio/reader/WidgetReader.h"

namespace studio {

/// Reads the options of a Slider: its bar, ball and progress images, length and percent.
class SliderReader : public ReaderInstance<SliderReader, WidgetReader> {
public:
    void setPropsFromJsonDictionary(kumo::ui::Widget* widget, const rapidjson::Value& options) override;
    void setPropsFromBinary(kumo::ui::Widget* widget, const KsbLoader* loader, const KsbNode* options) override;

protected:
    friend class ReaderInstance<SliderReader, WidgetReader>;
    SliderReader() = default;
};

}  // namespace studio
