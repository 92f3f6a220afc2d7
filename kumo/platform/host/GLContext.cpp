/*
 * Makes OpenGL ES contexts through EGL or GLX and presents their renderbuffers, either by reading
 * them into an image or by showing them in a window. The process has one display, chosen under
 * displayMutex by attachX11Window() or else by the first create(), and the contexts made later
 * follow that choice. Each thread records its current context in t_current. renderbufferStorage()
 * links a surface to the bound renderbuffer in the drawable registry, where presentRenderbuffer()
 * looks it up. So a window has to be attached before the first context is made, and storage given
 * before a present.
 */
#include "kumo/platform/host/GLContext.h"

#include "kumo/platform/host/DrawableRegistry.h"
#include "kumo/platform/host/ExtensionList.h"
#include "kumo/platform/host/Glx.h"
#include "kumo/platform/host/HostLog.h"
#include "kumo/platform/host/Surface.h"
#include "kumo/platform/host/Window.h"
#include "kumo/platform/host/WindowSystem.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sstream>
#include <vector>

// The host library links EGL only: the few GL entry points it needs come through
// eglGetProcAddress, so it stays usable by programs that link no GL library themselves.

namespace host {

// A group of contexts that share objects. It lives as long as any of its contexts.
class GLSharegroup : public std::enable_shared_from_this<GLSharegroup> {
public:
    // The registry keys its links by this address. Clearing them here keeps a later group that
    // happens to be allocated at the same address from finding the old surfaces.
    ~GLSharegroup() { drawables::forgetGroup(this); }
    // Plain handles that the group does not own: create() appends a context once it is complete
    // and ~GLContext() takes it out, so the first entry is a live context to share with.
    std::vector<void*> members;  // EGL or GLX contexts
};

namespace {

// Follows what the window system has current on this thread. setCurrent() changes it after EGL or
// GLX has agreed, so a failed switch leaves the old value.
thread_local GLContext* t_current = nullptr;
// Set by a failed create() and not cleared by a later success, so it means something just after a
// null result on the same thread.
thread_local std::string t_lastError;

// EGL codes are usually written in hexadecimal: 12297 becomes "0x3009".
std::string hex(EGLint code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(code));
    return text;
}

// The one display of the process, chosen on first use (or by a window) and kept until exit.
struct Display {
    // A window on X11 makes contexts through GLX instead (see Glx.h).
    bool glx = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
    // Contexts then get a tiny pbuffer to be made current with, because the display cannot do
    // without a surface or KUMO_EGL_PBUFFER asks for one.
    bool usePbuffer = false;
    std::string platform;
    std::string error;  // why no display could be had, when display is EGL_NO_DISPLAY
};

// Opens the display without initialising it, which is left to prepareDisplay(). `why` is filled
// for the failures found here; when EGL itself returns no display it stays empty, and
// chooseDisplay() then reports "no display".
EGLDisplay openPlatformDisplay(const std::string& platform, std::string& why) {
    // Asked without a display, EGL lists its client extensions, or returns null where it has no
    // such list; hasExtension() takes null as an empty list.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (platform == "default") {
        return eglGetDisplay(EGL_DEFAULT_DISPLAY);
    }
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    // The pointer alone proves little, since eglGetProcAddress may return one for a function that
    // is not supported; the extension has to be listed too.
    if (!hasExtension(client, "EGL_EXT_platform_base") || getPlatformDisplay == nullptr) {
        why = "no EGL_EXT_platform_base";
        return EGL_NO_DISPLAY;
    }
    if (platform == "surfaceless") {
        if (!hasExtension(client, "EGL_MESA_platform_surfaceless")) {
            why = "no EGL_MESA_platform_surfaceless";
            return EGL_NO_DISPLAY;
        }
        return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (platform == "device") {
        auto queryDevices =
            reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(eglGetProcAddress("eglQueryDevicesEXT"));
        if (!hasExtension(client, "EGL_EXT_platform_device") || queryDevices == nullptr) {
            why = "no EGL_EXT_platform_device";
            return EGL_NO_DISPLAY;
        }
        EGLDeviceEXT devices[16];
        EGLint count = 0;
        if (!queryDevices(16, devices, &count) || count <= 0) {
            why = "no EGL device";
            return EGL_NO_DISPLAY;
        }
        // The first device listed is taken; if it turns out unusable, chooseDisplay() goes on to
        // the next platform, not to the next device.
        return getPlatformDisplay(EGL_PLATFORM_DEVICE_EXT, devices[0], nullptr);
    }
    why = "unknown platform name";
    return EGL_NO_DISPLAY;
}

// Initialises `display` and picks an ES 2 configuration; false (with `why`) when unusable.
bool prepareDisplay(Display& d, EGLDisplay display, std::string& why) {
    EGLint major = 0;
    EGLint minor = 0;
    // From here on a failure has to terminate the display again, so that nothing of a rejected
    // platform stays initialised while the next one is tried.
    if (!eglInitialize(display, &major, &minor)) {
        why = "eglInitialize failed with " + hex(eglGetError());
        return false;
    }
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        why = "eglBindAPI(EGL_OPENGL_ES_API) failed with " + hex(eglGetError());
        eglTerminate(display);
        return false;
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    const bool usePbuffer =
        envFlag("KUMO_EGL_PBUFFER") || !hasExtension(extensions, "EGL_KHR_surfaceless_context");
    // A surface type of 0 puts no demand on surfaces. Leaving the attribute out would mean
    // EGL_WINDOW_BIT, its default, and rule out configurations of displays that have no windows.
    const EGLint attributes[] = {
        EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_SURFACE_TYPE, usePbuffer ? EGL_PBUFFER_BIT : 0,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) {
        why = "no RGBA8 OpenGL ES 2 configuration";
        eglTerminate(display);
        return false;
    }
    // `d` is written after the last check, so a failed try leaves it fresh for the next platform.
    d.display = display;
    d.config = config;
    d.usePbuffer = usePbuffer;
    return true;
}

// Tries the platforms in order and takes the first that opens and has a fitting configuration.
// When none does, the result has no display and its error lists each platform with its reason.
Display chooseDisplay() {
    Display d;
    std::vector<std::string> order = {"surfaceless", "device", "default"};
    // A forced name replaces the whole list, so nothing is fallen back to. Where
    // EGL_EXT_platform_base is present, the name "foo" ends as "no usable EGL display (foo:
    // unknown platform name; )".
    if (const char* forced = std::getenv("KUMO_EGL_PLATFORM"); forced != nullptr && forced[0] != '\0') {
        order = {forced};
    }
    std::ostringstream tried;
    for (const std::string& platform : order) {
        std::string why;
        EGLDisplay display = openPlatformDisplay(platform, why);
        if (display == EGL_NO_DISPLAY) {
            tried << platform << ": " << (why.empty() ? "no display" : why) << "; ";
            continue;
        }
        if (!prepareDisplay(d, display, why)) {
            tried << platform << ": " << why << "; ";
            continue;
        }
        d.platform = platform + (d.usePbuffer ? " + pbuffer" : "");
        return d;
    }
    d.error = "no usable EGL display (" + tried.str() + ")";
    return d;
}

std::mutex displayMutex;
// True after the first choice, even a failed one, and still true after shutdown(): a failure is
// not tried again and a closed display is not reopened. Guarded by displayMutex.
bool displayChosen = false;

// Chosen on first use, or by a window before that.
Display& display() {
    static Display instance;
    return instance;
}

// Choosing under the lock gives two threads that make their first contexts at once the same
// display, and keeps a window from being attached halfway through.
Display& sharedDisplay() {
    std::lock_guard lock(displayMutex);
    if (!displayChosen) {
        display() = chooseDisplay();
        displayChosen = true;
    }
    return display();
}

// The GL entry points the host itself calls.
struct GLFunctions {
    PFNGLGETINTEGERVPROC getIntegerv = nullptr;
    PFNGLGETSTRINGPROC getString = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLGETRENDERBUFFERPARAMETERIVPROC getRenderbufferParameteriv = nullptr;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLPIXELSTOREIPROC pixelStorei = nullptr;
    PFNGLREADPIXELSPROC readPixels = nullptr;
    // For presenting into a window; optional (ES 3, or an ES 2 blit extension).
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;
    PFNGLISENABLEDPROC isEnabled = nullptr;
    PFNGLENABLEPROC enable = nullptr;
    PFNGLDISABLEPROC disable = nullptr;
    PFNGLVIEWPORTPROC viewport = nullptr;
    PFNGLFLUSHPROC flush = nullptr;
    PFNGLSCISSORPROC scissor = nullptr;
    PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC getFramebufferAttachmentParameteriv = nullptr;

