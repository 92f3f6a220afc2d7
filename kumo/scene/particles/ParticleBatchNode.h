#pragma once

#include "kumo/scene/nodes/Node.h"

namespace kumo {

class Texture2D;
class TextureAtlas;

/// The atlas that emitters sharing one texture would write their quads into. Nothing in
/// the engine gives an emitter a batch node: only the atlas and the blanking of a dead
/// particle's quad exist, for the emitters' batch paths. Main thread, GL context current.
class ParticleBatchNode : public Node {
public:
    /// A batch node whose atlas holds `capacity` quads of the texture; null when the atlas
    /// cannot be made.
    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity);

    ~ParticleBatchNode() override;

    bool initWithTexture(Texture2D* texture, int capacity);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    Texture2D* getTexture() const;

    /// Collapses quad `particleIndex` of the atlas to the origin, so it draws nothing.
    /// Nothing for an index outside the atlas.
    void disableParticle(int particleIndex);

protected:
    ParticleBatchNode() = default;

    TextureAtlas* _textureAtlas = nullptr;
};

}  // namespace kumo
