#pragma once
// How a window's drawable joins the GL contexts: the window system's GL becomes the
// process's (GLX, else EGL on the X11 display), and presenting draws into the window.
// Internal to the host layer (the window and the GL context share it).

#include <string>

namespace host::windowsystem {

/// Makes the GL of the X11 connection `xDisplay` the process's, for the X11 window
/// `xWindow`: GLX with its OpenGL ES 2 profile where the server offers it (unless
/// KUMO_GL_WINDOW=egl), else EGL, whose window surface `eglSurface` receives (null with
/// GLX, which keeps its drawable itself). It must come before the first GL context. False,
/// with the reason in `error`, when neither can draw into the window.
bool attachX11Window(void* xDisplay, unsigned long xWindow, void** eglSurface, std::string* error);

/// Destroys an EGL surface made above (it goes once no context draws into it any more).
void destroyWindowSurface(void* surface);

/// Lets go of the window system's display before its X11 connection closes: no context
/// stays current and no GL context can be made afterwards.
void shutdown();

}  // namespace host::windowsystem
