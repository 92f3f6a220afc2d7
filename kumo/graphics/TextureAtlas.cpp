/*
 * Keeps textured quads in CPU memory, mirrors them in a GL vertex buffer and draws a run of them
 * with one indexed call. Initialisation allocates the quad and index arrays, fills the indices and
 * then makes the GL buffers; if GL gives no names, a later draw tries again. Changes to quad
 * values touch only the CPU array and set _dirty, and the next draw uploads before it draws. With
 * a VAO an upload runs from quad 0 to the last quad drawn; without one it covers just the drawn
 * range. A capacity change reallocates the arrays and gives the existing buffers new storage.
 */
#include "kumo/graphics/TextureAtlas.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/QuadIndices.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/platform/Configuration.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kumo {
namespace {

constexpr ssize_t kIndicesPerQuad = 6;
constexpr auto kQuadBytes = static_cast<ssize_t>(sizeof(V3F_C4B_T2F_Quad));
// Six 2-byte indices, so each quad takes 12 bytes of the index buffer.
constexpr auto kQuadIndexBytes = static_cast<ssize_t>(sizeof(GLushort)) * kIndicesPerQuad;
constexpr GLsizei kVertexStride = sizeof(V3F_C4B_T2F);

bool capacityAllowed(ssize_t capacity) {
    return capacity >= 0 && capacity <= TextureAtlas::MAX_CAPACITY;
}

// The pointers are byte offsets into whatever buffer is bound to GL_ARRAY_BUFFER at the time of
// the call, so the quad buffer must be bound first.
void setQuadAttribPointers() {
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    // GL_TRUE maps the colour bytes 0 to 255 onto 0.0 to 1.0 for the shader.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

}  // namespace

TextureAtlas::TextureAtlas() = default;

TextureAtlas::~TextureAtlas() {
    freeArrays();
    deleteBuffers();
    if (_texture != nullptr) {
        _texture->release();
        _texture = nullptr;
    }
}

void TextureAtlas::freeArrays() {
    std::free(_quads);
    std::free(_indices);
    // Nulled so that a repeated call, such as the destructor's after a failed initialisation,
    // frees nothing twice.
    _quads = nullptr;
    _indices = nullptr;
}

void TextureAtlas::deleteBuffers() {
    if (!_hasBuffers) {
        return;
    }
    glDeleteBuffers(2, _buffersVBO.data());
    _buffersVBO = {};
    if (_usesVAO) {
        glDeleteVertexArraysOES(1, &_VAOname);
        _VAOname = 0;
        GL::bindVAO(0);
    }
    // Makes a repeated call return early and lets the next setup create new objects.
    _hasBuffers = false;
    _uploadedQuads = 0;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity) {
    if (!capacityAllowed(capacity)) {
        log("TextureAtlas: capacity %zd is out of range (0 to %zd)", capacity, MAX_CAPACITY);
        return false;
    }
    // A second initialisation starts from nothing.
    freeArrays();
    deleteBuffers();

    _capacity = capacity;
    _totalQuads = 0;
    // The new texture is retained before the old one is released, so passing the texture already
    // held cannot destroy it in between.
    if (texture != nullptr) {
        texture->retain();
    }
    if (_texture != nullptr) {
        _texture->release();
    }
    _texture = texture;

    const auto count = static_cast<std::size_t>(capacity);
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(count, sizeof(V3F_C4B_T2F_Quad)));
    _indices = static_cast<GLushort*>(std::calloc(count * kIndicesPerQuad, sizeof(GLushort)));
    // calloc may return null for zero elements, so null counts as a failure only when quads were
    // asked for.
    if (capacity > 0 && (_quads == nullptr || _indices == nullptr)) {
        freeArrays();
        _capacity = 0;
        if (_texture != nullptr) {
            _texture->release();
            _texture = nullptr;
        }
        return false;
    }

    setupIndices();
    setupBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::setupBuffers() {
    _usesVAO = Configuration::getInstance()->supportsShareableVAO();
    if (_usesVAO) {
        setupVBOandVAO();
    } else {
        glGenBuffers(2, _buffersVBO.data());
        // GL never hands out 0 as a buffer name, so a 0 here means that nothing was created.
        _hasBuffers = _buffersVBO[0] != 0 && _buffersVBO[1] != 0;
        if (_hasBuffers) {
            mapBuffers();
        }
    }
}

std::string TextureAtlas::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return text;
}

