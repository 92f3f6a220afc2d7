/*
 * Shows progress by revealing part of one image, held either in a plain sprite or in a nine-slice
 * sprite. Loading a texture, refitting after a resize and setting the percent all lead to
 * applyPercent, which works from the length stored by barRendererScaleChangedWithSize. Because
 * _barRenderer is only a Node pointer, _scale9Enabled tells the casts which real type is behind
 * it, so the flag and the renderer have to change together.
 */
#include "kumo/ui/LoadingBar.h"

#include "kumo/extension/Scale9Sprite.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/ui/ImageRenderer.h"

#include <new>

namespace kumo::ui {

namespace {

constexpr int kBarZ = -1;
constexpr int kRendererTag = -1;

}  // namespace

LoadingBar* LoadingBar::create() {
    auto* bar = new (std::nothrow) LoadingBar();
    if (bar != nullptr && bar->init()) {
        bar->autorelease();
        return bar;
    }
    // Covers both failures: deleting null does nothing, and a bar whose init failed was not
    // autoreleased.
    delete bar;
    return nullptr;
}

std::string LoadingBar::getDescription() const { return "LoadingBar"; }

void LoadingBar::initRenderer() {
    _barRenderer = Sprite::create();
    addProtectedChild(_barRenderer, kBarZ, kRendererTag);
    _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
}

void LoadingBar::loadTexture(const std::string& texture, TextureResType texType) {
    if (texture.empty()) {
        return;
    }
    _renderBarTexType = texType;
    _textureFile = texture;
    loadImageRenderer(_barRenderer, _scale9Enabled, texture, texType, _capInsets);
    // Read before any cut. applyPercent shrinks the sprite's rect, while later scales and cuts are
    // worked out from this full size.
    _barRendererTextureSize = _barRenderer->getContentSize();
    if (_direction == Direction::RIGHT) {
        _barRenderer->setAnchorPoint(Vec2(1.0f, 0.5f));
    } else {
        _barRenderer->setAnchorPoint(Vec2(0.0f, 0.5f));
    }
    if (!_scale9Enabled) {
        static_cast<Sprite*>(_barRenderer)->setFlippedX(_direction == Direction::RIGHT);
    }
    barRendererScaleChangedWithSize();
    updateContentSizeWithTextureSize(_barRendererTextureSize);
    // The call above may change the widget's size, so the bar is fitted again at the next
    // adaptRenderers.
    _barRendererAdaptDirty = true;
}

void LoadingBar::setDirection(Direction direction) {
    if (direction == _direction) {
        return;
    }
    _direction = direction;
    const bool right = _direction == Direction::RIGHT;
    _barRenderer->setAnchorPoint(right ? Vec2(1.0f, 0.5f) : Vec2(0.0f, 0.5f));
    _barRenderer->setPosition(Vec2(_totalLength * (right ? 0.5f : -0.5f), 0.0f));
    if (!_scale9Enabled) {
        static_cast<Sprite*>(_barRenderer)->setFlippedX(right);
    }
}

void LoadingBar::setPercent(float percent) {
    if (percent < 0.0f || percent > 100.0f) {
        return;
    }
    _percent = percent;
    applyPercent();
}

void LoadingBar::applyPercent() {
    // Until a fit has stored a positive length the percent just waits in _percent;
    // barRendererScaleChangedWithSize calls this method again once it has set the length.
    if (_totalLength <= 0.0f) {
        return;
    }
    const float fraction = _percent / 100.0f;
    if (_scale9Enabled) {
        static_cast<extension::Scale9Sprite*>(_barRenderer)
            ->setPreferredSize(Size(_totalLength * fraction, _contentSize.height));
    } else {
        // The cut is made in texture units and the node's scale stretches it. A 200 wide texture
        // on a 300 wide widget has scale 1.5, so 25 percent gives a rect 50 wide, drawn 75 wide, a
        // quarter of 300.
        auto* sprite = static_cast<Sprite*>(_barRenderer);
        Rect rect = sprite->getTextureRect();
        rect.size.width = _barRendererTextureSize.width * fraction;
        sprite->setTextureRect(rect, sprite->isTextureRectRotated(), rect.size);
    }
}

void LoadingBar::setScale9Enabled(bool enabled) {
    if (enabled == _scale9Enabled) {
        return;
    }
    // Flag and renderer are switched before the reload, since loadTexture passes both on and casts
    // by the flag.
    _scale9Enabled = enabled;
    removeProtectedChild(_barRenderer);
    _barRenderer = createImageRenderer(_scale9Enabled);
    loadTexture(_textureFile, _renderBarTexType);
    addProtectedChild(_barRenderer, kBarZ, kRendererTag);
    adaptSizeToScale9(_scale9Enabled);
    setCapInsets(_capInsets);
    setPercent(_percent);
}

void LoadingBar::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    if (_scale9Enabled) {
        static_cast<extension::Scale9Sprite*>(_barRenderer)->setCapInsets(capInsets);
    }
}

void LoadingBar::ignoreContentAdaptWithSize(bool ignore) {
    if (_scale9Enabled && ignore) {
        return;
    }
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void LoadingBar::onSizeChanged() {
    Widget::onSizeChanged();
    _barRendererAdaptDirty = true;
}

void LoadingBar::adaptRenderers() {
    if (_barRendererAdaptDirty) {
        barRendererScaleChangedWithSize();
        _barRendererAdaptDirty = false;
    }
}

void LoadingBar::barRendererScaleChangedWithSize() {
    // With a size of its own the widget sets the full length and the image is stretched to it.
    // Otherwise the texture's width is the length and a plain sprite keeps scale 1.
    if (!_ignoreSize) {
        _totalLength = _contentSize.width;
        if (_scale9Enabled) {
            static_cast<extension::Scale9Sprite*>(_barRenderer)
                ->setPreferredSize(Size(_totalLength * _percent / 100.0f, _contentSize.height));
        } else {
            const Size& textureSize = _barRendererTextureSize;
            // Guards the divisions below; without a texture size the placing and cutting are
            // skipped too.
            if (textureSize.width <= 0.0f || textureSize.height <= 0.0f) {
                _barRenderer->setScale(1.0f);
                return;
            }
            _barRenderer->setScaleX(_contentSize.width / textureSize.width);
            _barRenderer->setScaleY(_contentSize.height / textureSize.height);
        }
    } else {
        _totalLength = _barRendererTextureSize.width;
        if (!_scale9Enabled) {
            _barRenderer->setScale(1.0f);
        }
    }
    // The anchor sits on the edge the bar grows from, so the position names that same edge.
    const float x = _direction == Direction::RIGHT ? _totalLength : 0.0f;
    _barRenderer->setPosition(Vec2(x, _contentSize.height * 0.5f));
    applyPercent();
}

Widget* LoadingBar::createCloneInstance() { return LoadingBar::create(); }

void LoadingBar::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<LoadingBar*>(widget);
    if (model == nullptr) {
        return;
    }
    _prevIgnoreSize = model->_prevIgnoreSize;
    // The renderer kind comes first, because switching it replaces the node that the next calls
    // load, slice and cut.
    setScale9Enabled(model->_scale9Enabled);
    loadTexture(model->_textureFile, model->_renderBarTexType);
    setCapInsets(model->_capInsets);
    setPercent(model->_percent);
    setDirection(model->_direction);
}

}  // namespace kumo::ui
