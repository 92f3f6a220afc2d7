/*
 * Turns shader source into a linked GL program and feeds its uniforms. Data runs from compiling
 * and attaching, through linking, which fixes the attribute and uniform locations, to the tables
 * and flags read back from the linked program. Those steps must keep that order, because locations
 * do not exist before a link. Afterwards the uniform setters share one byte cache keyed by
 * location and skip uploads that would repeat it. The setters write to whichever program is
 * current, so use() has to come before them.
 */
#include "kumo/graphics/GLProgram.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/graphics/GLStateCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace kumo {
namespace {

// GLSL ES gives fragment shaders no default float precision, so a fragment source that declares
// plain floats would not compile without its line.
constexpr const char* kVertexPrecision = "precision highp float;\n";
constexpr const char* kFragmentPrecision = "precision mediump float;\n";

// Both stages receive every declaration. The ones a shader does not read cost nothing, because the
// linker drops them and their location is then -1. The names must match the UNIFORM_NAME
// constants, or the lookup gives -1 and the uniform is silently left unset.
constexpr const char* kUniformHeader =
    "uniform mat4 KM_PMatrix;\n"
    "uniform mat4 KM_MVMatrix;\n"
    "uniform mat4 KM_MVPMatrix;\n"
    "uniform vec4 KM_Time;\n"
    "uniform vec4 KM_SinTime;\n"
    "uniform vec4 KM_CosTime;\n"
    "uniform vec4 KM_Random01;\n"
    "uniform sampler2D KM_Texture0;\n"
    "uniform sampler2D KM_Texture1;\n"
    "uniform sampler2D KM_Texture2;\n"
    "uniform sampler2D KM_Texture3;\n"
    "//KM INCLUDES END\n\n";

// updateUniforms pairs entry i with location i, so the order must follow BuiltInUniform. A swapped
// pair would send one matrix to the other's uniform, and a missing entry would pass a null name to
// GL.
constexpr const char* kBuiltInUniformNames[GLProgram::UNIFORM_MAX] = {
    GLProgram::UNIFORM_NAME_P_MATRIX,   GLProgram::UNIFORM_NAME_MV_MATRIX,
    GLProgram::UNIFORM_NAME_MVP_MATRIX, GLProgram::UNIFORM_NAME_TIME,
    GLProgram::UNIFORM_NAME_SIN_TIME,   GLProgram::UNIFORM_NAME_COS_TIME,
    GLProgram::UNIFORM_NAME_RANDOM01,   GLProgram::UNIFORM_NAME_SAMPLER0,
    GLProgram::UNIFORM_NAME_SAMPLER1,   GLProgram::UNIFORM_NAME_SAMPLER2,
    GLProgram::UNIFORM_NAME_SAMPLER3,
};

// An attribute name and the location it is given before linking.
struct PredefinedAttrib {
    const char* name;
    GLuint location;
};

// Fixed locations let the same vertex layout serve different programs without asking each one. The
// blend weight and blend index names are not in the table, so the linker places them and callers
// have to look them up.
constexpr PredefinedAttrib kPredefinedAttribs[] = {
    {GLProgram::ATTRIBUTE_NAME_POSITION, GLProgram::VERTEX_ATTRIB_POSITION},
    {GLProgram::ATTRIBUTE_NAME_COLOR, GLProgram::VERTEX_ATTRIB_COLOR},
    {GLProgram::ATTRIBUTE_NAME_TEX_COORD, GLProgram::VERTEX_ATTRIB_TEX_COORD},
    {GLProgram::ATTRIBUTE_NAME_NORMAL, GLProgram::VERTEX_ATTRIB_NORMAL},
};

// The length GL reports counts the terminator, while the written count does not. A log of "error"
// reports 6 and writes 5, and the final resize drops the spare byte.
std::string shaderInfoLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetShaderInfoLog(shader, length, &written, text.data());
    text.resize(static_cast<std::size_t>(std::max(written, 0)));
    return text;
}

// Works as shaderInfoLog does, but asks the program object, which is where link errors are kept.
std::string programInfoLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) {
        return {};
    }
    std::string text(static_cast<std::size_t>(length), '\0');
    GLsizei written = 0;
    glGetProgramInfoLog(program, length, &written, text.data());
    text.resize(static_cast<std::size_t>(std::max(written, 0)));
    return text;
}

