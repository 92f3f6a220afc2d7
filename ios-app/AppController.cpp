#include "AppController.h"

#include "RootViewController.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/platform/Application.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/host/Application.h"
#include "kumo/platform/host/Screen.h"
#include "kumo/platform/ios/KMEAGLView.h"
#include "kumo/platform/ios/KMWindow.h"

#include <cstdlib>
#include <exception>
#include <execinfo.h>
#include <string>

namespace {

// Logs what ended the program before it goes down.
[[noreturn]] void uncaughtExceptionHandler() {
    std::string what = "unknown exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& exception) {
            what = exception.what();
        } catch (...) {
        }
    }
    kumo::log("Exception: %s", what.c_str());
    void* frames[64];
    const int count = backtrace(frames, 64);
    std::string trace;
    if (char** symbols = backtrace_symbols(frames, count)) {
        for (int i = 0; i < count; ++i) {
            trace += "\n";
            trace += symbols[i];
        }
        std::free(symbols);
    }
    kumo::log("Stack Trace: %s", trace.c_str());
    std::abort();
}

}  // namespace

AppController::AppController() = default;

AppController::~AppController() {
    viewController_.reset();
    if (window_ != nullptr) {
        window_->release();
    }
}

bool AppController::didFinishLaunching() {
    std::set_terminate(uncaughtExceptionHandler);

    const host::Screen& screen = host::Screen::main();
    window_ = KMWindow::windowWithFrame(CGRectMake(0, 0, screen.width(), screen.height()));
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

    window_->makeKeyAndVisible();
    if (host::Application* application = host::Application::shared()) {
        application->setStatusBarHidden(true);
    }

    kumo::GLView* glview = kumo::GLView::createWithEAGLView(eaglView);
    kumo::Director::getInstance()->setOpenGLView(glview);

    kumo::Application* application = kumo::Application::getInstance();
    if (application == nullptr) {
        host::Application::requestTermination(EXIT_FAILURE, "there is no application object to run");
        return false;
    }
    application->run();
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

void AppController::willTerminate() { kumo::log("AppDelegate:applicationWillTerminate"); }
