#pragma once

#include "kumo/ui/Text.h"
#include "kumo/ui/Widget.h"

#include <functional>
#include <string>

namespace kumo::ui {

class UIKMTextField;

/// Text input: a tap opens the keyboard and typed text shows in the field, optionally
/// limited in characters and shown as a password. What the keyboard did is reported on
/// the next frame, in the order attach, detach, insert, delete.
class TextField : public Widget {
public:
    enum class EventType : std::int32_t { ATTACH_WITH_IME, DETACH_WITH_IME, INSERT_TEXT, DELETE_BACKWARD };
    using TextFieldCallback = std::function<void(Ref*, EventType)>;

    static TextField* create();

    std::string getDescription() const override;
    bool init() override;

    void setPlaceHolder(const std::string& value);
    const std::string& getPlaceHolder() const;
    /// An existing font file makes the field TrueType; any other name is a system font.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(int size);
    int getFontSize() const { return _fontSize; }
    /// The touch area used instead of the content size while it is enabled.
    void setTouchSize(const Size& size);
    Size getTouchSize() const { return Size(_touchWidth, _touchHeight); }
    void setTouchAreaEnabled(bool enabled) { _useTouchArea = enabled; }
    /// The input, cut to the length limit at whole characters.
    void setText(const std::string& text);
    const std::string& getStringValue() const;
    void setMaxLengthEnabled(bool enabled);
    bool isMaxLengthEnabled() const;
    /// Applied at once to the input there is.
    void setMaxLength(int length);
    int getMaxLength() const;
    void setPasswordEnabled(bool enabled);
    bool isPasswordEnabled() const;
    void setPasswordStyleText(const char* styleText);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }
    /// Called with what the keyboard did, one frame later.
    void addEventListener(const TextFieldCallback& callback) { _eventCallback = callback; }
    /// Closes the keyboard.
    void didNotSelectSelf();

    bool hitTest(const Vec2& worldPoint) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    UIKMTextField* getRenderer() const { return _textFieldRenderer; }

    void onEnter() override;
    void update(float dt) override;

protected:
    TextField() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    /// The renderer's size becomes the content size; refit at the next draw.
    void rendererChanged();
    void sendEvent(EventType type);

    UIKMTextField* _textFieldRenderer = nullptr;
    float _touchWidth = 0.0f;
    float _touchHeight = 0.0f;
    bool _useTouchArea = false;
    TextFieldCallback _eventCallback;
    std::string _passwordStyleText;
    bool _textFieldRendererAdaptDirty = true;
    std::string _fontName = "Helvetica";
    int _fontSize = 10;
    Text::Type _fontType = Text::Type::SYSTEM;
};

}  // namespace kumo::ui
