#pragma once
// An OpenGL ES rendering context: what EAGLContext is on the phone. Headless, it is an EGL
// context on Mesa, current without a window (surfaceless, or on a 1x1 pbuffer where the
// display cannot do without one). Colour buffers get their storage from a host::Surface, and
// presenting a renderbuffer hands its pixels to that surface.
//
// The display is chosen once per process, in this order: Mesa's surfaceless platform, the
// first EGL device, the default display. KUMO_EGL_PLATFORM=surfaceless|device|default picks
// one, and KUMO_EGL_PBUFFER=1 makes contexts current on a pbuffer even where they need none.
//
// With a window, the window chooses: GLX with its OpenGL ES 2 profile, whose frames reach
// the X server through shared memory, else EGL on the X11 display (KUMO_GL_WINDOW=egl asks
// for EGL). The first frame presented into a window is copied from the colour buffer's
// framebuffer; when that framebuffer is the window's size, presenting then leaves the
// window's own framebuffer bound, and later frames are drawn straight into the window
// (KUMO_WINDOW_BLIT=1 keeps copying every frame).

#include <cstdint>
#include <memory>
#include <string>

namespace host {

class Surface;
class GLSharegroup;
class Window;
struct Image;

class GLContext {
public:
    /// The rendering APIs a context can be created for (the numbers EAGL uses).
    enum class RenderingAPI { OpenGLES2 = 2 };

    /// A new context, sharing objects with the contexts of `sharegroup` when one is given;
    /// null when none can be created (lastError() says why).
    static std::unique_ptr<GLContext> create(RenderingAPI api, GLSharegroup* sharegroup = nullptr);
    ~GLContext();
    GLContext(const GLContext&) = delete;
    GLContext& operator=(const GLContext&) = delete;

    RenderingAPI api() const { return api_; }
    /// The group of contexts this one shares textures, buffers and programs with; valid
    /// while any context of the group lives.
    GLSharegroup* sharegroup() const;

    /// Makes `context` the calling thread's current context (null: none). False on failure,
    /// and the thread's current context is then unchanged.
    static bool setCurrent(GLContext* context);
    /// The calling thread's current context, or null.
    static GLContext* getCurrent();

    /// Gives the renderbuffer bound to `target` (GL_RENDERBUFFER) storage of the drawable's
    /// size and colour format, and remembers that the drawable backs it. A null drawable only
    /// forgets the link. The context must be current. False when the storage could not be made.
    bool renderbufferStorage(std::uint32_t target, Surface* drawable);
    /// Presents the renderbuffer bound to `target`: its pixels go to the surface that backs it
    /// (and, for a window's surface, are copied to the window and shown). The context must be
    /// current. False when no surface backs that renderbuffer or the window cannot show it.
    bool presentRenderbuffer(std::uint32_t target);

    /// The address of a GL or EGL function, core or extension; null when unknown.
    static void* getProcAddress(const char* name);
    /// The EGL platform in use ("surfaceless", "device" or "default", with " + pbuffer" when
    /// contexts are current on a pbuffer); empty before the first context.
    static std::string platformName();
    /// Why the last create() on this thread failed.
    static std::string lastError();

    struct Impl;

private:
    explicit GLContext(RenderingAPI api);
    // Shows the frame in the window (copying the colour renderbuffer in, unless the frame
    // was drawn into the window); `shown`, when given, receives what the window shows.
    bool presentToWindow(Window& window, std::uint32_t renderbuffer, int width, int height, Image* shown);
    // Whether the window's framebuffer has the depth and stencil bits of `framebuffer`.
    bool windowHoldsFramesOf(std::uint32_t framebuffer);

    RenderingAPI api_;
    std::unique_ptr<Impl> impl_;
};

}  // namespace host
