// Every test of the game plays its sounds on OpenAL Soft's silent output, which needs no
// sound card. OpenAL Soft reads its configuration once per process, when it is first
// opened, so the configuration is in place before any test runs.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

class SilentAudio {
public:
    SilentAudio() {
        _path = (std::filesystem::temp_directory_path() / ("kumo-game-tests-" + std::to_string(getpid()) + ".conf"))
                    .string();
        std::ofstream(_path) << "[general]\ndrivers = null\nchannels = stereo\nfrequency = 44100\n";
        setenv("ALSOFT_CONF", _path.c_str(), 1);
    }
    ~SilentAudio() {
        std::error_code ignored;
        std::filesystem::remove(_path, ignored);
    }

private:
    std::string _path;
};

const SilentAudio silentAudio;

}  // namespace
