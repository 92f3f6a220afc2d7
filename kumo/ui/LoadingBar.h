#pragma once

#include "kumo/ui/Widget.h"

#include <string>

namespace kumo::ui {

/// A bar image cut to a percentage, growing from the left or from the right edge.
class LoadingBar : public Widget {
public:
    enum class Direction : std::int32_t { LEFT, RIGHT };

    static LoadingBar* create();

    std::string getDescription() const override;

    /// An empty name is ignored; the bar is fitted at once.
    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);
    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    /// 0 to 100; other values are ignored. A value set before the bar has a length is
    /// applied once it has one.
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }

    /// Refused while nine-sliced.
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override { return _barRenderer; }
    Size getVirtualRendererSize() const override { return _barRendererTextureSize; }

protected:
    LoadingBar() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    /// Scales and places the bar for the widget's size, then cuts it to the percent.
    void barRendererScaleChangedWithSize();
    /// Cuts the bar to the stored percent once it has a length.
    void applyPercent();

    Direction _direction = Direction::LEFT;
    float _percent = 100.0f;
    float _totalLength = 0.0f;
    Node* _barRenderer = nullptr;
    TextureResType _renderBarTexType = TextureResType::LOCAL;
    Size _barRendererTextureSize;
    bool _scale9Enabled = false;
    Rect _capInsets;
    std::string _textureFile;
    bool _barRendererAdaptDirty = true;
};

}  // namespace kumo::ui
