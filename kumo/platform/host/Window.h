#pragma once

#include <memory>
#include <string>

namespace host {

/// What the window tells the application about its life.
class WindowEventHandler {
public:
    virtual ~WindowEventHandler() = default;
    /// The user closed the window (or asked the program to quit).
    virtual void windowCloseRequested() = 0;
    virtual void windowMinimised() = 0;
    virtual void windowRestored() = 0;
};

/// The program's window on the desktop (SDL2 on X11): the phone's screen made visible.
/// It is the size of the screen in points; the screen's surface is shown in it, scaled when
/// the screen's scale is not 1. Its input goes where the phone's would: the mouse is one
/// finger and touch-screen fingers are touches (to TouchInput, in pixels of the screen),
/// typed text and Backspace go to the keyboard (TextInput) while it is shown.
///
/// At most one window exists; it must be opened before the first GL context, whose
/// display it chooses. Main thread only.
class Window {
public:
    /// Opens the window, hidden, at the main screen's size. Null, with the reason in
    /// `error`, when there is no display to open it on or neither GLX nor EGL can draw
    /// into it.
    static std::unique_ptr<Window> open(const std::string& title, std::string* error);
    /// The open window, or null (headless).
    static Window* main();

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void show();
    bool isShown() const { return shown_; }
    bool isMinimised() const { return minimised_; }

    /// Handles every event that is waiting. Lifecycle events go to `handler`.
    void pumpEvents(WindowEventHandler& handler);
    /// Waits up to `milliseconds` for an event to arrive, without handling it.
    void waitForEvent(int milliseconds);

    /// The EGL window surface frames are presented into; null when the window's GL is GLX.
    void* drawable() const { return drawable_; }
    /// The window's size in pixels, as last reported.
    void pixelSize(int* width, int* height) const;

private:
    Window() = default;
    struct Native;

    // Converts a position in the window's coordinates to pixels of the screen.
    void toScreenPixels(double windowX, double windowY, float* x, float* y) const;
    void handleEvent(const void* event, WindowEventHandler& handler);

    std::unique_ptr<Native> native_;
    void* drawable_ = nullptr;
    bool attached_ = false;
    bool shown_ = false;
    bool minimised_ = false;
    bool mouseDown_ = false;
};

}  // namespace host
