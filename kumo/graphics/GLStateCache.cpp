#include "kumo/graphics/GLStateCache.h"

#include <utility>

namespace kumo::GL {
namespace {

constexpr GLuint kMaxVertexAttribs = 16;

struct Mirror {
    GLuint currentProgram = STATE_UNSET;
    GLenum blendSource = STATE_UNSET;
    GLenum blendDestination = STATE_UNSET;
    GLenum activeTextureUnit = STATE_UNSET;
    std::array<GLuint, MAX_CACHED_TEXTURE_UNITS> boundTextures = unsetTextures();
    std::uint32_t enabledVertexAttribs = 0;
    bool vertexAttribsKnown = true;  // a new context has every array disabled
    GLuint boundVAO = 0;

    static std::array<GLuint, MAX_CACHED_TEXTURE_UNITS> unsetTextures() {
        std::array<GLuint, MAX_CACHED_TEXTURE_UNITS> textures;
        textures.fill(STATE_UNSET);
        return textures;
    }
};

Mirror mirror;
ShareableVAOQuery shareableVAOQuery = nullptr;
MatrixStackReset matrixStackReset = nullptr;

void activateTextureUnit(GLuint textureUnit) {
    const GLenum unit = GL_TEXTURE0 + textureUnit;
    if (mirror.activeTextureUnit != unit) {
        mirror.activeTextureUnit = unit;
        glActiveTexture(unit);
    }
}

}  // namespace

void invalidateStateCache() {
    if (matrixStackReset != nullptr) {
        matrixStackReset();
    }
    // Everything is forgotten, the active texture unit too: a direct glActiveTexture is as
    // likely as any other direct call, and a stale unit would bind to the wrong one. The
    // enabled arrays and the bound VAO become unknown rather than "none" and 0: taking them
    // for that would leave arrays enabled, or a VAO bound, that GL still has from a direct call.
    mirror = Mirror{};
    mirror.vertexAttribsKnown = false;
    mirror.boundVAO = STATE_UNSET;
}

void deleteProgram(GLuint program) {
    if (program == mirror.currentProgram) {
        mirror.currentProgram = STATE_UNSET;
    }
    glDeleteProgram(program);
}

void useProgram(GLuint program) {
    if (program != mirror.currentProgram) {
        mirror.currentProgram = program;
        glUseProgram(program);
    }
}

void blendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor == mirror.blendSource && dfactor == mirror.blendDestination) {
        return;
    }
    mirror.blendSource = sfactor;
    mirror.blendDestination = dfactor;
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void bindTexture2D(GLuint textureId) {
    bindTexture2DN(0, textureId);
}

void bindTexture2DN(GLuint textureUnit, GLuint textureId) {
    if (textureUnit >= MAX_CACHED_TEXTURE_UNITS) {
        // Past the mirrored units: bind uncached rather than write outside the mirror.
        activateTextureUnit(textureUnit);
        glBindTexture(GL_TEXTURE_2D, textureId);
        return;
    }
    if (mirror.boundTextures[textureUnit] == textureId) {
        return;
    }
    mirror.boundTextures[textureUnit] = textureId;
    activateTextureUnit(textureUnit);
    glBindTexture(GL_TEXTURE_2D, textureId);
}

void deleteTexture(GLuint textureId) {
    for (GLuint& bound : mirror.boundTextures) {
        if (bound == textureId) {
            bound = STATE_UNSET;
        }
    }
    glDeleteTextures(1, &textureId);
}

void bindVAO(GLuint vaoId) {
    const bool supported = shareableVAOQuery != nullptr && shareableVAOQuery();
    if (!supported || mirror.boundVAO == vaoId) {
        return;
    }
    mirror.boundVAO = vaoId;
    glBindVertexArrayOES(vaoId);
}

void enableVertexAttribs(std::uint32_t flags) {
    bindVAO(0);
    for (GLuint i = 0; i < kMaxVertexAttribs; ++i) {
        const std::uint32_t bit = 1u << i;
        if (mirror.vertexAttribsKnown && (flags & bit) == (mirror.enabledVertexAttribs & bit)) {
            continue;
        }
        if ((flags & bit) != 0) {
            glEnableVertexAttribArray(i);
        } else {
            glDisableVertexAttribArray(i);
        }
    }
    mirror.enabledVertexAttribs = flags;
    mirror.vertexAttribsKnown = true;
}

void setProjectionMatrixDirty() {}

bool contextIsCurrent() {
    // A version string is something every context has.
    return glGetString(GL_VERSION) != nullptr;
}

StateCacheMirror stateCacheMirror() {
    return {mirror.currentProgram,       mirror.blendSource,   mirror.blendDestination,
            mirror.activeTextureUnit,    mirror.boundTextures, mirror.enabledVertexAttribs,
            mirror.vertexAttribsKnown,   mirror.boundVAO};
}

ShareableVAOQuery setShareableVAOQuery(ShareableVAOQuery query) {
    return std::exchange(shareableVAOQuery, query);
}

MatrixStackReset setMatrixStackReset(MatrixStackReset reset) {
    return std::exchange(matrixStackReset, reset);
}

}  // namespace kumo::GL
