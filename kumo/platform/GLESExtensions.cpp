// The GL ES extension functions the engine calls by name. The system GL library exports only
// core functions, so each one here is looked up once through the host's proc lookup. The
// APPLE multisample pair is served by the core ES 3 functions where the context has no such
// extension (Mesa has none; an ES 3 context does the same work with renderbuffer multisample
// storage and a framebuffer blit).

#include "kumo/platform/GLES.h"

#include "kumo/platform/host/GLContext.h"

#include <cstring>

namespace {

template <typename F>
F lookUp(const char* name) {
    return reinterpret_cast<F>(host::GLContext::getProcAddress(name));
}

bool contextHasExtension(const char* name) {
    const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (list == nullptr) {
        return false;
    }
    const std::size_t length = std::strlen(name);
    for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
        if ((at == list || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) {
            return true;
        }
    }
    return false;
}

// Whether the APPLE multisample functions exist as such; asked once, of the first context
// that calls them (every context of the process comes from the same driver).
bool hasAppleMultisample() {
    static const bool has = contextHasExtension("GL_APPLE_framebuffer_multisample");
    return has;
}

// ES 3 core names and values the ES 2 headers do not carry.
using RenderbufferStorageMultisampleFn = void(GL_APIENTRYP)(GLenum, GLsizei, GLenum, GLsizei,
                                                            GLsizei);
using BlitFramebufferFn = void(GL_APIENTRYP)(GLint, GLint, GLint, GLint, GLint, GLint, GLint,
                                             GLint, GLbitfield, GLenum);

// The size of the colour renderbuffer attached to `target`; false when it is not a renderbuffer.
bool colorAttachmentSize(GLenum target, GLint& width, GLint& height) {
    GLint type = GL_NONE;
    glGetFramebufferAttachmentParameteriv(target, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    if (type != GL_RENDERBUFFER) {
        return false;
    }
    GLint name = 0;
    GLint previous = 0;
    glGetFramebufferAttachmentParameteriv(target, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(name));
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    return true;
}

}  // namespace

extern "C" {

GL_APICALL void GL_APIENTRY glBindVertexArrayOES(GLuint array) {
    static const auto fn = lookUp<PFNGLBINDVERTEXARRAYOESPROC>("glBindVertexArrayOES");
    if (fn != nullptr) {
        fn(array);
    }
}

GL_APICALL void GL_APIENTRY glDeleteVertexArraysOES(GLsizei n, const GLuint* arrays) {
    static const auto fn = lookUp<PFNGLDELETEVERTEXARRAYSOESPROC>("glDeleteVertexArraysOES");
    if (fn != nullptr) {
        fn(n, arrays);
    }
}

GL_APICALL void GL_APIENTRY glGenVertexArraysOES(GLsizei n, GLuint* arrays) {
    static const auto fn = lookUp<PFNGLGENVERTEXARRAYSOESPROC>("glGenVertexArraysOES");
    if (fn != nullptr) {
        fn(n, arrays);
    }
}

GL_APICALL GLboolean GL_APIENTRY glIsVertexArrayOES(GLuint array) {
    static const auto fn = lookUp<PFNGLISVERTEXARRAYOESPROC>("glIsVertexArrayOES");
    return fn != nullptr ? fn(array) : GL_FALSE;
}

GL_APICALL void* GL_APIENTRY glMapBufferOES(GLenum target, GLenum access) {
    static const auto fn = lookUp<PFNGLMAPBUFFEROESPROC>("glMapBufferOES");
    return fn != nullptr ? fn(target, access) : nullptr;
}

GL_APICALL GLboolean GL_APIENTRY glUnmapBufferOES(GLenum target) {
    static const auto fn = lookUp<PFNGLUNMAPBUFFEROESPROC>("glUnmapBufferOES");
    return fn != nullptr ? fn(target) : GL_FALSE;
}

GL_APICALL void GL_APIENTRY glGetBufferPointervOES(GLenum target, GLenum pname, void** params) {
    static const auto fn = lookUp<PFNGLGETBUFFERPOINTERVOESPROC>("glGetBufferPointervOES");
    if (fn != nullptr) {
        fn(target, pname, params);
    }
}

GL_APICALL void GL_APIENTRY glDiscardFramebufferEXT(GLenum target, GLsizei numAttachments,
                                                    const GLenum* attachments) {
    static const auto fn = lookUp<PFNGLDISCARDFRAMEBUFFEREXTPROC>("glDiscardFramebufferEXT");
    if (fn != nullptr) {
        fn(target, numAttachments, attachments);
    }
}

GL_APICALL void GL_APIENTRY glRenderbufferStorageMultisampleAPPLE(GLenum target, GLsizei samples,
                                                                  GLenum internalformat,
                                                                  GLsizei width, GLsizei height) {
    static const auto apple = lookUp<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC>(
        "glRenderbufferStorageMultisampleAPPLE");
    static const auto core =
        lookUp<RenderbufferStorageMultisampleFn>("glRenderbufferStorageMultisample");
    const auto fn = hasAppleMultisample() ? apple : core;
    if (fn != nullptr) {
        fn(target, samples, internalformat, width, height);
    }
}

GL_APICALL void GL_APIENTRY glResolveMultisampleFramebufferAPPLE(void) {
    static const auto apple = lookUp<PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC>(
        "glResolveMultisampleFramebufferAPPLE");
    if (hasAppleMultisample()) {
        if (apple != nullptr) {
            apple();
        }
        return;
    }
    // Resolving copies the whole multisample colour buffer into the draw framebuffer.
    static const auto blit = lookUp<BlitFramebufferFn>("glBlitFramebuffer");
    GLint width = 0;
    GLint height = 0;
    if (blit == nullptr || !colorAttachmentSize(GL_READ_FRAMEBUFFER_APPLE, width, height)) {
        return;
    }
    blit(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

}  // extern "C"