    // The pointers left out here may be null without stopping create(), which is why presenting
    // tests viewport, scissor, flush and blitFramebuffer before it uses them.
    bool complete() const {
        return getIntegerv && getString && renderbufferStorage && getRenderbufferParameteriv &&
               genFramebuffers && deleteFramebuffers && bindFramebuffer &&
               framebufferRenderbuffer && checkFramebufferStatus && pixelStorei && readPixels;
    }
};

// A GL function through the window system in use (GLX for a window, else EGL).
void* procAddress(const char* name) {
    return display().glx ? glx::getProcAddress(name) : reinterpret_cast<void*>(eglGetProcAddress(name));
}

template <typename F>
void load(F& function, const char* name) {
    function = reinterpret_cast<F>(procAddress(name));
}

// Loaded on the first call and kept for the process, through whichever window system is chosen by
// then. create() therefore calls sharedDisplay() first; loading earlier could fix EGL's functions
// for a GLX window.
const GLFunctions& gl() {
    static const GLFunctions functions = [] {
        GLFunctions f;
        load(f.getIntegerv, "glGetIntegerv");
        load(f.getString, "glGetString");
        load(f.renderbufferStorage, "glRenderbufferStorage");
        load(f.getRenderbufferParameteriv, "glGetRenderbufferParameteriv");
        load(f.genFramebuffers, "glGenFramebuffers");
        load(f.deleteFramebuffers, "glDeleteFramebuffers");
        load(f.bindFramebuffer, "glBindFramebuffer");
        load(f.framebufferRenderbuffer, "glFramebufferRenderbuffer");
        load(f.checkFramebufferStatus, "glCheckFramebufferStatus");
        load(f.pixelStorei, "glPixelStorei");
        load(f.readPixels, "glReadPixels");
        load(f.isEnabled, "glIsEnabled");
        load(f.enable, "glEnable");
        load(f.disable, "glDisable");
        load(f.viewport, "glViewport");
        load(f.flush, "glFlush");
        load(f.scissor, "glScissor");
        load(f.getFramebufferAttachmentParameteriv, "glGetFramebufferAttachmentParameteriv");
        // The core name comes first; the extension names are tried while the pointer is still
        // null.
        for (const char* name : {"glBlitFramebuffer", "glBlitFramebufferNV", "glBlitFramebufferANGLE"}) {
            if (f.blitFramebuffer == nullptr) {
                load(f.blitFramebuffer, name);
            }
        }
        return f;
    }();
    return functions;
}

GLint boundRenderbuffer() {
    GLint name = 0;
    gl().getIntegerv(GL_RENDERBUFFER_BINDING, &name);
    return name;
}

GLint renderbufferParameter(GLenum which) {
    GLint value = 0;
    gl().getRenderbufferParameteriv(GL_RENDERBUFFER, which, &value);
    return value;
}

// These have to be sized formats, because renderbufferStorage() compares the value with the
// internal format GL reports back. Whatever is not RGB565 is stored as RGBA8.
GLenum internalFormat(ColorFormat format) {
    return format == ColorFormat::RGB565 ? GL_RGB565 : GL_RGBA8_OES;
}

}  // namespace

