#include "kumo/platform/host/Window.h"

#include "kumo/platform/host/HostLog.h"
#include "kumo/platform/host/MessageBoxPlacement.h"
#include "kumo/platform/host/Screen.h"
#include "kumo/platform/host/TextInput.h"
#include "kumo/platform/host/TouchInput.h"
#include "kumo/platform/host/WindowSystem.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace host {

namespace {

Window* g_window = nullptr;

// Touch-screen fingers get ids far from the small numbers scripts use.
constexpr std::intptr_t kFingerIdBase = std::intptr_t{1} << 40;
// The player may shrink the window this far and no further: smaller, nothing can be made out.
constexpr int kSmallestSide = 120;
// How long after showing a fitted window its decorations are waited for.
constexpr Uint64 kDecorationWaitMilliseconds = 2000;

// The usable area (without panels and docks) of the display the window is on.
bool usableArea(SDL_Window* window, SDL_Rect* area) {
    const int display = window != nullptr ? std::max(SDL_GetWindowDisplayIndex(window), 0) : 0;
    return SDL_GetDisplayUsableBounds(display, area) == 0 && area->w > 0 && area->h > 0;
}

std::string sdlError() {
    const char* text = SDL_GetError();
    return text != nullptr && text[0] != '\0' ? text : "unknown SDL error";
}

}  // namespace

struct Window::Native {
    SDL_Window* window = nullptr;
};

std::unique_ptr<Window> Window::open(const std::string& title, Sizing sizing, std::string* error) {
    auto fail = [error](const std::string& why) -> std::unique_ptr<Window> {
        if (error != nullptr) {
            *error = why;
        }
        return nullptr;
    };
    if (g_window != nullptr) {
        return fail("a window is already open");
    }
    // EGL draws into X11 windows here; a Wayland desktop offers them through XWayland.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    // Each input device reports once: no mouse made up from touches or the other way round.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return fail("cannot open a display: " + sdlError());
    }
    Screen& screen = Screen::main();
    const bool fit = sizing == Sizing::FitDisplay;
    SDL_Rect area{};
    if (fit && usableArea(nullptr, &area)) {
        // Decorations are known only once the window is shown: pumpEvents makes room for them.
        const auto [fittedWidth, fittedHeight] =
            Screen::fitShape(static_cast<int>(std::lround(screen.width())), static_cast<int>(std::lround(screen.height())),
                             area.w, area.h);
        screen.setSize(fittedWidth, fittedHeight);
    }
    const int width = static_cast<int>(std::lround(screen.width()));
    const int height = static_cast<int>(std::lround(screen.height()));
    std::unique_ptr<Window> created(new Window());
    created->native_ = std::make_unique<Native>();
    SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail("cannot create a window: " + sdlError());
    }
    created->native_->window = window;
    created->fitted_ = fit;
    created->reportedWidth_ = width;
    created->reportedHeight_ = height;
    SDL_SetWindowMinimumSize(window, kSmallestSide, kSmallestSide);
    if (fit) {
        created->placeInArea(width, height, 0, 0, 0, 0);
        // Where the window system counts in pixels finer than points, the screen draws at
        // that density: the frames stay sharp.
        int pixelWidth = 0;
        int pixelHeight = 0;
        SDL_GetWindowSizeInPixels(window, &pixelWidth, &pixelHeight);
        if (pixelWidth > width && width > 0) {
            screen.setScale(static_cast<double>(pixelWidth) / width);
        }
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return fail("the window is not an X11 window");
    }
    std::string why;
    if (!windowsystem::attachX11Window(info.info.x11.display, info.info.x11.window, &created->drawable_, &why)) {
        return fail("cannot draw into the window with OpenGL ES 2: " + why);
    }
    created->attached_ = true;
    // Text input runs only while the keyboard is shown.
    SDL_StopTextInput();
    TextInput::shared().setPlatformHooks([] { SDL_StartTextInput(); }, [] { SDL_StopTextInput(); });
    g_window = created.get();
    return created;
}

Window* Window::main() { return g_window; }

