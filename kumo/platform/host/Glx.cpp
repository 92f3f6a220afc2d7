/*
 * Draws OpenGL ES 2 into one X11 window through GLX, with libGLX opened at run time.
 * attachWindow() checks what the server offers, picks a configuration for the window's visual and
 * fills the single State; createContext(), makeCurrent() and swapBuffers() then work from that
 * State until detachWindow() clears it. A non-null display in the State is what marks a window as
 * attached. GLX objects are made under an XErrorTrap, so a refused request becomes an ordinary
 * failure with a message. The State has no lock of its own.
 */
#include "kumo/platform/host/Glx.h"

#include "kumo/platform/host/ExtensionList.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace host::glx {

namespace {

// The window system's GL, loaded when a window first asks for it rather than linked: a
// program that never opens a window (headless runs, the test programs) never carries it.
struct Library {
    // True only when each pointer below was found, so callers test this one flag instead of single
    // pointers.
    bool complete = false;
    decltype(&::glXChooseFBConfig) chooseFBConfig = nullptr;
    decltype(&::glXGetFBConfigAttrib) getFBConfigAttrib = nullptr;
    decltype(&::glXQueryExtension) queryExtension = nullptr;
    decltype(&::glXQueryVersion) queryVersion = nullptr;
    decltype(&::glXQueryExtensionsString) queryExtensionsString = nullptr;
    decltype(&::glXGetProcAddressARB) getProcAddressARB = nullptr;
    decltype(&::glXCreateWindow) createWindow = nullptr;
    decltype(&::glXMakeContextCurrent) makeContextCurrent = nullptr;
    decltype(&::glXDestroyWindow) destroyWindow = nullptr;
    decltype(&::glXDestroyContext) destroyContext = nullptr;
    decltype(&::glXGetCurrentContext) getCurrentContext = nullptr;
    decltype(&::glXSwapBuffers) swapBuffers = nullptr;
};

// Looks up a symbol and stores it with the field's own function type. dlsym gives null for a
// missing name, which leaves the library incomplete.
template <typename F>
void bind(void* handle, const char* name, F* function) {
    *function = reinterpret_cast<F>(dlsym(handle, name));
}

// The library is loaded on the first call, and the static makes that happen once even with several
// threads. A failed load is remembered as well: `complete` stays false and no second attempt is
// made.
const Library& lib() {
    static const Library loaded = [] {
        Library l;
        // Never closed: the contexts it makes live as long as the process may use them.
        void* handle = dlopen("libGLX.so.0", RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            return l;
        }
        bind(handle, "glXChooseFBConfig", &l.chooseFBConfig);
        bind(handle, "glXGetFBConfigAttrib", &l.getFBConfigAttrib);
        bind(handle, "glXQueryExtension", &l.queryExtension);
        bind(handle, "glXQueryVersion", &l.queryVersion);
        bind(handle, "glXQueryExtensionsString", &l.queryExtensionsString);
        bind(handle, "glXGetProcAddressARB", &l.getProcAddressARB);
        bind(handle, "glXCreateWindow", &l.createWindow);
        bind(handle, "glXMakeContextCurrent", &l.makeContextCurrent);
        bind(handle, "glXDestroyWindow", &l.destroyWindow);
        bind(handle, "glXDestroyContext", &l.destroyContext);
        bind(handle, "glXGetCurrentContext", &l.getCurrentContext);
        bind(handle, "glXSwapBuffers", &l.swapBuffers);
        l.complete = l.chooseFBConfig != nullptr && l.getFBConfigAttrib != nullptr && l.queryExtension != nullptr && l.queryVersion != nullptr && l.queryExtensionsString != nullptr && l.getProcAddressARB != nullptr && l.createWindow != nullptr && l.makeContextCurrent != nullptr && l.destroyWindow != nullptr && l.destroyContext != nullptr && l.getCurrentContext != nullptr && l.swapBuffers != nullptr;
        return l;
    }();
    return loaded;
}

struct State {
    Display* display = nullptr;
    int screen = 0;
    GLXFBConfig config = nullptr;
    GLXWindow window = 0;
    // An extension function, so it is resolved through glXGetProcAddressARB for each attachment
    // rather than bound with the core functions in lib().
    PFNGLXCREATECONTEXTATTRIBSARBPROC createContextAttribs = nullptr;
    bool swapIntervalSet = false;
};

State& state() {
    static State instance;
    return instance;
}

// Xlib reports a refused request through an error handler, whose default ends the
// process: while GLX objects are made, errors are caught and counted instead.
int g_lastXError = 0;

// Keeps only the latest error code; Xlib ignores the returned value.
extern "C" int recordXError(Display*, XErrorEvent* event) {
    g_lastXError = event->error_code;
    return 0;
}

// Catches X errors for the length of a scope. Xlib buffers requests and learns of refusals later,
// so each step that depends on the error state first calls XSync. The handler and g_lastXError
// belong to the whole process, so a trap should cover only the few calls it is meant for.
class XErrorTrap {
public:
    explicit XErrorTrap(Display* display) : _display(display) {
        // Lets errors of earlier requests reach the previous handler, so they are not blamed on
        // the calls made under this trap.
        XSync(_display, False);
        g_lastXError = 0;
        _previous = XSetErrorHandler(recordXError);
    }
    ~XErrorTrap() {
        // Errors of requests made in the scope have to arrive before the old handler is back;
        // otherwise they would go to that one, which by default ends the process.
        XSync(_display, False);
        XSetErrorHandler(_previous);
    }
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    /// The error code of the last refused request so far (0: none).
    int error() {
        // Without this round trip a refusal could still be on its way and the code would read as
        // 0.
        XSync(_display, False);
        return g_lastXError;
    }

private:
    Display* _display;
    int (*_previous)(Display*, XErrorEvent*) = nullptr;
};

// Always returns false, so a caller can report and leave in one statement; `error` may be null.
bool fail(std::string* error, const std::string& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

// The first configuration of `visual` among those that match `attributes`.
GLXFBConfig configOfVisual(Display* display, int screen, const int* attributes, VisualID visual) {
    // glXChooseFBConfig returns its matches in order of preference, so the first one with the
    // right visual is the best ranked. When nothing matches, the result is null.
    int count = 0;
    GLXFBConfig* configs = lib().chooseFBConfig(display, screen, attributes, &count);
    GLXFBConfig chosen = nullptr;
    for (int i = 0; i < count && chosen == nullptr; ++i) {
        int id = 0;
        if (lib().getFBConfigAttrib(display, configs[i], GLX_VISUAL_ID, &id) == Success &&
            static_cast<VisualID>(id) == visual) {
            chosen = configs[i];
        }
    }
    // Frees only the array. The configurations it listed belong to the display, so `chosen` stays
    // usable.
    if (configs != nullptr) {
        XFree(configs);
    }
    return chosen;
}

// The GL driver GLX loaded stays loaded until the process ends. Closing the X connection
// would unload it, and what it still holds would be left unreachable: leaks in the eyes
// of a leak checker, and nothing the program could free.
void keepDriverLoaded() {
    std::vector<std::string> drivers;
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) -> int {
            if (info->dlpi_name != nullptr && std::strstr(info->dlpi_name, "_dri.so") != nullptr) {
                static_cast<std::vector<std::string>*>(found)->push_back(info->dlpi_name);
            }
            return 0;
        },
        &drivers);
    // The names are collected first, so the loader is not called again from inside its own walk.
    // RTLD_NOLOAD touches only what is already in the process, and RTLD_NODELETE keeps it there
    // whatever is closed later.
    for (const std::string& driver : drivers) {
        // The handle is kept on purpose: it is what keeps the driver.
        dlopen(driver.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }
}

}  // namespace