// The native handles of one context, its share in the group, and what presenting has learned or
// already logged, kept so that it is not asked or said again for each frame.
struct GLContext::Impl {
    // A GLX context (a window's) or an EGL context on `display`.
    bool glx = false;
    EGLDisplay display = EGL_NO_DISPLAY;
    void* context = nullptr;
    EGLSurface pbuffer = EGL_NO_SURFACE;
    // Holds the group alive: when its last owner lets go, the group's destructor clears its links
    // in the registry.
    std::shared_ptr<GLSharegroup> group;
    // ES 3 contexts bind read and draw framebuffers apart; presenting restores both.
    bool separateReadDraw = false;
    // GL answers version queries for a current context only, so the first successful setCurrent()
    // reads the version and later ones skip it.
    bool versionKnown = false;
    // Presenting into a window: the framebuffer that reads the colour buffer for the copy.
    GLuint blitFramebuffer = 0;
    bool swapIntervalSet = false;
    bool reportedWindowFailure = false;
    bool reportedInPlace = false;
    // Whether the window has the depth and stencil bits the frames need, once known.
    enum class WindowFit { Unknown, Fits, Lacks } windowFit = WindowFit::Unknown;
};

GLContext::GLContext(RenderingAPI api) : api_(api), impl_(std::make_unique<Impl>()) {}

// Chooses the display, loads the GL functions, then makes the context in the given group or in a
// new one. A failure returns null with the reason in lastError(). The new context is not made
// current.
std::unique_ptr<GLContext> GLContext::create(RenderingAPI api, GLSharegroup* sharegroup) {
    Display& d = sharedDisplay();
    if (!d.glx && d.display == EGL_NO_DISPLAY) {
        t_lastError = d.error;
        return nullptr;
    }
    if (!gl().complete()) {
        t_lastError = "the window system gives no core OpenGL ES 2 functions";
        return nullptr;
    }

    std::unique_ptr<GLContext> created(new GLContext(api));
    Impl& impl = *created->impl_;
    impl.glx = d.glx;
    impl.display = d.display;
    // shared_from_this() joins the owners the group already has; a new shared_ptr made from the
    // raw pointer would count apart and delete the group twice.
    impl.group = sharegroup != nullptr ? sharegroup->shared_from_this()
                                       : std::make_shared<GLSharegroup>();
    // Sharing with one member is sharing with all of them, so the first will do. An empty group
    // gives null, and the context starts a new share.
    void* const shareWith = impl.group->members.empty() ? nullptr : impl.group->members.front();
    if (impl.glx) {
        std::string why;
        impl.context = glx::createContext(shareWith, &why);
        if (impl.context == nullptr) {
            t_lastError = why;
            return nullptr;
        }
        impl.group->members.push_back(impl.context);
        return created;
    }
    // EGL keeps the bound API per thread, and this thread need not be the one that bound it in
    // prepareDisplay().
    eglBindAPI(EGL_OPENGL_ES_API);

    // The enumerator's own value is passed as the client version, so RenderingAPI has to number
    // its members by ES version, 3 for ES 3.
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, static_cast<EGLint>(api), EGL_NONE};
    impl.context = eglCreateContext(d.display, d.config, shareWith != nullptr ? shareWith : EGL_NO_CONTEXT,
                                    attributes);
    if (impl.context == EGL_NO_CONTEXT) {
        t_lastError = "eglCreateContext failed with " + hex(eglGetError());
        return nullptr;
    }
    if (d.usePbuffer) {
        // One pixel is enough: the engine draws into framebuffer objects, and this surface is
        // there for eglMakeCurrent to accept.
        const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
        impl.pbuffer = eglCreatePbufferSurface(d.display, d.config, size);
        if (impl.pbuffer == EGL_NO_SURFACE) {
            t_lastError = "eglCreatePbufferSurface failed with " + hex(eglGetError());
            return nullptr;  // the destructor lets the context go
        }
    }
    // Added last, so a context whose pbuffer could not be made is not one that others share with.
    impl.group->members.push_back(impl.context);
    return created;
}

