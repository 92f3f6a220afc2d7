#pragma once
// What the GL view asks of the object that owns its GL context and framebuffers.

#include "kumo/platform/GLES.h"
#include "kumo/platform/ios/CGGeometry.h"

namespace host {
class GLContext;
class Surface;
}  // namespace host

class KMESRenderer {
public:
    virtual ~KMESRenderer() = default;

    /// Re-sizes the buffers to the layer's drawable; true when the framebuffer is complete.
    virtual bool resizeFromLayer(host::Surface* layer) = 0;

    virtual host::GLContext* context() const = 0;
    /// Size of the colour buffer in pixels.
    virtual CGSize backingSize() const = 0;
    virtual GLuint colorRenderBuffer() const = 0;
    virtual GLuint defaultFrameBuffer() const = 0;
    virtual GLuint msaaFrameBuffer() const = 0;
    virtual GLuint msaaColorBuffer() const = 0;
};