bool attachWindow(void* xDisplay, unsigned long xWindow, std::string* error) {
    State& s = state();
    if (s.display != nullptr) {
        return fail(error, "a window is attached already");
    }
    if (!lib().complete) {
        return fail(error, "libGLX.so.0 cannot be loaded");
    }
    auto* display = static_cast<Display*>(xDisplay);
    int errorBase = 0;
    int eventBase = 0;
    int major = 0;
    int minor = 0;
    // glXCreateWindow and framebuffer configurations came with GLX 1.3: version 1.2 is turned
    // away, 1.3 and 1.4 pass, and so would 2.0. The null test comes first because the queries need
    // a display.
    if (display == nullptr || !lib().queryExtension(display, &errorBase, &eventBase) ||
        !lib().queryVersion(display, &major, &minor) || major < 1 || (major == 1 && minor < 3)) {
        return fail(error, "the X server offers no GLX 1.3");
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, xWindow, &attributes) == 0) {
        return fail(error, "the window's attributes cannot be read");
    }
    const int screen = XScreenNumberOfScreen(attributes.screen);
    const char* extensions = lib().queryExtensionsString(display, screen);
    // glXGetProcAddressARB may return an address even for a function the driver does not support,
    // so the extension names are checked as well as the pointer.
    auto createContextAttribs = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
        lib().getProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
    if (!hasExtension(extensions, "GLX_ARB_create_context") ||
        !hasExtension(extensions, "GLX_EXT_create_context_es2_profile") || createContextAttribs == nullptr) {
        return fail(error, "GLX cannot make OpenGL ES 2 contexts (no GLX_EXT_create_context_es2_profile)");
    }

    // The X window already has its visual, and GLX can only draw into it with a configuration of
    // that same visual; the best configuration of another visual would be refused.
    const VisualID visual = XVisualIDFromVisual(attributes.visual);
    // Depth and stencil for the frames drawn straight into the window; without them the
    // frames are drawn elsewhere and copied in.
    const int withDepthStencil[] = {
        GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
        GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8,
        GLX_DEPTH_SIZE, 24, GLX_STENCIL_SIZE, 8, None,
    };
    const int colourOnly[] = {
        GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
        GLX_DOUBLEBUFFER, True, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, None,
    };
    GLXFBConfig config = configOfVisual(display, screen, withDepthStencil, visual);
    if (config == nullptr) {
        config = configOfVisual(display, screen, colourOnly, visual);
    }
    if (config == nullptr) {
        return fail(error, "no GLX configuration has the window's visual");
    }
    GLXWindow window = 0;
    {
        XErrorTrap trap(display);
        // The window id is allotted on the client's side, so it can be non-zero even when the
        // server refuses the request. The trapped error decides, not the id.
        window = lib().createWindow(display, config, xWindow, nullptr);
        if (trap.error() != 0) {
            window = 0;
        }
    }
    if (window == 0) {
        return fail(error, "GLX cannot draw into the window");
    }
    // Stored only after every check has passed, so a failed attempt leaves the State empty and can
    // be repeated. The display remains the caller's; nothing here closes it.
    s.display = display;
    s.screen = screen;
    s.config = config;
    s.window = window;
    s.createContextAttribs = createContextAttribs;
    s.swapIntervalSet = false;
    return true;
}

