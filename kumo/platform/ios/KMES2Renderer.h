#pragma once
// The OpenGL ES 2.0 context of the GL view and the GL objects behind its layer: the default
// framebuffer with the colour renderbuffer whose storage comes from the layer, an optional
// depth (or depth-and-stencil) renderbuffer, and an optional multisample framebuffer with its
// own colour buffer, resolved into the default one when the view presents.

#include "kumo/platform/ios/KMESRenderer.h"

#include <memory>
#include <string>

namespace host {
class GLSharegroup;
}  // namespace host

class KMES2Renderer final : public KMESRenderer {
public:
    /// A renderer with a new ES 2 context (sharing with `sharegroup` when given), made current,
    /// and its default framebuffer; null when no context can be created or made current.
    /// `depthFormat` 0 means no depth buffer; `pixelFormat` is the multisample colour format.
    static std::unique_ptr<KMES2Renderer> initWithDepthFormat(GLuint depthFormat,
                                                              GLuint pixelFormat,
                                                              host::GLSharegroup* sharegroup,
                                                              bool multiSampling,
                                                              unsigned requestedSamples);
    ~KMES2Renderer() override;
    KMES2Renderer(const KMES2Renderer&) = delete;
    KMES2Renderer& operator=(const KMES2Renderer&) = delete;

    bool resizeFromLayer(host::Surface* layer) override;

    host::GLContext* context() const override { return context_.get(); }
    CGSize backingSize() const override;
    GLuint colorRenderBuffer() const override { return colorRenderbuffer_; }
    GLuint defaultFrameBuffer() const override { return defaultFramebuffer_; }
    GLuint msaaFrameBuffer() const override { return msaaFramebuffer_; }
    GLuint msaaColorBuffer() const override { return msaaColorbuffer_; }

    // The same names under the spelling of the renderer's own properties.
    GLuint defaultFramebuffer() const { return defaultFramebuffer_; }
    GLuint colorRenderbuffer() const { return colorRenderbuffer_; }
    GLuint msaaFramebuffer() const { return msaaFramebuffer_; }
    GLuint msaaColorbuffer() const { return msaaColorbuffer_; }

    /// "<KMES2Renderer = 0000ABCD | size = 640x1136>"
    std::string description() const;

private:
    explicit KMES2Renderer(std::unique_ptr<host::GLContext> context);
    bool framebufferComplete(const char* which) const;

    GLint backingWidth_ = 0;
    GLint backingHeight_ = 0;
    unsigned samplesToUse_ = 0;
    bool multiSampling_ = false;
    GLuint depthFormat_ = 0;
    GLuint pixelFormat_ = 0;
    GLuint defaultFramebuffer_ = 0;
    GLuint colorRenderbuffer_ = 0;
    GLuint depthBuffer_ = 0;
    GLuint msaaFramebuffer_ = 0;
    GLuint msaaColorbuffer_ = 0;
    std::unique_ptr<host::GLContext> context_;
};
