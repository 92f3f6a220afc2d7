#pragma once

#include <memory>
#include <string>

namespace host {

/// Puts the message box that SDL shows over an X11 window where it belongs. SDL places such a
/// box itself, counting the window's position on the screen twice: without a window manager
/// the box lands to the right of and below the window, often partly off the screen. While it lives, a helper thread on a connection of its own
/// waits a few seconds for a top-level window transient for the given one to be mapped, and
/// moves it over that window, wholly on the screen: always without a window manager, and with
/// one only when the manager left it partly off the screen.
class MessageBoxPlacement {
public:
    /// Starts watching the display named `displayName` (the game window's) for a box over
    /// `window`. Watches nothing when the display cannot be opened.
    MessageBoxPlacement(const std::string& displayName, unsigned long window);
    /// Stops watching (at once, when the box never came) and closes the connection.
    ~MessageBoxPlacement();
    MessageBoxPlacement(const MessageBoxPlacement&) = delete;
    MessageBoxPlacement& operator=(const MessageBoxPlacement&) = delete;

private:
    struct Watch;
    std::unique_ptr<Watch> watch_;
};

}  // namespace host
