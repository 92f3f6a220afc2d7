#pragma once

#include "kumo/scene/sprites/BlendProtocol.h"

namespace kumo {

class Texture2D;

/// What a node that draws one texture offers: its blend factors and its texture.
class TextureProtocol : public BlendProtocol {
public:
    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

}  // namespace kumo
