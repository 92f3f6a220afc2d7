#pragma once
// One texture and a growable array of textured quads, drawn with that texture in a single
// indexed draw call.

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/V3F_C4B_T2F_Quad.h"
#include "kumo/platform/GLES.h"

#include <sys/types.h>

#include <array>
#include <string>

namespace kumo {

class Texture2D;

/// The quads live in CPU memory and are mirrored in a GL vertex buffer; a fixed index buffer
/// turns quad i into the triangles (4i, 4i+1, 4i+2) and (4i+3, 4i+2, 4i+1). Where the GPU
/// shares vertex array objects the vertex layout is recorded once in one; otherwise it is set
/// before every draw.
///
/// Indices are 16 bits wide, so a capacity above MAX_CAPACITY is refused. Edits that would
/// reach outside the capacity (or, for removal, outside the quads in use) are refused and
/// logged; draws are clipped to the capacity.
///
/// Main thread only, with the GL context current.
class TextureAtlas : public Ref {
public:
    /// The most quads whose vertices 16-bit indices can reach.
    static constexpr ssize_t MAX_CAPACITY = 65536 / 4;

    TextureAtlas();
    /// Frees the quads and indices, deletes the GL objects and releases the texture.
    ~TextureAtlas() override;

    /// Keeps (retains) the texture and makes room for `capacity` zeroed quads, none in use.
    /// False for a negative capacity or one above MAX_CAPACITY, and when memory runs out;
    /// the atlas then holds no texture and no storage.
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    virtual std::string getDescription() const;

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    /// Retains the new texture, releases the old one.
    void setTexture(Texture2D* texture);

    /// The quads, for the caller to edit in place (up to the capacity); marks them for upload.
    V3F_C4B_T2F_Quad* getQuads();
    /// The index array: 6 per quad of capacity.
    const GLushort* getIndices() const { return _indices; }

    /// Writes quad `index` (below the capacity); the quads in use reach at least to it.
    /// Inline: a batch writes every moving sprite's quad every frame.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
        if (quad == nullptr || index < 0 || index >= _capacity) {
            refuseUpdate(index);
            return;
        }
        if (index >= _totalQuads) {
            _totalQuads = index + 1;
        }
        _quads[index] = *quad;
        _dirty = true;
    }
    /// Moves the quads from `index` (at most the quads in use) up one place and writes the
    /// quad there. Refused when the atlas is full.
    void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    /// Moves the quads after `index` (one in use) down one place.
    void removeQuadAtIndex(ssize_t index);
    /// No quad in use; the quads themselves keep their values.
    void removeAllQuads();
    /// Changes the capacity, keeping the quads below it and zeroing the new ones; the quads in
    /// use are cut to the new capacity. Refuses (false, nothing changed) a negative capacity or
    /// one above MAX_CAPACITY. When memory runs out the atlas is left with no storage and
    /// capacity 0, and the result is false.
    bool resizeCapacity(ssize_t newCapacity);
    /// Counts `amount` more quads in use (filled through getQuads); refused when the count
    /// would leave [0, capacity].
    void increaseTotalQuadsWith(ssize_t amount);

    /// Draws every quad in use.
    void drawQuads();
    /// Draws `n` quads from quad `start`, clipped to the capacity; counts one batch and n × 6
    /// vertices in the director's renderer.
    void drawNumberOfQuads(ssize_t n, ssize_t start);

    void setupIndices();
    void setupVBOandVAO();
    /// Uploads the whole quad and index arrays again.
    void mapBuffers();

protected:
    /// Creates the GL objects for the current arrays, choosing the VAO path when the GPU has
    /// shareable vertex array objects.
    void setupBuffers();
    void deleteBuffers();
    void freeArrays();
    /// Logs a refused updateQuad.
    void refuseUpdate(ssize_t index) const;

    GLushort* _indices = nullptr;
    GLuint _VAOname = 0;
    std::array<GLuint, 2> _buffersVBO{};  // [0] quads, [1] indices
    bool _dirty = false;
    ssize_t _totalQuads = 0;
    ssize_t _capacity = 0;
    Texture2D* _texture = nullptr;
    V3F_C4B_T2F_Quad* _quads = nullptr;

    // The path chosen when the buffers were made; the destructor and the draws follow it.
    bool _usesVAO = false;
    bool _hasBuffers = false;
    // Quads of the vertex buffer that hold what the last upload carried (from quad 0, on
    // the VAO path, where uploads carry only what is drawn): a draw that needs more uploads
    // again.
    ssize_t _uploadedQuads = 0;
};

}  // namespace kumo
