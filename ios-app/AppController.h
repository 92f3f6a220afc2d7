#pragma once

#include "kumo/platform/host/ApplicationDelegate.h"
#include "kumo/platform/host/LaunchOptions.h"

#include <memory>

class KMWindow;
class RootViewController;

/// The platform's application delegate: at launch it builds the window, the GL view and the
/// root view controller, hands the view to the director and runs the application object;
/// afterwards it passes the application's trips to the background on to that object, and a
/// new screen size (a resized window) on to the window and the root view controller.
class AppController : public host::ApplicationDelegate {
public:
    /// "--seed N": the game's random numbers start from N, so that a run on the virtual
    /// clock repeats exactly.
    static host::ProgramOption seedOption();

    AppController();
    ~AppController() override;

    bool didFinishLaunching() override;
    void willResignActive() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
    void didBecomeActive() override;
    void willTerminate() override;
    void didReceiveMemoryWarning() override {}
    void didChangeScreenSize() override;
    /// Hands the URL to the game, which passes it to the ranking client.
    bool openURL(const std::string& url) override;

    RootViewController* viewController() const { return viewController_.get(); }

private:
    KMWindow* window_ = nullptr;  // retained
    std::unique_ptr<RootViewController> viewController_;
};
