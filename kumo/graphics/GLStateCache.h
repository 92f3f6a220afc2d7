#pragma once
// The engine changes a little GL state very often, mostly to the values already set. These
// functions mirror that state (current program, blend factors, 2D texture bindings, enabled
// vertex attribute arrays, bound vertex array object) and skip the GL call when nothing
// changes. Code that changes such state with a direct GL call must call
// GL::invalidateStateCache() afterwards, or the mirror and GL disagree. Main thread only.

#include "kumo/platform/GLES.h"

#include <array>
#include <cstdint>

namespace kumo::GL {

/// Bits of GL::enableVertexAttribs: bit i enables vertex attribute array i, and the engine's
/// attribute locations are position 0, colour 1, texture coordinates 2.
enum : std::uint32_t {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

/// Texture units whose 2D binding is mirrored.
constexpr GLuint MAX_CACHED_TEXTURE_UNITS = 16;
/// The mirror's "not known" value: no GL name or enum has it, so the next request reaches GL.
constexpr GLuint STATE_UNSET = 0xFFFFFFFFu;

/// Forgets the mirror (and resets the director's matrix stacks) so that every next request
/// reaches GL once. Makes no GL call.
void invalidateStateCache();

void deleteProgram(GLuint program);
void useProgram(GLuint program);

/// (GL_ONE, GL_ZERO) turns blending off; any other pair turns it on with those factors.
void blendFunc(GLenum sfactor, GLenum dfactor);

void bindTexture2D(GLuint textureId);
/// Binds `textureId` to GL_TEXTURE_2D on `textureUnit` (made active first when it is not).
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
void deleteTexture(GLuint textureId);

/// Binds a vertex array object; does nothing where the GPU has no shareable VAOs.
void bindVAO(GLuint vaoId);
/// Binds VAO 0, then enables exactly the attribute arrays 0 to 15 whose bits are set in
/// `flags` and disables the others.
void enableVertexAttribs(std::uint32_t flags);

/// Called whenever the director sets a projection; nothing is cached for it.
void setProjectionMatrixDirty();

/// Whether a GL context is current on this thread. Without one GL answers every call with
/// nothing and reports no error, so objects asked for then must wait for one.
bool contextIsCurrent();

/// What the cache believes GL holds; STATE_UNSET where it does not know.
struct StateCacheMirror {
    GLuint currentProgram;
    GLenum blendSource;
    GLenum blendDestination;
    GLenum activeTextureUnit;  // GL_TEXTURE0 + unit
    std::array<GLuint, MAX_CACHED_TEXTURE_UNITS> boundTextures;
    std::uint32_t enabledVertexAttribs;
    bool vertexAttribsKnown;  // false after invalidation until the next enableVertexAttribs
    GLuint boundVAO;
};
StateCacheMirror stateCacheMirror();

// Seams to the engine parts that own two answers the cache needs. Until they are wired, the
// GPU counts as having no shareable VAOs (as the configuration reads before the GPU is known)
// and there are no matrix stacks to reset.
using ShareableVAOQuery = bool (*)();
using MatrixStackReset = void (*)();
/// Installs the query bindVAO asks before every bind (null: no shareable VAOs); returns the
/// one it replaces.
ShareableVAOQuery setShareableVAOQuery(ShareableVAOQuery query);
/// Installs what invalidateStateCache calls first (null: nothing); returns the one it replaces.
MatrixStackReset setMatrixStackReset(MatrixStackReset reset);

}  // namespace kumo::GL
