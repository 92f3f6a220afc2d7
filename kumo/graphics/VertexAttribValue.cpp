/*
 * Stores how one vertex attribute is to be fed and passes it on in apply, by pointer or by
 * callback. The setter called last wins, and before the first one apply does nothing.
 */
#include "kumo/graphics/VertexAttribValue.h"

#include "kumo/graphics/VertexAttrib.h"

namespace kumo {

VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib) : _vertexAttrib(vertexAttrib) {}

void VertexAttribValue::apply() {
    if (!_enabled) {
        return;
    }
    if (_useCallback) {
        if (_callback) {
            _callback(_vertexAttrib);
        }
        return;
    }
    if (_vertexAttrib == nullptr) {
        return;
    }
    glVertexAttribPointer(_vertexAttrib->index, _pointer.size, _pointer.type, _pointer.normalized,
                          _pointer.stride, _pointer.pointer);
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   const GLvoid* pointer) {
    _callback = nullptr;
    _useCallback = false;
    // Only the address is kept, so client memory behind it has to stay valid until the draw that
    // reads it.
    _pointer = Pointer{size, type, normalized, stride, pointer};
    _enabled = true;
}

void VertexAttribValue::setCallback(const Callback& callback) {
    _callback = callback;
    _useCallback = true;
    _enabled = true;
}

}  // namespace kumo
