#pragma once

#include "kumo/platform/host/Clock.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

/// An option the program adds to the host's own, with one value (`--name VALUE`).
struct ProgramOption {
    std::string name;         // "--sprites"
    std::string valueName;    // "N"
    std::string description;  // one line for --help
};

/// What the command line asks of a run.
struct LaunchOptions {
    bool help = false;
    bool headless = false;
    /// Refreshes of the display to run; none: until the window closes (windowed) or
    /// `kDefaultHeadlessFrames` (headless).
    std::optional<std::uint64_t> frames;
    std::string scriptPath;
    std::string captureDirectory;
    /// Capture every this many frames as well (0: only the chosen ones and the last).
    std::uint64_t captureEvery = 0;
    std::optional<double> width;   // points
    std::optional<double> height;  // points
    std::optional<double> scale;
    std::string resourceDirectory;
    std::string dataDirectory;
    /// Real unless set; headless runs default to virtual.
    std::optional<Clock::Mode> clock;
    /// Where a virtual clock starts, in seconds since the epoch; none: at the time of now.
    std::optional<std::int64_t> startTime;
    std::string language;
    /// Where to write each frame's wall and CPU time (for benchmarks); empty: nowhere.
    std::string frameTimesPath;
    /// URLs the program is asked to open at launch (--open-url, in the order given).
    std::vector<std::string> openURLs;
    /// Values of the program's own options, by name.
    std::map<std::string, std::string> programValues;

    /// Frames a headless run lasts when --frames is not given.
    static constexpr std::uint64_t kDefaultHeadlessFrames = 300;

    /// The clock the run uses.
    Clock::Mode clockMode() const {
        return clock.value_or(headless ? Clock::Mode::Virtual : Clock::Mode::Real);
    }
};

/// Longest URL the command line or a script may deliver.
constexpr std::size_t kMaxURLLength = 8192;

/// Whether `url` may be delivered to the program as a URL to open: not empty, at most
/// `kMaxURLLength` bytes, and no spaces or control characters (which no URL holds).
bool isDeliverableURL(std::string_view url);

/// Reads the command line (`--name value` or `--name=value`). False, with a message in
/// `error`, for an unknown option, a missing or malformed value, or a stray argument.
bool parseCommandLine(int argc, const char* const argv[], const std::vector<ProgramOption>& programOptions,
                      LaunchOptions* out, std::string* error);

/// The --help text.
std::string commandLineUsage(const std::string& programName, const std::vector<ProgramOption>& programOptions);

}  // namespace host