// A name buffer for glGetActive*: GL's maximum length counts the terminator, but a driver
// that reports 0 must still get room for one.
std::vector<GLchar> nameBuffer(GLint maxLength) {
    // A reported maximum of 12 gives 13 bytes, and a reported 0 gives 2.
    return std::vector<GLchar>(static_cast<std::size_t>(std::max(maxLength, 1) + 1), '\0');
}

}  // namespace

// Runs the whole sequence in its required order. A failure at either step releases the half-built
// object, whose destructor deletes whatever GL objects it had made. On success the caller must
// retain the result to keep it past the autorelease.
GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray,
                                           const GLchar* fShaderByteArray) {
    auto* program = new (std::nothrow) GLProgram();
    if (program == nullptr) {
        return nullptr;
    }
    if (!program->initWithByteArrays(vShaderByteArray, fShaderByteArray) || !program->link()) {
        program->release();
        return nullptr;
    }
    program->updateUniforms();
    program->autorelease();
    return program;
}

GLProgram::GLProgram() = default;

// Shader handles are still non-zero here only if link was never reached, since link clears them.
// The deletes are GL calls, so the context that owns these objects must be current.
GLProgram::~GLProgram() {
    if (_vertShader != 0) {
        glDeleteShader(_vertShader);
        _vertShader = 0;
    }
    if (_fragShader != 0) {
        glDeleteShader(_fragShader);
        _fragShader = 0;
    }
    if (_program != 0) {
        // Deletion goes through the GL state cache, as use() does, rather than straight to GL.
        GL::deleteProgram(_program);
        _program = 0;
    }
}

// Stops at the first shader that fails, with nothing attached. The program is not linked yet on
// return, which leaves room for bindAttribLocation calls before link.
bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    _program = glCreateProgram();
    _vertShader = 0;
    _fragShader = 0;

    // A shader that fails stays for the destructor to delete.
    if (vShaderByteArray != nullptr &&
        !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray)) {
        return false;
    }
    if (fShaderByteArray != nullptr &&
        !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray)) {
        return false;
    }

    if (_vertShader != 0) {
        glAttachShader(_program, _vertShader);
    }
    if (_fragShader != 0) {
        glAttachShader(_program, _fragShader);
    }
    // The remembered bytes belong to an earlier program object. Keeping them would suppress
    // uploads that the new one, whose uniforms start at zero, still needs.
    _uniformValueCache.clear();
    return true;
}

// Hands GL three strings, which it joins in order: precision line, uniform header, source. As the
// source does not come first, it cannot carry a #version directive, which GLSL accepts only ahead
// of other code. The handle is stored before compiling, so a failed shader still has an owner that
// deletes it.
bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source) {
    if (source == nullptr) {
        return false;
    }
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? kVertexPrecision : kFragmentPrecision,
        kUniformHeader,
        source,
    };
    *shader = glCreateShader(type);
    // Null lengths tell GL that each string ends at its terminator.
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);

    // Starts as failure, so a query that writes nothing, such as one on shader 0, is not taken for
    // success.
    GLint status = GL_FALSE;
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    if (status != GL_TRUE) {
        kumo::log("ERROR: Failed to compile %s shader:\n%s\n%s",
                  type == GL_VERTEX_SHADER ? "vertex" : "fragment", source,
                  shaderInfoLog(*shader).c_str());
        return false;
    }
    return true;
}

// GL ignores bound names that the shaders do not use, so the full table can be applied to any
// program.
void GLProgram::bindPredefinedVertexAttribs() {
    for (const auto& attrib : kPredefinedAttribs) {
        glBindAttribLocation(_program, attrib.location, attrib.name);
    }
}

bool GLProgram::link() {
    if (_program == 0) {
        kumo::log("ERROR: Cannot link a program that was never created");
        return false;
    }
    // Bindings are read only when the program is linked, so this has to come before glLinkProgram.
    // Bindings the caller made earlier for other names remain in force.
    bindPredefinedVertexAttribs();
    glLinkProgram(_program);

    GLint status = GL_FALSE;
    glGetProgramiv(_program, GL_LINK_STATUS, &status);
    const bool linked = status == GL_TRUE;
    // The tables describe the result of this link, so they are rebuilt on success and emptied on
    // failure.
    if (linked) {
        parseVertexAttribs();
        parseUniforms();
    } else {
        kumo::log("ERROR: Failed to link program: %i\n%s", _program,
                  programInfoLog(_program).c_str());
        _vertexAttribs.clear();
        _userUniforms.clear();
    }

    // Done whether or not the link worked. An attached shader is only marked for deletion and goes
    // when the program does, so the linked program is unaffected. Zeroing the handles keeps the
    // destructor from deleting them twice.
    if (_vertShader != 0) {
        glDeleteShader(_vertShader);
    }
    if (_fragShader != 0) {
        glDeleteShader(_fragShader);
    }
    _vertShader = 0;
    _fragShader = 0;
    return linked;
}

