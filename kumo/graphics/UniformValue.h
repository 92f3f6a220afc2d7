#pragma once
// A value for one of a program's own uniforms, applied through the program's caching setters.

#include "kumo/platform/GLES.h"

#include <functional>

namespace kumo {

class GLProgram;
struct Uniform;

class UniformValue {
public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue() = default;
    UniformValue(Uniform* uniform, GLProgram* glprogram);

    /// Calls the callback when one is set; otherwise sends the value by the uniform's GL type
    /// (int, float, vec2-4, mat4, 2D sampler). Other types are skipped.
    void apply();

    /// Replaces the stored value by a callback that does the sending itself.
    void setCallback(const Callback& callback);
    void setInt(int value);
    void setFloat(float value);
    void setVec2(const GLfloat* value);
    void setVec3(const GLfloat* value);
    void setVec4(const GLfloat* value);
    void setMat4(const GLfloat* value);
    /// A 2D sampler: the texture bound on `textureUnit`, which the sampler reads.
    void setTexture(GLuint textureId, GLuint textureUnit);

    Uniform* getUniform() const { return _uniform; }
    void setUniform(Uniform* uniform) { _uniform = uniform; }
    bool usesCallback() const { return _useCallback; }

private:
    void clearCallback();

    Uniform* _uniform = nullptr;
    // Not retained: the program state that holds this value retains the program.
    GLProgram* _glprogram = nullptr;
    bool _useCallback = false;
    union U {
        GLint intValue;
        GLfloat floatValue;
        GLfloat v2Value[2];
        GLfloat v3Value[3];
        GLfloat v4Value[4];
        GLfloat matrixValue[16];
        struct {
            GLuint textureId;
            GLuint textureUnit;
        } tex;
    } _value{.matrixValue = {}};
    Callback _callback;
};

}  // namespace kumo
