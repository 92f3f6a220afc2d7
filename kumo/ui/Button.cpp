/*
 * Draws a button from three image renderers (normal, pressed, disabled) and a title label. Loading
 * an image records its name, type and natural size and marks it for fitting; `adaptRenderers`
 * later fits the marked images to the content size and keeps the resulting scales. The press-state
 * methods choose which image shows and zoom around those kept scales. `_scale9Enabled` decides
 * whether the renderers are plain sprites or nine-slice sprites, and the casts throughout rely on
 * all three matching it.
 */
#include "kumo/ui/Button.h"

#include "kumo/foundation/NumberUtils.h"

#include "kumo/extension/Scale9Sprite.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/scene/actions/ScaleTo.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/text/Label.h"
#include "kumo/ui/ImageRenderer.h"

#include <cmath>
#include <new>

namespace kumo::ui {

namespace {

// Images lie below the title, and both have negative orders.
constexpr int kImageZ = -2;
constexpr int kTitleZ = -1;
constexpr int kRendererTag = -1;
constexpr float kZoomDuration = 0.05f;
// Added to the fitted scale, not multiplied: a scale of 1.0 becomes 1.1, and 0.5 becomes 0.6.
constexpr float kPressedZoom = 0.1f;
// Marks the press on a nine-slice button that has no pressed image, in place of the zoom.
const Color3B kPressedGrey(166, 166, 166);

}  // namespace

Button::Button() { setTouchEnabled(true); }

Button* Button::create() {
    auto* button = new (std::nothrow) Button();
    if (button != nullptr && button->init()) {
        button->autorelease();
        return button;
    }
    // Deleting null does nothing, so this one path serves both a failed allocation and a failed
    // `init`.
    delete button;
    return nullptr;
}

Button* Button::create(const std::string& normalImage, const std::string& selectedImage,
                       const std::string& disableImage, TextureResType texType) {
    auto* button = new (std::nothrow) Button();
    if (button != nullptr && button->init(normalImage, selectedImage, disableImage, texType)) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

bool Button::init() { return Widget::init(); }

bool Button::init(const std::string& normalImage, const std::string& selectedImage,
                  const std::string& disableImage, TextureResType texType) {
    if (!Widget::init()) {
        return false;
    }
    // The renderers must exist by now, as loading writes straight into them.
    loadTextures(normalImage, selectedImage, disableImage, texType);
    return true;
}

std::string Button::getDescription() const { return "Button"; }

void Button::initRenderer() {
    // The images start as plain sprites, matching a button that is not nine-slice;
    // `setScale9Enabled` replaces them when the mode changes.
    _buttonNormalRenderer = Sprite::create();
    _buttonClickedRenderer = Sprite::create();
    _buttonDisableRenderer = Sprite::create();
    _titleRenderer = Label::create();
    _titleRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_buttonNormalRenderer, kImageZ, kRendererTag);
    addProtectedChild(_buttonClickedRenderer, kImageZ, kRendererTag);
    addProtectedChild(_buttonDisableRenderer, kImageZ, kRendererTag);
    addProtectedChild(_titleRenderer, kTitleZ, kRendererTag);
}

// Images

void Button::loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                          TextureResType texType) {
    loadTextureNormal(normal, texType);
    loadTexturePressed(selected, texType);
    loadTextureDisabled(disabled, texType);
}

// Loads an image into a renderer and returns its natural size. The flips are applied again
// afterwards because the renderer may be a fresh one from `setScale9Enabled`. They touch all three
// renderers, so all three must already be of the current kind.
Size Button::loadInto(Node* renderer, const std::string& name, TextureResType texType, const Rect& capInsets) {
    loadImageRenderer(renderer, _scale9Enabled, name, texType, capInsets);
    const Size size = renderer->getContentSize();
    updateFlippedX();
    updateFlippedY();
    return size;
}

