#pragma once

#include "kumo/foundation/Rect.h"
#include "kumo/foundation/V3F_C4B_T2F_Quad.h"
#include "kumo/graphics/QuadCommand.h"
#include "kumo/platform/GLES.h"
#include "kumo/scene/particles/ParticleSystem.h"

#include <array>
#include <string>

namespace kumo {

/// The particle emitter that draws: one textured quad per particle slot, rewritten as the
/// simulation moves the particles and drawn through one quad command a frame. A vertex
/// buffer of its own is kept in step with the quads as well. Main thread, GL context
/// current.
class ParticleSystemQuad : public ParticleSystem {
public:
    /// An emitter loaded from a particle editor's property list; null when it does not load.
    static ParticleSystemQuad* create(const std::string& filename);

    ~ParticleSystemQuad() override;

    /// "<ParticleSystemQuad | Tag = %d, Total Particles = %d>".
    std::string getDescription() const override;

    /// Queues the live particles' quads; nothing while none lives or without a texture.
    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override;

    void updateQuadWithParticle(tParticle* particle, const Vec2& newPosition) override;
    /// Uploads the whole pool of quads to the vertex buffer.
    void postStep() override;

    void setBatchNode(ParticleBatchNode* batchNode) override;
    /// Growing the pool reallocates it (the live particles are lost); shrinking keeps the
    /// arrays. Either way emission starts again. A size outside 1 to MAX_PARTICLES, or a
    /// reallocation that fails, leaves the emitter as it was (with a log line).
    void setTotalParticles(int totalParticles) override;
    /// The whole texture; the texture must not be null.
    void setTexture(Texture2D* texture) override;
    /// Also makes the quads, their indices and the GL buffers.
    bool initWithTotalParticles(int numberOfParticles) override;

    /// Draws the region `rect` (points) of the texture on every particle.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    /// Sets every quad's texture coordinates to the region (points) of the texture.
    void initTexCoordsWithRect(const Rect& pointRect);
    /// Texture coordinates for the whole texture.
    void updateTexCoords();

    /// Writes quad indices 4i, 4i+1, 4i+2 and 4i+3, 4i+2, 4i+1 for every slot.
    void initIndices();
    /// The vertex buffer with its attributes recorded in a vertex array object, and the
    /// index buffer.
    void setupVBOandVAO();
    /// The vertex and index buffers alone.
    void setupVBO();
    /// Zeroed quads and indices for the pool; false when memory is short.
    bool allocMemory();

    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    const GLushort* getIndices() const { return _indices; }
    GLuint getVertexBuffer() const { return _buffersVBO[0]; }

protected:
    ParticleSystemQuad() = default;

    /// The buffers of whichever kind the GPU allows.
    void setupBuffers();
    void deleteBuffers();

    V3F_C4B_T2F_Quad* _quads = nullptr;
    GLushort* _indices = nullptr;
    GLuint _VAOname = 0;
    std::array<GLuint, 2> _buffersVBO{};
    QuadCommand _quadCommand;
};

}  // namespace kumo
