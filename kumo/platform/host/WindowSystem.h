#pragma once
// How a window's drawable joins the GL contexts: the process's EGL display becomes the
// window system's, and the window gets an EGL window surface that presenting draws into.
// Internal to the host layer (the window and the GL context share it).

#include <string>

namespace host::windowsystem {

/// Makes the EGL display of the X11 connection `xDisplay` the process's display and
/// creates a window surface for the X11 window `xWindow`. It must come before the first
/// GL context. Null, with the reason in `error`, when it cannot.
void* createX11WindowSurface(void* xDisplay, unsigned long xWindow, std::string* error);

/// Destroys a surface made above (it goes once no context draws into it any more).
void destroyWindowSurface(void* surface);

/// Lets go of the window system's EGL display before its X11 connection closes: no
/// context stays current and no GL context can be made afterwards.
void shutdown();

}  // namespace host::windowsystem