void Button::loadTextureNormal(const std::string& normal, TextureResType texType) {
    // An empty name keeps the current image, so callers can pass only the images they have.
    if (normal.empty()) {
        return;
    }
    _normalFileName = normal;
    _normalTexType = texType;
    _normalTextureSize = loadInto(_buttonNormalRenderer, normal, texType, _capInsetsNormal);
    // Only the normal image feeds the content size; the pressed and disabled ones are fitted to
    // whatever size results.
    updateContentSizeWithTextureSize(_normalTextureSize);
    _normalTextureLoaded = true;
    // The fitting itself waits for `adaptRenderers`.
    _normalTextureAdaptDirty = true;
}

void Button::loadTexturePressed(const std::string& selected, TextureResType texType) {
    if (selected.empty()) {
        return;
    }
    _clickedFileName = selected;
    _pressedTexType = texType;
    _pressedTextureSize = loadInto(_buttonClickedRenderer, selected, texType, _capInsetsPressed);
    // This flag selects the pressed look: with an image the renderers are swapped, without one the
    // normal image is zoomed or greyed.
    _pressedTextureLoaded = true;
    _pressedTextureAdaptDirty = true;
}

void Button::loadTextureDisabled(const std::string& disabled, TextureResType texType) {
    if (disabled.empty()) {
        return;
    }
    _disabledFileName = disabled;
    _disabledTexType = texType;
    _disabledTextureSize = loadInto(_buttonDisableRenderer, disabled, texType, _capInsetsDisabled);
    _disabledTextureLoaded = true;
    _disabledTextureAdaptDirty = true;
}

void Button::setCapInsets(const Rect& capInsets) {
    setCapInsetsNormalRenderer(capInsets);
    setCapInsetsPressedRenderer(capInsets);
    setCapInsetsDisabledRenderer(capInsets);
}

void Button::setCapInsetsNormalRenderer(const Rect& capInsets) {
    // Kept even for plain sprites, which have no insets, so that `setScale9Enabled` can apply them
    // after a later switch.
    _capInsetsNormal = capInsets;
    if (_scale9Enabled) {
        static_cast<extension::Scale9Sprite*>(_buttonNormalRenderer)->setCapInsets(capInsets);
    }
}

void Button::setCapInsetsPressedRenderer(const Rect& capInsets) {
    _capInsetsPressed = capInsets;
    if (_scale9Enabled) {
        static_cast<extension::Scale9Sprite*>(_buttonClickedRenderer)->setCapInsets(capInsets);
    }
}

void Button::setCapInsetsDisabledRenderer(const Rect& capInsets) {
    _capInsetsDisabled = capInsets;
    if (_scale9Enabled) {
        static_cast<extension::Scale9Sprite*>(_buttonDisableRenderer)->setCapInsets(capInsets);
    }
}

void Button::setScale9Enabled(bool enabled) {
    // Returning here spares an unchanged mode the rebuilding of all the renderers.
    if (enabled == _scale9Enabled) {
        return;
    }
    _brightStyle = BrightStyle::NONE;
    _scale9Enabled = enabled;
    removeProtectedChild(_buttonNormalRenderer);
    removeProtectedChild(_buttonClickedRenderer);
    removeProtectedChild(_buttonDisableRenderer);
    // All three are replaced before any image is loaded, because each load flips all three with
    // casts that depend on the mode.
    _buttonNormalRenderer = createImageRenderer(_scale9Enabled);
    _buttonClickedRenderer = createImageRenderer(_scale9Enabled);
    _buttonDisableRenderer = createImageRenderer(_scale9Enabled);
    // The images come back from their stored names; one that was never loaded has an empty name
    // and leaves its new renderer blank.
    loadTextureNormal(_normalFileName, _normalTexType);
    loadTexturePressed(_clickedFileName, _pressedTexType);
    loadTextureDisabled(_disabledFileName, _disabledTexType);
    addProtectedChild(_buttonNormalRenderer, kImageZ, kRendererTag);
    addProtectedChild(_buttonClickedRenderer, kImageZ, kRendererTag);
    addProtectedChild(_buttonDisableRenderer, kImageZ, kRendererTag);
    adaptSizeToScale9(_scale9Enabled);
    setCapInsetsNormalRenderer(_capInsetsNormal);
    setCapInsetsPressedRenderer(_capInsetsPressed);
    setCapInsetsDisabledRenderer(_capInsetsDisabled);
    // Comes last, once the new renderers have their images, insets and place in the button.
    setBright(_bright);
}

