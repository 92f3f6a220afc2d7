// The layout's background: a solid or gradient colour layer and an image, plain or
// nine-sliced, drawn behind its children.

#include "kumo/extension/Scale9Sprite.h"
#include "kumo/scene/nodes/LayerColor.h"
#include "kumo/scene/nodes/LayerGradient.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/ui/Layout.h"

namespace kumo::ui {

namespace {

// Keeps at most one colour layer and one image node as protected children of the layout. The plain
// value setters store their value in a field and pass it to the live node when there is one, so
// values set early are picked up once setBackGroundColorType or setBackGroundImage prepares the
// node. _colorType and _backGroundScale9Enabled tell which kind of node exists, and the casts and
// unchecked pointers below depend on them. The lower z puts the colour behind the image.
constexpr int kBackGroundImageZ = -1;
constexpr int kBackGroundColorZ = -2;
constexpr int kRendererTag = -1;

}  // namespace

// The caller must have no image node left, since the pointer is overwritten without removing an
// old one. _backGroundScale9Enabled picks the class here and later static_casts rely on it, so the
// flag may change only together with the node.
void Layout::addBackGroundImage() {
    if (_backGroundScale9Enabled) {
        auto* scale9 = extension::Scale9Sprite::create();
        scale9->setPreferredSize(_contentSize);
        _backGroundImage = scale9;
    } else {
        _backGroundImage = Sprite::create();
    }
    addProtectedChild(_backGroundImage, kBackGroundImageZ, kRendererTag);
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

void Layout::removeBackGroundImage() {
    if (_backGroundImage != nullptr) {
        removeProtectedChild(_backGroundImage);
        // Cleared because the null test is how the setters know that no image node exists.
        _backGroundImage = nullptr;
    }
}

void Layout::setBackGroundImage(const std::string& fileName, TextureResType type) {
    if (fileName.empty()) {
        return;
    }
    if (_backGroundImage == nullptr) {
        addBackGroundImage();
    }
    _backGroundImageFileName = fileName;
    _bgImageTexType = type;
    if (_backGroundScale9Enabled) {
        auto* scale9 = static_cast<extension::Scale9Sprite*>(_backGroundImage);
        if (type == TextureResType::LOCAL) {
            scale9->initWithFile(fileName);
        } else if (type == TextureResType::PLIST) {
            scale9->initWithSpriteFrameName(fileName);
        }
        // Set again after the init call, so that the layout's size counts whatever size loading
        // the image gave.
        scale9->setPreferredSize(_contentSize);
    } else {
        auto* sprite = static_cast<Sprite*>(_backGroundImage);
        if (type == TextureResType::LOCAL) {
            sprite->setTexture(fileName);
        } else if (type == TextureResType::PLIST) {
            sprite->setSpriteFrame(fileName);
        }
    }
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (enabled == _backGroundScale9Enabled) {
        return;
    }
    // The two modes need different classes, so the node is rebuilt. The flag changes before
    // addBackGroundImage, which reads it, and the cap insets follow once the image is loaded. With
    // an empty stored name the new node stays without an image.
    removeBackGroundImage();
    _backGroundScale9Enabled = enabled;
    addBackGroundImage();
    setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    _backGroundImageCapInsets = capInsets;
    // With a plain sprite the insets are only remembered; switching nine-slicing on applies them.
    if (_backGroundScale9Enabled && _backGroundImage != nullptr) {
        static_cast<extension::Scale9Sprite*>(_backGroundImage)->setCapInsets(capInsets);
    }
}

void Layout::setBackGroundImageColor(const Color3B& color) {
    _backGroundImageColor = color;
    if (_backGroundImage != nullptr) {
        _backGroundImage->setColor(color);
    }
}

void Layout::setBackGroundImageOpacity(GLubyte opacity) {
    _backGroundImageOpacity = opacity;
    if (_backGroundImage != nullptr) {
        _backGroundImage->setOpacity(opacity);
    }
}

void Layout::setBackGroundColorType(BackGroundColorType type) {
    if (type == _colorType) {
        return;
    }
    // From NONE both flags are true, so a layer of either kind would go; otherwise only the layer
    // of the old type does. GRADIENT to SOLID removes the gradient and then builds a LayerColor;
    // SOLID to NONE only removes.
    const bool dropGradient = _colorType == BackGroundColorType::GRADIENT || _colorType == BackGroundColorType::NONE;
    const bool dropSolid = _colorType == BackGroundColorType::SOLID || _colorType == BackGroundColorType::NONE;
    if (dropGradient && _gradientRender != nullptr) {
        removeProtectedChild(_gradientRender);
        _gradientRender = nullptr;
    }
    if (dropSolid && _colorRender != nullptr) {
        removeProtectedChild(_colorRender);
        _colorRender = nullptr;
    }
    _colorType = type;
    switch (_colorType) {
        case BackGroundColorType::SOLID:
            _colorRender = LayerColor::create();
            _colorRender->setContentSize(_contentSize);
            _colorRender->setOpacity(_colorOpacity);
            _colorRender->setColor(_color);
            addProtectedChild(_colorRender, kBackGroundColorZ, kRendererTag);
            break;
        case BackGroundColorType::GRADIENT:
            _gradientRender = LayerGradient::create();
            _gradientRender->setContentSize(_contentSize);
            _gradientRender->setOpacity(_colorOpacity);
            _gradientRender->setStartColor(_startColor);
            _gradientRender->setEndColor(_endColor);
            _gradientRender->setVector(_alongVector);
            addProtectedChild(_gradientRender, kBackGroundColorZ, kRendererTag);
            break;
        default:
            break;
    }
}

void Layout::setBackGroundColor(const Color3B& color) {
    _color = color;
    if (_colorRender != nullptr) {
        _colorRender->setColor(color);
    }
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor) {
    _startColor = startColor;
    if (_gradientRender != nullptr) {
        _gradientRender->setStartColor(startColor);
    }
    _endColor = endColor;
    if (_gradientRender != nullptr) {
        _gradientRender->setEndColor(endColor);
    }
}

void Layout::setBackGroundColorOpacity(GLubyte opacity) {
    _colorOpacity = opacity;
    // No null test is needed: setBackGroundColorType creates the matching layer whenever it stores
    // SOLID or GRADIENT. Under NONE the value just waits in the field.
    switch (_colorType) {
        case BackGroundColorType::SOLID:
            _colorRender->setOpacity(opacity);
            break;
        case BackGroundColorType::GRADIENT:
            _gradientRender->setOpacity(opacity);
            break;
        default:
            break;
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender != nullptr) {
        _gradientRender->setVector(vector);
    }
}

}  // namespace kumo::ui