// Stops being current, leaves the group, then destroys the native handles. impl_ goes after this
// body, and with it the group if this was its last owner.
GLContext::~GLContext() {
    if (t_current == this) {
        // Framebuffer objects belong to one context and can be deleted by name only while it is
        // current. When it is not, this one goes with the context itself.
        if (impl_->blitFramebuffer != 0) {
            gl().deleteFramebuffers(1, &impl_->blitFramebuffer);
        }
        setCurrent(nullptr);
    }
    Impl& impl = *impl_;
    if (impl.group) {
        auto& members = impl.group->members;
        members.erase(std::remove(members.begin(), members.end(), impl.context), members.end());
    }
    if (impl.glx) {
        glx::destroyContext(impl.context);
        return;
    }
    if (impl.pbuffer != EGL_NO_SURFACE) {
        eglDestroySurface(impl.display, impl.pbuffer);
    }
    if (impl.context != EGL_NO_CONTEXT) {
        eglDestroyContext(impl.display, impl.context);
    }
}

GLSharegroup* GLContext::sharegroup() const {
    return impl_->group.get();
}

// Makes `context` current on the calling thread, or none when it is null. On false, t_current is
// as it was.
bool GLContext::setCurrent(GLContext* context) {
    if (context == nullptr) {
        // No context of this class is current here, so whatever else the thread may have current
        // is left alone.
        if (t_current == nullptr) {
            return true;
        }
        if (t_current->impl_->glx) {
            if (!glx::makeCurrent(nullptr)) {
                return false;
            }
        } else {
            // Releasing acts on the current context of the bound API, so OpenGL ES has to be the
            // bound one for this to let go of ours.
            eglBindAPI(EGL_OPENGL_ES_API);
            if (!eglMakeCurrent(t_current->impl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE,
                                EGL_NO_CONTEXT)) {
                return false;
            }
        }
        t_current = nullptr;
        return true;
    }
    const Impl& impl = *context->impl_;
    if (impl.glx) {
        // A window's context is always current on the window.
        if (t_current == context && glx::currentContext() == impl.context) {
            return true;
        }
        if (!glx::makeCurrent(impl.context)) {
            return false;
        }
    } else {
        eglBindAPI(EGL_OPENGL_ES_API);
        // Already current: keep the surface it draws into (a window it presents to).
        if (t_current == context && eglGetCurrentContext() == impl.context) {
            return true;
        }
        // The pbuffer is EGL_NO_SURFACE where contexts work without a surface, so the one call
        // serves both cases.
        if (!eglMakeCurrent(impl.display, impl.pbuffer, impl.pbuffer, impl.context)) {
            return false;
        }
    }
    t_current = context;
    if (!context->impl_->versionKnown) {
        // "OpenGL ES 3.2 Mesa …": ES 3 and later have separate read and draw framebuffers.
        const auto* version = reinterpret_cast<const char*>(gl().getString(GL_VERSION));
        // "OpenGL ES 3.2" yields 3 and separate bindings, "OpenGL ES 2.0" yields 2 and a single
        // one. A null string or one worded otherwise leaves the single binding assumed.
        int major = 0;
        if (version != nullptr && std::sscanf(version, "OpenGL ES %d", &major) == 1) {
            context->impl_->separateReadDraw = major >= 3;
        }
        context->impl_->versionKnown = true;
    }
    return true;
}

GLContext* GLContext::getCurrent() {
    return t_current;
}

// Gives the bound renderbuffer storage of the drawable's size and format, then links the two. A
// null drawable drops the link and leaves the storage alone. This context has to be current with a
// renderbuffer bound, else the answer is false.
bool GLContext::renderbufferStorage(std::uint32_t target, Surface* drawable) {
    if (t_current != this || target != GL_RENDERBUFFER) {
        return false;
    }
    const GLint renderbuffer = boundRenderbuffer();
    if (renderbuffer == 0) {
        return false;
    }
    const auto name = static_cast<std::uint32_t>(renderbuffer);
    if (drawable == nullptr) {
        drawables::unlink(sharegroup(), name);
        return true;
    }
    // An oversized request would raise GL_INVALID_VALUE and leave it for the engine to find, so it
    // is turned down before GL sees it.
    GLint maxSize = 0;
    gl().getIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (drawable->width() > maxSize || drawable->height() > maxSize) {
        return false;
    }
    const GLenum format = internalFormat(drawable->colorFormat());
    gl().renderbufferStorage(GL_RENDERBUFFER, format, drawable->width(), drawable->height());
    // Read the storage back rather than glGetError, which would eat the engine's own errors.
    if (renderbufferParameter(GL_RENDERBUFFER_WIDTH) != drawable->width() ||
        renderbufferParameter(GL_RENDERBUFFER_HEIGHT) != drawable->height() ||
        renderbufferParameter(GL_RENDERBUFFER_INTERNAL_FORMAT) != static_cast<GLint>(format)) {
        return false;
    }
    // Linking drops any other renderbuffer the surface backed, so a surface given to a new
    // renderbuffer moves there.
    drawables::link(sharegroup(), name, drawable);
    return true;
}