Window::~Window() {
    if (g_window == this) {
        g_window = nullptr;
        TextInput::shared().setPlatformHooks(nullptr, nullptr);
    }
    if (attached_) {
        windowsystem::destroyWindowSurface(drawable_);
        // The X11 connection closes below; GL must be done with it first.
        windowsystem::shutdown();
    }
    if (native_ && native_->window != nullptr) {
        SDL_DestroyWindow(native_->window);
    }
    SDL_Quit();
}

void Window::pixelSize(int* width, int* height) const {
    // SDL keeps the size the window manager last reported: no request to the server.
    SDL_GetWindowSizeInPixels(native_->window, width, height);
}

void Window::show() {
    SDL_ShowWindow(native_->window);
    shown_ = true;
    shownAt_ = SDL_GetTicks64();
    logPlacement();
}

void Window::logPlacement() const {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    SDL_Rect area{};
    SDL_GetWindowPosition(native_->window, &x, &y);
    SDL_GetWindowSize(native_->window, &width, &height);
    usableArea(native_->window, &area);
    log("the window is %dx%d at (%d, %d) in the display's usable area of %dx%d at (%d, %d)", width, height, x, y,
        area.w, area.h, area.x, area.y);
}

void Window::makeRoomForDecorations() {
    // The window manager tells the decorations' size some time after the window is shown
    // (never, without one): a title bar may push the fitted window past the usable area.
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    SDL_Rect area{};
    if (SDL_GetWindowBordersSize(native_->window, &top, &left, &bottom, &right) != 0 ||
        top + left + bottom + right <= 0 || !usableArea(native_->window, &area)) {
        if (SDL_GetTicks64() - shownAt_ > kDecorationWaitMilliseconds) {
            fitted_ = false;
        }
        return;
    }
    fitted_ = false;
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(native_->window, &width, &height);
    if (width + left + right > area.w || height + top + bottom > area.h) {
        const auto [fittedWidth, fittedHeight] =
            Screen::fitShape(width, height, area.w - left - right, area.h - top - bottom);
        if (fittedWidth <= 0 || fittedHeight <= 0) {
            return;
        }
        width = fittedWidth;
        height = fittedHeight;
        SDL_SetWindowSize(native_->window, width, height);
    }
    placeInArea(width, height, top, left, bottom, right);
    logPlacement();
}

void Window::placeInArea(int width, int height, int top, int left, int bottom, int right) {
    SDL_Rect area{};
    if (!usableArea(native_->window, &area)) {
        return;
    }
    const int x = area.x + left + std::max(0, (area.w - left - right - width) / 2);
    const int y = area.y + top + std::max(0, (area.h - top - bottom - height) / 2);
    SDL_SetWindowPosition(native_->window, x, y);
}

bool Window::requestSize(int width, int height, WindowEventHandler& handler, int milliseconds) {
    SDL_SetWindowSize(native_->window, width, height);
    const Uint64 deadline = SDL_GetTicks64() + static_cast<Uint64>(std::max(milliseconds, 0));
    for (;;) {
        pumpEvents(handler);
        if (reportedWidth_ == width && reportedHeight_ == height) {
            return true;
        }
        const Uint64 now = SDL_GetTicks64();
        if (now >= deadline) {
            return false;
        }
        SDL_WaitEventTimeout(nullptr, static_cast<int>(std::min<Uint64>(deadline - now, 10)));
    }
}

void Window::pumpEvents(WindowEventHandler& handler) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        handleEvent(&event, handler);
    }
    if (fitted_ && shown_) {
        makeRoomForDecorations();
    }
    noticeSize(handler);
}

void Window::noticeSize(WindowEventHandler& handler) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(native_->window, &width, &height);
    if (width > 0 && height > 0 && (width != reportedWidth_ || height != reportedHeight_)) {
        reportedWidth_ = width;
        reportedHeight_ = height;
        handler.windowResized(width, height);
    }
}

void Window::waitForEvent(int milliseconds) {
    if (milliseconds > 0) {
        SDL_WaitEventTimeout(nullptr, milliseconds);
    }
}

