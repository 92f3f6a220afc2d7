// kumo::Label: letter sprites, scale, colour and drawing.

#include "kumo/foundation/Director.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/scene/text/FontAtlas.h"
#include "kumo/scene/text/Label.h"
#include "kumo/scene/sprites/Sprite.h"

namespace kumo {

// Letter sprites

Sprite* Label::getLetter(int letterIndex) {
    // A system-font label is one rendered texture, so it has no separate letters to hand out.
    if (_systemFontDirty || _currentLabelType == LabelType::STRING_TEXTURE) {
        return nullptr;
    }
    if (_contentDirty) {
        updateContent();
    }
    // Tested after the rebuild, because updateContent can change both the text sprite and the
    // letter count.
    if (_textSprite != nullptr || letterIndex < 0 || letterIndex >= _letterCount) {
        return nullptr;
    }
    const LetterInfo& info = _lettersInfo[static_cast<std::size_t>(letterIndex)];
    if (!info.def.validDefinition) {
        return nullptr;
    }
    const int page = info.def.textureID;
    if (page < 0 || static_cast<std::size_t>(page) >= _batchNodes.size() || _fontAtlas == nullptr) {
        return nullptr;
    }
    SpriteBatchNode* batch = _batchNodes[static_cast<std::size_t>(page)];
    // Letter sprites are tagged with their character index, so asking twice for the same letter
    // returns the same sprite.
    if (auto* existing = dynamic_cast<Sprite*>(batch->getChildByTag(letterIndex))) {
        return existing;
    }
    Sprite* letter = Sprite::createWithTexture(_fontAtlas->getTexture(page),
                                               Rect(info.def.U, info.def.V, info.def.width, info.def.height), false);
    if (letter == nullptr) {
        return nullptr;
    }
    letter->setBatchNode(batch);
    // Moves from the glyph's top left corner to its centre: position (10, 40) with size 8 x 12
    // gives (14, 34).
    letter->setPosition(Vec2(info.position.x + info.contentSize.width / 2.0f,
                             info.position.y - info.contentSize.height / 2.0f));
    letter->setOpacity(_realOpacity);
    // The layout has already given this character a quad, so the sprite is tied to that
    // atlasIndex. letterIndex is the tag that the lookup above searches for.
    batch->addSpriteWithoutQuad(letter, info.atlasIndex, letterIndex);
    return letter;
}

void Label::refreshLetterSprites() {
    const int length = static_cast<int>(_utf16Text.size());
    // Walk a copy: removal changes the list.
    const Vector<Node*> children = _children;
    for (Node* child : children) {
        const int tag = child->getTag();
        if (tag < 0) {
            continue;  // the page batch nodes
        }
        auto* letter = dynamic_cast<Sprite*>(child);
        // The bound on tag must come first, as it guards the indexing that follows. Only letters
        // with a valid glyph on page 0 count as laid out among these children.
        const bool laidOut = tag < _letterCount && _lettersInfo[static_cast<std::size_t>(tag)].def.validDefinition &&
                             _lettersInfo[static_cast<std::size_t>(tag)].def.textureID == 0;
        // A sprite left pointing at a quad that now belongs to another character would
        // overwrite that character: such sprites go.
        if (tag >= length || letter == nullptr || !laidOut) {
            SpriteBatchNode::removeChild(child, true);
            continue;
        }
        // A kept sprite may now stand for a different character, so its texture and rectangle are
        // taken again from the current glyph.
        const FontLetterDefinition& def = _lettersInfo[static_cast<std::size_t>(tag)].def;
        letter->setTexture(_fontAtlas->getTexture(def.textureID));
        letter->setTextureRect(Rect(def.U, def.V, def.width, def.height));
    }
}

// Gives each letter sprite the quad index its character has now: the sprite tagged 3 takes the
// atlasIndex of _lettersInfo[3]. A stale index would point it at another character's quad.
// Negative tags are page nodes and are passed over.
void Label::relinkLetterSprites() {
    for (Node* child : _children) {
        const int tag = child->getTag();
        auto* letter = tag >= 0 ? dynamic_cast<Sprite*>(child) : nullptr;
        if (letter != nullptr && tag < _letterCount) {
            letter->setAtlasIndex(_lettersInfo[static_cast<std::size_t>(tag)].atlasIndex);
            letter->setDirty(true);
        }
    }
}

// Scale: distance-field glyphs are rendered at one size and scaled to the one asked for;
// callers see the scale they set.

void Label::setScale(float scale) {
    // With _fontScale 0.5, a call with 2 stores 1, and getScaleX then divides 1 by 0.5 to report 2
    // again.
    Node::setScale(_useDistanceField ? scale * _fontScale : scale);
}

void Label::setScaleX(float scaleX) {
    Node::setScaleX(_useDistanceField ? scaleX * _fontScale : scaleX);
}

float Label::getScaleX() const {
    // A zero _fontScale cannot be divided out, so the stored scale is returned as it is.
    return _useDistanceField && _fontScale != 0.0f ? _scaleX / _fontScale : _scaleX;
}

void Label::setScaleY(float scaleY) {
    Node::setScaleY(_useDistanceField ? scaleY * _fontScale : scaleY);
}

float Label::getScaleY() const {
    return _useDistanceField && _fontScale != 0.0f ? _scaleY / _fontScale : _scaleY;
}

// Size

const Size& Label::getContentSize() const {
    // The size is the layout's: a stale one is rebuilt first.
    auto* self = const_cast<Label*>(this);
    // The font is brought up to date before the content, in the same order as in visit, since the
    // layout depends on it.
    if (_systemFontDirty) {
        self->updateFont();
    }
    if (_contentDirty) {
        self->updateContent();
    }
    return _contentSize;
}

Rect Label::getBoundingBox() const {
    // Called for its side effect: it rebuilds a stale layout so that the base class works from the
    // current size.
    getContentSize();
    return SpriteBatchNode::getBoundingBox();
}

// Tree

void Label::addChild(Node* /*child*/, int /*localZOrder*/, int /*tag*/) {}

// Both overloads ignore the node passed in. The label attaches its own sprites through qualified
// calls such as Node::addChild.
void Label::addChild(Node* /*child*/, int /*localZOrder*/, const std::string& /*name*/) {}

void Label::sortAllChildren() {}

// Drawing

void Label::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    // Returning here leaves the dirty flags set, so pending work waits until the label is visible
    // and has text.
    if (!_visible || _utf8Text.empty()) {
        return;
    }
    // One flag test a frame; set only for a label made or laid out before any GL context.
    if (_waitsForContext) [[unlikely]] {
        catchUpWithContext();
    }
    if (_systemFontDirty) {
        updateFont();
    }
    if (_contentDirty) {
        updateContent();
    }
    // Computed after the rebuilds, so that changes they make to the size or transform can count in
    // this frame.
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);

    if (_shadowEnabled && _shadowBlurRadius < 1 &&
        (_shadowDirty || (flags & (FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY)) != 0)) {
        // Shifts the label by the shadow offset just long enough to compute _shadowTransform, then
        // moves it back. At (100, 50) with offset (2, -2) the shadow is placed as if the label
        // stood at (102, 48). The transform is marked stale both times: first so the shifted
        // position is used, then so the shifted result is not kept for the text itself.
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        markTransformStale();
        Mat4::multiply(parentTransform, getNodeToParentTransform(), &_shadowTransform);
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        markTransformStale();
        _shadowDirty = false;
    }

    Director* director = Director::getInstance();
    director->pushMatrix(Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(Director::MatrixStackType::MODELVIEW, _modelViewTransform);
    // A rendered text sprite draws itself and its shadow node; otherwise the glyph quads go
    // through draw and onDraw.
    if (_textSprite != nullptr) {
        drawTextSprite(renderer, flags);
    } else {
        draw(renderer, _modelViewTransform, flags);
    }
    director->popMatrix(Director::MatrixStackType::MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    // Visibility is tested again only when the transform changed; on other frames the last answer
    // in _insideBounds stands.
    if ((flags & FLAGS_TRANSFORM_DIRTY) != 0) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds) {
        return;
    }
    _customCommand.init(_globalZOrder);
    const bool transformUpdated = (flags & FLAGS_TRANSFORM_DIRTY) != 0;
    // The transform is captured by value because the command outlives this call. It also holds the
    // label's own pointer, so the label must still exist when the command runs.
    _customCommand.func = [this, transform, transformUpdated] { onDraw(transform, transformUpdated); };
    renderer->addCommand(&_customCommand);
}