namespace {

// Reads the framebuffer bound for reading into an image, top row first.
Image readBoundFramebuffer(int width, int height) {
    const GLFunctions& f = gl();
    Image image;
    GLint packAlignment = 4;
    f.getIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
    const auto rowBytes = static_cast<std::size_t>(width) * 4;
    std::vector<std::uint8_t> bottomUp(rowBytes * static_cast<std::size_t>(height));
    // The engine may have set an alignment of 8: a row of 3 pixels is 12 bytes and would be padded
    // to 16, running past the buffer. With 1 the rows are packed tightly, and the engine's value
    // is put back after the read.
    f.pixelStorei(GL_PACK_ALIGNMENT, 1);
    f.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    f.pixelStorei(GL_PACK_ALIGNMENT, packAlignment);
    image.width = width;
    image.height = height;
    image.rgba.resize(bottomUp.size());
    // GL returns the bottom row first. With a height of 4, row 0 is copied to row 3 of the image
    // and row 3 to row 0.
    for (int row = 0; row < height; ++row) {
        const auto from = bottomUp.begin() + static_cast<std::ptrdiff_t>(rowBytes) * row;
        std::copy(from, from + static_cast<std::ptrdiff_t>(rowBytes),
                  image.rgba.begin() + static_cast<std::ptrdiff_t>(rowBytes) * (height - 1 - row));
    }
    return image;
}

// Reads the colour renderbuffer `name` (of the current context) into an image, top row first.
Image readRenderbuffer(GLuint name, int width, int height, bool separateReadDraw) {
    Image image;
    // The image stays empty for a size without pixels, and also when the framebuffer made below is
    // not complete.
    if (width <= 0 || height <= 0) {
        return image;
    }
    const GLFunctions& f = gl();
    GLint readBinding = 0;
    GLint drawBinding = 0;
    // Binding GL_FRAMEBUFFER below replaces both the read and the draw binding where the two are
    // separate, so both are saved. With a single binding, the two queries return the same name.
    f.getIntegerv(separateReadDraw ? GL_READ_FRAMEBUFFER_BINDING_APPLE : GL_FRAMEBUFFER_BINDING,
                  &readBinding);
    f.getIntegerv(separateReadDraw ? GL_DRAW_FRAMEBUFFER_BINDING_APPLE : GL_FRAMEBUFFER_BINDING,
                  &drawBinding);

    // glReadPixels reads from a framebuffer, not from a renderbuffer, so the renderbuffer is
    // attached to a temporary one for the read.
    GLuint framebuffer = 0;
    f.genFramebuffers(1, &framebuffer);
    f.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    f.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, name);
    if (f.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        image = readBoundFramebuffer(width, height);
    }
    if (separateReadDraw) {
        f.bindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, static_cast<GLuint>(readBinding));
        f.bindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, static_cast<GLuint>(drawBinding));
    } else {
        f.bindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
    }
    // Deleted once the old bindings are back: deleting a framebuffer that is still bound would set
    // its binding to 0.
    f.deleteFramebuffers(1, &framebuffer);
    return image;
}

}  // namespace

// Shows the bound renderbuffer on the surface linked to it. A window surface goes through
// presentToWindow(); another kind is read into an image when it keeps frames, or just flushed.
// Without a link, a bound renderbuffer or this context being current, the result is false. Once a
// surface is found it is told of the frame by keepPresentedFrame() or countPresentedFrame(), not
// both.
bool GLContext::presentRenderbuffer(std::uint32_t target) {
    if (t_current != this || target != GL_RENDERBUFFER) {
        return false;
    }
    const GLint renderbuffer = boundRenderbuffer();
    Surface* surface =
        renderbuffer == 0 ? nullptr
                          : drawables::find(sharegroup(), static_cast<std::uint32_t>(renderbuffer));
    if (surface == nullptr) {
        return false;
    }
    // Taken from the storage GL holds, as that is what gets copied or read, and not from the
    // surface's own size.
    const int width = renderbufferParameter(GL_RENDERBUFFER_WIDTH);
    const int height = renderbufferParameter(GL_RENDERBUFFER_HEIGHT);
    const auto name = static_cast<GLuint>(renderbuffer);
    if (surface->kind() == Surface::Kind::Window) {
        // What the window shows is what a screenshot keeps.
        Window* window = surface->window();
        Image shown;
        const bool presented =
            window != nullptr &&
            presentToWindow(*window, name, width, height, surface->keepsPresentedFrames() ? &shown : nullptr);
        if (presented && !shown.empty()) {
            surface->keepPresentedFrame(std::move(shown));
        } else {
            surface->countPresentedFrame();
        }
        if (!presented && !impl_->reportedWindowFailure) {
            // Said once: the same cause fails every frame.
            log("the window cannot show frames (no framebuffer blit, or the window's surface is gone)");
            impl_->reportedWindowFailure = true;
        }
        return presented;
    }
    if (surface->keepsPresentedFrames()) {
        surface->keepPresentedFrame(readRenderbuffer(name, width, height, impl_->separateReadDraw));
    } else {
        // A frame nobody reads is still finished, as a present on the phone makes it.
        if (gl().flush != nullptr) {
            gl().flush();
        }
        surface->countPresentedFrame();
    }
    return true;
}