void GLProgram::parseVertexAttribs() {
    _vertexAttribs.clear();
    GLint activeAttributes = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    if (activeAttributes <= 0) {
        return;
    }
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    std::vector<GLchar> name = nameBuffer(maxLength);
    for (GLint i = 0; i < activeAttributes; ++i) {
        VertexAttrib attrib;
        GLsizei length = 0;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()),
                          &length, &attrib.size, &attrib.type, name.data());
        // The length GL returns leaves out the terminator, so bytes left in the shared buffer by a
        // longer, earlier name are not copied.
        attrib.name.assign(name.data(), static_cast<std::size_t>(std::max(length, 0)));
        // The index in the active list is not the attribute's location, so the location is asked
        // for by name.
        const GLint location = glGetAttribLocation(_program, attrib.name.c_str());
        attrib.index = static_cast<GLuint>(location);
        _vertexAttribs[attrib.name] = attrib;
    }
}

// Builds the table of the program's own uniforms, keyed by name. The built-ins are filtered out
// here and are found by updateUniforms instead.
void GLProgram::parseUniforms() {
    _userUniforms.clear();
    GLint activeUniforms = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    if (activeUniforms <= 0) {
        return;
    }
    GLint maxLength = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    std::vector<GLchar> name = nameBuffer(maxLength);
    for (GLint i = 0; i < activeUniforms; ++i) {
        Uniform uniform;
        GLsizei length = 0;
        glGetActiveUniform(_program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()),
                           &length, &uniform.size, &uniform.type, name.data());
        uniform.name.assign(name.data(), static_cast<std::size_t>(std::max(length, 0)));
        // Built-ins and the alpha-test threshold are set by the engine, not by program states.
        if (uniform.name.compare(0, 3, "KM_") == 0) {
            continue;
        }
        // Arrays are reported as "name[0]"; they are stored under the bare name.
        if (uniform.size > 1 && maxLength >= 4) {
            // Only the last bracket is cut, so "u_m[0]" becomes "u_m" and "lights[1].c[0]" becomes
            // "lights[1].c".
            const auto bracket = uniform.name.rfind('[');
            if (bracket != std::string::npos) {
                uniform.name.erase(bracket);
            }
        }
        uniform.location = glGetUniformLocation(_program, uniform.name.c_str());
        // Reads and drops a pending GL error, so that a later check does not blame it on an
        // unrelated call.
        glGetError();
        _userUniforms[uniform.name] = uniform;
    }
}

// Needs a linked program. A location of -1 means the uniform is absent or was optimised away, and
// the flags record this so that setUniformsForBuiltins can skip work for it.
void GLProgram::updateUniforms() {
    for (int i = 0; i < UNIFORM_MAX; ++i) {
        _builtInUniforms[i] = glGetUniformLocation(_program, kBuiltInUniformNames[i]);
    }
    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // glUniform calls act on the current program, so this one must be current before the samplers
    // are set. It stays current afterwards.
    use();
    for (int unit = 0; unit < 4; ++unit) {
        // Relies on the four sampler indices being consecutive: unit 2 reads index 7 + 2 = 9,
        // which is UNIFORM_SAMPLER2.
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) {
            setUniformLocationWith1i(location, unit);
        }
    }
}

void GLProgram::use() { GL::useProgram(_program); }

// Asks GL each time instead of the table, so it also finds the KM_ names that parseUniforms leaves
// out. An unknown name gives -1.
GLint GLProgram::getUniformLocation(const std::string& name) const {
    return glGetUniformLocation(_program, name.c_str());
}

void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) {
    glBindAttribLocation(_program, index, attributeName.c_str());
}

Uniform* GLProgram::getUniform(const std::string& name) {
    const auto found = _userUniforms.find(name);
    return found != _userUniforms.end() ? &found->second : nullptr;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    const auto found = _vertexAttribs.find(name);
    return found != _vertexAttribs.end() ? &found->second : nullptr;
}

GLint GLProgram::getBuiltInUniformLocation(BuiltInUniform which) const {
    // Also rejects UNIFORM_MAX, which is a count and would read one past the array.
    if (which < 0 || which >= UNIFORM_MAX) {
        return -1;
    }
    return _builtInUniforms[which];
}

