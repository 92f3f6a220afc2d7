/*
 * Shows a percentage from 0 to 100 as a ball on a bar, with a progress bar cut off at the ball,
 * and lets the user drag the ball. Touches are turned into a percentage by percentAt and applied
 * by setPercent, which places the ball and cuts the progress bar; the touch handlers then notify
 * the listener. Loading images or changing the size only marks the bars dirty, and adaptRenderers
 * fits them later. That fitting also sets _barLength, on which both the reading of touches and the
 * drawing depend.
 */
#include "kumo/ui/Slider.h"

#include "kumo/extension/Scale9Sprite.h"
#include "kumo/foundation/Touch.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/ui/ImageRenderer.h"
#include "kumo/ui/KeepAlive.h"

#include <algorithm>
#include <new>

namespace kumo::ui {

namespace {

// The bars lie below the ball, so the ball stays visible where they overlap.
constexpr int kBarZ = -2;
constexpr int kBallZ = -1;
constexpr int kRendererTag = -1;

/// Cuts a bar to a fraction of its length.
void cutBar(Node* renderer, bool scale9, float fraction, float length, const Size& textureSize) {
    // The flag must match the kind of node the renderer really is, since the casts below are
    // unchecked. setScale9Enabled keeps the two in step by replacing the renderers when the mode
    // changes.
    if (scale9) {
        static_cast<extension::Scale9Sprite*>(renderer)->setPreferredSize(Size(fraction * length, textureSize.height));
    } else {
        auto* sprite = static_cast<Sprite*>(renderer);
        Rect rect = sprite->getTextureRect();
        // Crops the image instead of squeezing it; the node's scale then stretches the rest. A
        // texture 200 wide on a bar 400 wide has scale 2, so 25 percent keeps 50 of the texture
        // and shows 100.
        rect.size.width = textureSize.width * fraction;
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

}  // namespace

Slider::Slider() { setTouchEnabled(true); }

Slider* Slider::create() {
    auto* slider = new (std::nothrow) Slider();
    if (slider != nullptr && slider->init()) {
        slider->autorelease();
        return slider;
    }
    delete slider;
    return nullptr;
}

bool Slider::init() { return Widget::init(); }

std::string Slider::getDescription() const { return "Slider"; }

void Slider::initRenderer() {
    _barRenderer = Sprite::create();
    _progressBarRenderer = Sprite::create();
    // Anchored at the middle of its left end, so that a change of width moves only the right end.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    addProtectedChild(_barRenderer, kBarZ, kRendererTag);
    addProtectedChild(_progressBarRenderer, kBarZ, kRendererTag);
    _slidBallNormalRenderer = Sprite::create();
    _slidBallPressedRenderer = Sprite::create();
    _slidBallPressedRenderer->setVisible(false);
    _slidBallDisabledRenderer = Sprite::create();
    _slidBallDisabledRenderer->setVisible(false);
    // One node carries the three ball images, so setPercent moves them together and a change of
    // state only switches visibility.
    _slidBallRenderer = Node::create();
    _slidBallRenderer->addChild(_slidBallNormalRenderer);
    _slidBallRenderer->addChild(_slidBallPressedRenderer);
    _slidBallRenderer->addChild(_slidBallDisabledRenderer);
    addProtectedChild(_slidBallRenderer, kBallZ, kRendererTag);
}

// Images

void Slider::loadBarTexture(const std::string& fileName, TextureResType texType) {
    // An empty name keeps the current image, which lets setScale9Enabled and the clone code pass
    // on names that were never set.
    if (fileName.empty()) {
        return;
    }
    _textureFile = fileName;
    _barTexType = texType;
    loadImageRenderer(_barRenderer, _scale9Enabled, fileName, texType, _capInsetsBarRenderer);
    _barRendererAdaptDirty = true;
    // The progress bar is fitted to the same content size, which the new bar image may change, so
    // it has to be fitted again too.
    _progressBarRendererDirty = true;
    updateContentSizeWithTextureSize(_barRenderer->getContentSize());
}

void Slider::loadProgressBarTexture(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) {
        return;
    }
    _progressBarTextureFile = fileName;
    _progressBarTexType = texType;
    loadImageRenderer(_progressBarRenderer, _scale9Enabled, fileName, texType, _capInsetsProgressBarRenderer);
    // Set again because setScale9Enabled may have put in a new renderer that lacks the anchor
    // given in initRenderer.
    _progressBarRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    // Remembers the uncut size. Once cutBar has run, the renderer's own size is that of the cut
    // piece, and cutting from it would shrink the bar further each time.
    _progressBarTextureSize = _progressBarRenderer->getContentSize();
    _progressBarRendererDirty = true;
}

void Slider::loadSlidBallTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                                  TextureResType texType) {
    loadSlidBallTextureNormal(normal, texType);
    loadSlidBallTexturePressed(pressed, texType);
    loadSlidBallTextureDisabled(disabled, texType);
}

void Slider::loadSlidBallTextureNormal(const std::string& normal, TextureResType texType) {
    if (normal.empty()) {
        return;
    }
    _slidBallNormalTextureFile = normal;
    _ballNTexType = texType;
    // The ball is loaded as a plain image even when the bars are nine-patch, so its renderers are
    // never replaced.
    loadImageRenderer(_slidBallNormalRenderer, false, normal, texType, Rect::ZERO);
}

void Slider::loadSlidBallTexturePressed(const std::string& pressed, TextureResType texType) {
    if (pressed.empty()) {
        return;
    }
    _slidBallPressedTextureFile = pressed;
    _ballPTexType = texType;
    loadImageRenderer(_slidBallPressedRenderer, false, pressed, texType, Rect::ZERO);
}

void Slider::loadSlidBallTextureDisabled(const std::string& disabled, TextureResType texType) {
    if (disabled.empty()) {
        return;
    }
    _slidBallDisabledTextureFile = disabled;
    _ballDTexType = texType;
    loadImageRenderer(_slidBallDisabledRenderer, false, disabled, texType, Rect::ZERO);
}

void Slider::setScale9Enabled(bool enabled) {
    if (enabled == _scale9Enabled) {
        return;
    }
    // Changed before the renderers are created and loaded, as both steps read it. The old ones are
    // removed first because their pointers are overwritten next.
    _scale9Enabled = enabled;
    removeProtectedChild(_barRenderer);
    removeProtectedChild(_progressBarRenderer);
    _barRenderer = createImageRenderer(_scale9Enabled);
    _progressBarRenderer = createImageRenderer(_scale9Enabled);
    loadBarTexture(_textureFile, _barTexType);
    loadProgressBarTexture(_progressBarTextureFile, _progressBarTexType);
    addProtectedChild(_barRenderer, kBarZ, kRendererTag);
    addProtectedChild(_progressBarRenderer, kBarZ, kRendererTag);
    adaptSizeToScale9(_scale9Enabled);
    // The new renderers have not been given the stored insets through these setters yet, so the
    // current values are applied once more.
    setCapInsetsBarRenderer(_capInsetsBarRenderer);
    setCapInsetProgressBarRenderer(_capInsetsProgressBarRenderer);
}

void Slider::setCapInsetsBarRenderer(const Rect& capInsets) {
    _capInsetsBarRenderer = capInsets;
    if (_scale9Enabled) {
        static_cast<extension::Scale9Sprite*>(_barRenderer)->setCapInsets(capInsets);
    }
}

void Slider::setCapInsetProgressBarRenderer(const Rect& capInsets) {
    _capInsetsProgressBarRenderer = capInsets;
    if (_scale9Enabled) {
        static_cast<extension::Scale9Sprite*>(_progressBarRenderer)->setCapInsets(capInsets);
    }
}

void Slider::ignoreContentAdaptWithSize(bool ignore) {
    // Nine-patch bars are meant to stretch to the widget's size, so a request to ignore that size
    // is refused and _prevIgnoreSize stays as it was.
    if (_scale9Enabled && ignore) {
        return;
    }
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

Size Slider::getVirtualRendererSize() const { return _barRenderer->getContentSize(); }

// Percent

void Slider::setPercent(int percent) {
    // Out-of-range values are pulled to the nearest end, so callers such as percentAt need not
    // limit theirs. On a bar 200 long, 25 puts the ball at x = 50. No event is sent from here; the
    // touch handlers do that themselves.
    _percent = std::clamp(percent, 0, 100);
    const float fraction = static_cast<float>(_percent) / 100.0f;
    _slidBallRenderer->setPosition(Vec2(fraction * _barLength, _contentSize.height * 0.5f));
    cutBar(_progressBarRenderer, _scale9Enabled, fraction, _barLength, _progressBarTextureSize);
}

int Slider::percentAt(const Vec2& worldPoint) const {
    if (_barLength <= 0.0f) {
        return 0;  // a bar with no length has no position to read
    }
    const Vec2 point = convertToNodeSpace(worldPoint);
    // The cast drops the fraction: x = 115.8 on a bar 200 long is 57.9 and gives 57. A point left
    // of the bar gives a negative number and one past its end more than 100.
    return static_cast<int>(point.x / _barLength * 100.0f);
}

void Slider::percentChangedEvent() {
    if (_sliderEventListener) {
        // Calls a copy, so a listener that replaces itself does not destroy the function being
        // run.
        const SliderCallback callback = _sliderEventListener;
        callback(this, EventType::ON_PERCENTAGE_CHANGED);
    }
}

// Touches

bool Slider::hitTest(const Vec2& worldPoint) {
    // Only the ball can be grabbed, not the bar. The normal image defines the area even while
    // another one is shown, so the area does not change with the press state.
    const Vec2 point = _slidBallNormalRenderer->convertToNodeSpace(worldPoint);
    const Size& ball = _slidBallNormalRenderer->getContentSize();
    return Rect(0.0f, 0.0f, ball.width, ball.height).containsPoint(point);
}

bool Slider::onTouchBegan(Touch* touch, Event* event) {
    const KeepAlive keepAlive(this);
    const bool claimed = Widget::onTouchBegan(touch, event);
    // Depends on the hit result and not on the returned claim. The ball jumps to the touched point
    // at once, and the event goes out even if the percentage stays the same.
    if (_hitted) {
        setPercent(percentAt(_touchBeganPosition));
        percentChangedEvent();
    }
    return claimed;
}

void Slider::onTouchMoved(Touch* touch, Event* /*event*/) {
    const KeepAlive keepAlive(this);
    // Does no hit test, so the drag continues when the finger slides off the ball; setPercent
    // holds the value at the ends.
    _touchMovePosition = touch->getLocation();
    setPercent(percentAt(_touchMovePosition));
    percentChangedEvent();
}

void Slider::onTouchEnded(Touch* touch, Event* event) { Widget::onTouchEnded(touch, event); }

void Slider::onTouchCancelled(Touch* touch, Event* event) { Widget::onTouchCancelled(touch, event); }

void Slider::showBall(bool normal, bool pressed, bool disabled) {
    _slidBallNormalRenderer->setVisible(normal);
    _slidBallPressedRenderer->setVisible(pressed);
    _slidBallDisabledRenderer->setVisible(disabled);
}

void Slider::onPressStateChangedToNormal() { showBall(true, false, false); }

void Slider::onPressStateChangedToPressed() { showBall(false, true, false); }

void Slider::onPressStateChangedToDisabled() { showBall(false, false, true); }

// Fitting

void Slider::onSizeChanged() {
    Widget::onSizeChanged();
    // Only marked here, so several changes of size before the next adaptRenderers cost a single
    // fitting.
    _barRendererAdaptDirty = true;
    _progressBarRendererDirty = true;
}

void Slider::adaptRenderers() {
    // The bar goes first because it updates _barLength, which the progress bar's fitting uses
    // through setPercent.
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
    if (_progressBarRendererDirty) {
        progressBarRendererScaleChangedWithSize();
        _progressBarRendererDirty = false;
    }
}

void Slider::barRendererScaleChangedWithSize() {
    _barLength = _contentSize.width;
    if (_ignoreSize) {
        _barRenderer->setScale(1.0f);
    } else if (_scale9Enabled) {
        static_cast<extension::Scale9Sprite*>(_barRenderer)->setPreferredSize(_contentSize);
    } else {
        const Size size = _barRenderer->getContentSize();
        // An image without a size would mean dividing by zero. _barLength is already set at this
        // point, so touches can still be read.
        if (size.width <= 0.0f || size.height <= 0.0f) {
            _barRenderer->setScale(1.0f);
            return;
        }
        _barRenderer->setScaleX(_contentSize.width / size.width);
        _barRenderer->setScaleY(_contentSize.height / size.height);
    }
    _barRenderer->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
    // The length may have changed, so the ball and the cut are worked out again for the same
    // percentage.
    setPercent(_percent);
}

void Slider::progressBarRendererScaleChangedWithSize() {
    if (!_ignoreSize && _scale9Enabled) {
        auto* scale9 = static_cast<extension::Scale9Sprite*>(_progressBarRenderer);
        scale9->setPreferredSize(_contentSize);
        // Taken at full length, before setPercent cuts the bar; cutBar later uses its height.
        _progressBarTextureSize = scale9->getContentSize();
    } else if (!_ignoreSize || !_scale9Enabled) {
        // The scales need a texture with a size: a missing image keeps scale 1.
        const Size& size = _progressBarTextureSize;
        if (size.width <= 0.0f || size.height <= 0.0f) {
            _progressBarRenderer->setScale(1.0f);
            return;
        }
        // Plain images are scaled to the content size whether or not the widget ignores its size.
        // Only the combination of nine-patch and ignored size skips the scaling and goes straight
        // to the position.
        _progressBarRenderer->setScaleX(_contentSize.width / size.width);
        _progressBarRenderer->setScaleY(_contentSize.height / size.height);
    }
    _progressBarRenderer->setPosition(Vec2(0.0f, _contentSize.height * 0.5f));
    setPercent(_percent);
}

Widget* Slider::createCloneInstance() { return Slider::create(); }

void Slider::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Slider*>(widget);
    if (model == nullptr) {
        return;
    }
    _prevIgnoreSize = model->_prevIgnoreSize;
    // The mode comes before the images, so that they are loaded into the right kind of renderer.
    setScale9Enabled(model->_scale9Enabled);
    loadBarTexture(model->_textureFile, model->_barTexType);
    loadProgressBarTexture(model->_progressBarTextureFile, model->_progressBarTexType);
    loadSlidBallTextureNormal(model->_slidBallNormalTextureFile, model->_ballNTexType);
    loadSlidBallTexturePressed(model->_slidBallPressedTextureFile, model->_ballPTexType);
    loadSlidBallTextureDisabled(model->_slidBallDisabledTextureFile, model->_ballDTexType);
    // Uses this slider's current _barLength; a bar loaded above is marked dirty, and its fitting
    // applies the percentage again.
    setPercent(model->_percent);
    _sliderEventListener = model->_sliderEventListener;
}

}  // namespace kumo::ui