void TextureAtlas::setTexture(Texture2D* texture) {
    if (texture != nullptr) {
        texture->retain();
    }
    if (_texture != nullptr) {
        _texture->release();
    }
    _texture = texture;
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads() {
    // Marked when the pointer is handed out, not when the caller writes through it. Edits made
    // after a later draw need a new call, and resizeCapacity may move the array and leave an old
    // pointer dangling.
    _dirty = true;
    return _quads;
}

void TextureAtlas::setupIndices() {
    if (_capacity > 0) {
        fillQuadIndices(_indices, static_cast<std::size_t>(_capacity));
    }
}

void TextureAtlas::setupVBOandVAO() {
    glGenVertexArraysOES(1, &_VAOname);
    GL::bindVAO(_VAOname);

    glGenBuffers(2, _buffersVBO.data());
    // Without a current context GL hands out no names: the buffers wait for the first draw.
    _hasBuffers = _VAOname != 0 && _buffersVBO[0] != 0 && _buffersVBO[1] != 0;
    if (!_hasBuffers) {
        GL::bindVAO(0);
        return;
    }
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, _capacity * kQuadBytes, _quads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    setQuadAttribPointers();

    // Unlike the GL_ARRAY_BUFFER binding, the index buffer binding is part of the VAO's state.
    // Binding it while the VAO is bound is what lets draws find the indices later.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, _capacity * kQuadIndexBytes, _indices, GL_STATIC_DRAW);

    // The VAO is unbound first; otherwise clearing the index buffer binding below would be
    // recorded in it and its draws would lose their indices.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    _uploadedQuads = _capacity;
}

void TextureAtlas::mapBuffers() {
    // With no VAO bound, the index buffer bindings below cannot change what some VAO has recorded.
    GL::bindVAO(0);

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // Storage is sized for the whole capacity, not just the quads in use, so the glBufferSubData
    // calls in the draws always fit.
    glBufferData(GL_ARRAY_BUFFER, _capacity * kQuadBytes, _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, _capacity * kQuadIndexBytes, _indices, GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    _uploadedQuads = _capacity;
}

void TextureAtlas::refuseUpdate(ssize_t index) const {
    log("TextureAtlas: updateQuad at %zd refused (capacity %zd)", index, _capacity);
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    // An index equal to _totalQuads is allowed and appends the quad without moving others.
    if (quad == nullptr || index < 0 || index > _totalQuads || _totalQuads >= _capacity) {
        log("TextureAtlas: insertQuad at %zd refused (%zd of %zd quads in use)", index, _totalQuads,
            _capacity);
        return;
    }
    const ssize_t moved = _totalQuads - index;
    ++_totalQuads;
    if (moved > 0) {
        // The ranges overlap, which memmove handles and memcpy does not. With 5 quads in use and
        // index 2, quads 2 to 4 move to 3 to 5.
        std::memmove(&_quads[index + 1], &_quads[index], static_cast<std::size_t>(moved * kQuadBytes));
    }
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(ssize_t index) {
    if (index < 0 || index >= _totalQuads) {
        log("TextureAtlas: removeQuadAtIndex %zd refused (%zd quads in use)", index, _totalQuads);
        return;
    }
    // With 5 quads in use and index 1, the 3 quads after it move down; removing the last quad
    // moves none.
    const ssize_t moved = _totalQuads - index - 1;
    if (moved > 0) {
        std::memmove(&_quads[index], &_quads[index + 1], static_cast<std::size_t>(moved * kQuadBytes));
    }
    --_totalQuads;
    _dirty = true;
}

// Only the count changes. No stored quad gets a new value, so nothing is marked for upload.
void TextureAtlas::removeAllQuads() { _totalQuads = 0; }

void TextureAtlas::increaseTotalQuadsWith(ssize_t amount) {
    // The range test comes first so that the sum cannot overflow.
    if (amount > _capacity || amount < -_capacity || _totalQuads + amount < 0 ||
        _totalQuads + amount > _capacity) {
        log("TextureAtlas: increaseTotalQuadsWith %zd refused (%zd of %zd quads in use)", amount,
            _totalQuads, _capacity);
        return;
    }
    _totalQuads += amount;
}

bool TextureAtlas::resizeCapacity(ssize_t newCapacity) {
    if (!capacityAllowed(newCapacity)) {
        log("TextureAtlas: capacity %zd is out of range (0 to %zd)", newCapacity, MAX_CAPACITY);
        return false;
    }
    if (newCapacity == _capacity) {
        return true;
    }
    const ssize_t oldCapacity = _capacity;
    _totalQuads = std::min(_totalQuads, newCapacity);
    _capacity = newCapacity;

    const auto count = static_cast<std::size_t>(newCapacity);
    // realloc of 0 bytes may free and return null; a minimum of one element keeps it simple.
    auto* quads = static_cast<V3F_C4B_T2F_Quad*>(
        std::realloc(_quads, std::max<std::size_t>(count, 1) * sizeof(V3F_C4B_T2F_Quad)));
    // Each successful realloc is stored at once because the old block is gone, while a failed one
    // leaves the old block in place. Either way the members own live memory, and freeArrays below
    // can free both.
    if (quads != nullptr) {
        _quads = quads;
    }
    auto* indices = static_cast<GLushort*>(
        std::realloc(_indices, std::max<std::size_t>(count, 1) * kIndicesPerQuad * sizeof(GLushort)));
    if (indices != nullptr) {
        _indices = indices;
    }
    if (quads == nullptr || indices == nullptr) {
        freeArrays();
        _capacity = 0;
        _totalQuads = 0;
        return false;
    }

    // realloc leaves the added memory uninitialised. Growing from 4 to 10 zeroes quads 4 to 9 and
    // keeps 0 to 3.
    if (newCapacity > oldCapacity) {
        std::fill(_quads + oldCapacity, _quads + newCapacity, V3F_C4B_T2F_Quad{});
        std::memset(&_indices[oldCapacity * kIndicesPerQuad], 0,
                    static_cast<std::size_t>((newCapacity - oldCapacity) * kQuadIndexBytes));
    }

    setupIndices();
    // The buffer names stay the same and only their storage is replaced, so the layout recorded in
    // a VAO still refers to the right buffers.
    if (_hasBuffers) {
        mapBuffers();
    } else {
        setupBuffers();
    }
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads() { drawNumberOfQuads(_totalQuads, 0); }

void TextureAtlas::drawNumberOfQuads(ssize_t n, ssize_t start) {
    // This also covers an atlas of capacity 0, which returns before any GL call.
    if (start < 0 || start >= _capacity) {
        return;
    }
    if (!_hasBuffers) [[unlikely]] {
        // Made before any GL context: its buffers are made at its first draw with one.
        setupBuffers();
        if (!_hasBuffers) {
            return;
        }
        _dirty = true;
    }
    // Subtracting from the capacity avoids the overflow that start + n could hit with a huge n.
    // With capacity 100 and start 90, a request for 20 draws 10.
    n = std::min(n, _capacity - start);
    if (n <= 0) {
        return;
    }

    GL::bindTexture2D(_texture != nullptr ? _texture->getName() : 0);

    const auto indexCount = static_cast<GLsizei>(n * kIndicesPerQuad);
    // With an index buffer bound, GL takes this as a byte offset, not an address: quad 10 starts
    // at byte 120.
    const auto* firstIndex = reinterpret_cast<const void*>(start * kQuadIndexBytes);
    if (_usesVAO) {
        // Uploads carry the quads from 0 to the last one drawn, so the indices of quad
        // `start` find their vertices whatever the start.
        const ssize_t needed = start + n;
        // The second test catches a clean atlas whose last upload was shorter than this draw. With
        // 10 quads in use, drawing the first 4 uploads 4 and leaves _dirty set for the other 6.
        if (_dirty || _uploadedQuads < needed) {
            const ssize_t bytes = needed * kQuadBytes;
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            // Into the storage the buffer has (room for the whole capacity): new storage for
            // every upload costs the driver a zero-filled allocation each time.
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, _quads);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _uploadedQuads = needed;
            // Quads in use past this draw were not uploaded: they still wait.
            _dirty = needed < _totalQuads;
        }
        GL::bindVAO(_VAOname);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            // The quads keep their own places in the buffer, since the indices of quad `start`
            // refer to vertices from 4 * start on.
            glBufferSubData(GL_ARRAY_BUFFER, start * kQuadBytes, n * kQuadBytes, &_quads[start]);
            // Clean only once every quad in use went up; a partial draw leaves the rest waiting.
            _dirty = start > 0 || n < _totalQuads;
        }
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        // Set before every draw on this path because no VAO remembers the layout, and while the
        // quad buffer is still bound.
        setQuadAttribPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    // Without a director or renderer the quads are still drawn and only the counting is skipped.
    // The count uses the clipped n.
    if (Director* director = Director::getInstanceIfCreated()) {
        if (Renderer* renderer = director->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(indexCount);
        }
    }
}

}  // namespace kumo
