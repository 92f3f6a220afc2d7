#pragma once

#include "kumo/platform/host/ApplicationDelegate.h"
#include "kumo/platform/host/FailureLog.h"
#include "kumo/platform/host/LaunchOptions.h"
#include "kumo/platform/host/Script.h"
#include "kumo/platform/host/Window.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace host {

/// The running program: what UIApplication and UIApplicationMain are on the phone. `main`
/// reads the command line, sets up the screen, clock, paths and language, opens the
/// window (or none, headless), launches the delegate and then drives the display at
/// 60 refreshes a second: each frame takes the window's input and the script's events,
/// refreshes the display (which runs the display links), writes the chosen screenshots,
/// and, with the real clock, waits for the next refresh. Main thread only.
class Application final : private WindowEventHandler {
public:
    enum class State { Inactive, Active, Background };

    using DelegateFactory = std::function<std::unique_ptr<ApplicationDelegate>()>;

    /// The exit status when another copy of the program holds the data directory.
    static constexpr int kExitDataDirectoryInUse = 3;
    /// The exit status when the data directory cannot be used: it cannot be locked against
    /// a second copy, or the saved state there cannot be opened.
    static constexpr int kExitDataDirectoryUnusable = 4;

    /// Runs the program; the result is the process's exit status: 0 after a normal end,
    /// 1 when it cannot start (no display, no GL, a failed launch, a requested failure),
    /// 2 for a bad command line or script (a time away the virtual clock cannot make
    /// too), 3 when another copy runs with the same data directory, 4 when the data
    /// directory cannot be locked or the saved state in it cannot be opened (in both
    /// cases the directory is left as it is). However a run ends once the saved state is
    /// loaded, a save moved aside is told of, once (see `tellOfTheSavedState`). From the load
    /// on, SIGINT and SIGTERM end the run after the frame under way, as closing the window
    /// does: one that comes before the program's handler stands is held until it does.
    static int main(int argc, const char* const argv[], const DelegateFactory& makeDelegate,
                    const std::vector<ProgramOption>& programOptions = {});

    /// The running application; null outside `main`.
    static Application* shared();

    /// Asks the program to end after the current frame with `status`, saying why. It holds
    /// when asked before the application runs (during launch, or in a test).
    static void requestTermination(int status, const std::string& reason);
    static bool isTerminationRequested();
    static int requestedStatus();
    /// Forgets a request. For tests.
    static void clearTerminationRequest();

    const LaunchOptions& options() const { return options_; }
    State state() const { return state_; }
    /// The frame being run (1 is the first); 0 during launch.
    std::uint64_t frame() const { return frame_; }
    /// The program's window; null when headless.
    Window* window() const { return window_.get(); }

    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    bool isStatusBarHidden() const { return statusBarHidden_; }

    /// The application leaves the foreground: its fingers are cancelled, the delegate hears
    /// willResignActive then didEnterBackground, and display links stop until it returns.
    void enterBackground();
    /// Another program asks this one to open `url`: an application in the background comes
    /// to the foreground first (willEnterForeground, then the URL, then didBecomeActive, as
    /// on the phone). The delegate's answer.
    bool openURL(const std::string& url);
    /// It comes back after `secondsAway` (a virtual clock moves on by that much first): the
    /// delegate hears willEnterForeground then didBecomeActive.
    void enterForeground(double secondsAway);

private:
    Application(std::string name, LaunchOptions options, Script script);
    ~Application() override;

    // When the player is told of the saved state.
    enum class Telling {
        AfterTheLaunch,  // the launch finished: the line, and a box over the window
        AtTheEnd,        // the run ends: what was not told yet, of a file moved aside already
    };

    // Opens the window (headless, none), launches the delegate and drives the frames; the
    // exit status.
    int run(const DelegateFactory& makeDelegate);
    // The window, or nothing headless; false, saying why, when none can be opened.
    bool openWindow();
    void runScript(std::uint64_t frame, bool* capture);
    void capture(std::uint64_t frame);
    void waitForRefresh(std::int64_t deadline);
    void writeFrameTimes() const;
    // Tells the player of a saved state the load could not read whole, once a run: on stderr,
    // and after the launch in a box when there is a window. A run that ends before the launch
    // finished, or that a signal asked to end during it, tells as it ends, on stderr alone and
    // only of a file moved aside already: one still where it was is as the load found it, and
    // the next launch tells of it.
    void tellOfTheSavedState(Telling when);
    // From the background: willEnterForeground, then `beforeActive` when given, then
    // didBecomeActive.
    void comeToForeground(double secondsAway, const std::function<void()>& beforeActive);

    void windowCloseRequested() override;
    void windowMinimised() override;
    void windowRestored() override;
    void windowResized(int width, int height) override;
    // The screen becomes width x height points and the delegate is told.
    void resizeScreen(int width, int height);

    std::string name_;  // the program's, for what it says on stderr and in boxes
    LaunchOptions options_;
    Script script_;
    std::unique_ptr<Window> window_;
    std::unique_ptr<ApplicationDelegate> delegate_;
    State state_ = State::Inactive;
    std::uint64_t frame_ = 0;
    std::uint64_t lastCapture_ = 0;
    FailureLog captureFailures_;
    // Per frame, wall and CPU nanoseconds of the refresh, when --frame-times asks.
    std::vector<std::pair<std::int64_t, std::int64_t>> frameTimes_;
    bool quit_ = false;
    bool statusBarHidden_ = false;
    bool savedStateTold_ = false;  // or found nothing to tell after the launch
};

}  // namespace host