void Window::toScreenPixels(double windowX, double windowY, float* x, float* y) const {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(native_->window, &width, &height);
    const Screen& screen = Screen::main();
    *x = static_cast<float>(width > 0 ? windowX * screen.pixelWidth() / width : 0);
    *y = static_cast<float>(height > 0 ? windowY * screen.pixelHeight() / height : 0);
}

void Window::handleEvent(const void* raw, WindowEventHandler& handler) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
    TouchInput& touches = TouchInput::shared();
    switch (event.type) {
        case SDL_QUIT:
            handler.windowCloseRequested();
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                handler.windowCloseRequested();
            } else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                // Before the input queued behind it, which was aimed at the new size.
                noticeSize(handler);
            } else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED && !minimised_) {
                minimised_ = true;
                handler.windowMinimised();
            } else if ((event.window.event == SDL_WINDOWEVENT_RESTORED ||
                        event.window.event == SDL_WINDOWEVENT_SHOWN) && minimised_) {
                minimised_ = false;
                handler.windowRestored();
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: {
            // Mouse events made up from touches are not the mouse.
            const bool fromTouch = event.type == SDL_MOUSEMOTION ? event.motion.which == SDL_TOUCH_MOUSEID
                                                                 : event.button.which == SDL_TOUCH_MOUSEID;
            if (fromTouch) {
                break;
            }
            TouchEvent touch;
            touch.id = TouchInput::kMouseTouchId;
            if (event.type == SDL_MOUSEMOTION) {
                if (!mouseDown_) {
                    break;
                }
                toScreenPixels(event.motion.x, event.motion.y, &touch.x, &touch.y);
                touches.deliver(TouchPhase::Moved, {touch});
            } else if (event.button.button == SDL_BUTTON_LEFT) {
                toScreenPixels(event.button.x, event.button.y, &touch.x, &touch.y);
                const bool down = event.type == SDL_MOUSEBUTTONDOWN;
                if (down != mouseDown_) {
                    mouseDown_ = down;
                    touches.deliver(down ? TouchPhase::Began : TouchPhase::Ended, {touch});
                }
            }
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const Screen& screen = Screen::main();
            TouchEvent touch;
            touch.id = kFingerIdBase + static_cast<std::intptr_t>(event.tfinger.fingerId);
            touch.x = static_cast<float>(event.tfinger.x * screen.pixelWidth());
            touch.y = static_cast<float>(event.tfinger.y * screen.pixelHeight());
            const TouchPhase phase = event.type == SDL_FINGERDOWN   ? TouchPhase::Began
                                     : event.type == SDL_FINGERUP   ? TouchPhase::Ended
                                                                    : TouchPhase::Moved;
            touches.deliver(phase, {touch});
            break;
        }
        case SDL_TEXTINPUT:
            TextInput::shared().insertText(event.text.text);
            break;
        case SDL_TEXTEDITING:
            TextInput::shared().setMarkedText(event.edit.text);
            break;
        case SDL_KEYDOWN:
            if (!TextInput::shared().isKeyboardShown()) {
                break;
            }
            if (event.key.keysym.sym == SDLK_BACKSPACE) {
                TextInput::shared().deleteBackward();
            } else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
                // The phone keyboard's return key types a line feed.
                TextInput::shared().insertText("\n");
            }
            break;
        default:
            break;
    }
}

bool Window::showMessage(const std::string& title, const std::string& text) {
    // Over the game's window the box is drawn by the window's system (X11), centred on the
    // game. Without one, SDL draws it through the display's window system once its video is
    // set up; without that, it looks for outside helper programs.
    SDL_Window* over = g_window != nullptr ? g_window->native_->window : nullptr;
    const bool started = over == nullptr && SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // SDL counts the window's position twice placing a box over it, which without a window
    // manager puts the box partly off the screen: while it is shown, a helper moves it.
    std::optional<MessageBoxPlacement> placement;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (over != nullptr && SDL_GetWindowWMInfo(over, &info) && info.subsystem == SDL_SYSWM_X11) {
        placement.emplace(DisplayString(info.info.x11.display), info.info.x11.window);
    }
    const bool shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), text.c_str(), over) == 0;
    if (!shown) {
        log("no message box can be shown: %s", sdlError().c_str());
    }
    if (started) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    return shown;
}

}  // namespace host
