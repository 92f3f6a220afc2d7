#pragma once
// A value for one of a program's vertex attributes: a pointer into vertex memory, or a
// callback that sets the attribute up itself.

#include "kumo/platform/GLES.h"

#include <functional>

namespace kumo {

struct VertexAttrib;

class VertexAttribValue {
public:
    using Callback = std::function<void(VertexAttrib*)>;

    VertexAttribValue() = default;
    explicit VertexAttribValue(VertexAttrib* vertexAttrib);

    /// Only when enabled: calls the callback, or points the attribute at the stored memory.
    void apply();

    /// Enables the value with a vertex pointer (replacing any callback).
    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                    const GLvoid* pointer);
    /// Enables the value with a callback.
    void setCallback(const Callback& callback);

    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }
    void setVertexAttrib(VertexAttrib* vertexAttrib) { _vertexAttrib = vertexAttrib; }
    bool isEnabled() const { return _enabled; }
    bool usesCallback() const { return _useCallback; }

private:
    VertexAttrib* _vertexAttrib = nullptr;
    bool _useCallback = false;
    bool _enabled = false;
    struct Pointer {
        GLint size = 0;
        GLenum type = 0;
        GLboolean normalized = GL_FALSE;
        GLsizei stride = 0;
        const GLvoid* pointer = nullptr;
    } _pointer;
    Callback _callback;
};

}  // namespace kumo
