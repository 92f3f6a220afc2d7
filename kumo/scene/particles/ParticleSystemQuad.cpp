/*
 * Turns simulated particles into textured quads, kept either in arrays of its own or in the atlas
 * of a batch node. Initialisation allocates zeroed quads and indices, fills the indices, then
 * uploads both to GL buffers. updateQuadWithParticle writes one particle's colour and corners,
 * postStep copies the quads to the vertex buffer, and draw hands the live ones to the renderer.
 * _batchNode decides where quads live: joining a batch gives up the arrays and buffers, leaving it
 * creates them afresh. Texture coordinates are written separately, when the texture or pool
 * changes.
 */
#include "kumo/scene/particles/ParticleSystemQuad.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/StringUtils.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/QuadIndices.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/platform/Configuration.h"
#include "kumo/scene/particles/ParticleBatchNode.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace kumo {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr GLsizei kVertexStride = sizeof(V3F_C4B_T2F);

// A colour channel as a byte, truncated toward zero. Values outside 0..1 (a file's odd
// colours, or a last step past the end colour) clamp instead of converting undefined.
GLubyte channelByte(float channel) {
    const float scaled = channel * 255.0f;
    // Written as a negated comparison so that NaN, which fails the test, also gives 0. An ordinary
    // value such as 0.5 scales to 127.5 and becomes 127.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? GLubyte{255} : static_cast<GLubyte>(scaled);
}

}  // namespace

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& filename) {
    auto* system = new (std::nothrow) ParticleSystemQuad();
    if (system != nullptr && system->initWithFile(filename)) {
        system->autorelease();
        return system;
    }
    // Deleted directly, since a system that failed to load has not been autoreleased here.
    // Deleting null does nothing, so a failed allocation can end here too.
    delete system;
    return nullptr;
}

ParticleSystemQuad::~ParticleSystemQuad() {
    if (_batchNode == nullptr) {
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        deleteBuffers();
    }
}

std::string ParticleSystemQuad::getDescription() const {
    return StringUtils::format("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag, _totalParticles);
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
    // The base class goes first because the steps below take their sizes from _totalParticles.
    // setupBuffers must follow initIndices, as it uploads the index array as it stands and
    // postStep later refreshes only the vertices.
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) {
        return false;
    }
    if (!allocMemory()) {
        return false;
    }
    initIndices();
    setupBuffers();
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

// Leaves both arrays allocated or both null, so testing _quads alone tells whether there is memory
// to write to. Old contents are dropped, not carried over.
bool ParticleSystemQuad::allocMemory() {
    std::free(_quads);
    std::free(_indices);
    const auto slots = static_cast<std::size_t>(_totalParticles);
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(slots, sizeof(V3F_C4B_T2F_Quad)));
    _indices = static_cast<GLushort*>(std::calloc(slots * 6, sizeof(GLushort)));
    if (_quads == nullptr || _indices == nullptr) {
        log("ParticleSystemQuad: no memory for %d quads", _totalParticles);
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        return false;
    }
    return true;
}

void ParticleSystemQuad::initIndices() {
    // Indices are 16 bits wide and reach 65536 vertices, so at four vertices a quad they can
    // address at most 16384 quads.
    fillQuadIndices(_indices, static_cast<std::size_t>(_totalParticles));
}

void ParticleSystemQuad::setupBuffers() {
    if (Configuration::getInstance()->supportsShareableVAO()) {
        setupVBOandVAO();
    } else {
        setupVBO();
    }
}

// Names go back to 0 once deleted, so a second call does nothing and postStep can tell that there
// is no buffer to fill. glDeleteBuffers skips a name of 0, so one live name is enough to go ahead.
void ParticleSystemQuad::deleteBuffers() {
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) {
        glDeleteBuffers(2, _buffersVBO.data());
        _buffersVBO = {};
    }
    if (_VAOname != 0) {
        glDeleteVertexArraysOES(1, &_VAOname);
        _VAOname = 0;
        // Binding 0 makes sure the deleted name is not the last one given to GL::bindVAO.
        GL::bindVAO(0);
    }
}

void ParticleSystemQuad::setupVBOandVAO() {
    deleteBuffers();
    GL::bindVAO(0);

    glGenVertexArraysOES(1, &_VAOname);
    GL::bindVAO(_VAOname);
    glGenBuffers(2, _buffersVBO.data());

    // glVertexAttribPointer records the buffer bound at the time of the call, so the vertex buffer
    // has to be bound before the attributes are described. Their last argument is then a byte
    // offset into that buffer, not an address.
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _totalParticles, _quads,
                 GL_DYNAMIC_DRAW);
    // Only x and y of each vertex are fed: particles lie in the plane.
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    // GL_TRUE normalises the bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));

    // Bound while the vertex array is current, because the element buffer binding is part of the
    // vertex array's state.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort)) * 6 * _totalParticles, _indices,
                 GL_STATIC_DRAW);

    // The vertex array is let go first. Unbinding the element buffer while the array was still
    // current would record 0 in it, and draws through it would lose their indices.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// No attribute layout is recorded here, so code that draws from these buffers has to describe it