void Button::ignoreContentAdaptWithSize(bool ignore) {
    // A nine-slice button is stretched to its content size, so a request to follow the image's own
    // size is dropped. Turning that off is still passed on.
    if (_scale9Enabled && ignore) {
        return;
    }
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

Node* Button::getVirtualRenderer() {
    // Being disabled takes precedence over the style. A bright button whose style is neither
    // normal nor highlighted has no current renderer, so callers must expect null.
    if (!_bright) {
        return _buttonDisableRenderer;
    }
    switch (_brightStyle) {
        case BrightStyle::NORMAL:
            return _buttonNormalRenderer;
        case BrightStyle::HIGHLIGHT:
            return _buttonClickedRenderer;
        default:
            return nullptr;
    }
}

// Stays the normal image's size even while the pressed or disabled image shows.
Size Button::getVirtualRendererSize() const { return _normalTextureSize; }

// Looks

void Button::setImageScale(Node* image, float scaleX, float scaleY) {
    // A nine-slice image shows the button's flip through the sign of its scale.
    if (_scale9Enabled) {
        // Callers pass scales without the flip, so 1.1 becomes -1.1 on a flipped axis. Plain
        // sprites flip through `setFlippedX` and `setFlippedY` instead, and their scale stays
        // positive.
        scaleX *= _flippedX ? -1.0f : 1.0f;
        scaleY *= _flippedY ? -1.0f : 1.0f;
    }
    image->setScaleX(scaleX);
    image->setScaleY(scaleY);
}

void Button::onPressStateChangedToNormal() {
    _buttonNormalRenderer->setVisible(true);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisableRenderer->setVisible(false);
    // Undoes whatever the press did. With a pressed image and the zoom enabled, the normal image
    // shrinks back; with the zoom off, the change of visibility is enough. Without a pressed
    // image, either the grey or the zoom on the normal image is taken off.
    if (_pressedTextureLoaded) {
        if (_pressedActionEnabled) {
            // A zoom still running from a quick press would otherwise compete with the new one
            // over the same scale.
            _buttonNormalRenderer->stopAllActions();
            _buttonClickedRenderer->stopAllActions();
            // The action sets the scale itself and bypasses `setImageScale`, so the flip's sign
            // has to be in its target.
            const float sx = _scale9Enabled && _flippedX ? -_normalTextureScaleXInSize : _normalTextureScaleXInSize;
            const float sy = _scale9Enabled && _flippedY ? -_normalTextureScaleYInSize : _normalTextureScaleYInSize;
            _buttonNormalRenderer->runAction(ScaleTo::create(kZoomDuration, sx, sy));
            // The hidden pressed image returns to its fitted scale at once, so the next press
            // zooms from there.
            setImageScale(_buttonClickedRenderer, _pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
        }
    } else if (_scale9Enabled) {
        for (Node* image : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisableRenderer}) {
            // Giving the images the button's own colour removes the pressed grey.
            image->setColor(getColor());
        }
        for (Node* image : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisableRenderer}) {
            image->setOpacity(getOpacity());
        }
    } else {
        _buttonNormalRenderer->stopAllActions();
        setImageScale(_buttonNormalRenderer, _normalTextureScaleXInSize, _normalTextureScaleYInSize);
    }
}