namespace {

// Whether the framebuffer bound for drawing has `renderbuffer` as its colour buffer.
bool drawsInto(GLuint renderbuffer) {
    const GLFunctions& f = gl();
    // Without this query the answer is false, and frames go on being copied into the window.
    if (f.getFramebufferAttachmentParameteriv == nullptr) {
        return false;
    }
    GLint type = GL_NONE;
    GLint name = 0;
    f.getFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    // Textures and renderbuffers are numbered apart: texture 5 would pass for renderbuffer 5 if
    // the type were not tested before the name.
    if (type != GL_RENDERBUFFER) {
        return false;
    }
    f.getFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    return static_cast<GLuint>(name) == renderbuffer;
}

// Depth and stencil bits of the framebuffer bound for drawing.
std::pair<GLint, GLint> depthAndStencilBits() {
    GLint depth = 0;
    GLint stencil = 0;
    // GL answers these two for whichever framebuffer is bound for drawing, which is why
    // windowHoldsFramesOf() rebinds between its two calls.
    gl().getIntegerv(GL_DEPTH_BITS, &depth);
    gl().getIntegerv(GL_STENCIL_BITS, &stencil);
    return {depth, stencil};
}

}  // namespace

// Compares the framebuffer now bound for drawing with framebuffer 0, once per context, and returns
// the stored answer afterwards. `framebuffer` is the name of that bound one, needed to put it
// back. The context has to be on the window already, or framebuffer 0 would not be the window's.
bool GLContext::windowHoldsFramesOf(std::uint32_t framebuffer) {
    Impl& impl = *impl_;
    const GLFunctions& f = gl();
    if (impl.windowFit == Impl::WindowFit::Unknown) {
        const auto needed = depthAndStencilBits();
        f.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        const auto offered = depthAndStencilBits();
        f.bindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        // More bits than needed are fine. Frames with 24 depth and 8 stencil bits fit a window
        // with the same; a window with 24 and 0 lacks the stencil, and frames drawn there would
        // lose their stencil tests.
        impl.windowFit = offered.first >= needed.first && offered.second >= needed.second
                             ? Impl::WindowFit::Fits
                             : Impl::WindowFit::Lacks;
        if (impl.windowFit == Impl::WindowFit::Lacks) {
            log("the window has %d depth and %d stencil bits, the frames %d and %d: they are copied in",
                offered.first, offered.second, needed.first, needed.second);
        }
    }
    return impl.windowFit == Impl::WindowFit::Fits;
}

