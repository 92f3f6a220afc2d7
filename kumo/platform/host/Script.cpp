/*
 * Reads a script of timed input, one event to a line, into a list sorted by frame that can be
 * asked for one frame's events. Loading collects the file's bytes and hands them to the parser,
 * which takes each line apart word by word and stops at the first bad one, leaving the caller's
 * script as it was. The lookups by frame depend on the sort that ends parsing. The clock check
 * walks the same list to see whether the scripted times away still fit 64-bit nanoseconds.
 */
#include "kumo/platform/host/Script.h"

#include "kumo/platform/host/LaunchOptions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <fstream>
#include <sstream>

namespace host {

namespace {

// The largest file read as a script; a script is a few lines of text.
constexpr std::size_t kMaxScriptBytes = 16u * 1024 * 1024;

// Eats one line from the front: each call removes what it read, so the order of calls is the order
// of the words. It holds only a view, so the text must outlive it. A '\r' counts as a space, which
// lets files with CRLF line ends parse.
class LineReader {
public:
    explicit LineReader(std::string_view line) : rest_(line) {}

    // The next word; empty at the end.
    std::string_view word() {
        skipSpace();
        std::size_t length = 0;
        while (length < rest_.size() && rest_[length] != ' ' && rest_[length] != '\t' && rest_[length] != '\r') {
            ++length;
        }
        std::string_view result = rest_.substr(0, length);
        rest_.remove_prefix(length);
        return result;
    }

    // A quoted text with its escapes; false when it is not one.
    bool quoted(std::string* out) {
        // `out` is written only at the closing quote; a text left open, or an escape other than
        // \n, \" and \\, returns false. What follows the closing quote stays in `rest_` for the
        // end-of-line check.
        skipSpace();
        if (rest_.empty() || rest_.front() != '"') {
            return false;
        }
        rest_.remove_prefix(1);
        std::string text;
        while (!rest_.empty()) {
            const char c = rest_.front();
            rest_.remove_prefix(1);
            if (c == '"') {
                *out = std::move(text);
                return true;
            }
            if (c == '\\') {
                if (rest_.empty()) {
                    return false;
                }
                const char escaped = rest_.front();
                rest_.remove_prefix(1);
                if (escaped == 'n') {
                    text += '\n';
                } else if (escaped == '"' || escaped == '\\') {
                    text += escaped;
                } else {
                    return false;
                }
            } else {
                text += c;
            }
        }
        return false;
    }

    bool atEnd() {
        skipSpace();
        return rest_.empty();
    }

private:
    void skipSpace() {
        while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t' || rest_.front() == '\r')) {
            rest_.remove_prefix(1);
        }
    }

    std::string_view rest_;
};

// The whole word must be the number: "12x" stops before the end and fails, though `out` then
// already holds 12. A value too large for T fails as well.
template <typename T>
bool parseInteger(std::string_view text, T* out) {
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, *out);
    return !text.empty() && result.ec == std::errc() && result.ptr == end;
}

bool parseNumber(std::string_view text, double* out) {
    // strtod needs a terminated string, and a view into the line has none, hence the copy. A
    // number too large comes back infinite and is refused with the others that are not finite.
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value)) {
        return false;
    }
    *out = value;
    return true;
}

// Pixel positions beyond any screen are refused; they would not fit a float exactly anyway.
constexpr double kLargestPosition = 1e7;
// The largest side a screen may have, as --size allows.
constexpr int kLargestSide = 32768;

}  // namespace

