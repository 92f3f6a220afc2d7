#pragma once

#include "kumo/foundation/Color3B.h"
#include "kumo/ui/Text.h"
#include "kumo/ui/Widget.h"

#include <string>

namespace kumo {
class Label;
}

namespace kumo::ui {

/// A push button: normal, pressed and disabled images (plain or nine-sliced) under a
/// title. Without a pressed image the normal one grows a little (or turns grey, nine-sliced)
/// while pressed. Only the normal image sizes the button.
class Button : public Widget {
public:
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);

    std::string getDescription() const override;

    bool init() override;
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disableImage, TextureResType texType);

    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureResType texType = TextureResType::LOCAL);
    /// An empty name is ignored.
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }

    virtual void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    /// Zoom the images while pressed.
    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }

    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    /// Stored truncated to an integer; a system font gets the size as given.
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return static_cast<float>(_fontSize); }
    /// An existing font file makes the title TrueType; any other name is a system font.
    void setTitleFontName(const std::string& fontName);
    const std::string& getTitleFontName() const { return _fontName; }

    /// Refused while nine-sliced.
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;

    Node* getNormalRenderer() const { return _buttonNormalRenderer; }
    Node* getPressedRenderer() const { return _buttonClickedRenderer; }
    Node* getDisabledRenderer() const { return _buttonDisableRenderer; }
    Label* getTitleRenderer() const { return _titleRenderer; }

protected:
    Button();

    void onSizeChanged() override;
    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void updateFlippedX() override;
    void updateFlippedY() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    /// Loads one state's image into its renderer; the size it got.
    Size loadInto(Node* renderer, const std::string& name, TextureResType texType, const Rect& capInsets);
    /// Fits one image to the button; normal and pressed keep the scales they got.
    void adaptRenderer(Node* renderer, const Size& textureSize, float* scaleX, float* scaleY);
    /// A scale given to a nine-slice image, with the flip the button shows.
    void setImageScale(Node* image, float scaleX, float scaleY);

    Node* _buttonNormalRenderer = nullptr;
    Node* _buttonClickedRenderer = nullptr;
    Node* _buttonDisableRenderer = nullptr;
    Label* _titleRenderer = nullptr;
    std::string _normalFileName;
    std::string _clickedFileName;
    std::string _disabledFileName;
    bool _scale9Enabled = false;
    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;
    TextureResType _normalTexType = TextureResType::LOCAL;
    TextureResType _pressedTexType = TextureResType::LOCAL;
    TextureResType _disabledTexType = TextureResType::LOCAL;
    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;
    bool _pressedActionEnabled = false;
    float _normalTextureScaleXInSize = 1.0f;
    float _normalTextureScaleYInSize = 1.0f;
    float _pressedTextureScaleXInSize = 1.0f;
    float _pressedTextureScaleYInSize = 1.0f;
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    bool _normalTextureAdaptDirty = true;
    bool _pressedTextureAdaptDirty = true;
    bool _disabledTextureAdaptDirty = true;
    std::string _fontName = "Helvetica";
    int _fontSize = 10;
    Text::Type _type = Text::Type::SYSTEM;
};

}  // namespace kumo::ui