// Puts an EGL context on the window if it is not there yet, copies the frame in unless it was
// drawn there, reads the result into `shown` when asked, and swaps. Before the swap it either
// restores the engine's framebuffer bindings or leaves framebuffer 0 bound, so that the next
// frames are drawn into the window.
bool GLContext::presentToWindow(Window& window, std::uint32_t renderbuffer, int width, int height, Image* shown) {
    Impl& impl = *impl_;
    const GLFunctions& f = gl();
    // The steps below bind read and draw framebuffers apart, so a context of a version below 3
    // stops here.
    if (f.viewport == nullptr || f.scissor == nullptr || !impl.separateReadDraw) {
        return false;
    }
    if (!impl.glx) {
        const auto target = static_cast<EGLSurface>(window.drawable());
        if (target == EGL_NO_SURFACE) {
            return false;
        }
        // The context stays on the window from now on: framebuffer 0 is the window's.
        if (eglGetCurrentSurface(EGL_DRAW) != target) {
            // The first binding to a drawable sets the viewport and scissor box to its size;
            // the engine's own stay as they were.
            GLint viewport[4] = {};
            GLint scissorBox[4] = {};
            f.getIntegerv(GL_VIEWPORT, viewport);
            f.getIntegerv(GL_SCISSOR_BOX, scissorBox);
            if (!eglMakeCurrent(impl.display, target, target, impl.context)) {
                return false;
            }
            f.viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
            f.scissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
        }
        if (!impl.swapIntervalSet) {
            // The display link paces the frames; waiting for the vertical blank as well would
            // halve the rate whenever the two drift apart.
            eglSwapInterval(impl.display, 0);
            impl.swapIntervalSet = true;
        }
    }
    int windowWidth = 0;
    int windowHeight = 0;
    window.pixelSize(&windowWidth, &windowHeight);
    if (width <= 0 || height <= 0 || windowWidth <= 0 || windowHeight <= 0) {
        return false;
    }

    GLint readBinding = 0;
    // Both are read before any binding changes, as they tell where the frame was drawn and what
    // has to be restored.
    GLint drawBinding = 0;
    f.getIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readBinding);
    f.getIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawBinding);
    // Framebuffer 0 is the window itself: the frame was drawn where it is shown. Anything
    // else is copied in, and when it is the framebuffer of the colour buffer shown, of the
    // window's size, the frames after it are drawn into the window instead: a copy of the
    // whole frame costs more than any other part of a light frame.
    const bool drawnInPlace = drawBinding == 0;
    const bool sameSize = width == windowWidth && height == windowHeight;
    // Worked out before the copy, while the engine's framebuffer is still bound for drawing, since
    // drawsInto() and windowHoldsFramesOf() look at that binding. The latter comes last because it
    // rebinds and may log. This frame is still copied; the move takes effect from the next one.
    // Setting KUMO_WINDOW_BLIT keeps every frame copied.
    const bool moveInPlace = !drawnInPlace && sameSize && !envFlag("KUMO_WINDOW_BLIT") &&
                             drawsInto(renderbuffer) && windowHoldsFramesOf(static_cast<GLuint>(drawBinding));
    if (!drawnInPlace) {
        if (f.blitFramebuffer == nullptr) {
            return false;
        }
        // The scissor box clips a blit; the engine's state stays as it was.
        const bool scissor = f.isEnabled(GL_SCISSOR_TEST) != GL_FALSE;
        // Made for the first copy and kept until the context goes, so that a copied frame does not
        // cost a new framebuffer each time.
        if (impl.blitFramebuffer == 0) {
            f.genFramebuffers(1, &impl.blitFramebuffer);
        }
        f.bindFramebuffer(GL_READ_FRAMEBUFFER, impl.blitFramebuffer);
        // Attached again for each copy, because the renderbuffer presented need not be the one of
        // the last frame.
        f.framebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
        f.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (scissor) {
            f.disable(GL_SCISSOR_TEST);
        }
        // The whole frame is stretched over the whole window. A 640 by 960 frame in a 320 by 480
        // window is scaled with linear filtering; at equal sizes pixels map one to one and nearest
        // keeps them exact.
        f.blitFramebuffer(0, 0, width, height, 0, 0, windowWidth, windowHeight, GL_COLOR_BUFFER_BIT,
                          sameSize ? GL_NEAREST : GL_LINEAR);
        if (scissor) {
            f.enable(GL_SCISSOR_TEST);
        }
    }
    if (shown != nullptr) {
        // The window's back buffer, before the swap leaves it undefined.
        f.bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        *shown = readBoundFramebuffer(windowWidth, windowHeight);
    }
    if (moveInPlace) {
        // GL_FRAMEBUFFER sets the read and the draw binding together. If the engine leaves this
        // bound, the next present finds a draw binding of 0 and skips the copy.
        f.bindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!impl.reportedInPlace) {
            log("frames are drawn straight into the window");
            impl.reportedInPlace = true;
        }
    } else {
        // Needed even when nothing was copied, since filling `shown` has moved the read binding to
        // the window.
        f.bindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(readBinding));
        f.bindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawBinding));
    }
    if (impl.glx) {
        return glx::swapBuffers();
    }
    return eglSwapBuffers(impl.display, static_cast<EGLSurface>(window.drawable())) == EGL_TRUE;
}

// Does not choose a display: until a window has picked GLX, names are looked up through EGL.
void* GLContext::getProcAddress(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    return procAddress(name);
}

std::string GLContext::platformName() {
    std::lock_guard lock(displayMutex);
    // Asking does not choose a display either. The name is empty before the choice, after a failed
    // one and after shutdown().
    return displayChosen ? display().platform : std::string();
}

std::string GLContext::lastError() {
    return t_lastError;
}