bool Script::parse(std::string_view text, Script* out, std::string* error) {
    Script script;
    int lineNumber = 0;
    auto fail = [&](const std::string& why) {
        if (error != nullptr) {
            *error = std::to_string(lineNumber) + ": " + why;
        }
        return false;
    };
    while (!text.empty()) {
        // Blank and '#' lines are counted too, so the number in errors and events is the line's
        // place in the text.
        ++lineNumber;
        const std::size_t newline = text.find('\n');
        const std::string_view line = text.substr(0, newline);
        // The last line may have no newline; then all that is left is taken, which ends the loop.
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);

        LineReader reader(line);
        const std::string_view frameText = reader.word();
        if (frameText.empty() || frameText.front() == '#') {
            continue;
        }
        ScriptEvent event;
        event.line = lineNumber;
        // Frame 0 is refused because the clock check counts `frame - 1` steps gone by, and
        // `lastFrame` uses 0 for an empty script.
        if (!parseInteger(frameText, &event.frame) || event.frame == 0) {
            return fail("a line starts with its frame, a whole number from 1 (not \"" + std::string(frameText) + "\")");
        }
        const std::string command(reader.word());
        if (command == "down" || command == "move" || command == "up" || command == "cancel") {
            event.kind = command == "down"   ? ScriptEvent::Kind::Down
                         : command == "move" ? ScriptEvent::Kind::Move
                         : command == "up"   ? ScriptEvent::Kind::Up
                                             : ScriptEvent::Kind::Cancel;
            double x = 0;
            double y = 0;
            // The words are read left to right as the tests run. A missing word comes back empty,
            // which both number parsers refuse.
            if (!parseInteger(reader.word(), &event.touchId) || !parseNumber(reader.word(), &x) ||
                !parseNumber(reader.word(), &y)) {
                return fail(command + " wants ID X Y");
            }
            if (std::fabs(x) > kLargestPosition || std::fabs(y) > kLargestPosition) {
                return fail(command + ": the position is off any screen");
            }
            event.x = static_cast<float>(x);
            event.y = static_cast<float>(y);
        } else if (command == "text") {
            event.kind = ScriptEvent::Kind::Text;
            if (!reader.quoted(&event.text)) {
                return fail("text wants a quoted text, such as text \"hello\"");
            }
        } else if (command == "backspace") {
            event.kind = ScriptEvent::Kind::Backspace;
        } else if (command == "background") {
            event.kind = ScriptEvent::Kind::Background;
        } else if (command == "open") {
            event.kind = ScriptEvent::Kind::OpenURL;
            event.text = std::string(reader.word());
            if (!isDeliverableURL(event.text)) {
                return fail("open wants a URL of at most " + std::to_string(kMaxURLLength) +
                            " bytes without spaces or control characters");
            }
        } else if (command == "capture") {
            event.kind = ScriptEvent::Kind::Capture;
        } else if (command == "resize") {
            event.kind = ScriptEvent::Kind::Resize;
            if (!parseInteger(reader.word(), &event.width) || !parseInteger(reader.word(), &event.height) ||
                event.width < 1 || event.height < 1 || event.width > kLargestSide || event.height > kLargestSide) {
                return fail("resize wants WIDTH HEIGHT, whole points from 1 to " + std::to_string(kLargestSide));
            }
        } else if (command == "foreground") {
            event.kind = ScriptEvent::Kind::Foreground;
            const std::string_view away = reader.word();
            if (!away.empty()) {
                // The '+' is cut off before parsing, so "+3600" gives 3600. strtod takes a sign of
                // its own, so "+-5" parses as -5 and falls to the test below zero.
                if (away.front() != '+' || !parseNumber(away.substr(1), &event.secondsAway) ||
                    event.secondsAway < 0 || event.secondsAway > 1e9) {
                    return fail("foreground wants +SECONDS, such as foreground +3600");
                }
            }
        } else {
            return fail("unknown command \"" + command + "\"");
        }
        // Extra words fail the line instead of being ignored, so a '#' remark after a command is
        // an error too.
        if (!reader.atEnd()) {
            return fail("unexpected text after " + command);
        }
        script.events_.push_back(std::move(event));
    }
    // Lines may come in any frame order. The sort is stable, so events of one frame keep their
    // order in the text, such as a down before its up.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    *out = std::move(script);
    return true;
}

bool Script::load(const std::string& path, Script* out, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        if (error != nullptr) {
            *error = path + ": cannot be read";
        }
        return false;
    }
    std::string text;
    char buffer[65536];
    // The last, short read sets the stream's fail state but still delivers bytes, so the count is
    // tested too: 70000 bytes come as 65536 and then 4464.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
        if (text.size() > kMaxScriptBytes) {
            if (error != nullptr) {
                *error = path + ": too large for a script";
            }
            return false;
        }
    }
    std::string why;
    // The parser's message starts with the line number, so joining it with a colon gives "path:12:
    // reason".
    if (!parse(text, out, &why)) {
        if (error != nullptr) {
            *error = path + ":" + why;
        }
        return false;
    }
    return true;
}

std::vector<ScriptEvent> Script::eventsAt(std::uint64_t frame) const {
    // Binary search for the first event not before `frame`; events of that frame lie side by side
    // from there. A frame without events gives an empty list.
    auto first = std::lower_bound(events_.begin(), events_.end(), frame,
                                  [](const ScriptEvent& event, std::uint64_t f) { return event.frame < f; });
    std::vector<ScriptEvent> result;
    for (auto it = first; it != events_.end() && it->frame == frame; ++it) {
        result.push_back(*it);
    }
    return result;
}

std::uint64_t Script::lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }

bool Script::fitsVirtualClock(std::int64_t startNanoseconds, int refreshRate, std::string* error) const {
    constexpr __int128 kLargest = std::numeric_limits<std::int64_t>::max();
    constexpr double kNanosPerSecond = 1e9;
    // Keeps the division below from a divisor of zero or less.
    if (refreshRate < 1) {
        refreshRate = 1;
    }
    // What the clock has been moved on by the scripted times away so far; the frames'
    // own steps are counted from the frame.
    __int128 away = 0;
    for (const ScriptEvent& event : events_) {
        if (event.kind != ScriptEvent::Kind::Foreground || event.secondsAway <= 0) {
            continue;
        }
        // Rounded as the clock rounds it; the parser keeps S within 1e9 s, well inside.
        const __int128 step = static_cast<__int128>(std::round(event.secondsAway * kNanosPerSecond));
        // Multiplied before dividing, in 128 bits, so nothing overflows and only one fraction is
        // lost. At 60 refreshes a second, frame 61 gives 60 steps, or 1000000000 ns.
        const __int128 frames = static_cast<__int128>(event.frame - 1) * 1000000000 / refreshRate;
        const __int128 steady = frames + away + step;
        // The steady reading is tested by itself as well, because a negative start could bring the
        // sum back into range.
        if (steady > kLargest || startNanoseconds + steady > kLargest) {
            if (error != nullptr) {
                char seconds[32];
                std::snprintf(seconds, sizeof seconds, "%g", event.secondsAway);
                *error = std::to_string(event.line) + ": foreground +" + seconds +
                         " goes past what the virtual clock can count (64-bit nanoseconds, to the year 2262)";
            }
            return false;
        }
        // Later events stand on top of earlier absences: after two of +3600, the second is tested
        // with 7200 s plus its frames.
        away += step;
    }
    return true;
}

}  // namespace host
