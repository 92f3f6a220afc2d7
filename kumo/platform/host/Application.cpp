#include "kumo/platform/host/Application.h"

#include "kumo/platform/host/AtomicFile.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/store/Defaults.h"
#include "kumo/platform/host/DisplayLink.h"
#include "kumo/platform/host/GLContext.h"
#include "kumo/platform/host/HostLog.h"
#include "kumo/platform/host/InstanceLock.h"
#include "kumo/platform/host/Locale.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/platform/host/PngFile.h"
#include "kumo/platform/host/RunLoop.h"
#include "kumo/platform/host/store/SavedStateNotice.h"
#include "kumo/platform/host/Screen.h"
#include "kumo/platform/host/Surface.h"
#include "kumo/platform/host/TextInput.h"
#include "kumo/platform/host/TouchInput.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

namespace host {

namespace {

Application* g_application = nullptr;

struct Termination {
    bool requested = false;
    int status = 0;
};

Termination& termination() {
    static Termination instance;
    return instance;
}

// The SIGINT or SIGTERM that asked the program to end; 0 while none has.
std::atomic<int> g_endingSignal{0};

extern "C" void onEndingSignal(int number) { g_endingSignal.store(number); }

// The program's handler for SIGINT and SIGTERM, which the frames look at. Headless it is
// always the program's; with a window, where none stands (SDL then stands none of its own),
// and one inherited as ignored stays so.
void standEndingSignalHandler(bool headless) {
    struct sigaction action = {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM}) {
        struct sigaction current = {};
        const bool standing = sigaction(number, nullptr, &current) == 0 &&
                              ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL);
        if (headless || !standing) {
            sigaction(number, &action, nullptr);
        }
    }
}

// SIGINT and SIGTERM held on the calling thread until let through, or until this goes: one
// that comes meanwhile waits, and is delivered to the handler that stands by then.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t ending;
        sigemptyset(&ending);
        sigaddset(&ending, SIGINT);
        sigaddset(&ending, SIGTERM);
        held_ = pthread_sigmask(SIG_BLOCK, &ending, &before_) == 0;
    }
    ~EndingSignalsHeld() { letThrough(); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

    // The mask as it was before: what was held is delivered now.
    void letThrough() {
        if (held_) {
            pthread_sigmask(SIG_SETMASK, &before_, nullptr);
            held_ = false;
        }
    }

private:
    sigset_t before_{};
    bool held_ = false;
};

// For the tests only: with KUMO_TEST_TERM_AFTER_LOAD=1 the program sends itself SIGTERM
// right after the load, the moment at which one would do most harm.
void sendTestSignalAfterLoad() {
    const char* asked = std::getenv("KUMO_TEST_TERM_AFTER_LOAD");
    if (asked != nullptr && std::string_view(asked) == "1") {
        kill(getpid(), SIGTERM);
    }
}

constexpr std::int64_t kNanosPerRefresh = 1000000000 / DisplayLink::kRefreshRate;
// A run that falls this far behind the display starts its schedule again instead of
// rushing through the missed refreshes.
constexpr std::int64_t kMaxLag = 4 * kNanosPerRefresh;
// How long a scripted resize waits for the window system to give the window its new size.
constexpr int kResizeWaitMilliseconds = 2000;

// CPU time of every thread of the process (the GL driver draws on threads of its own).
std::int64_t processCpuNanoseconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts) != 0) {
        return 0;
    }
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

std::string programName(const char* const argv[]) {
    std::string name = argv != nullptr && argv[0] != nullptr ? argv[0] : "kumo-cats";
    const std::size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

TouchPhase phaseOf(ScriptEvent::Kind kind) {
    switch (kind) {
        case ScriptEvent::Kind::Down:
            return TouchPhase::Began;
        case ScriptEvent::Kind::Move:
            return TouchPhase::Moved;
        case ScriptEvent::Kind::Up:
            return TouchPhase::Ended;
        default:
            return TouchPhase::Cancelled;
    }
}

bool isTouch(ScriptEvent::Kind kind) {
    return kind == ScriptEvent::Kind::Down || kind == ScriptEvent::Kind::Move || kind == ScriptEvent::Kind::Up ||
           kind == ScriptEvent::Kind::Cancel;
}

}  // namespace

