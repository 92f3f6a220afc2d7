#pragma once

#include "kumo/ui/Widget.h"

#include <string>

namespace kumo {
class Label;
}

namespace kumo::ui {

/// A text in a bitmap font. A text given before the font file shows once the font arrives.
class TextBMFont : public Widget {
public:
    static TextBMFont* create();

    std::string getDescription() const override;

    /// An empty name is ignored.
    void setFntFile(const std::string& fileName);
    void setString(const std::string& value);
    const std::string& getString() const { return _stringValue; }

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    Label* getLabelRenderer() const { return _labelBMFontRenderer; }

protected:
    TextBMFont() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Label* _labelBMFontRenderer = nullptr;
    bool _fntFileHasInit = false;
    std::string _fntFileName;
    std::string _stringValue;
    bool _labelBMFontRendererAdaptDirty = true;
};

}  // namespace kumo::ui
