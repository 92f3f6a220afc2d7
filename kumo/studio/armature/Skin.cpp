/*
 * Places a bone's image in armature space and queues it for drawing. setSkinData turns the image's
 * placement into _skinTransform, and updateArmatureTransform combines the bone's transform with it
 * as the node transform. updateTransform then runs the sprite rectangle through that matrix into
 * _quad, which draw hands to the renderer. After the bone moves, updateArmatureTransform has to
 * run before updateTransform, or the quad keeps its old place.
 */
#include "kumo/studio/armature/Skin.h"

#include "kumo/foundation/AffineTransform.h"
#include "kumo/foundation/Director.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/armature/Bone.h"

namespace studio {

namespace {
constexpr float kRadiansToDegrees = 57.29578f;
}  // namespace

Skin* Skin::create() {
    auto* skin = new Skin();
    if (!skin->init()) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

Skin* Skin::createWithSpriteFrameName(const std::string& spriteFrameName) {
    auto* skin = new Skin();
    if (!skin->initWithSpriteFrameName(spriteFrameName)) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

Skin* Skin::create(const std::string& filename) {
    auto* skin = new Skin();
    if (!skin->initWithFile(filename)) {
        delete skin;
        return nullptr;
    }
    skin->autorelease();
    return skin;
}

bool Skin::initWithSpriteFrameName(const std::string& spriteFrameName) {
    _displayName = spriteFrameName;
    return Sprite::initWithSpriteFrameName(spriteFrameName);
}

bool Skin::initWithFile(const std::string& filename) {
    _displayName = filename;
    return Sprite::initWithFile(filename);
}

void Skin::setSkinData(const BaseData& data) {
    _skinData.copy(&data);
    setScaleX(data.scaleX);
    setScaleY(data.scaleY);
    // The skews come in radians and the setters take degrees, with the sign of Y turned: 0.5 in
    // both gives about 28.65 and -28.65.
    setRotationSkewX(data.skewX * kRadiansToDegrees);
    setRotationSkewY(-data.skewY * kRadiansToDegrees);
    setPosition(kumo::Vec2(data.x, data.y));
    // Has to be read before updateArmatureTransform replaces the node transform, otherwise the
    // bone's transform would be part of _skinTransform and count twice.
    _skinTransform = getNodeToParentTransform();
    updateArmatureTransform();
}

void Skin::setBone(Bone* bone) {
    _bone = bone;
    if (bone != nullptr && bone->getArmature() != nullptr) {
        _armature = bone->getArmature();
    }
}

void Skin::updateArmatureTransform() {
    if (_bone == nullptr) {
        return;
    }
    setNodeToParentTransform(kumo::TransformConcat(_bone->getNodeToArmatureTransform(), _skinTransform));
}

void Skin::updateTransform() {
    if (!_visible) {
        // Four equal corners cover no area, so nothing shows.
        _quad.bl.vertices = kumo::Vec3(0, 0, 0);
        _quad.br.vertices = kumo::Vec3(0, 0, 0);
        _quad.tl.vertices = kumo::Vec3(0, 0, 0);
        _quad.tr.vertices = kumo::Vec3(0, 0, 0);
    } else {
        const float* m = getNodeToParentTransform().m;
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        const float z = _positionZ;
        // The matrix is column-major, with the translation in m[12] and m[13]. With translation
        // (100, 50), no turn or scale, offset (2, 3) and size 10 x 20, the top right corner is
        // (112, 73).
        const auto corner = [m, z](float u, float v) {
            return kumo::Vec3(m[12] + u * m[0] + v * m[4], m[13] + u * m[1] + v * m[5], z);
        };
        _quad.bl.vertices = corner(x1, y1);
        _quad.br.vertices = corner(x2, y1);
        _quad.tl.vertices = corner(x1, y2);
        _quad.tr.vertices = corner(x2, y2);
    }
    if (_textureAtlas != nullptr) {
        _textureAtlas->updateQuad(&_quad, _textureAtlas->getTotalQuads());
    }
}

void Skin::draw(kumo::Renderer* renderer, const kumo::Mat4& /*transform*/, std::uint32_t /*flags*/) {
    _drawnModelView = kumo::Director::getInstance()->getMatrix(kumo::Director::MatrixStackType::MODELVIEW);
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, &_quad, 1,
                      _drawnModelView);
    renderer->addCommand(&_quadCommand);
}

// With an armature the parent chain is bypassed, since the node transform is already in armature
// space.
kumo::Mat4 Skin::getNodeToWorldTransform() const {
    if (_armature == nullptr) {
        return Sprite::getNodeToWorldTransform();
    }
    return kumo::TransformConcat(_armature->getNodeToWorldTransform(), getNodeToParentTransform());
}

}  // namespace studio