void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/) {
    // An empty _textureAtlas ends the draw only when there is a single page; with more pages, the
    // others may still hold quads.
    if (_textureAtlas == nullptr || (_batchNodes.size() == 1 && _textureAtlas->getTotalQuads() == 0)) {
        return;
    }
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        return;
    }
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);

    // A negative location means the program has no such uniform, so nothing is set.
    if (_currentLabelType == LabelType::TTF && _textColorLocation >= 0) {
        program->setUniformLocationWith4f(_textColorLocation, _textColorF.r, _textColorF.g, _textColorF.b,
                                          _textColorF.a);
    }
    if ((_currentEffect == LabelEffect::OUTLINE || _currentEffect == LabelEffect::GLOW) &&
        _effectColorLocation >= 0) {
        program->setUniformLocationWith4f(_effectColorLocation, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                          _effectColorF.a);
    }
    // The shadow goes first so that the text is drawn over it.
    if (_shadowEnabled && _shadowBlurRadius < 1) {
        drawShadowWithoutBlur();
    }

    // Has to follow the shadow pass, which leaves _shadowTransform in the same uniforms.
    program->setUniformsForBuiltins(transform);
    // Letter sprites bring their quads up to date before the pages are drawn. Page nodes, with
    // negative tags, are skipped.
    for (Node* child : _children) {
        if (child->getTag() >= 0) {
            child->updateTransform();
        }
    }
    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch->getTextureAtlas() != nullptr) {
            batch->getTextureAtlas()->drawQuads();
        }
    }
}

