#pragma once

#include "kumo/ui/Widget.h"

#include <string>

namespace kumo {
class Label;
}

namespace kumo::ui {

/// A text of fixed-size glyph cells cut from one image (a char map).
class TextAtlas : public Widget {
public:
    static TextAtlas* create();

    std::string getDescription() const override;

    /// The first byte of startCharMap is the character of the first cell.
    void setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth, int itemHeight,
                     const std::string& startCharMap);
    void setString(const std::string& value);
    const std::string& getString() const { return _stringValue; }

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    Label* getLabelRenderer() const { return _labelAtlasRenderer; }

protected:
    TextAtlas() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    Label* _labelAtlasRenderer = nullptr;
    std::string _stringValue;
    std::string _charMapFileName;
    int _itemWidth = 0;
    int _itemHeight = 0;
    std::string _startCharMap;
    bool _labelAtlasRendererAdaptDirty = true;
};

}  // namespace kumo::ui
