/*
 * Takes the application from launch to its end. Launch seeds the random numbers, puts a GL view
 * inside the root view controller's view, gives it to the director and then runs the application
 * object. A bad seed, a missing GL view or a missing application object stops it, each time with a
 * termination request and a false return. Later calls pass background trips, screen sizes and URLs
 * on to what launch set up, and termination goes through the background step first if that is
 * still due.
 */
#include "AppController.h"

#include "RootViewController.h"

#include "Classes/AppDelegate.h"
#include "Classes/rules/GameRandom.h"
#include "Classes/services/OutsideServices.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/host/Clock.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/platform/Application.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/host/Application.h"
#include "kumo/platform/host/Screen.h"
#include "kumo/platform/ios/KMEAGLView.h"
#include "kumo/platform/ios/KMWindow.h"

#include <charconv>
#include <cstdlib>
#include <exception>
#include <execinfo.h>
#include <string>

namespace {

// Logs what ended the program before it goes down.
[[noreturn]] void uncaughtExceptionHandler() {
    // Stays as it is when the thrown object does not derive from std::exception, or when terminate
    // was called with no exception in flight.
    std::string what = "unknown exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            // An exception_ptr cannot be inspected directly; rethrowing it lets the catch clauses
            // sort it by type.
            std::rethrow_exception(current);
        } catch (const std::exception& exception) {
            what = exception.what();
        } catch (...) {
        }
    }
    kumo::log("Exception: %s", what.c_str());
    void* frames[64];
    // At most 64 frames are kept; the outer ones of a deeper stack are left out.
    const int count = backtrace(frames, 64);
    std::string trace;
    if (char** symbols = backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i) {
            trace += "\n";
            trace += symbols[i];
        }
        // The strings live in the same block as the array, so this one free releases them all.
        std::free(symbols);
    }
    kumo::log("Stack Trace: %s", trace.c_str());
    // A terminate handler must not return to its caller.
    std::abort();
}

// Declared, looked up and named in the error text through this one constant, so the three cannot
// drift apart.
constexpr const char* kSeedOption = "--seed";

// Seeds the game's random numbers from --seed, or from the clock. False for a seed that is
// not a 32-bit number.
bool seedRandomNumbers() {
    const host::Application* application = host::Application::shared();
    if (application == nullptr || application->options().programValues.count(kSeedOption) == 0) {
        // The cast keeps the low 32 bits of the nanosecond count, which run through their whole
        // range about every 4.3 seconds.
        GameRandom::seed(static_cast<std::uint32_t>(host::Clock::current().nanosecondsSinceEpoch()));
        return true;
    }
    const std::string& text = application->options().programValues.at(kSeedOption);
    std::uint32_t seed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), seed);
    // Both tests are needed: "4294967296" sets an out-of-range error, while "12x" parses as 12
    // without one but stops short of the end. Empty text and "-1" fail as well.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return false;
    }
    GameRandom::seed(seed);
    return true;
}

}  // namespace

host::ProgramOption AppController::seedOption() {
    return {kSeedOption, "N", "the game's random numbers start from N (0 to 4294967295)"};
}

// Defined here and not in the header, where RootViewController is only declared and unique_ptr
// could not delete it.
AppController::AppController() = default;

AppController::~AppController() {
    viewController_.reset();
    // Still null when launch stopped at the seed.
    if (window_ != nullptr) {
        window_->release();
    }
}

bool AppController::didFinishLaunching() {
    if (!seedRandomNumbers()) {
        host::Application::requestTermination(2, std::string(kSeedOption) + " wants a number from 0 to 4294967295");
        return false;
    }
    startAnalytics();
    // From here on an uncaught exception is logged with its stack before the program aborts.
    std::set_terminate(uncaughtExceptionHandler);

    const host::Screen& screen = host::Screen::main();
    window_ = KMWindow::windowWithFrame(CGRectMake(0, 0, screen.width(), screen.height()));
    // Balanced by the release in the destructor.
    window_->retain();

    KMEAGLView* eaglView = KMEAGLView::viewWithFrame(window_->bounds(), kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES,
                                                     false, nullptr, false, 0);
    if (eaglView == nullptr) {
        // Frames would have nothing to draw into.
        host::Application::requestTermination(EXIT_FAILURE, "no OpenGL ES 2 view can be made");
        return false;
    }

    viewController_ = std::make_unique<RootViewController>();
    viewController_->setWantsFullScreenLayout(true);
    viewController_->view()->addSubview(eaglView);
    window_->setRootView(viewController_->view());
    startRanking();

    window_->makeKeyAndVisible();
    if (host::Application* application = host::Application::shared()) {
        application->setStatusBarHidden(true);
    }

    // Set before run(): an application object may look for the director's view as it starts, and
    // the sample one makes its own when it finds none.
    kumo::GLView* glview = kumo::GLView::createWithEAGLView(eaglView);
    kumo::Director::getInstance()->setOpenGLView(glview);

    kumo::Application* application = kumo::Application::getInstance();
    if (application == nullptr) {
        host::Application::requestTermination(EXIT_FAILURE, "there is no application object to run");
        return false;
    }
    application->run();
    startRewardVideoClient();
    return true;
}

void AppController::willResignActive() { kumo::log("AppDelegate:applicationWillResignActive"); }

void AppController::didEnterBackground() {
    kumo::Application::getInstance()->applicationDidEnterBackground();
    kumo::log("AppDelegate:applicationDidEnterBackground");
}

void AppController::willEnterForeground() {
    kumo::Application::getInstance()->applicationWillEnterForeground();
    kumo::log("AppDelegate:applicationWillEnterForeground");
}

void AppController::didBecomeActive() { kumo::log("AppDelegate:applicationDidBecomeActive"); }

void AppController::didChangeScreenSize() {
    // A launch that found no GL view leaves a window but no controller, so both are checked.
    if (window_ == nullptr || !viewController_) {
        return;
    }
    const host::Screen& screen = host::Screen::main();
    window_->setFrame(CGRectMake(0, 0, screen.width(), screen.height()));
    viewController_->viewWillTransitionToSize(screen.width(), screen.height());
}

bool AppController::openURL(const std::string& url) {
    // The cast gives null when another application object is running, such as the demo's; the URL
    // is then reported as not handled.
    auto* game = dynamic_cast<AppDelegate*>(kumo::Application::getInstance());
    return game != nullptr && game->openURL(url);
}

void AppController::willTerminate() {
    // On the phone an application always leaves through the background before it ends; a
    // program ending in the foreground (its window closed, its frames done) does the same,
    // so that its absence is planned and paid as the phone's would be.
    const host::Application* application = host::Application::shared();
    if (application != nullptr && application->state() != host::Application::State::Background) {
        didEnterBackground();
    }
    kumo::log("AppDelegate:applicationWillTerminate");
    // Comes after the background step, so that values stored there are written too.
    kumo::UserDefault::getInstance()->flush();
}
