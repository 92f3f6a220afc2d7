/*
 * Owns one texture atlas for particle quads and can blank a single quad in it. getTexture and
 * disableParticle accept a node that has no atlas yet.
 */
#include "kumo/scene/particles/ParticleBatchNode.h"

#include "kumo/graphics/TextureAtlas.h"

#include <new>

namespace kumo {

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity) {
    auto* node = new (std::nothrow) ParticleBatchNode();
    if (node != nullptr && node->initWithTexture(texture, capacity)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ParticleBatchNode::~ParticleBatchNode() {
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
        _textureAtlas = nullptr;
    }
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity) {
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (atlas == nullptr) {
        return false;
    }
    // The new atlas is complete before the old one is released, so a failed call leaves the node
    // as it was.
    if (!atlas->initWithTexture(texture, capacity)) {
        atlas->release();
        return false;
    }
    if (_textureAtlas != nullptr) {
        _textureAtlas->release();
    }
    _textureAtlas = atlas;
    return true;
}

Texture2D* ParticleBatchNode::getTexture() const {
    return _textureAtlas != nullptr ? _textureAtlas->getTexture() : nullptr;
}

void ParticleBatchNode::disableParticle(int particleIndex) {
    // The bound is the capacity, not the number of quads in use: with a capacity of 100, indices 0
    // to 99 pass.
    if (_textureAtlas == nullptr || particleIndex < 0 || particleIndex >= _textureAtlas->getCapacity()) {
        return;
    }
    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[particleIndex];
    // Four corners on one point leave no area to fill; depth, colour and texture coordinates stay.
    for (V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        corner->vertices.x = 0.0f;
        corner->vertices.y = 0.0f;
    }
}

}  // namespace kumo
