/*
 * Turns the arguments of a run into one LaunchOptions and builds the help text. Arguments are read
 * once, left to right: a name is recognised, given its value, then checked by the small parsers at
 * the top, which refuse text they cannot use to its last character. The first mistake ends the
 * parse with a message. A new host option with a value has to be added to the list of names, the
 * chain of branches and the help text alike.
 */
#include "kumo/platform/host/LaunchOptions.h"

#include "kumo/platform/host/Paths.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace host {

namespace {

// `from_chars` takes no sign and no leading space, and reports empty or overflowing text through
// `ec`. Comparing `ptr` with the end refuses trailing characters, so "10x" fails instead of
// counting as 10. `out` is written only on success.
bool parseCount(const std::string& text, std::uint64_t* out) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || value == 0 || value > 1000000000000ULL) {
        return false;
    }
    *out = value;
    return true;
}

bool parsePositive(const std::string& text, double limit, double* out) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The finite check has to stand beside the comparisons: `strtod` reads "nan" as a number, and
    // NaN would pass both `value <= 0` and `value > limit`, since each is false for it.
    if (end != text.c_str() + text.size() || !std::isfinite(value) || value <= 0 || value > limit) {
        return false;
    }
    *out = value;
    return true;
}

// Negative values are accepted, for times before the epoch. At the limit, 9,000,000,000 seconds
// make 9.0e18 nanoseconds, just below the 9.22e18 that a signed 64-bit number holds.
bool parseSeconds(const std::string& text, std::int64_t* out) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    // Nanoseconds since the epoch must fit 64 bits.
    constexpr std::int64_t kLimit = 9000000000LL;
    if (text.empty() || result.ec != std::errc() || result.ptr != end || value < -kLimit || value > kLimit) {
        return false;
    }
    *out = value;
    return true;
}

// Splits at the first x: "640x1136" gives "640" and "1136", while "640x" fails on its empty
// height. `width` may already be written when the height is refused, so callers pass temporaries.
bool parseSize(const std::string& text, double* width, double* height) {
    const std::size_t x = text.find_first_of("xX");
    return x != std::string::npos && parsePositive(text.substr(0, x), 32768, width) &&
           parsePositive(text.substr(x + 1), 32768, height);
}

}  // namespace