// Draws the shadow with the same glyph quads as the text, recoloured for one pass under
// _shadowTransform and then restored. It relies on onDraw having put the program in use.
void Label::drawShadowWithoutBlur() {
    const Color3B realColor = _realColor;
    const GLubyte displayedOpacity = _displayedOpacity;
    // Set before setColor, so that recolouring the quads picks up the shadow's opacity. A
    // _shadowOpacity of 0.5 and a displayed opacity of 200 give 100.
    _displayedOpacity = static_cast<GLubyte>(_shadowOpacity * static_cast<float>(displayedOpacity));
    setColor(_shadowColor);

    if (GLProgram* program = getGLProgram()) {
        program->setUniformsForBuiltins(_shadowTransform);
    }
    for (Node* child : _children) {
        child->updateTransform();
    }
    for (SpriteBatchNode* batch : _batchNodes) {
        if (batch->getTextureAtlas() != nullptr) {
            batch->getTextureAtlas()->drawQuads();
        }
    }

    // Restored in the same order, opacity before colour, so that the quads get the text's own
    // values back before onDraw continues.
    _displayedOpacity = displayedOpacity;
    setColor(realColor);
}

// Colour and opacity

void Label::updateDisplayedOpacity(GLubyte parentOpacity) {
    // The product is truncated: 128 under a parent at 128 gives 64.
    _displayedOpacity = static_cast<GLubyte>(static_cast<float>(_realOpacity) * parentOpacity / 255.0f);
    updateColor();
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode != nullptr) {
            _shadowNode->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel is scaled by the parent's: 200 under 128 gives 100, truncated. updateColor must
    // come after all three, since it reads them.
    _displayedColor.r = static_cast<GLubyte>(_realColor.r * parentColor.r / 255.0f);
    _displayedColor.g = static_cast<GLubyte>(_realColor.g * parentColor.g / 255.0f);
    _displayedColor.b = static_cast<GLubyte>(_realColor.b * parentColor.b / 255.0f);
    updateColor();
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode != nullptr) {
            _shadowNode->updateDisplayedColor(_displayedColor);
        }
    }
}

void Label::setOpacityModifyRGB(bool modify) {
    _opacityModifyRGB = modify;
    for (Node* child : _children) {
        child->setOpacityModifyRGB(modify);
    }
    // Told separately, because the loop above reaches only nodes in _children.
    if (_reusedLetter != nullptr) {
        _reusedLetter->setOpacityModifyRGB(modify);
    }
}

void Label::updateColor() {
    if (_textureAtlas == nullptr) {
        return;
    }
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Multiplies the colour by the opacity in advance: a channel of 200 at opacity 128 becomes
    // 100. Alpha itself is unchanged.
    if (_opacityModifyRGB) {
        color.r = static_cast<GLubyte>(color.r * _displayedOpacity / 255);
        color.g = static_cast<GLubyte>(color.g * _displayedOpacity / 255);
        color.b = static_cast<GLubyte>(color.b * _displayedOpacity / 255);
    }
    for (SpriteBatchNode* batch : _batchNodes) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        if (atlas == nullptr) {
            continue;
        }
        // Covers the quads in use on each page rather than the page's whole capacity.
        const ssize_t count = atlas->getTotalQuads();
        for (ssize_t i = 0; i < count; ++i) {
            V3F_C4B_T2F_Quad quad = atlas->getQuads()[i];
            quad.bl.colors = color;
            quad.br.colors = color;
            quad.tl.colors = color;
            quad.tr.colors = color;
            atlas->updateQuad(&quad, i);
        }
    }
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    // Stays set so that text and shadow sprites created later also receive this blend function.
    // Glyph quads need no flag, as onDraw reads _blendFunc each time.
    _blendFuncDirty = true;
    if (_textSprite != nullptr) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode != nullptr) {
            _shadowNode->setBlendFunc(blendFunc);
        }
    }
}

}  // namespace kumo