// Records the bytes before the caller uploads them, so a caller that gets true must send the value
// while this program is current. Otherwise the cache would claim a value the program never
// received. The comparison is bitwise: 0.0 and -0.0 differ and cause an upload, while a NaN with
// the same bits does not.
bool GLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes) {
    if (location < 0) {
        return false;
    }
    const auto* first = static_cast<const std::uint8_t*>(data);
    const auto found = _uniformValueCache.find(location);
    // The first value for a location is always sent, even when it equals GL's initial zero.
    if (found == _uniformValueCache.end()) {
        _uniformValueCache.emplace(location, std::vector<std::uint8_t>(first, first + bytes));
        return true;
    }
    // A value of another size is a change: the copy takes the new size, so neither the
    // comparison nor the copy reaches past either buffer.
    std::vector<std::uint8_t>& stored = found->second;
    if (stored.size() == bytes && (bytes == 0 || std::memcmp(stored.data(), data, bytes) == 0)) {
        return false;
    }
    stored.assign(first, first + bytes);
    return true;
}

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateUniformLocation(location, &i1, sizeof(i1))) {
        glUniform1i(location, i1);
    }
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateUniformLocation(location, &f1, sizeof(f1))) {
        glUniform1f(location, f1);
    }
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    const GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform2f(location, f1, f2);
    }
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform3f(location, f1, f2, f3);
    }
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3,
                                         GLfloat f4) {
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform4f(location, f1, f2, f3, f4);
    }
}

// The byte count covers the whole array: two vectors make 4 * 4 * 2 = 32 bytes. Sending one vector
// and later two to the same location is therefore a change of size and uploads again.
void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats,
                              static_cast<unsigned int>(sizeof(GLfloat) * 4 * numberOfArrays))) {
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray,
                              static_cast<unsigned int>(sizeof(GLfloat) * 16 * numberOfMatrices))) {
        // GLES 2.0 accepts only GL_FALSE for transpose, so the matrices must already be in
        // column-major order.
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray);
    }
}

void GLProgram::setUniformsForBuiltins() {
    setUniformsForBuiltins(
        Director::getInstance()->getMatrix(Director::MatrixStackType::MODELVIEW));
}

// Call it after use(). Only the built-ins flagged by updateUniforms are computed and sent, so
// before that call nothing is sent.
void GLProgram::setUniformsForBuiltins(const Mat4& modelView) {
    Director* director = Director::getInstance();
    const Mat4 projection = director->getMatrix(Director::MatrixStackType::PROJECTION);

    if (_flags.usesP) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], projection.m, 1);
    }
    if (_flags.usesMV) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], modelView.m, 1);
    }
    if (_flags.usesMVP) {
        Mat4 modelViewProjection;
        // The projection stands on the left, so a vertex is transformed by the model-view matrix
        // first.
        Mat4::multiply(projection, modelView, &modelViewProjection);
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], modelViewProjection.m,
                                        1);
    }
    if (_flags.usesTime) {
        // Time is counted in frames, not read from a clock: frame 120 at an interval of 1/60 gives
        // 2 seconds, sent to KM_Time as 0.2, 2, 4 and 8. Multiplying in double keeps precision
        // until the final narrowing.
        const auto time = static_cast<float>(static_cast<double>(director->getTotalFrames()) *
                                             director->getAnimationInterval());
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2.0f,
                                 time * 4.0f);
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f,
                                 time / 2.0f, std::sin(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f,
                                 time / 2.0f, std::cos(time));
    }
    if (_flags.usesRandom) {
        // Scales by 2 to the power -31, so a rand() result of 1073741824 becomes 0.5.
        constexpr float kScale = 1.0f / 2147483648.0f;
        const float x = static_cast<float>(std::rand()) * kScale;
        const float y = static_cast<float>(std::rand()) * kScale;
        const float z = static_cast<float>(std::rand()) * kScale;
        const float w = static_cast<float>(std::rand()) * kScale;
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01], x, y, z, w);
    }
}

// Shader handles print as 0 once link has run. snprintf cuts the text to fit the buffer.
std::string GLProgram::getDescription() const {
    char text[160];
    std::snprintf(text, sizeof(text),
                  "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<std::size_t>(this), static_cast<int>(_program),
                  static_cast<int>(_vertShader), static_cast<int>(_fragShader));
    return text;
}

}  // namespace kumo
