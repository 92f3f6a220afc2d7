/*
 * Builds and owns the framebuffers behind a GL layer, together with the context they live in.
 * Creation makes the context current and generates the framebuffer names, but the buffers have no
 * storage until resizeFromLayer takes it from the layer, so a resize must succeed before anything
 * can be drawn. Each later resize reads the pixel size back from GL and rebuilds the multisample
 * and depth buffers to match it. The GL calls in creation and resizing act on the current context
 * and the current bindings, so the order of the binds matters throughout. Destruction deletes the
 * names inside their own context and then puts the caller's context back.
 */
#include "kumo/platform/ios/KMES2Renderer.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/host/GLContext.h"
#include "kumo/platform/ios/PlatformAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

constexpr const char* kInitName =
    "-[KMES2Renderer initWithDepthFormat:withPixelFormat:withSharegroup:withMultiSampling:"
    "withNumberOfSamples:]";
constexpr const char* kResizeName = "-[KMES2Renderer resizeFromLayer:]";

// Reading the error also clears it, so a reported error may come from any GL call since the
// previous read, not just the one above the call site. The flush gets the line out even if the
// process stops soon after.
void printPendingGLError(const char* method, int line) {
    const GLenum error = glGetError();
    if (error != GL_NO_ERROR) {
        std::printf("OpenGL error 0x%04X in %s %d\n", error, method, line);
        std::fflush(stdout);
    }
}

}  // namespace

KMES2Renderer::KMES2Renderer(std::unique_ptr<host::GLContext> context)
    : context_(std::move(context)) {}

std::unique_ptr<KMES2Renderer> KMES2Renderer::initWithDepthFormat(GLuint depthFormat,
                                                                  GLuint pixelFormat,
                                                                  host::GLSharegroup* sharegroup,
                                                                  bool multiSampling,
                                                                  unsigned requestedSamples) {
    // Until the renderer takes it over, the local pointer owns the context, so both early returns
    // destroy it.
    auto context = host::GLContext::create(host::GLContext::RenderingAPI::OpenGLES2, sharegroup);
    if (!context) {
        kumo::log("KMES2Renderer: no OpenGL ES 2 context: %s", host::GLContext::lastError().c_str());
        return nullptr;
    }
    if (!host::GLContext::setCurrent(context.get())) {
        kumo::log("KMES2Renderer: the OpenGL ES 2 context cannot be made current");
        return nullptr;
    }
    // From here the renderer owns the context, and the GL names below are stored straight into it,
    // so its destructor cleans them up.
    std::unique_ptr<KMES2Renderer> renderer(new KMES2Renderer(std::move(context)));
    renderer->depthFormat_ = depthFormat;
    renderer->pixelFormat_ = pixelFormat;
    renderer->multiSampling_ = multiSampling;

    glGenFramebuffers(1, &renderer->defaultFramebuffer_);
    KM_PLATFORM_ASSERT(renderer->defaultFramebuffer_ != 0, "Can't create default frame buffer");
    glGenRenderbuffers(1, &renderer->colorRenderbuffer_);
    KM_PLATFORM_ASSERT(renderer->colorRenderbuffer_ != 0, "Can't create default render buffer");
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->defaultFramebuffer_);
    glBindRenderbuffer(GL_RENDERBUFFER, renderer->colorRenderbuffer_);
    // The attachment is made once and survives resizes: resizeFromLayer gives this same
    // renderbuffer new storage and never attaches it again.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              renderer->colorRenderbuffer_);

    if (multiSampling) {
        GLint maxSamplesAllowed = 0;
        glGetIntegerv(GL_MAX_SAMPLES_APPLE, &maxSamplesAllowed);
        // The request is capped by what the driver allows, and a negative limit counts as 0. With
        // a limit of 4, a request for 8 gives 4 and a request for 2 stays 2; if the query leaves
        // the limit at 0, the result is 0.
        renderer->samplesToUse_ =
            std::min(static_cast<unsigned>(std::max(maxSamplesAllowed, 0)), requestedSamples);
        glGenFramebuffers(1, &renderer->msaaFramebuffer_);
        KM_PLATFORM_ASSERT(renderer->msaaFramebuffer_ != 0, "Can't create default MSAA frame buffer");
        // This framebuffer has no attachments yet; resizeFromLayer creates its colour buffer once
        // the size is known. It stays bound on return, in place of the default one.
        glBindFramebuffer(GL_FRAMEBUFFER, renderer->msaaFramebuffer_);
    }
    printPendingGLError(kInitName, __LINE__);
    return renderer;
}

