#include "kumo/platform/host/MessageBoxPlacement.h"

#include "kumo/platform/host/HostLog.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <pthread.h>
#include <thread>
#include <utility>

// Xlib's hook for the errors of one connection, declared in its internal header (Xlibint.h,
// which also defines min and max as macros). Returning False drops the error.
extern "C" Bool (*XESetWireToError(Display* display, int errorCode,
                                   Bool (*hook)(Display*, XErrorEvent*, xError*)))(Display*, XErrorEvent*, xError*);

namespace host {

namespace {

// How long a box is looked for. SDL maps it at once, or fails and the watch ends with it; the
// wait is long only for a machine under load.
constexpr auto kBoxWait = std::chrono::seconds(60);
constexpr auto kPollInterval = std::chrono::milliseconds(20);

// SDL shows its box from a child process it forks, and a child has only the forking thread: a
// lock the helper held at the fork (the allocator's, Xlib's) would stay locked in the child for
// ever. The helper works only while it holds this guard, which a fork takes first.
std::mutex& forkGuard() {
    static std::mutex guard;
    return guard;
}

void holdForkGuard() { forkGuard().lock(); }
void releaseForkGuard() { forkGuard().unlock(); }

void guardForks() {
    static std::once_flag once;
    std::call_once(once, [] { pthread_atfork(holdForkGuard, releaseForkGuard, releaseForkGuard); });
}

// The windows the watch reads may go away at any moment (the player closes the box). An error
// for this connection is dropped: the request that met it reports failure, and Xlib's global
// error handler, whose default ends the process, never sees it.
extern "C" Bool dropError(Display*, XErrorEvent*, xError*) { return False; }

// A rectangle in pixels of the X screen, from its top left corner.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Where a box of `box`'s size stands over `window`: centred across it and a third of the way
// down (where a dialog box aims to stand), then moved no further than it takes to lie wholly
// on `screen` (its top left corner on the screen when it is larger than the screen).
PixelRect placeOver(const PixelRect& box, const PixelRect& window, const PixelRect& screen) {
    const int x = window.x + (window.width - box.width) / 2;
    const int y = window.y + (window.height - box.height) / 3;
    return {std::max(screen.x, std::min(x, screen.x + screen.width - box.width)),
            std::max(screen.y, std::min(y, screen.y + screen.height - box.height)), box.width, box.height};
}

// Whether `inner` lies wholly on `outer`.
bool liesWithin(const PixelRect& inner, const PixelRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The first mapped window transient for `owner` among `parent`'s children and, to `depth`
// levels, theirs: a window manager keeps each top-level window inside a frame of its own.
Window findTransient(Display* display, Window parent, Window owner, int depth) {
    Window root = None;
    Window above = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, parent, &root, &above, &children, &count) == 0) {
        return None;
    }
    Window found = None;
    for (unsigned int i = count; i-- > 0 && found == None;) {
        Window transientFor = None;
        XWindowAttributes attributes;
        if (XGetTransientForHint(display, children[i], &transientFor) != 0 && transientFor == owner) {
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
                found = children[i];
            }
        } else if (depth > 1) {
            found = findTransient(display, children[i], owner, depth - 1);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// The window's inside, in pixels of the screen; false when it is gone.
bool rectOnScreen(Display* display, Window window, PixelRect* rect) {
    Window root = None;
    Window child = None;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    if (XGetGeometry(display, window, &root, &x, &y, &width, &height, &border, &depth) == 0 ||
        XTranslateCoordinates(display, window, root, 0, 0, &x, &y, &child) == 0) {
        return false;
    }
    *rect = {x, y, static_cast<int>(width), static_cast<int>(height)};
    return true;
}

// The window property `name` as 32-bit items (XIDs and CARDINALs come as longs), at most
// `count`; how many were read.
int readLongs(Display* display, Window window, const char* name, Atom type, long* values, int count) {
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, count, False, type, &actualType, &format, &items, &after,
                           &data) != Success) {
        return 0;
    }
    int read = 0;
    if (data != nullptr && actualType == type && format == 32) {
        read = static_cast<int>(std::min<unsigned long>(items, static_cast<unsigned long>(count)));
        std::copy_n(reinterpret_cast<const long*>(data), read, values);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return read;
}

// Whether a window manager runs: the root names a window that names itself (EWMH), so a
// check left behind by a manager that has quit does not count.
bool hasWindowManager(Display* display, Window root) {
    long check = 0;
    long self = 0;
    return readLongs(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &check, 1) == 1 &&
           readLongs(display, static_cast<Window>(check), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, &self, 1) == 1 &&
           self == check;
}

}  // namespace

struct MessageBoxPlacement::Watch {
    Display* display = nullptr;
    Window window = None;
    std::mutex mutex;
    std::condition_variable wake;
    bool started = false;
    bool stopping = false;
    std::thread thread;
    // Where the box stood, framed by a window manager, at the last look: a manager may still
    // be placing a box it has just framed, so it is judged once it stands still.
    std::optional<PixelRect> framedBefore;