void Button::onPressStateChangedToPressed() {
    if (_pressedTextureLoaded) {
        _buttonNormalRenderer->setVisible(false);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisableRenderer->setVisible(false);
        if (_pressedActionEnabled) {
            _buttonNormalRenderer->stopAllActions();
            _buttonClickedRenderer->stopAllActions();
            // The zoom starts from the fitted scale, not the current one, so repeated presses
            // don't add up.
            const float zoomX = _pressedTextureScaleXInSize + kPressedZoom;
            const float zoomY = _pressedTextureScaleYInSize + kPressedZoom;
            _buttonClickedRenderer->runAction(ScaleTo::create(kZoomDuration, _scale9Enabled && _flippedX ? -zoomX : zoomX,
                                                              _scale9Enabled && _flippedY ? -zoomY : zoomY));
            // The normal image is hidden now; setting it to the zoomed scale lets it shrink from
            // there on release.
            setImageScale(_buttonNormalRenderer, zoomX, zoomY);
        }
    } else {
        _buttonNormalRenderer->setVisible(true);
        _buttonClickedRenderer->setVisible(true);
        _buttonDisableRenderer->setVisible(false);
        if (_scale9Enabled) {
            _buttonNormalRenderer->setColor(kPressedGrey);
        } else {
            _buttonNormalRenderer->stopAllActions();
            // Without a pressed image the normal one stands in, enlarged at once with no
            // animation.
            setImageScale(_buttonNormalRenderer, _normalTextureScaleXInSize + kPressedZoom,
                          _normalTextureScaleYInSize + kPressedZoom);
        }
    }
}

void Button::onPressStateChangedToDisabled() {
    _buttonNormalRenderer->setVisible(false);
    _buttonClickedRenderer->setVisible(false);
    _buttonDisableRenderer->setVisible(true);
    // The two images that can be zoomed return to their fitted scales; the disabled image is never
    // zoomed.
    setImageScale(_buttonNormalRenderer, _normalTextureScaleXInSize, _normalTextureScaleYInSize);
    setImageScale(_buttonClickedRenderer, _pressedTextureScaleXInSize, _pressedTextureScaleYInSize);
}

void Button::updateFlippedX() {
    const float sign = _flippedX ? -1.0f : 1.0f;
    // The title mirrors through the sign of its scale in both modes, which also sets its size back
    // to 1 on this axis.
    _titleRenderer->setScaleX(sign);
    for (Node* image : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisableRenderer}) {
        if (_scale9Enabled) {
            // Taking the absolute value first makes repeated calls harmless: with the flip on, 1.5
            // and -1.5 both give -1.5, and with it off both give 1.5.
            image->setScaleX(sign * std::abs(image->getScaleX()));
        } else {
            static_cast<Sprite*>(image)->setFlippedX(_flippedX);
        }
    }
}

void Button::updateFlippedY() {
    const float sign = _flippedY ? -1.0f : 1.0f;
    _titleRenderer->setScaleY(sign);
    for (Node* image : {_buttonNormalRenderer, _buttonClickedRenderer, _buttonDisableRenderer}) {
        if (_scale9Enabled) {
            image->setScaleY(sign * std::abs(image->getScaleY()));
        } else {
            static_cast<Sprite*>(image)->setFlippedY(_flippedY);
        }
    }
}

// Fitting

void Button::onSizeChanged() {
    Widget::onSizeChanged();
    // The title is centred right away, while the images are only marked and wait for
    // `adaptRenderers`.
    _titleRenderer->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
    _normalTextureAdaptDirty = true;
    _pressedTextureAdaptDirty = true;
    _disabledTextureAdaptDirty = true;
}

// Fits one image to the button and centres it. The scales are also handed back for the press zoom
// to build on; the two pointers must be both set or both null, since only the first is tested.
void Button::adaptRenderer(Node* renderer, const Size& textureSize, float* scaleX, float* scaleY) {
    if (!_ignoreSize) {
        if (_scale9Enabled) {
            // A nine-slice image takes the size directly, so its fitted scale counts as 1.
            static_cast<extension::Scale9Sprite*>(renderer)->setPreferredSize(_contentSize);
            if (scaleX != nullptr) {
                *scaleX = 1.0f;
                *scaleY = 1.0f;
            }
        } else {
            // An image without an area would mean a division by zero below.
            if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
                renderer->setScale(1.0f);
                return;
            }
            // Each axis is scaled on its own: a 100 x 100 image in a 200 x 50 button gets 2.0 and
            // 0.5, so proportions are not kept.
            const float sx = _contentSize.width / textureSize.width;
            const float sy = _contentSize.height / textureSize.height;
            renderer->setScaleX(sx);
            renderer->setScaleY(sy);
            if (scaleX != nullptr) {
                *scaleX = sx;
                *scaleY = sy;
            }
        }
    } else if (!_scale9Enabled) {
        // The button follows the image's own size here, so the image is drawn unscaled.
        renderer->setScale(1.0f);
        if (scaleX != nullptr) {
            *scaleX = 1.0f;
            *scaleY = 1.0f;
        }
    }
    renderer->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
}