bool attached() { return state().display != nullptr; }

void detachWindow() {
    State& s = state();
    if (s.display == nullptr) {
        return;
    }
    // Releases the calling thread's context before the window it draws into is destroyed.
    // Resetting the State afterwards allows another attachWindow().
    lib().makeContextCurrent(s.display, None, None, nullptr);
    lib().destroyWindow(s.display, s.window);
    s = State();
}

void* createContext(void* shareWith, std::string* error) {
    State& s = state();
    if (s.display == nullptr) {
        fail(error, "no window is attached");
        return nullptr;
    }
    const int attributes[] = {
        GLX_CONTEXT_MAJOR_VERSION_ARB, 2, GLX_CONTEXT_MINOR_VERSION_ARB, 0,
        GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_ES2_PROFILE_BIT_EXT, None,
    };
    GLXContext context = nullptr;
    XErrorTrap trap(s.display);
    // The context uses the window's own configuration, which lets makeCurrent() pair the two. True
    // asks for direct rendering, and a null `shareWith` makes a context that shares with none.
    context = s.createContextAttribs(s.display, s.config, static_cast<GLXContext>(shareWith), True, attributes);
    // An X error counts as failure even if a context came back; that context is then destroyed
    // while the trap is still active, so a complaint about it is caught too.
    if (const int code = trap.error(); code != 0 || context == nullptr) {
        if (context != nullptr) {
            lib().destroyContext(s.display, context);
        }
        fail(error, "glXCreateContextAttribsARB failed (X error " + std::to_string(code) + ")");
        return nullptr;
    }
    // Called after a context exists, since by then GLX has loaded its driver and the search can
    // find it.
    keepDriverLoaded();
    return context;
}

// The display comes from the State, so this acts only while a window is attached: contexts have to
// be destroyed before detachWindow().
void destroyContext(void* context) {
    State& s = state();
    if (s.display != nullptr && context != nullptr) {
        lib().destroyContext(s.display, static_cast<GLXContext>(context));
    }
}

bool makeCurrent(void* context) {
    State& s = state();
    if (s.display == nullptr) {
        // With no window there is nothing to release, so asking for no context succeeds and asking
        // for a real one fails.
        return context == nullptr;
    }
    if (context == nullptr) {
        return lib().makeContextCurrent(s.display, None, None, nullptr) == True;
    }
    return lib().makeContextCurrent(s.display, s.window, s.window, static_cast<GLXContext>(context)) == True;
}

// Needs the library but no attached window; the first call may be what loads it.
void* currentContext() { return lib().complete ? lib().getCurrentContext() : nullptr; }

bool swapBuffers() {
    State& s = state();
    if (s.display == nullptr) {
        return false;
    }
    // Done once per attachment, at the first swap. The MESA function takes no display or window
    // and acts on the current context, so a context should be current by then.
    if (!s.swapIntervalSet) {
        // The display link paces the frames; waiting for the vertical blank as well would
        // halve the rate whenever the two drift apart.
        const char* extensions = lib().queryExtensionsString(s.display, s.screen);
        if (hasExtension(extensions, "GLX_EXT_swap_control")) {
            auto setInterval = reinterpret_cast<PFNGLXSWAPINTERVALEXTPROC>(
                lib().getProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")));
            if (setInterval != nullptr) {
                setInterval(s.display, s.window, 0);
            }
        } else if (hasExtension(extensions, "GLX_MESA_swap_control")) {
            auto setInterval = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(
                lib().getProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")));
            if (setInterval != nullptr) {
                setInterval(0);
            }
        }
        // Set even when neither extension exists, so later frames do not search the extension
        // string again.
        s.swapIntervalSet = true;
    }
    lib().swapBuffers(s.display, s.window);
    // glXSwapBuffers returns nothing, so true means that a window was attached and the swap was
    // requested.
    return true;
}

void* getProcAddress(const char* name) {
    if (!lib().complete) {
        return nullptr;
    }
    return reinterpret_cast<void*>(lib().getProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

}  // namespace host::glx
