/*
 * Shows one image through a renderer that is either a plain or a nine-slice sprite, with
 * _scale9Enabled deciding which type each cast assumes. Loading records the source, measures the
 * renderer and marks it dirty; adaptRenderers then fits it to the content size. Switching modes
 * replaces the renderer and reloads the recorded image, so the flag and the renderer have to
 * change together.
 */
#include "kumo/ui/ImageView.h"

#include "kumo/extension/Scale9Sprite.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/ui/ImageRenderer.h"

#include <cmath>
#include <new>

namespace kumo::ui {

namespace {

// Shared by initRenderer and setScale9Enabled, so a replacement renderer gets the same order and
// tag as the first.
constexpr int kImageZ = -1;
constexpr int kRendererTag = -1;

}  // namespace

ImageView* ImageView::create() {
    auto* image = new (std::nothrow) ImageView();
    if (image != nullptr && image->init()) {
        image->autorelease();
        return image;
    }
    delete image;
    return nullptr;
}

ImageView* ImageView::create(const std::string& imageFileName, TextureResType texType) {
    auto* image = new (std::nothrow) ImageView();
    if (image != nullptr && image->init(imageFileName, texType)) {
        image->autorelease();
        return image;
    }
    delete image;
    return nullptr;
}

bool ImageView::init() {
    if (!Widget::init()) {
        return false;
    }
    _imageTexType = TextureResType::LOCAL;
    return true;
}

bool ImageView::init(const std::string& imageFileName, TextureResType texType) {
    if (!Widget::init()) {
        return false;
    }
    loadTexture(imageFileName, texType);
    return true;
}

std::string ImageView::getDescription() const { return "ImageView"; }

void ImageView::initRenderer() {
    _imageRenderer = Sprite::create();
    addProtectedChild(_imageRenderer, kImageZ, kRendererTag);
}

void ImageView::loadTexture(const std::string& fileName, TextureResType texType) {
    if (fileName.empty()) {
        return;
    }
    // Remembered so that setScale9Enabled and cloning can load the same image again.
    _textureFile = fileName;
    _imageTexType = texType;
    loadImageRenderer(_imageRenderer, _scale9Enabled, fileName, texType, _capInsets);
    _imageTextureSize = _imageRenderer->getContentSize();
    updateFlippedX();
    updateFlippedY();
    updateContentSizeWithTextureSize(_imageTextureSize);
    // Set explicitly, since a new image can need another scale even when the widget's size stays
    // the same.
    _imageRendererAdaptDirty = true;
}

void ImageView::setScale9Enabled(bool enabled) {
    if (enabled == _scale9Enabled) {
        return;
    }
    _scale9Enabled = enabled;
    removeProtectedChild(_imageRenderer);
    // The new renderer is autoreleased and stays alive until addProtectedChild takes it below. The
    // flag was changed earlier, so loadTexture already casts to the new type.
    _imageRenderer = createImageRenderer(_scale9Enabled);
    loadTexture(_textureFile, _imageTexType);
    addProtectedChild(_imageRenderer, kImageZ, kRendererTag);
    adaptSizeToScale9(_scale9Enabled);
    setCapInsets(_capInsets);
}

void ImageView::setCapInsets(const Rect& capInsets) {
    _capInsets = capInsets;
    if (_scale9Enabled) {
        static_cast<extension::Scale9Sprite*>(_imageRenderer)->setCapInsets(capInsets);
    }
}

void ImageView::ignoreContentAdaptWithSize(bool ignore) {
    if (_scale9Enabled && ignore) {
        return;
    }
    // Reached only when the request is accepted, so _prevIgnoreSize is not overwritten by one
    // refused in nine-slice mode.
    Widget::ignoreContentAdaptWithSize(ignore);
    _prevIgnoreSize = ignore;
}

void ImageView::updateFlippedX() {
    if (_scale9Enabled) {
        // A nine-slice image is mirrored by the sign of its scale. Taking the absolute value first
        // makes repeated calls harmless: a scale of -1 with the flip on stays -1 instead of
        // turning back to 1.
        _imageRenderer->setScaleX((_flippedX ? -1.0f : 1.0f) * std::abs(_imageRenderer->getScaleX()));
    } else {
        static_cast<Sprite*>(_imageRenderer)->setFlippedX(_flippedX);
    }
}

void ImageView::updateFlippedY() {
    if (_scale9Enabled) {
        _imageRenderer->setScaleY((_flippedY ? -1.0f : 1.0f) * std::abs(_imageRenderer->getScaleY()));
    } else {
        static_cast<Sprite*>(_imageRenderer)->setFlippedY(_flippedY);
    }
}

void ImageView::onSizeChanged() {
    Widget::onSizeChanged();
    _imageRendererAdaptDirty = true;
}

void ImageView::adaptRenderers() {
    if (!_imageRendererAdaptDirty) {
        return;
    }
    _imageRendererAdaptDirty = false;
    if (!_ignoreSize) {
        if (_scale9Enabled) {
            // Stretches through the preferred size and leaves the scale alone, because its sign
            // carries the flip.
            static_cast<extension::Scale9Sprite*>(_imageRenderer)->setPreferredSize(_contentSize);
        } else {
            if (_imageTextureSize.width <= 0.0f || _imageTextureSize.height <= 0.0f) {
                _imageRenderer->setScale(1.0f);
                return;
            }
            // A 100x100 image in a 200x50 widget gets scales 2 and 0.5; the flip of a plain sprite
            // is a separate flag and is not affected.
            _imageRenderer->setScaleX(_contentSize.width / _imageTextureSize.width);
            _imageRenderer->setScaleY(_contentSize.height / _imageTextureSize.height);
        }
    } else if (!_scale9Enabled) {
        _imageRenderer->setScale(1.0f);
    }
    _imageRenderer->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
}

Widget* ImageView::createCloneInstance() { return ImageView::create(); }

void ImageView::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<ImageView*>(widget);
    if (model == nullptr) {
        return;
    }
    _prevIgnoreSize = model->_prevIgnoreSize;
    // The mode comes first, so the image is loaded into the right kind of renderer.
    setScale9Enabled(model->_scale9Enabled);
    loadTexture(model->_textureFile, model->_imageTexType);
    setCapInsets(model->_capInsets);
}

}  // namespace kumo::ui