namespace windowsystem {

namespace {

// EGL on the X11 display: the window's EGL surface, or null.
void* attachEglWindow(void* xDisplay, unsigned long xWindow, std::string* why) {
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    auto createWindowSurface = reinterpret_cast<PFNEGLCREATEPLATFORMWINDOWSURFACEEXTPROC>(
        eglGetProcAddress("eglCreatePlatformWindowSurfaceEXT"));
    if (!hasExtension(client, "EGL_EXT_platform_x11") || getPlatformDisplay == nullptr ||
        createWindowSurface == nullptr) {
        *why = "EGL cannot draw into X11 windows (no EGL_EXT_platform_x11)";
        return nullptr;
    }
    EGLDisplay eglDisplay = getPlatformDisplay(EGL_PLATFORM_X11_EXT, xDisplay, nullptr);
    if (eglDisplay == EGL_NO_DISPLAY) {
        *why = "no EGL display for the X11 connection";
        return nullptr;
    }
    EGLint major = 0;
    EGLint minor = 0;
    if (!eglInitialize(eglDisplay, &major, &minor) || !eglBindAPI(EGL_OPENGL_ES_API)) {
        *why = "EGL cannot be initialised on the X11 display (" + hex(eglGetError()) + ")";
        return nullptr;
    }
    const char* extensions = eglQueryString(eglDisplay, EGL_EXTENSIONS);
    const bool usePbuffer =
        envFlag("KUMO_EGL_PBUFFER") || !hasExtension(extensions, "EGL_KHR_surfaceless_context");
    // Depth and stencil for the frames drawn straight into the window, where there are
    // such configurations; the window then takes the first one its visual accepts.
    for (const EGLint depthStencil : {1, 0}) {
        // The first pass asks for at least 24 depth and 8 stencil bits, the second for none. A
        // window that gets its configuration in the second may fail the test in
        // windowHoldsFramesOf(), and its frames are then copied.
        const EGLint attributes[] = {
            EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
            EGL_SURFACE_TYPE, EGL_WINDOW_BIT | (usePbuffer ? EGL_PBUFFER_BIT : 0),
            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
            EGL_DEPTH_SIZE, depthStencil * 24, EGL_STENCIL_SIZE, depthStencil * 8,
            EGL_NONE,
        };
        EGLint count = 0;
        // Without an array to fill, eglChooseConfig just counts the matches; the second call fills
        // a vector of that size.
        if (!eglChooseConfig(eglDisplay, attributes, nullptr, 0, &count) || count < 1) {
            continue;
        }
        std::vector<EGLConfig> configs(static_cast<std::size_t>(count));
        eglChooseConfig(eglDisplay, attributes, configs.data(), count, &count);
        for (EGLint i = 0; i < count; ++i) {
            // The platform call takes the address of the X window's id, where
            // eglCreateWindowSurface() would take the id itself.
            EGLSurface surface =
                createWindowSurface(eglDisplay, configs[static_cast<std::size_t>(i)], &xWindow, nullptr);
            if (surface != EGL_NO_SURFACE) {
                // The shared display is filled in once a surface exists, so a failed try leaves it
                // blank for chooseDisplay(). The caller holds displayMutex and sets displayChosen.
                Display& d = display();
                d.display = eglDisplay;
                d.config = configs[static_cast<std::size_t>(i)];
                d.usePbuffer = usePbuffer;
                d.platform = std::string("x11") + (usePbuffer ? " + pbuffer" : "");
                return surface;
            }
        }
    }
    const EGLint code = eglGetError();
    eglTerminate(eglDisplay);
    *why = "no EGL configuration fits the window (" + hex(code) + ")";
    return nullptr;
}

}  // namespace

// Ties the process's display to an X11 window, by GLX if possible and else by EGL. True with a
// null `eglSurface` means GLX; with EGL the surface is handed out there. After both have failed
// displayChosen is still false, so create() can choose a display without a window.
bool attachX11Window(void* xDisplay, unsigned long xWindow, void** eglSurface, std::string* error) {
    std::lock_guard lock(displayMutex);
    *eglSurface = nullptr;
    std::string why;
    // Contexts cannot move to another display, so a window that comes after the choice is refused.
    if (displayChosen) {
        why = "a GL context was made before the window";
    } else {
        // The value "egl" skips GLX; any other value counts as unset.
        const char* wanted = std::getenv("KUMO_GL_WINDOW");
        const bool eglOnly = wanted != nullptr && std::strcmp(wanted, "egl") == 0;
        std::string glxWhy;
        if (!eglOnly && glx::attachWindow(xDisplay, xWindow, &glxWhy)) {
            Display& d = display();
            d.glx = true;
            d.platform = "glx";
            displayChosen = true;
            return true;
        }
        if (void* surface = attachEglWindow(xDisplay, xWindow, &why)) {
            displayChosen = true;
            *eglSurface = surface;
            return true;
        }
        // With both tries failed, the reasons are joined, GLX first. When GLX was skipped its
        // reason is empty and EGL's stands alone.
        if (!glxWhy.empty()) {
            why = glxWhy + "; " + why;
        }
    }
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

void destroyWindowSurface(void* surface) {
    std::lock_guard lock(displayMutex);
    // GLX hands out no surface, and after shutdown() the display is EGL_NO_DISPLAY, so in both
    // cases nothing is done. An EGL surface therefore has to be destroyed before shutdown().
    if (surface != nullptr && displayChosen && !display().glx && display().display != EGL_NO_DISPLAY) {
        eglDestroySurface(display().display, static_cast<EGLSurface>(surface));
    }
}

// Lets go of the window system for the calling thread, whose current context is the one released.
// It does nothing when no display was chosen, when the choice failed, or when it has run before.
void shutdown() {
    std::lock_guard lock(displayMutex);
    if (!displayChosen) {
        return;
    }
    if (display().glx) {
        glx::detachWindow();
    } else if (display().display != EGL_NO_DISPLAY) {
        // The display itself stays initialised: terminating it unloads the driver, which
        // leaves its own small leaks behind, and it goes with the process anyway.
        eglMakeCurrent(display().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    } else {
        return;
    }
    t_current = nullptr;
    // displayChosen stays true over this blank display, so a later create() returns null with the
    // error set here, and attachX11Window() refuses a new window.
    display() = Display();
    display().error = "the window system's display is closed";
}

}  // namespace windowsystem

}  // namespace host