// itself. The vertices are marked dynamic because postStep rewrites them, the indices static
// because they depend only on the pool size.
void ParticleSystemQuad::setupVBO() {
    deleteBuffers();
    glGenBuffers(2, _buffersVBO.data());

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _totalParticles, _quads,
                 GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(GLushort)) * 6 * _totalParticles, _indices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Texture coordinates

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect) {
    // The region comes in points while the texture is measured in pixels, so it is scaled first.
    // With a scale of 2 and a texture 256 pixels wide, a region at x 32 and 64 points wide becomes
    // 64 and 128 pixels, giving left 0.25 and right 0.75.
    const float scale = Director::getInstance()->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture != nullptr) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    // Texture rows run downward: the top corners take the smaller v.
    const float top = rect.origin.y / high;
    const float bottom = top + rect.size.height / high;

    V3F_C4B_T2F_Quad* quads = _quads;
    int count = _totalParticles;
    if (_batchNode != nullptr) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        quads = atlas->getQuads() + _atlasIndex;
        // Stops at the end of the atlas: with capacity 100 and _atlasIndex 90, a pool of 50 writes
        // only 10 quads. A negative count skips the loop.
        count = std::min(count, static_cast<int>(atlas->getCapacity()) - _atlasIndex);
    }
    if (quads == nullptr) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        quads[i].bl.texCoords = Tex2F(left, bottom);
        quads[i].br.texCoords = Tex2F(right, bottom);
        quads[i].tl.texCoords = Tex2F(left, top);
        quads[i].tr.texCoords = Tex2F(right, top);
    }
}

void ParticleSystemQuad::updateTexCoords() {
    if (_texture != nullptr) {
        const Size size = _texture->getContentSize();
        initTexCoordsWithRect(Rect(0, 0, size.width, size.height));
    }
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    // Compares GL names rather than pointers, so the base class is called only when the GL texture
    // changes. The coordinates are rewritten either way, because the region may differ.
    if (_texture == nullptr || _texture->getName() != texture->getName()) {
        ParticleSystem::setTexture(texture);
    }
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    const Size size = texture->getContentSize();
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

// Quads

void ParticleSystemQuad::updateQuadWithParticle(tParticle* particle, const Vec2& newPosition) {
    // In a batch the slot is the emitter's start in the atlas plus the particle's own atlas index,
    // and a slot outside the atlas is skipped. Alone it is _particleIdx, which must already stand
    // at this particle when the method is called.
    V3F_C4B_T2F_Quad* quad = nullptr;
    if (_batchNode != nullptr) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        const ssize_t index = _atlasIndex + static_cast<ssize_t>(particle->atlasIndex);
        if (index < 0 || index >= atlas->getCapacity()) {
            return;
        }
        quad = atlas->getQuads() + index;
    } else {
        if (_quads == nullptr) {
            return;
        }
        quad = _quads + _particleIdx;
    }

    const Color4F& c = particle->color;
    // With _opacityModifyRGB the channels are multiplied by alpha before they are cut to bytes:
    // red 1.0 at alpha 0.5 is stored as 127, with alpha 127.
    const Color4B color = _opacityModifyRGB
                              ? Color4B(channelByte(c.r * c.a), channelByte(c.g * c.a), channelByte(c.b * c.a),
                                        channelByte(c.a))
                              : Color4B(channelByte(c.r), channelByte(c.g), channelByte(c.b), channelByte(c.a));
    quad->bl.colors = color;
    quad->br.colors = color;
    quad->tl.colors = color;
    quad->tr.colors = color;

    const float h = particle->size * 0.5f;
    const float x = newPosition.x;
    const float y = newPosition.y;
    if (particle->rotation != 0.0f) {
        // The square turned clockwise by `rotation` degrees about its centre.
        const float r = -particle->rotation * kDegreesToRadians;
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        // For size 2 and rotation 90, h is 1, cr is about 0 and sr is -1, so bl lands at (x - 1, y
        // + 1), which is where tl sits without rotation.
        quad->bl.vertices.x = x - h * cr + h * sr;
        quad->bl.vertices.y = y - h * sr - h * cr;
        quad->br.vertices.x = x + h * cr + h * sr;
        quad->br.vertices.y = y + h * sr - h * cr;
        quad->tr.vertices.x = x + h * cr - h * sr;
        quad->tr.vertices.y = y + h * sr + h * cr;
        quad->tl.vertices.x = x - h * cr - h * sr;
        quad->tl.vertices.y = y - h * sr + h * cr;
    } else {
        quad->bl.vertices.x = x - h;
        quad->bl.vertices.y = y - h;
        quad->br.vertices.x = x + h;
        quad->br.vertices.y = y - h;
        quad->tl.vertices.x = x - h;
        quad->tl.vertices.y = y + h;
        quad->tr.vertices.x = x + h;
        quad->tr.vertices.y = y + h;
    }
}