int Application::main(int argc, const char* const argv[], const DelegateFactory& makeDelegate,
                      const std::vector<ProgramOption>& programOptions) {
    const std::string name = programName(argv);
    clearTerminationRequest();
    g_endingSignal.store(0);
    LaunchOptions options;
    std::string error;
    if (!parseCommandLine(argc, argv, programOptions, &options, &error)) {
        std::fprintf(stderr, "%s: %s\nTry %s --help.\n", name.c_str(), error.c_str(), name.c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(commandLineUsage(name, programOptions).c_str(), stdout);
        return 0;
    }
    Script script;
    if (!options.scriptPath.empty() && !Script::load(options.scriptPath, &script, &error)) {
        std::fprintf(stderr, "%s: script %s\n", name.c_str(), error.c_str());
        return 2;
    }
    if (g_application != nullptr) {
        std::fprintf(stderr, "%s: the application is already running\n", name.c_str());
        return 1;
    }

    Clock::current().setMode(options.clockMode());
    if (options.startTime) {
        Clock::current().setVirtualTime(*options.startTime * 1000000000LL);
    }
    if (Clock::current().isVirtual() &&
        !script.fitsVirtualClock(Clock::current().nanosecondsSinceEpoch(), DisplayLink::kRefreshRate, &error)) {
        // A time away the clock cannot make would be no time away at all: the run would
        // not be the one the script describes.
        log("script %s:%s", options.scriptPath.c_str(), error.c_str());
        std::fprintf(stderr, "%s: script %s:%s\n", name.c_str(), options.scriptPath.c_str(), error.c_str());
        return 2;
    }
    Screen& screen = Screen::main();
    if (options.width && options.height) {
        screen.setSize(*options.width, *options.height);
    }
    if (options.scale) {
        screen.setScale(*options.scale);
    }
    if (!options.resourceDirectory.empty()) {
        Paths::setResourceRoot(options.resourceDirectory);
    }
    if (!options.dataDirectory.empty()) {
        Paths::setDataDirectory(options.dataDirectory);
    }
    if (!options.language.empty()) {
        Locale::setPreferredLanguage(options.language);
    }
    if (!options.captureDirectory.empty() && !Paths::createDirectories(options.captureDirectory, &error)) {
        std::fprintf(stderr, "%s: cannot create the screenshot directory %s: %s\n", name.c_str(),
                     options.captureDirectory.c_str(), error.c_str());
        return 1;
    }

    // Before anything reads or writes the data directory, and for as long as the program
    // runs: a second copy would write its own game over this one's.
    InstanceLock lock;
    const std::string data = Paths::dataDirectory();
    // Says why the program ends before it starts: in the log, on stderr, and in a box when
    // there is a window to show one over.
    auto refuse = [&](int status, const std::string& why, const std::string& message) {
        log("%s; this one ends without touching it", why.c_str());
        std::fprintf(stderr, "%s: %s\n", name.c_str(), why.c_str());
        if (!options.headless) {
            Window::showMessage(name, message);
        }
        return status;
    };
    switch (lock.acquire(data, &error)) {
        case InstanceLock::Result::Held:
            break;
        case InstanceLock::Result::HeldByAnother:
            return refuse(kExitDataDirectoryInUse,
                          "another copy of " + name + " is running with the data directory " + data,
                          "Another copy of " + name + " is already running with the data directory " + data +
                              ".\n\nThe game goes on there; this copy closes.");
        case InstanceLock::Result::Unavailable:
            // Without the lock, a second copy could be playing on the same games.
            return refuse(kExitDataDirectoryUnusable,
                          "the data directory cannot be locked against a second copy (" + error + ")",
                          "The data directory " + data + " cannot be locked against a second copy of " + name +
                              ":\n" + error + "\n\nNothing in it was changed; this copy closes.");
    }
    // The load moves a save it cannot read aside at once. A SIGINT or SIGTERM before a handler
    // stands would end the program by its default action without a word to the player, and
    // the next launch would be a silent new game: held from before the load until the
    // program's handler stands, then delivered to it. No thread or child process starts
    // meanwhile to inherit the mask, and the signals then reach this thread.
    EndingSignalsHeld held;
    Defaults& defaults = Defaults::standard();
    sendTestSignalAfterLoad();
    // A saved state that is there but cannot be opened or read (another user's, an I/O
    // error, no memory to read it) may be the player's whole game: rather than start a new
    // one beside it, say so and stop. Nothing was moved aside: a signal may end it as before.
    if (defaults.cannotOpenFile()) {
        held.letThrough();
        return refuse(kExitDataDirectoryUnusable, "the saved state cannot be opened: " + defaults.lastError(),
                      "The saved game cannot be opened:\n" + defaults.lastError() +
                          "\n\nIt was left as it is; this copy closes. Give it back to your user, fix the "
                          "disk or free some memory, then start the game again.");
    }
    standEndingSignalHandler(options.headless);
    held.letThrough();

    Application application(name, std::move(options), std::move(script));
    const int status = application.run(makeDelegate);
    // However the run ended: a launch that finished has told already, an earlier end not yet.
    application.tellOfTheSavedState(Telling::AtTheEnd);
    return status;
}

Application* Application::shared() { return g_application; }

void Application::requestTermination(int status, const std::string& reason) {
    Termination& t = termination();
    if (!t.requested) {
        t.requested = true;
        t.status = status;
    }
    log("the program ends: %s", reason.c_str());
}

bool Application::isTerminationRequested() { return termination().requested; }

int Application::requestedStatus() { return termination().status; }

void Application::clearTerminationRequest() { termination() = Termination(); }

Application::Application(std::string name, LaunchOptions options, Script script)
    : name_(std::move(name)), options_(std::move(options)), script_(std::move(script)) {
    g_application = this;
}

Application::~Application() {
    // The delegate's views go while the window they draw into still exists. The engine
    // keeps its own views to the end; none of them stays a touch or text target.
    delegate_.reset();
    TouchInput::shared().reset();
    TextInput::shared().reset();
    window_.reset();
    g_application = nullptr;
}

bool Application::openWindow() {
    const Screen& screen = Screen::main();
    const char* clock = options_.clockMode() == Clock::Mode::Virtual ? "virtual" : "real";
    if (options_.headless) {
        log("running headless: %llu frames of %gx%g points at scale %g, %s clock",
            static_cast<unsigned long long>(options_.frames.value_or(LaunchOptions::kDefaultHeadlessFrames)),
            screen.width(), screen.height(), screen.scale(), clock);
        return true;
    }
    // Sized on the command line, the window is exactly that; else it fits the display.
    const bool sized = (options_.width && options_.height) || options_.scale;
    std::string error;
    window_ = Window::open(name_, sized ? Window::Sizing::AsScreen : Window::Sizing::FitDisplay, &error);
    if (!window_) {
        std::fprintf(stderr, "%s: cannot open a window: %s\n(run with --headless to go without one)\n",
                     name_.c_str(), error.c_str());
        return false;
    }
    log("window of %gx%g points at scale %g, %s clock", screen.width(), screen.height(), screen.scale(), clock);
    log("the window draws through %s", GLContext::platformName().c_str());
    return true;
}

int Application::run(const DelegateFactory& makeDelegate) {
    if (!openWindow()) {
        return 1;
    }
    delegate_ = makeDelegate ? makeDelegate() : nullptr;
    if (!delegate_) {
        log("no application delegate");
        return 1;
    }
    const bool launched = delegate_->didFinishLaunching();
    if (isTerminationRequested()) {
        return requestedStatus();
    }
    if (!launched) {
        log("the application did not finish launching; the program ends");
        return 1;
    }
    // Once the launch has saved, which keeps a file read in part beside the new one first.
    // A run asked to end during its launch tells as it ends, with no box to wait on.
    if (g_endingSignal.load() == 0) {
        tellOfTheSavedState(Telling::AfterTheLaunch);
    }
    if (Surface* surface = Surface::screenSurface()) {
        // Frames are read back only when screenshots want them: reading back costs time.
        surface->setKeepsPresentedFrames(!options_.captureDirectory.empty());
    }
    for (const std::string& url : options_.openURLs) {
        openURL(url);
    }
    state_ = State::Active;
    delegate_->didBecomeActive();

    const bool paced = Clock::current().mode() == Clock::Mode::Real;
    const std::uint64_t limit =
        options_.frames.value_or(options_.headless ? LaunchOptions::kDefaultHeadlessFrames : 0);
    std::int64_t deadline = Clock::current().steadyNanoseconds();
    RunLoop& loop = RunLoop::main();
    // Measures the work of a frame whatever clock the program runs on.
    const Clock wallClock(Clock::Mode::Real);
    if (!options_.frameTimesPath.empty()) {
        // Room for every frame up front: the measured frames allocate nothing of ours.
        frameTimes_.reserve(static_cast<std::size_t>(limit));
    }
    for (std::uint64_t frame = 1;; ++frame) {
        frame_ = frame;
        if (window_) {
            window_->pumpEvents(*this);
        }
        bool captureThis = false;
        runScript(frame, &captureThis);
        if (const int number = g_endingSignal.load(); number != 0) {
            log("the program ends: %s asked it to", number == SIGINT ? "SIGINT" : "SIGTERM");
            break;
        }
        if (quit_ || isTerminationRequested()) {
            break;
        }
        loop.setSuspended(state_ == State::Background);
        if (options_.frameTimesPath.empty()) {
            loop.refresh();
        } else {
            const std::int64_t wallBefore = wallClock.steadyNanoseconds();
            const std::int64_t cpuBefore = processCpuNanoseconds();
            loop.refresh();
            frameTimes_.emplace_back(wallClock.steadyNanoseconds() - wallBefore, processCpuNanoseconds() - cpuBefore);
        }
        if (isTerminationRequested()) {
            break;
        }
        if (options_.captureEvery != 0 && frame % options_.captureEvery == 0) {
            captureThis = true;
        }
        if (captureThis) {
            capture(frame);
        }
        if (limit != 0 && frame >= limit) {
            break;
        }
        if (paced) {
            deadline += kNanosPerRefresh;
            const std::int64_t now = Clock::current().steadyNanoseconds();
            if (now - deadline > kMaxLag) {
                deadline = now;
            }
            waitForRefresh(deadline);
        }
    }
    if (!options_.captureDirectory.empty() && lastCapture_ != frame_) {
        capture(frame_);
    }
    delegate_->willTerminate();
    delegate_.reset();
    writeFrameTimes();
    return isTerminationRequested() ? requestedStatus() : 0;
}

void Application::runScript(std::uint64_t frame, bool* captureThis) {
    const std::vector<ScriptEvent> events = script_.eventsAt(frame);
    std::size_t i = 0;
    while (i < events.size()) {
        const ScriptEvent& event = events[i];
        if (isTouch(event.kind)) {
            // Fingers that change the same way in one frame arrive together, as on the phone.
            std::vector<TouchEvent> touches;
            std::size_t j = i;
            for (; j < events.size() && events[j].kind == event.kind; ++j) {
                touches.push_back({events[j].touchId, events[j].x, events[j].y});
            }
            if (state_ == State::Background) {
                log("script line %d: touches in the background are dropped", event.line);
            } else if (!TouchInput::shared().deliver(phaseOf(event.kind), touches)) {
                log("script line %d: no view takes touches", event.line);
            }
            i = j;
            continue;
        }
        switch (event.kind) {
            case ScriptEvent::Kind::Text:
                if (!TextInput::shared().insertText(event.text)) {
                    log("script line %d: the keyboard is hidden; the text goes nowhere", event.line);
                }
                break;
            case ScriptEvent::Kind::Backspace:
                if (!TextInput::shared().deleteBackward()) {
                    log("script line %d: the keyboard is hidden; backspace goes nowhere", event.line);
                }
                break;
            case ScriptEvent::Kind::Background:
                enterBackground();
                break;
            case ScriptEvent::Kind::Foreground:
                enterForeground(event.secondsAway);
                break;
            case ScriptEvent::Kind::OpenURL:
                openURL(event.text);
                break;
            case ScriptEvent::Kind::Capture:
                *captureThis = true;
                break;
            case ScriptEvent::Kind::Resize:
                if (window_) {
                    // As the player would: the window system decides, the new size comes back.
                    if (!window_->requestSize(event.width, event.height, *this, kResizeWaitMilliseconds)) {
                        log("script line %d: the window did not become %dx%d", event.line, event.width, event.height);
                    }
                } else {
                    resizeScreen(event.width, event.height);
                }
                break;
            default:
                break;
        }
        ++i;
    }
}

void Application::capture(std::uint64_t frame) {
    if (options_.captureDirectory.empty()) {
        return;
    }
    lastCapture_ = frame;
    Surface* surface = Surface::screenSurface();
    if (surface == nullptr || surface->presentedFrame().empty()) {
        log("frame %llu: nothing has been shown yet; no screenshot", static_cast<unsigned long long>(frame));
        return;
    }
    char name[64];
    std::snprintf(name, sizeof name, "/frame-%06llu.png", static_cast<unsigned long long>(frame));
    const std::string path = options_.captureDirectory + name;
    std::string error;
    // A screenshot is what the screen shows, and the screen shows no alpha: what the frame
    // keeps there is a by-product of blending (less than opaque under a dialog's dimming),
    // which would make a picture viewer show those parts lighter than the screen did.
    if (PngFile::write(path, surface->presentedFrame(), &error, PngFile::Alpha::Drop)) {
        log("screenshot %s", path.c_str());
        captureFailures_.succeeded("screenshots are written again to " + options_.captureDirectory);
        return;
    }
    // Each screenshot has a name of its own: a lasting cause (a full disk, a folder made
    // read-only) is the same failure whichever frame it stops.
    std::string reason = error;
    for (std::size_t at = reason.find(path); at != std::string::npos; at = reason.find(path, at)) {
        reason.replace(at, path.size(), options_.captureDirectory);
        at += options_.captureDirectory.size();
    }
    captureFailures_.failed(reason, "screenshot " + path + " failed: " + error);
}

void Application::writeFrameTimes() const {
    if (options_.frameTimesPath.empty()) {
        return;
    }
    std::string text = "# frame wall_ns cpu_ns\n";
    for (std::size_t i = 0; i < frameTimes_.size(); ++i) {
        text += std::to_string(i + 1) + " " + std::to_string(frameTimes_[i].first) + " " +
                std::to_string(frameTimes_[i].second) + "\n";
    }
    std::string error;
    if (!writeFileAtomically(options_.frameTimesPath, text, &error)) {
        log("frame times %s cannot be written: %s", options_.frameTimesPath.c_str(), error.c_str());
    }
}

void Application::tellOfTheSavedState(Telling when) {
    if (savedStateTold_) {
        return;
    }
    const Defaults::LoadReport report = Defaults::standard().loadReport();
    if (when == Telling::AtTheEnd && report.keptAs.empty()) {
        // The load left the file where it was: the next launch finds it as this one did, and tells.
        return;
    }
    savedStateTold_ = true;
    const std::optional<SavedStateNotice> notice = savedStateNotice(report);
    if (!notice) {
        return;
    }
    std::fprintf(stderr, "%s: %s\n", name_.c_str(), notice->line.c_str());
    // A box only over a game that runs: a run that ends sooner says why on stderr alone.
    if (window_ && when == Telling::AfterTheLaunch) {
        Window::showMessage(name_, notice->box);
    }
}

void Application::waitForRefresh(std::int64_t deadline) {
    const std::int64_t now = Clock::current().steadyNanoseconds();
    if (deadline > now) {
        std::this_thread::sleep_for(std::chrono::nanoseconds(deadline - now));
    }
}

void Application::enterBackground() {
    if (state_ == State::Background) {
        return;
    }
    TouchInput::shared().cancelAll();
    state_ = State::Inactive;
    delegate_->willResignActive();
    state_ = State::Background;
    delegate_->didEnterBackground();
}

bool Application::openURL(const std::string& url) {
    if (!delegate_) {
        return false;
    }
    bool handled = false;
    auto deliver = [&] {
        handled = delegate_->openURL(url);
        log("open URL %s: %s", url.c_str(), handled ? "handled" : "not handled");
    };
    if (state_ == State::Background) {
        comeToForeground(0, deliver);
    } else {
        deliver();
    }
    return handled;
}

void Application::enterForeground(double secondsAway) {
    if (state_ != State::Background) {
        log("foreground: the application is not in the background");
        return;
    }
    comeToForeground(secondsAway, {});
}

void Application::comeToForeground(double secondsAway, const std::function<void()>& beforeActive) {
    if (secondsAway > 0) {
        Clock& clock = Clock::current();
        if (clock.isVirtual()) {
            if (!clock.advanceSeconds(secondsAway)) {
                // Coming back 0 s later instead would pay a time away nobody asked for.
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%g", secondsAway);
                requestTermination(2, std::string("the virtual clock cannot move on ") + seconds +
                                          " s; the application stays in the background");
                return;
            }
        } else {
            log("the real clock cannot skip %g s; only the time that passed counts", secondsAway);
        }
    }
    state_ = State::Inactive;
    delegate_->willEnterForeground();
    if (Surface* surface = Surface::screenSurface()) {
        // Frames are read back only when screenshots want them: reading back costs time.
        surface->setKeepsPresentedFrames(!options_.captureDirectory.empty());
    }
    if (beforeActive) {
        beforeActive();
    }
    state_ = State::Active;
    delegate_->didBecomeActive();
}

void Application::windowCloseRequested() { quit_ = true; }

void Application::windowMinimised() { enterBackground(); }

void Application::windowRestored() { enterForeground(0); }

void Application::windowResized(int width, int height) { resizeScreen(width, height); }

void Application::resizeScreen(int width, int height) {
    Screen& screen = Screen::main();
    if ((screen.width() == width && screen.height() == height) || !screen.setSize(width, height)) {
        return;
    }
    log("the screen is now %dx%d points", width, height);
    if (delegate_) {
        delegate_->didChangeScreenSize();
    }
}

}  // namespace host