    void run();
    // Looks for the box once and places it when it is there; true when the watch is over.
    bool look(std::chrono::steady_clock::time_point deadline);
    // Places the box, or leaves it where a window manager put it; false while a manager has not
    // yet framed it, or it has not stood still since the last look.
    bool place(Window box);
};

MessageBoxPlacement::MessageBoxPlacement(const std::string& displayName, unsigned long window) {
    // Opened here, on the calling thread, before SDL sets the locale for its box: the helper
    // thread only speaks the protocol.
    guardForks();
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) {
        log("the message box stays where SDL places it: cannot open the display %s", displayName.c_str());
        return;
    }
    for (int code = 1; code < 256; ++code) {
        XESetWireToError(display, code, dropError);
    }
    watch_ = std::make_unique<Watch>();
    watch_->display = display;
    watch_->window = window;
    watch_->thread = std::thread([watch = watch_.get()] { watch->run(); });
    // Not before the thread has started: starting, it takes locks a fork must not catch held.
    std::unique_lock<std::mutex> lock(watch_->mutex);
    watch_->wake.wait(lock, [this] { return watch_->started; });
}

MessageBoxPlacement::~MessageBoxPlacement() {
    if (!watch_) {
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(watch_->mutex);
        watch_->stopping = true;
    }
    watch_->wake.notify_all();
    watch_->thread.join();
    XCloseDisplay(watch_->display);
}

void MessageBoxPlacement::Watch::run() {
    const auto deadline = std::chrono::steady_clock::now() + kBoxWait;
    std::unique_lock<std::mutex> lock(mutex);
    started = true;
    wake.notify_all();
    for (;;) {
        lock.unlock();
        {
            const std::lock_guard<std::mutex> guard(forkGuard());
            if (look(deadline)) {
                return;
            }
        }
        lock.lock();
        if (wake.wait_for(lock, kPollInterval, [this] { return stopping; })) {
            return;
        }
    }
}

bool MessageBoxPlacement::Watch::look(std::chrono::steady_clock::time_point deadline) {
    const Window box = findTransient(display, DefaultRootWindow(display), window, 2);
    if (box != None && place(box)) {
        return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
        log("no message box over the window was mapped and settled in %lld s: it stays where it is",
            static_cast<long long>(kBoxWait.count()));
        return true;
    }
    return false;
}

// Whether a window manager has put the window in a frame of its own (its parent is no longer
// the root).
bool framed(Display* display, Window window, Window root) {
    Window rootFound = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &rootFound, &parent, &children, &count) == 0) {
        return false;
    }
    if (children != nullptr) {
        XFree(children);
    }
    return parent != None && parent != root;
}

bool MessageBoxPlacement::Watch::place(Window box) {
    const Window root = DefaultRootWindow(display);
    PixelRect screen;
    PixelRect over;
    PixelRect inside;
    if (!rectOnScreen(display, root, &screen) || !rectOnScreen(display, window, &over) ||
        !rectOnScreen(display, box, &inside)) {
        return true;  // gone: nothing to place
    }
    // A window manager's frame around the box counts as the box: left, right, top, bottom.
    long frame[4] = {0, 0, 0, 0};
    readLongs(display, box, "_NET_FRAME_EXTENTS", XA_CARDINAL, frame, 4);
    const PixelRect outside{inside.x - static_cast<int>(frame[0]), inside.y - static_cast<int>(frame[2]),
                             inside.width + static_cast<int>(frame[0] + frame[1]),
                             inside.height + static_cast<int>(frame[2] + frame[3])};
    const bool manager = hasWindowManager(display, root);
    if (manager) {
        // Judged only once the manager has framed it and stopped moving it.
        const std::optional<PixelRect> before = std::exchange(framedBefore, std::nullopt);
        if (!framed(display, box, root) || !before || before->x != outside.x || before->y != outside.y) {
            framedBefore = outside;
            return false;
        }
        // A window manager places boxes by its own rules: they are kept unless they leave the screen.
        if (liesWithin(outside, screen)) {
            log("the message box stays where the window manager put it, at (%d, %d)", outside.x, outside.y);
            return true;
        }
    }
    const PixelRect placed = placeOver(outside, over, screen);
    // For the default (north-west) gravity a manager puts the frame's corner at the position asked.
    XMoveWindow(display, box, placed.x, placed.y);
    XSync(display, False);
    log("the message box is moved from (%d, %d) to (%d, %d), over the window at (%d, %d) %dx%d", outside.x,
        outside.y, placed.x, placed.y, over.x, over.y, over.width, over.height);
    return true;
}

}  // namespace host
