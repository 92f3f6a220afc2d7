#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

/// One scripted event.
struct ScriptEvent {
    enum class Kind { Down, Move, Up, Cancel, Text, Backspace, Background, Foreground, Capture, Resize, OpenURL };
    Kind kind = Kind::Down;
    /// The frame before whose refresh it happens (1 is the first).
    std::uint64_t frame = 0;
    std::intptr_t touchId = 0;
    float x = 0;  // pixels of the screen, from the top left
    float y = 0;
    std::string text;       // Text; OpenURL: the URL
    double secondsAway = 0; // Foreground
    int width = 0;          // Resize: the screen's new size in points
    int height = 0;
    int line = 0;           // where it was written
};

/// Input for a run, by frame: one event per line, "FRAME COMMAND ARGUMENTS". Blank lines
/// and lines starting with '#' are skipped. Commands:
///   down|move|up|cancel ID X Y   a finger (ID a whole number; X, Y pixels)
///   text "..."                  typed text; \" \\ and \n escape in the quotes
///   backspace | background | foreground [+S] | capture
///   resize W H                  the window (headless: the screen) becomes W x H points
///   open URL                    another program asks to open URL (no spaces or controls)
/// Events run in frame order, and in the order written within a frame.
class Script {
public:
    /// Reads a script text. False, with "LINE: why" in `error`, when a line is malformed.
    static bool parse(std::string_view text, Script* out, std::string* error);
    /// Reads a script file; the error names the file.
    static bool load(const std::string& path, Script* out, std::string* error);

    const std::vector<ScriptEvent>& events() const { return events_; }
    /// The events of one frame, in order.
    std::vector<ScriptEvent> eventsAt(std::uint64_t frame) const;
    /// The last frame with an event (0 for an empty script).
    std::uint64_t lastFrame() const;

    /// Whether a virtual clock starting at `startNanoseconds` (since the epoch) can make
    /// every time away the script asks for: it counts in 64-bit nanoseconds, so the time
    /// of day (and the sum of its advances) ends a little after the year 2262. The clock
    /// moves 1 / `refreshRate` s before each frame after the first. False, with "LINE: why"
    /// in `error`, for the first "foreground +S" it could not make.
    bool fitsVirtualClock(std::int64_t startNanoseconds, int refreshRate, std::string* error) const;

private:
    std::vector<ScriptEvent> events_;  // sorted by frame, stable
};

}  // namespace host
