#pragma once
// One shader program with values for its own uniforms and vertex attributes, applied in one
// call before a draw. One state is kept per program, shared by every node that draws with it.

#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vec4.h"
#include "kumo/graphics/UniformValue.h"
#include "kumo/graphics/VertexAttribValue.h"
#include "kumo/platform/GLES.h"

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace kumo {

class GLProgram;
struct Uniform;

class GLProgramState : public Ref {
public:
    /// The shared state of the built-in program of that name, owned by the program-state
    /// cache (retain it to keep it); null when the program cache has no such program.
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);

    GLProgramState();
    ~GLProgramState() override;

    /// Retains the program and makes a value for each of its attributes and own uniforms.
    bool init(GLProgram* glprogram);

    /// applyGLProgram, applyAttributes(true), applyUniforms.
    void apply(const Mat4& modelView);
    /// Makes the program current and sends its built-ins.
    void applyGLProgram(const Mat4& modelView);
    /// Enables the attribute arrays of the enabled values (when asked) and sets them up.
    void applyAttributes(bool applyAttribFlags = true);
    /// Sends every uniform value through the program's cache.
    void applyUniforms();

    GLProgram* getGLProgram() const { return _glprogram; }
    /// Bit i set: attribute location i has an enabled value (known after the next apply).
    std::uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    std::size_t getUniformCount() const { return _uniforms.size(); }
    std::size_t getVertexAttribCount() const { return _attributes.size(); }

    /// Null when the name is not one of the program's own uniforms / active attributes.
    UniformValue* getUniformValue(const std::string& name);
    VertexAttribValue* getVertexAttribValue(const std::string& name);

    // Setters by name; nothing happens for a name the program does not have.
    void setUniformInt(const std::string& name, int value);
    void setUniformFloat(const std::string& name, float value);
    void setUniformVec4(const std::string& name, const Vec4& value);
    void setUniformMat4(const std::string& name, const Mat4& value);
    void setUniformTexture(const std::string& name, GLuint textureId, GLuint textureUnit);
    void setUniformCallback(const std::string& name,
                            const std::function<void(GLProgram*, Uniform*)>& callback);
    /// Enables the attribute's value with client memory or a bound buffer's offset.
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                GLboolean normalized, GLsizei stride, const GLvoid* pointer);
    void setVertexAttribCallback(const std::string& name,
                                 const std::function<void(VertexAttrib*)>& callback);

    GLProgramState(const GLProgramState&) = delete;
    GLProgramState& operator=(const GLProgramState&) = delete;

protected:
    // True until the next applyGLProgram re-resolves the values' records and the enabled bits.
    bool _uniformAttributeValueDirty = true;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::uint32_t _vertexAttribsFlags = 0;
    GLProgram* _glprogram = nullptr;
};

}  // namespace kumo