void Button::adaptRenderers() {
    if (_normalTextureAdaptDirty) {
        adaptRenderer(_buttonNormalRenderer, _normalTextureSize, &_normalTextureScaleXInSize, &_normalTextureScaleYInSize);
        _normalTextureAdaptDirty = false;
    }
    if (_pressedTextureAdaptDirty) {
        adaptRenderer(_buttonClickedRenderer, _pressedTextureSize, &_pressedTextureScaleXInSize,
                      &_pressedTextureScaleYInSize);
        _pressedTextureAdaptDirty = false;
    }
    if (_disabledTextureAdaptDirty) {
        // No scales are kept for the disabled image, because no press state zooms it.
        adaptRenderer(_buttonDisableRenderer, _disabledTextureSize, nullptr, nullptr);
        _disabledTextureAdaptDirty = false;
    }
}

// Title

void Button::setTitleText(const std::string& text) { _titleRenderer->setString(text); }

std::string Button::getTitleText() const { return _titleRenderer->getString(); }

void Button::setTitleColor(const Color3B& color) { _titleRenderer->setColor(color); }

Color3B Button::getTitleColor() const { return _titleRenderer->getColor(); }

void Button::setTitleFontSize(float size) {
    // The size goes to whichever font kind is in use, which `setTitleFontName` decides.
    if (_type == Text::Type::TTF) {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontSize = utils::wholeNonNegativeInt(size);
        _titleRenderer->setTTFConfig(config);
    } else {
        _titleRenderer->setSystemFontSize(size);
    }
    // Remembered as a whole number, for a later font file and for clones.
    _fontSize = utils::wholeNonNegativeInt(size);
}

void Button::setTitleFontName(const std::string& fontName) {
    // A name that exists as a file is loaded as a TTF font; any other name is taken as a system
    // font.
    if (FileUtils::getInstance()->isFileExist(fontName)) {
        TTFConfig config = _titleRenderer->getTTFConfig();
        config.fontFilePath = fontName;
        // The remembered size goes in with the file, so a size set while a system font was in use
        // carries over.
        config.fontSize = _fontSize;
        _titleRenderer->setTTFConfig(config);
        _type = Text::Type::TTF;
    } else {
        _titleRenderer->setSystemFontName(fontName);
        _type = Text::Type::SYSTEM;
    }
    _fontName = fontName;
}

// Clone

Widget* Button::createCloneInstance() { return Button::create(); }

void Button::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Button*>(widget);
    if (model == nullptr) {
        return;
    }
    _prevIgnoreSize = model->_prevIgnoreSize;
    // The mode comes first, so the images below load into renderers of the right kind. A widget
    // that is not a button was turned away above, leaving this one unchanged.
    setScale9Enabled(model->_scale9Enabled);
    loadTextureNormal(model->_normalFileName, model->_normalTexType);
    loadTexturePressed(model->_clickedFileName, model->_pressedTexType);
    loadTextureDisabled(model->_disabledFileName, model->_disabledTexType);
    setCapInsetsNormalRenderer(model->_capInsetsNormal);
    setCapInsetsPressedRenderer(model->_capInsetsPressed);
    setCapInsetsDisabledRenderer(model->_capInsetsDisabled);
    setTitleText(model->getTitleText());
    setTitleFontName(model->_fontName);
    // Must follow the font name, which sets the font kind that the size is applied to.
    setTitleFontSize(static_cast<float>(model->_fontSize));
    setTitleColor(model->getTitleColor());
    _pressedActionEnabled = model->_pressedActionEnabled;
}

}  // namespace kumo::ui
