#pragma once
// One linked GLES 2.0 shader program. Each shader is compiled behind a precision line and a
// header that declares the engine's built-in uniforms; the predefined attribute names are
// bound to fixed locations before linking. Uniform uploads go through a cache of the bytes
// last sent to each location, so an unchanged value costs no GL call. Main thread only.

#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/Ref.h"
#include "kumo/graphics/Uniform.h"
#include "kumo/graphics/VertexAttrib.h"
#include "kumo/platform/GLES.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kumo {

class GLProgram : public Ref {
public:
    /// Locations the predefined attribute names are bound to before every link.
    enum : GLuint {
        VERTEX_ATTRIB_POSITION = 0,
        VERTEX_ATTRIB_COLOR = 1,
        VERTEX_ATTRIB_TEX_COORD = 2,
        VERTEX_ATTRIB_NORMAL = 3,
    };

    /// Indices of the built-in uniforms' locations.
    enum BuiltInUniform : int {
        UNIFORM_P_MATRIX = 0,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Names of the built-in programs, the keys of the program cache.
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP =
        "ShaderPositionTextureColor_noMVP";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST =
        "ShaderPositionTextureColorAlphaTest";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
        "ShaderPositionTextureColorAlphaTest_NoMV";
    static constexpr const char* SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
    static constexpr const char* SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR =
        "ShaderPositionTexture_uColor";
    static constexpr const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR =
        "ShaderPositionTextureA8Color";
    static constexpr const char* SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
    static constexpr const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR =
        "ShaderPositionLengthTextureColor";
    static constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
    static constexpr const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
    static constexpr const char* SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
    static constexpr const char* SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
    static constexpr const char* SHADER_NAME_3D_POSITION = "Shader3DPosition";
    static constexpr const char* SHADER_NAME_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
    static constexpr const char* SHADER_NAME_3D_SKIN_POSITION_TEXTURE =
        "Shader3DSkinPositionTexture";

    // Attribute names.
    static constexpr const char* ATTRIBUTE_NAME_COLOR = "a_color";
    static constexpr const char* ATTRIBUTE_NAME_POSITION = "a_position";
    static constexpr const char* ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
    static constexpr const char* ATTRIBUTE_NAME_NORMAL = "a_normal";
    static constexpr const char* ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
    static constexpr const char* ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";

    // Built-in uniform names, in BuiltInUniform order.
    static constexpr const char* UNIFORM_NAME_P_MATRIX = "KM_PMatrix";
    static constexpr const char* UNIFORM_NAME_MV_MATRIX = "KM_MVMatrix";
    static constexpr const char* UNIFORM_NAME_MVP_MATRIX = "KM_MVPMatrix";
    static constexpr const char* UNIFORM_NAME_TIME = "KM_Time";
    static constexpr const char* UNIFORM_NAME_SIN_TIME = "KM_SinTime";
    static constexpr const char* UNIFORM_NAME_COS_TIME = "KM_CosTime";
    static constexpr const char* UNIFORM_NAME_RANDOM01 = "KM_Random01";
    static constexpr const char* UNIFORM_NAME_SAMPLER0 = "KM_Texture0";
    static constexpr const char* UNIFORM_NAME_SAMPLER1 = "KM_Texture1";
    static constexpr const char* UNIFORM_NAME_SAMPLER2 = "KM_Texture2";
    static constexpr const char* UNIFORM_NAME_SAMPLER3 = "KM_Texture3";
    /// The alpha-test threshold; never a user uniform.
    static constexpr const char* UNIFORM_NAME_ALPHA_TEST_VALUE = "KM_alpha_value";

    /// Which built-ins the linked program reads.
    struct UniformFlags {
        bool usesTime = false;
        bool usesMVP = false;
        bool usesMV = false;
        bool usesP = false;
        bool usesRandom = false;
    };

    /// A compiled, linked program with its built-ins looked up, autoreleased; null (after a
    /// log line with GL's info log) when a shader does not compile or the program does not link.
    static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray,
                                           const GLchar* fShaderByteArray);

    GLProgram();
    ~GLProgram() override;

    /// Creates the program object and compiles and attaches the given shaders; a null source
    /// means no shader of that kind. False (logged with the info log) when a shader fails.
    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    /// Binds the predefined attribute locations, links, reads the active attributes and the
    /// program's own uniforms, and deletes the shader objects. False (logged with the info
    /// log) when the program does not link; its tables then stay empty.
    bool link();
    /// Looks up the built-in uniforms, sets the flags and points the samplers at units 0-3.
    void updateUniforms();

    /// Makes the program current through the GL state cache.
    void use();

    GLint getUniformLocation(const std::string& name) const;
    /// Takes effect only before link.
    void bindAttribLocation(const std::string& attributeName, GLuint index);

    /// The program's own uniform or active attribute of that name, or null. The pointers stay
    /// valid while the program lives and is not linked again.
    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUserUniforms() const {
        return _userUniforms;
    }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const {
        return _vertexAttribs;
    }

    GLuint getProgram() const { return _program; }
    const UniformFlags& getUniformFlags() const { return _flags; }
    /// The location of a built-in uniform (-1 when the program lacks it; 0 before updateUniforms).
    GLint getBuiltInUniformLocation(BuiltInUniform which) const;

    // Setters: each sends its value only when it differs from the last one sent to that
    // location. A negative location is ignored without a GL call.
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats,
                                   unsigned int numberOfArrays);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                         unsigned int numberOfMatrices);

    /// The cache test: false for a negative location or when `bytes` bytes at `data` are
    /// what was last stored for the location; otherwise stores them and returns true.
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);

    /// Sends the built-ins the program uses, with the top of the director's model-view stack.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    virtual std::string getDescription() const;

    GLProgram(const GLProgram&) = delete;
    GLProgram& operator=(const GLProgram&) = delete;

protected:
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    void bindPredefinedVertexAttribs();
    void parseVertexAttribs();
    void parseUniforms();

    GLuint _program = 0;
    GLuint _vertShader = 0;
    GLuint _fragShader = 0;
    GLint _builtInUniforms[UNIFORM_MAX] = {};
    // Bytes last uploaded per location.
    std::unordered_map<GLint, std::vector<std::uint8_t>> _uniformValueCache;
    UniformFlags _flags;
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
};

}  // namespace kumo
