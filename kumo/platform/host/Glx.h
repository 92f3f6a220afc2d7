#pragma once
// OpenGL ES 2 contexts through GLX, for the window: on X11 servers without direct
// rendering (Xvfb, remote displays) GLX shows a frame by writing it into memory the server
// shares (MIT-SHM), where EGL's X11 platform sends every frame's pixels through the X
// protocol. Headless runs keep EGL. Internal to the host layer; main thread only.

#include <string>

namespace host::glx {

/// Makes GLX the GL of the X11 window `xWindow` on the connection `xDisplay`: a
/// double-buffered RGB configuration of the window's visual, with 24-bit depth and 8-bit
/// stencil where there is one, and a GLX drawable for the window. False, with the reason in
/// `error`, when the server or the driver cannot make OpenGL ES 2 contexts this way.
bool attachWindow(void* xDisplay, unsigned long xWindow, std::string* error);
/// Whether a window is attached.
bool attached();
/// Lets go of the window's drawable; no context stays current.
void detachWindow();

/// A new OpenGL ES 2 context (the ES 2 profile) sharing objects with `shareWith` when it is
/// given; null, with the reason in `error`, when the driver refuses.
void* createContext(void* shareWith, std::string* error);
void destroyContext(void* context);
/// Makes `context` current on the window (null: no context). False on failure.
bool makeCurrent(void* context);
void* currentContext();
/// Shows the window's back buffer; the first call stops waiting for the vertical blank
/// (the display link paces the frames).
bool swapBuffers();
/// The address of a GL or GLX function; null when unknown.
void* getProcAddress(const char* name);

}  // namespace host::glx
