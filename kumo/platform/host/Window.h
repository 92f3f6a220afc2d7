#pragma once

#include <cstdint>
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
    /// The window has a new size, in points (the player resized it, or a script did).
    virtual void windowResized(int width, int height) = 0;
};

/// The program's window on the desktop (SDL2 on X11): the phone's screen made visible.
/// It is the size of the screen in points; the screen's surface is shown in it, scaled when
/// the screen's scale is not 1. Its input goes where the phone's would: the mouse is one
/// finger and touch-screen fingers are touches (to TouchInput, in pixels of the screen),
/// typed text and Backspace go to the keyboard (TextInput) while it is shown.
///
/// Opened to fit, the window takes the largest size of the screen's shape that fits the
/// display's usable area (less the window's decorations) and the screen becomes that size.
/// The player may resize the window; each new size is reported to the handler, which makes
/// it the screen's.
///
/// At most one window exists; it must be opened before the first GL context, whose
/// display it chooses. Main thread only.
class Window {
public:
    /// How the window's first size is chosen.
    enum class Sizing {
        AsScreen,    // the main screen's size, as set
        FitDisplay,  // the largest of the screen's shape the display has room for
    };

    /// Opens the window, hidden, at the main screen's size, or fitted to the display (the
    /// main screen then takes the fitted size). Null, with the reason in `error`, when there
    /// is no display to open it on or neither GLX nor EGL can draw into it.
    static std::unique_ptr<Window> open(const std::string& title, Sizing sizing, std::string* error);
    static std::unique_ptr<Window> open(const std::string& title, std::string* error) {
        return open(title, Sizing::AsScreen, error);
    }
    /// The open window, or null (headless).
    static Window* main();

    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Shows the window. A fitted window that turns out too large once its decorations are
    /// known is made smaller (the new size arrives as a resize, from pumpEvents).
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
    /// Asks the window system for a new size in points and handles events (to `handler`)
    /// until the window has it, for up to `milliseconds`. False when it did not come; the
    /// size the window gets is reported either way.
    bool requestSize(int width, int height, WindowEventHandler& handler, int milliseconds);
    /// Shows a message in a box and waits until the player closes it: over the open window
    /// when there is one (the game draws nothing meanwhile), else on the desktop. False when
    /// no box can be shown (no display).
    static bool showMessage(const std::string& title, const std::string& text);

private:
    Window() = default;
    struct Native;

    // Converts a position in the window's coordinates to pixels of the screen.
    void toScreenPixels(double windowX, double windowY, float* x, float* y) const;
    void handleEvent(const void* event, WindowEventHandler& handler);
    // Reports a size that differs from the last one reported.
    void noticeSize(WindowEventHandler& handler);
    void makeRoomForDecorations();
    void logPlacement() const;
    // Where a window of this size sits in the display's usable area: centred below the
    // decorations.
    void placeInArea(int width, int height, int top, int left, int bottom, int right);

    std::unique_ptr<Native> native_;
    void* drawable_ = nullptr;
    bool attached_ = false;
    bool shown_ = false;
    bool minimised_ = false;
    bool mouseDown_ = false;
    bool fitted_ = false;  // until its decorations are known
    std::uint64_t shownAt_ = 0;
    int reportedWidth_ = 0;
    int reportedHeight_ = 0;
};

}  // namespace host