// The result comes from the completeness checks alone: a layer that gives no storage is logged and
// the work goes on. Needs this renderer's context to be current.
bool KMES2Renderer::resizeFromLayer(host::Surface* layer) {
    glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    if (!context_->renderbufferStorage(GL_RENDERBUFFER, layer)) {
        kumo::log("KMES2Renderer: the layer gives the colour buffer no storage");
    }
    // The size is read from the renderbuffer bound above, because the layer decides it. The
    // multisample and depth buffers must use these same numbers to fit the colour buffer.
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &backingWidth_);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &backingHeight_);

    if (multiSampling_) {
        // The multisample colour buffer is thrown away and made anew on each resize, so its name
        // may change; callers should ask for it again instead of keeping it.
        if (msaaColorbuffer_ != 0) {
            glDeleteRenderbuffers(1, &msaaColorbuffer_);
            msaaColorbuffer_ = 0;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFramebuffer_);
        glGenRenderbuffers(1, &msaaColorbuffer_);
        KM_PLATFORM_ASSERT(msaaColorbuffer_ != 0, "Can't create MSAA color buffer");
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColorbuffer_);
        glRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER, static_cast<GLsizei>(samplesToUse_),
                                              pixelFormat_, backingWidth_, backingHeight_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  msaaColorbuffer_);
        // Checked before depth is touched, so a failure here leaves the depth buffer as it was.
        if (!framebufferComplete("multisample")) {
            return false;
        }
    } else {
        // The depth buffer belongs to the default framebuffer, whatever was bound since.
        glBindFramebuffer(GL_FRAMEBUFFER, defaultFramebuffer_);
    }
    printPendingGLError(kResizeName, __LINE__);

    if (depthFormat_ != 0) {
        // Unlike the multisample colour buffer, the depth buffer keeps its name across resizes and
        // only its storage is replaced.
        if (depthBuffer_ == 0) {
            glGenRenderbuffers(1, &depthBuffer_);
            KM_PLATFORM_ASSERT(depthBuffer_ != 0, "Can't create depth buffer");
        }
        glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        // All attachments of a framebuffer must have the same sample count, so depth uses
        // samplesToUse_ just as the colour buffer does.
        if (multiSampling_) {
            glRenderbufferStorageMultisampleAPPLE(GL_RENDERBUFFER,
                                                  static_cast<GLsizei>(samplesToUse_),
                                                  depthFormat_, backingWidth_, backingHeight_);
        } else {
            glRenderbufferStorage(GL_RENDERBUFFER, depthFormat_, backingWidth_, backingHeight_);
        }
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  depthBuffer_);
        // The packed format holds depth and stencil in one renderbuffer, which therefore goes on
        // both attachment points. With any other depth format there is no stencil attachment.
        if (depthFormat_ == GL_DEPTH24_STENCIL8_OES) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      depthBuffer_);
        }
        // Presenting works on the bound renderbuffer, so the layer's colour buffer is bound again
        // in place of the depth buffer.
        glBindRenderbuffer(GL_RENDERBUFFER, colorRenderbuffer_);
    }
    printPendingGLError(kResizeName, __LINE__);

    return framebufferComplete(multiSampling_ ? "multisample" : "default");
}

// Tests whichever framebuffer is bound at the moment; the argument only names it in the log, so
// the caller must bind the right one first.
bool KMES2Renderer::framebufferComplete(const char* which) const {
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE) {
        return true;
    }
    kumo::log("KMES2Renderer: the %s framebuffer is incomplete (status 0x%04X, size %dx%d)", which,
              status, backingWidth_, backingHeight_);
    return false;
}

CGSize KMES2Renderer::backingSize() const {
    return CGSizeMake(backingWidth_, backingHeight_);
}

std::string KMES2Renderer::description() const {
    char text[96];
    // Only the low 32 bits of the address are printed: an object at 0x10000ABCD shows as 0000ABCD.
    std::snprintf(text, sizeof text, "<%s = %08X | size = %ix%i>", "KMES2Renderer",
                  static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)), backingWidth_,
                  backingHeight_);
    return text;
}

KMES2Renderer::~KMES2Renderer() {
    // The names belong to this renderer's context: delete them there, whatever is current.
    host::GLContext* previous = host::GLContext::getCurrent();
    // True only when another context, or none, was current and the switch worked. If the switch
    // fails, the deletes are skipped, since the same numbers could name objects of the context
    // that is still current.
    const bool borrowed = previous != context_.get() && host::GLContext::setCurrent(context_.get());
    if (previous == context_.get() || borrowed) {
        for (GLuint* framebuffer : {&defaultFramebuffer_, &msaaFramebuffer_}) {
            if (*framebuffer != 0) {
                glDeleteFramebuffers(1, framebuffer);
                *framebuffer = 0;
            }
        }
        for (GLuint* renderbuffer : {&colorRenderbuffer_, &depthBuffer_, &msaaColorbuffer_}) {
            if (*renderbuffer != 0) {
                glDeleteRenderbuffers(1, renderbuffer);
                *renderbuffer = 0;
            }
        }
    }
    if (borrowed) {
        // The previous context may be null, in which case none is current afterwards, just as
        // before.
        host::GLContext::setCurrent(previous);
    } else if (host::GLContext::getCurrent() == context_.get()) {
        // The renderer's own context was already current on entry, so it is unset before being
        // destroyed.
        host::GLContext::setCurrent(nullptr);
    }
    context_.reset();
}
