// kumo::Label: the outline, glow and drop-shadow effects and the system-font texture.

#include "kumo/foundation/Director.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/scene/text/Label.h"
#include "kumo/scene/sprites/Sprite.h"

#include <cmath>

namespace kumo {

namespace {

Color4F toColor4F(const Color4B& color) {
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

// An opacity between 0 and 1 (anything else is clamped) as a byte, truncated.
GLubyte opacityByte(float opacity, float scale) {
    const float value = opacity * scale;
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 255.0f ? GLubyte{255} : static_cast<GLubyte>(value);
}

}  // namespace

// Effects

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/) {
    _shadowDirty = true;
    _shadowEnabled = true;
    _shadowColor = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a / 255.0f;
    const float scale = Director::getInstance()->getContentScaleFactor();
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    // Only hard shadows are drawn.
    _shadowBlurRadius = 0;
    if (_textSprite != nullptr && _shadowNode != nullptr) {
        _shadowNode->setColor(_shadowColor);
        _shadowNode->setOpacity(opacityByte(_shadowOpacity, static_cast<float>(_displayedOpacity)));
        _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    }
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _effectColor = outlineColor;
    _effectColorF = toColor4F(outlineColor);
    if (outlineSize <= 0) {
        return;
    }
    _labelOutlineSize = outlineSize;
    if (_currentLabelType == LabelType::TTF && _fontConfig.outlineSize != outlineSize) {
        TTFConfig config = _fontConfig;
        config.outlineSize = outlineSize;
        setTTFConfig(config);
        updateShaderProgram();
    }
    _currentEffect = LabelEffect::OUTLINE;
    _contentDirty = true;
}

void Label::enableGlow(const Color4B& glowColor) {
    if (_currentLabelType != LabelType::TTF) {
        return;
    }
    if (!_fontConfig.distanceFieldEnabled) {
        // A glow is drawn from a distance-field atlas.
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    _currentEffect = LabelEffect::GLOW;
    _effectColor = glowColor;
    _effectColorF = toColor4F(glowColor);
    updateShaderProgram();
}

void Label::disableEffect() {
    if (_currentEffect == LabelEffect::OUTLINE && _currentLabelType == LabelType::TTF) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        setTTFConfig(config);
    }
    _currentEffect = LabelEffect::NORMAL;
    updateShaderProgram();
    _contentDirty = true;
    _shadowEnabled = false;
    if (_shadowNode != nullptr) {
        Node::removeChild(_shadowNode, true);
        _shadowNode = nullptr;
    }
}

bool Label::setFontDefinition(const FontDefinition& textDefinition) {
    _fontDefinition = textDefinition;
    if (_fontDefinition._shadow._shadowEnabled) {
        // The label draws the shadow itself, as a second sprite, rather than into the texture.
        _fontDefinition._shadow._shadowEnabled = false;
        const float blur = _fontDefinition._shadow._shadowBlur;
        enableShadow(Color4B(0, 0, 0, opacityByte(_fontDefinition._shadow._shadowOpacity, 255.0f)),
                     _fontDefinition._shadow._shadowOffset,
                     blur > 0.0f && blur < 65536.0f ? static_cast<int>(blur) : 0);
    }
    _fontDefinitionGiven = true;
    return true;
}

// The system-font texture

void Label::updateFontDefinitionFromLabel() {
    _fontDefinition._fontName = _systemFont;
    _fontDefinition._fontSize = std::fabs(_systemFontSize) < 65536.0f ? static_cast<int>(_systemFontSize) : 0;
    _fontDefinition._alignment = _hAlignment;
    _fontDefinition._vertAlignment = _vAlignment;
    _fontDefinition._dimensions = Size(static_cast<float>(_labelWidth), static_cast<float>(_labelHeight));
    _fontDefinition._fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    _fontDefinition._shadow._shadowEnabled = false;
    if (_currentEffect == LabelEffect::OUTLINE && _labelOutlineSize > 0) {
        _fontDefinition._stroke._strokeEnabled = true;
        _fontDefinition._stroke._strokeSize = static_cast<float>(_labelOutlineSize);
        _fontDefinition._stroke._strokeColor = Color3B(_effectColor.r, _effectColor.g, _effectColor.b);
    } else {
        _fontDefinition._stroke._strokeEnabled = false;
    }
}

void Label::createSpriteWithFontDefinition() {
    _currentLabelType = LabelType::STRING_TEXTURE;
    if (!_fontDefinitionGiven) {
        updateFontDefinitionFromLabel();
    }
    auto* texture = new Texture2D();
    // A text the device cannot draw (an empty one, say) leaves the label without a sprite and
    // without a size, rather than with a sprite of an empty texture.
    Sprite* sprite = texture->initWithString(_utf8Text.c_str(), _fontDefinition) ? Sprite::createWithTexture(texture)
                                                                                  : nullptr;
    texture->release();
    if (sprite == nullptr) {
        setContentSize(Size::ZERO);
        return;
    }
    _textSprite = sprite;
    _textSprite->setAnchorPoint(Vec2::ZERO);
    setContentSize(_textSprite->getContentSize());
    if (_blendFuncDirty) {
        _textSprite->setBlendFunc(_blendFunc);
    }
    Node::addChild(_textSprite, 0, -1);
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::drawTextSprite(Renderer* renderer, std::uint32_t parentFlags) {
    // Drawn again only when the colour of the glyphs changed. The text colour's alpha is not
    // part of the rendered texture, and a definition given from outside keeps its own colour:
    // comparing either would render the texture anew on every frame.
    const Color3B& fill = _fontDefinition._fontFillColor;
    if (!_fontDefinitionGiven && (fill.r != _textColor.r || fill.g != _textColor.g || fill.b != _textColor.b)) {
        updateContent();
        if (_textSprite == nullptr) {
            return;
        }
    }
    if (_shadowEnabled && _shadowNode == nullptr) {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
        if (_shadowNode != nullptr) {
            if (_blendFuncDirty) {
                _shadowNode->setBlendFunc(_blendFunc);
            }
            _shadowNode->setAnchorPoint(Vec2::ZERO);
            _shadowNode->setColor(_shadowColor);
            _shadowNode->setOpacity(opacityByte(_shadowOpacity, static_cast<float>(_displayedOpacity)));
            _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
            Node::addChild(_shadowNode, 0, -1);
        }
    }
    if (_shadowNode != nullptr) {
        _shadowNode->visit(renderer, _modelViewTransform, parentFlags);
    }
    _textSprite->visit(renderer, _modelViewTransform, parentFlags);
}

}  // namespace kumo