bool isDeliverableURL(std::string_view url) {
    if (url.empty() || url.size() > kMaxURLLength) {
        return false;
    }
    for (char c : url) {
        // Where `char` is signed, bytes from 0x80 up are negative and would count as control
        // characters; the cast lets UTF-8 text through.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

bool parseCommandLine(int argc, const char* const argv[], const std::vector<ProgramOption>& programOptions,
                      LaunchOptions* out, std::string* error) {
    // Filled aside and moved to `out` only at the end, so a failed parse leaves the caller's
    // options as they were.
    LaunchOptions options;
    // Returns false so that each error can be reported and left with a single `return fail(...)`;
    // `error` may be null.
    auto fail = [error](const std::string& why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i] != nullptr ? argv[i] : "";
        std::optional<std::string> inlineValue;
        if (const std::size_t equals = name.find('='); name.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            // Parsing goes on, so a bad argument after --help still makes the whole parse fail.
            continue;
        }
        if (name == "--headless") {
            if (inlineValue) {
                return fail("--headless takes no value");
            }
            options.headless = true;
            continue;
        }
        const ProgramOption* programOption = nullptr;
        for (const ProgramOption& option : programOptions) {
            if (option.name == name) {
                programOption = &option;
            }
        }
        // A name listed here but without a branch below would have its value consumed and silently
        // dropped.
        static const char* const kWithValue[] = {"--frames", "--script", "--capture", "--capture-every",
                                                 "--size", "--scale", "--resources", "--data", "--clock", "--lang",
                                                 "--frame-times", "--start-time", "--open-url"};
        bool known = programOption != nullptr;
        for (const char* option : kWithValue) {
            known = known || name == option;
        }
        if (!known) {
            return fail(name.rfind("-", 0) == 0 ? "unknown option " + name : "unexpected argument " + name);
        }
        std::string value;
        if (inlineValue) {
            value = *inlineValue;
        } else if (i + 1 < argc && argv[i + 1] != nullptr) {
            // The next argument is taken whatever it looks like, which lets "--start-time -5"
            // work; advancing `i` keeps it from being read again as an option.
            value = argv[++i];
        } else {
            return fail(name + " needs a value");
        }
        auto bad = [&](const std::string& expected) { return fail(name + " wants " + expected + ", not \"" + value + "\""); };
        // Tested first, so a program option named like one of the host's valued options takes its
        // place. The value is stored unchecked, even when empty, and a repeated option keeps the
        // last one.
        if (programOption != nullptr) {
            options.programValues[name] = value;
        } else if (name == "--frames") {
            std::uint64_t frames = 0;
            if (!parseCount(value, &frames)) {
                return bad("a whole number of frames above 0");
            }
            options.frames = frames;
        } else if (name == "--capture-every") {
            if (!parseCount(value, &options.captureEvery)) {
                return bad("a whole number of frames above 0");
            }
        } else if (name == "--size") {
            double width = 0;
            double height = 0;
            if (!parseSize(value, &width, &height)) {
                return bad("WIDTHxHEIGHT in points, such as 640x1136");
            }
            options.width = width;
            options.height = height;
        } else if (name == "--scale") {
            double scale = 0;
            if (!parsePositive(value, 16, &scale)) {
                return bad("a scale above 0 and up to 16");
            }
            options.scale = scale;
        } else if (name == "--clock") {
            if (value != "real" && value != "virtual") {
                return bad("real or virtual");
            }
            options.clock = value == "real" ? Clock::Mode::Real : Clock::Mode::Virtual;
        } else if (name == "--start-time") {
            std::int64_t seconds = 0;
            if (!parseSeconds(value, &seconds)) {
                return bad("whole seconds since the epoch");
            }
            options.startTime = seconds;
        } else if (name == "--open-url") {
            if (!isDeliverableURL(value)) {
                return fail("--open-url wants a URL of at most " + std::to_string(kMaxURLLength) +
                            " bytes without spaces or control characters");
            }
            // Repeated URLs add up in order, whereas the host's other valued options keep only the
            // last value given.
            options.openURLs.push_back(value);
        } else if (value.empty()) {
            // Guards the path and language branches below, which do no checking of their own:
            // "--data=" ends here. A branch that must refuse empty text has to stay after this one
            // or check for itself.
            return bad("a value");
        } else if (name == "--script") {
            options.scriptPath = value;
        } else if (name == "--capture") {
            options.captureDirectory = value;
        } else if (name == "--resources") {
            options.resourceDirectory = value;
        } else if (name == "--data") {
            options.dataDirectory = value;
        } else if (name == "--lang") {
            options.language = value;
        } else if (name == "--frame-times") {
            options.frameTimesPath = value;
        }
    }
    // Checked after the loop because --headless or --clock may follow --start-time. An explicit
    // clock wins over the headless default, so "--headless --clock real --start-time 0" is
    // refused.
    if (options.startTime && options.clockMode() != Clock::Mode::Virtual) {
        return fail("--start-time sets the virtual clock; it needs --clock virtual (or --headless)");
    }
    *out = std::move(options);
    return true;
}

std::string commandLineUsage(const std::string& programName, const std::vector<ProgramOption>& programOptions) {
    std::ostringstream text;
    // The headless frame count and the application name come from their constants; the other
    // defaults are plain text here and must be kept in step by hand.
    text << "Usage: " << programName << " [options]\n"
         << "\n"
         << "Opens a window (needs $DISPLAY), or runs without one with --headless.\n"
         << "\n"
         << "  --headless           run without a window (frames go to memory and screenshots)\n"
         << "  --frames N           stop after N frames of the 60 Hz display (headless default "
         << LaunchOptions::kDefaultHeadlessFrames << ")\n"
         << "  --script FILE        scripted input, one event per line: FRAME COMMAND ...\n"
         << "                         down|move|up|cancel ID X Y   a finger, in pixels from the top left\n"
         << "                         text \"...\"                   typed text (for the keyboard when shown)\n"
         << "                         backspace                   the keyboard's delete key\n"
         << "                         background                  the application goes to the background\n"
         << "                         foreground [+S]             it comes back, S seconds later\n"
         << "                         capture                     a screenshot of this frame\n"
         << "                         resize W H                  the window (headless, the screen) becomes\n"
         << "                                                     W x H points\n"
         << "                         open URL                    another program asks this one to open URL\n"
         << "  --capture DIR        write PNG screenshots into DIR: the script's chosen frames,\n"
         << "                       every N frames with --capture-every N, and the last frame;\n"
         << "                       opaque, in the colours the screen shows\n"
         << "  --capture-every N    also capture every N frames\n"
         << "  --size WxH           the screen in points (default 640x1136; a window without\n"
         << "                       --size or --scale is the largest of that shape the display\n"
         << "                       has room for)\n"
         << "  --scale S            pixels per point (default 1)\n"
         << "  --resources DIR      the read-only resources (default Resources/ beside the program,\n"
         << "                       else ../share/" << Paths::kDefaultAppName << "/ from it, where it is installed)\n"
         << "  --data DIR           the writable data directory (default $XDG_DATA_HOME/kumo-cats)\n"
         << "  --clock real|virtual the clock; virtual moves 1/60 s per frame (default: real\n"
         << "                       with a window, virtual headless)\n"
         << "  --start-time EPOCH   the virtual clock's first time of day, in seconds since the\n"
         << "                       epoch (default: the time of now)\n"
         << "  --lang CODE          the preferred language, such as ja or pt-BR (default from\n"
         << "                       LC_ALL, LC_MESSAGES or LANG)\n"
         << "  --frame-times FILE   write each frame's wall and CPU time in nanoseconds to FILE\n"
         << "  --open-url URL       another program asks this one to open URL once it has launched\n"
         << "                       (may be given more than once)\n";
    for (const ProgramOption& option : programOptions) {
        std::string left = option.name + " " + option.valueName;
        // Pads to the column where the host's descriptions start: "--sprites N" has 11 characters
        // and gains 9 spaces. Longer text is left alone, since `resize` would cut it, and its
        // description just starts further right.
        if (left.size() < 20) {
            left.resize(20, ' ');
        }
        text << "  " << left << " " << option.description << "\n";
    }
    text << "  --help               show this text\n";
    return text.str();
}

}  // namespace host
