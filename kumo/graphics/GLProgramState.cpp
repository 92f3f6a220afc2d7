/*
 * Pairs a shader program with stored values for its uniforms and vertex attributes and replays
 * them into GL before a draw. init builds the value tables from the program's own lists, the
 * setters change entries by name, and apply sends the program and its built-ins, then attributes,
 * then uniforms. A dirty flag, raised by init and the attribute setters, makes the next
 * applyGLProgram look up the records again and rebuild the enabled-array bits, so applyAttributes
 * relies on applyGLProgram having run first.
 */
#include "kumo/graphics/GLProgramState.h"

#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramCache.h"
#include "kumo/graphics/GLProgramStateCache.h"
#include "kumo/graphics/GLStateCache.h"

namespace kumo {

// Without a GL context the program found here can still be unbuilt; a state made from it then
// needs GLProgramStateCache::reloadGLProgramState after the build to take up its uniforms and
// attributes.
GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName) {
    GLProgramCache* programCache = GLProgramCache::getInstance();
    GLProgram* program =
        programCache != nullptr ? programCache->getGLProgram(glProgramName) : nullptr;
    GLProgramStateCache* stateCache = GLProgramStateCache::getInstance();
    if (program == nullptr || stateCache == nullptr) {
        return nullptr;
    }
    return stateCache->getGLProgramState(program);
}

GLProgramState::GLProgramState() {
    _uniformsByName.max_load_factor(1.0f);
    _uniforms.max_load_factor(1.0f);
    _attributes.max_load_factor(1.0f);
}

GLProgramState::~GLProgramState() {
    if (_glprogram != nullptr) {
        _glprogram->release();
        _glprogram = nullptr;
    }
}

bool GLProgramState::init(GLProgram* glprogram) {
    if (glprogram == nullptr) {
        return false;
    }
    // Retained before the old program is released, because a reload passes in the program already
    // held and releasing first could destroy it.
    glprogram->retain();
    if (_glprogram != nullptr) {
        _glprogram->release();
    }
    _glprogram = glprogram;

    // Pointers handed out earlier by getUniformValue and getVertexAttribValue dangle from here on.
    _attributes.clear();
    _uniforms.clear();
    _uniformsByName.clear();
    for (const auto& entry : _glprogram->getVertexAttribs()) {
        _attributes.emplace(entry.first,
                            VertexAttribValue(_glprogram->getVertexAttrib(entry.first)));
    }
    for (auto& [name, uniform] : _glprogram->getUserUniforms()) {
        _uniforms.emplace(uniform.location, UniformValue(_glprogram->getUniform(name), _glprogram));
        _uniformsByName[name] = uniform.location;
    }
    _uniformAttributeValueDirty = true;
    return true;
}

void GLProgramState::apply(const Mat4& modelView) {
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    if (_glprogram == nullptr) {
        return;
    }
    if (_uniformAttributeValueDirty) {
        for (const auto& [name, location] : _uniformsByName) {
            const auto value = _uniforms.find(location);
            if (value != _uniforms.end()) {
                value->second.setUniform(_glprogram->getUniform(name));
            }
        }
        // Built up from zero so that a value no longer enabled loses its bit; enabled values at
        // locations 0 and 2 give 1 | 4 = 5.
        _vertexAttribsFlags = 0;
        for (auto& [name, value] : _attributes) {
            VertexAttrib* attrib = _glprogram->getVertexAttrib(name);
            value.setVertexAttrib(attrib);
            // Bits exist for locations 0 to 31 only.
            if (value.isEnabled() && attrib != nullptr && attrib->index < 32) {
                _vertexAttribsFlags |= std::uint32_t{1} << attrib->index;
            }
        }
        _uniformAttributeValueDirty = false;
    }
    // GL writes uniforms to the program in use, so this comes before the built-ins and before
    // applyUniforms.
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

// With no bits set this returns early and leaves arrays enabled by an earlier draw as they are.
// When applyAttribFlags is false, the caller must have enabled the arrays itself.
void GLProgramState::applyAttributes(bool applyAttribFlags) {
    if (_vertexAttribsFlags == 0) {
        return;
    }
    if (applyAttribFlags) {
        // Done before the values are applied because it also binds VAO 0 where VAOs are supported,
        // and GL records attribute pointers in the bound vertex array object.
        GL::enableVertexAttribs(_vertexAttribsFlags);
    }
    for (auto& [name, value] : _attributes) {
        value.apply();
    }
}

void GLProgramState::applyUniforms() {
    for (auto& [location, value] : _uniforms) {
        value.apply();
    }
}

UniformValue* GLProgramState::getUniformValue(const std::string& name) {
    const auto location = _uniformsByName.find(name);
    if (location == _uniformsByName.end()) {
        return nullptr;
    }
    const auto value = _uniforms.find(location->second);
    return value != _uniforms.end() ? &value->second : nullptr;
}

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& name) {
    const auto value = _attributes.find(name);
    return value != _attributes.end() ? &value->second : nullptr;
}

// The uniform setters leave the dirty flag alone, since applyUniforms goes through every value
// each time. The state is shared, so a value set for one node stays for the next one drawing with
// the program.
void GLProgramState::setUniformInt(const std::string& name, int value) {
    if (UniformValue* uniform = getUniformValue(name)) {
        uniform->setInt(value);
    }
}

void GLProgramState::setUniformFloat(const std::string& name, float value) {
    if (UniformValue* uniform = getUniformValue(name)) {
        uniform->setFloat(value);
    }
}

void GLProgramState::setUniformVec4(const std::string& name, const Vec4& value) {
    if (UniformValue* uniform = getUniformValue(name)) {
        const GLfloat floats[4] = {value.x, value.y, value.z, value.w};
        uniform->setVec4(floats);
    }
}

void GLProgramState::setUniformMat4(const std::string& name, const Mat4& value) {
    if (UniformValue* uniform = getUniformValue(name)) {
        uniform->setMat4(value.m);
    }
}

void GLProgramState::setUniformTexture(const std::string& name, GLuint textureId,
                                       GLuint textureUnit) {
    if (UniformValue* uniform = getUniformValue(name)) {
        uniform->setTexture(textureId, textureUnit);
    }
}

void GLProgramState::setUniformCallback(const std::string& name,
                                        const std::function<void(GLProgram*, Uniform*)>& callback) {
    if (UniformValue* uniform = getUniformValue(name)) {
        uniform->setCallback(callback);
    }
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride,
                                            const GLvoid* pointer) {
    if (VertexAttribValue* value = getVertexAttribValue(name)) {
        value->setPointer(size, type, normalized, stride, pointer);
        // The enabled bits are worked out again at the next apply.
        _uniformAttributeValueDirty = true;
    }
}

// As with setVertexAttribPointer, getVertexAttribsFlags keeps its old bits until the next
// applyGLProgram.
void GLProgramState::setVertexAttribCallback(const std::string& name,
                                             const std::function<void(VertexAttrib*)>& callback) {
    if (VertexAttribValue* value = getVertexAttribValue(name)) {
        value->setCallback(callback);
        _uniformAttributeValueDirty = true;
    }
}

}  // namespace kumo
