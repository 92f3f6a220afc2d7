/*
 * Holds one value for a shader uniform and sends it to the program when apply is called. The typed
 * setters only store: each drops any callback and writes one member of the union _value. apply
 * picks the member by the uniform's GL type, so the setter used has to match that type.
 */
#include "kumo/graphics/UniformValue.h"

#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Uniform.h"

#include <algorithm>

namespace kumo {

UniformValue::UniformValue(Uniform* uniform, GLProgram* glprogram)
    : _uniform(uniform), _glprogram(glprogram) {}

void UniformValue::apply() {
    // The flag decides, not the callback: after setCallback with an empty function, apply sends
    // nothing and does not fall back to the stored value.
    if (_useCallback) {
        if (_callback) {
            _callback(_glprogram, _uniform);
        }
        return;
    }
    if (_uniform == nullptr || _glprogram == nullptr) {
        return;
    }
    const GLint location = _uniform->location;
    switch (_uniform->type) {
        case GL_INT:
            _glprogram->setUniformLocationWith1i(location, _value.intValue);
            break;
        case GL_FLOAT:
            _glprogram->setUniformLocationWith1f(location, _value.floatValue);
            break;
        case GL_FLOAT_VEC2:
            _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
            break;
        case GL_FLOAT_VEC3:
            _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1],
                                                 _value.v3Value[2]);
            break;
        case GL_FLOAT_VEC4:
            _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1],
                                                 _value.v4Value[2], _value.v4Value[3]);
            break;
        case GL_FLOAT_MAT4:
            _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
            break;
        case GL_SAMPLER_2D:
            // The sampler uniform takes the unit, not the texture name: for texture 7 on unit 2
            // the uniform becomes 2, and texture 7 is bound to unit 2.
            _glprogram->setUniformLocationWith1i(location,
                                                 static_cast<GLint>(_value.tex.textureUnit));
            GL::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
            break;
        default:
            break;
    }
}

void UniformValue::clearCallback() {
    _callback = nullptr;
    // With the flag left set, apply would pass over the value a setter is about to store.
    _useCallback = false;
}

void UniformValue::setCallback(const Callback& callback) {
    _callback = callback;
    _useCallback = true;
}

void UniformValue::setInt(int value) {
    clearCallback();
    _value.intValue = value;
}

void UniformValue::setFloat(float value) {
    clearCallback();
    _value.floatValue = value;
}

void UniformValue::setVec2(const GLfloat* value) {
    clearCallback();
    // The floats are copied, so the array may go away afterwards, but it must hold at least two.
    std::copy_n(value, 2, _value.v2Value);
}

void UniformValue::setVec3(const GLfloat* value) {
    clearCallback();
    std::copy_n(value, 3, _value.v3Value);
}

void UniformValue::setVec4(const GLfloat* value) {
    clearCallback();
    std::copy_n(value, 4, _value.v4Value);
}

void UniformValue::setMat4(const GLfloat* value) {
    clearCallback();
    // Reads sixteen floats, a whole 4 by 4 matrix.
    std::copy_n(value, 16, _value.matrixValue);
}

void UniformValue::setTexture(GLuint textureId, GLuint textureUnit) {
    clearCallback();
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
}

}  // namespace kumo