void ParticleSystemQuad::postStep() {
    // In a batch both are normally empty and there is nothing to upload. The size sent below must
    // not exceed the one given to glBufferData, which is why growing the pool also remakes the
    // buffers.
    if (_quads == nullptr || _buffersVBO[0] == 0) {
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)) * _totalParticles, _quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, std::uint32_t /*flags*/) {
    // Without a texture there is nothing to sample: the emitter simulates but shows nothing.
    if (_particleIdx <= 0 || _texture == nullptr || _quads == nullptr) {
        return;
    }
    // _particleIdx serves as the number of quads here, so the live particles must fill the front
    // of the array. The command is a member and not a local because the renderer is given its
    // address.
    _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, _quads, _particleIdx,
                      transform);
    renderer->addCommand(&_quadCommand);
}

// Pool size

void ParticleSystemQuad::setTotalParticles(int totalParticles) {
    if (totalParticles < 1 || totalParticles > MAX_PARTICLES) {
        log("ParticleSystemQuad: refused a pool of %d particles (1 to %d are allowed)", totalParticles,
            MAX_PARTICLES);
        return;
    }
    if (totalParticles > _allocatedParticles) {
        const auto slots = static_cast<std::size_t>(totalParticles);
        auto* particles = static_cast<tParticle*>(std::realloc(_particles, slots * sizeof(tParticle)));
        // Each pointer is stored as soon as its own realloc succeeds, since the old block is then
        // gone. If another one fails, the sizes stay unchanged and the arrays that did grow are
        // merely larger than needed.
        if (particles != nullptr) {
            _particles = particles;
        }
        auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::realloc(_quads, slots * sizeof(V3F_C4B_T2F_Quad)));
        if (quads != nullptr) {
            _quads = quads;
        }
        auto* indices = static_cast<GLushort*>(std::realloc(_indices, slots * 6 * sizeof(GLushort)));
        if (indices != nullptr) {
            _indices = indices;
        }
        if (particles == nullptr || quads == nullptr || indices == nullptr) {
            log("ParticleSystemQuad: no memory to grow the pool to %d particles", totalParticles);
            return;
        }
        // Wiped only after all three have grown, so a failure above keeps the live particles.
        // realloc leaves the added part uninitialised.
        std::memset(static_cast<void*>(_particles), 0, slots * sizeof(tParticle));
        std::memset(static_cast<void*>(_quads), 0, slots * sizeof(V3F_C4B_T2F_Quad));
        std::memset(_indices, 0, slots * 6 * sizeof(GLushort));
        _allocatedParticles = totalParticles;
        _totalParticles = totalParticles;
        // The live particles were wiped with the pool.
        _particleCount = 0;
        if (_batchNode != nullptr) {
            for (int i = 0; i < _totalParticles; ++i) {
                // The wipe set every atlas index to 0, and without distinct ones all particles
                // would write to the same quad.
                _particles[i].atlasIndex = static_cast<std::uint32_t>(i);
            }
        }
        initIndices();
        setupBuffers();
        // The wipe cleared the texture coordinates as well, and updateQuadWithParticle writes only
        // colours and corners. The vertex buffer receives them with the next postStep.
        updateTexCoords();
    } else {
        _totalParticles = totalParticles;
        // Particles beyond the new size would never be reached again: they go now.
        _particleCount = std::min(_particleCount, _totalParticles);
    }
    resetSystem();
}

// Batching

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) {
        return;
    }
    // Kept because the texture is still read from the old batch after the base class has switched.
    // Going straight from one batch to another takes neither branch below.
    ParticleBatchNode* oldBatch = _batchNode;
    ParticleSystem::setBatchNode(batchNode);

    if (batchNode == nullptr) {
        // Back to drawing alone.
        if (!allocMemory()) {
            // _quads is null now, and draw, postStep and the methods that write quads return early
            // on that.
            return;
        }
        initIndices();
        // The arrays must exist before setTexture, which writes the coordinates into them, and the
        // buffers come last so that their first upload already contains those coordinates.
        if (Texture2D* texture = oldBatch->getTexture()) {
            setTexture(texture);
        }
        setupBuffers();
    } else if (oldBatch == nullptr) {
        // The quads move into the batch's atlas.
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        // Only what fits is copied: with capacity 100 and _atlasIndex 90, 10 quads of a pool of 50
        // move over.
        const ssize_t room = atlas->getCapacity() - _atlasIndex;
        const ssize_t count = std::min<ssize_t>(_totalParticles, room);
        if (_quads != nullptr && _atlasIndex >= 0 && count > 0) {
            std::memcpy(atlas->getQuads() + _atlasIndex, _quads, sizeof(V3F_C4B_T2F_Quad) * static_cast<std::size_t>(count));
        }
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        deleteBuffers();
    }
}

}  // namespace kumo
