#pragma once

#include "kumo/scene/text/TextAlignment.h"
#include "kumo/ui/Widget.h"

#include <string>

namespace kumo {
class Label;
}

namespace kumo::ui {

/// A text in a TrueType file or a system font, optionally growing while pressed. A font
/// name that is an existing file is TrueType; any other name is a system font.
class Text : public Widget {
public:
    enum class Type : std::int32_t { SYSTEM, TTF };

    static Text* create();
    static Text* create(const std::string& text, const std::string& fontName, int fontSize);

    std::string getDescription() const override;
    bool init() override;
    virtual bool init(const std::string& text, const std::string& fontName, int fontSize);

    void setString(const std::string& text);
    const std::string& getString() const;
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    Type getType() const { return _type; }
    /// Negative sides count as 0.
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }

    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    Label* getLabelRenderer() const { return _labelRenderer; }

protected:
    Text() = default;

    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override {}
    void updateFlippedX() override;
    void updateFlippedY() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    /// The label's size becomes the content size; refit at the next draw.
    void labelChanged();
    /// The label's scale with the widget's flip.
    void setLabelScale(float scaleX, float scaleY);

    bool _touchScaleChangeEnabled = false;
    float _normalScaleValueX = 1.0f;
    float _normalScaleValueY = 1.0f;
    std::string _fontName = "Helvetica";
    int _fontSize = 10;
    float _onSelectedScaleOffset = 0.5f;
    Label* _labelRenderer = nullptr;
    bool _labelRendererAdaptDirty = true;
    Type _type = Type::SYSTEM;
};

}  // namespace kumo::ui
