#pragma once

#include <string>

namespace host {

/// What the application tells the program about its life: UIApplicationDelegate on the
/// phone. Launching happens once; then the application moves between active, inactive
/// and the background until it terminates. Main thread only.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    /// The program sets itself up. False ends the program with a failure status.
    virtual bool didFinishLaunching() = 0;
    virtual void willResignActive() {}
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}
    virtual void didBecomeActive() {}
    virtual void willTerminate() {}
    virtual void didReceiveMemoryWarning() {}
    /// The screen has a new size (Screen::main()): the player resized the window. The
    /// program's views follow it.
    virtual void didChangeScreenSize() {}
    /// Another program asks this one to open `url` (a link into it, the answer of a sign-in).
    /// The text comes from outside: it is data, never a path or a command. True when the
    /// program handled it.
    virtual bool openURL(const std::string& url) {
        (void)url;
        return false;
    }
};

}  // namespace host
