#pragma once
// Sound fixtures written with libsndfile, and OpenAL Soft's loopback output, which mixes
// exactly the time a test asks for, so that what the engine plays can be measured against
// simulated time rather than the wall clock.

#include "kumo/platform/host/AudioOutput.h"

#include <AL/alc.h>
#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace audiotest {

namespace fs = std::filesystem;

/// A scratch directory for this process. Sound goes to the loopback output; a test that
/// asks for the system's output gets OpenAL Soft's null device, which plays in real time
/// to nowhere (OpenAL reads its configuration once per process, before the first device).
inline const fs::path& scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("kumo-sound-" + std::to_string(getpid()));
        fs::create_directories(d);
        std::ofstream conf(d / "alsoft.conf");
        conf << "[general]\ndrivers = null\nhrtf = false\n";
        conf.close();
        setenv("ALSOFT_CONF", (d / "alsoft.conf").c_str(), 1);
        host::AudioOutput::use(host::AudioOutput::Kind::Loopback);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(fs::temp_directory_path() / ("kumo-sound-" + std::to_string(getpid())), ignored);
        });
        return d;
    }();
    return dir;
}

/// The loopback output, or none at all (a machine without sound hardware).
inline void setDeviceAvailable(bool available) {
    scratch();
    host::AudioOutput::use(available ? host::AudioOutput::Kind::Loopback : host::AudioOutput::Kind::None);
}

struct Tone {
    double frequency = 440.0;
    double amplitude = 0.5;
    double seconds = 0.5;
    int channels = 1;
    int sampleRate = 44100;
};

/// Writes a sine tone; `format` is a libsndfile format such as SF_FORMAT_WAV | SF_FORMAT_PCM_16
/// or SF_FORMAT_OGG | SF_FORMAT_VORBIS. False when libsndfile cannot write it.
inline bool writeTone(const fs::path& path, int format, const Tone& tone) {
    SF_INFO info{};
    info.samplerate = tone.sampleRate;
    info.channels = tone.channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        return false;
    }
    const auto frames = static_cast<sf_count_t>(tone.seconds * tone.sampleRate);
    std::vector<float> samples(static_cast<size_t>(frames * tone.channels));
    for (sf_count_t i = 0; i < frames; ++i) {
        const double value = tone.amplitude * std::sin(2.0 * M_PI * tone.frequency * i / tone.sampleRate);
        for (int c = 0; c < tone.channels; ++c) {
            samples[static_cast<size_t>(i * tone.channels + c)] = static_cast<float>(value);
        }
    }
    const sf_count_t written = sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return written == frames;
}

inline void writeBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

/// A memory figure of this process from /proc/self/status ("VmRSS", "VmPeak"), in KiB;
/// -1 when it is not there.
inline long memoryKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

/// The 44 bytes that begin a WAV file of 16-bit mono samples whose data chunk claims
/// `dataBytes` bytes.
inline std::string wavHeader(uint32_t dataBytes, uint32_t rate) {
    std::string header;
    auto put = [&header](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            header += static_cast<char>((value >> (8 * i)) & 0xff);
        }
    };
    header += "RIFF";
    put(36 + dataBytes, 4);
    header += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // mono
    put(rate, 4);
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    header += "data";
    put(dataBytes, 4);
    return header;
}

/// What the loopback output mixed: interleaved stereo.
struct Recording {
    std::vector<float> samples;
    int sampleRate = host::AudioOutput::kLoopbackRate;

    size_t frames() const { return samples.size() / 2; }
    float at(size_t frame, int channel) const { return samples[frame * 2 + static_cast<size_t>(channel)]; }

    float peak(int channel, size_t from = 0, size_t to = SIZE_MAX) const {
        float p = 0.0f;
        for (size_t i = from; i < std::min(to, frames()); ++i) {
            p = std::max(p, std::fabs(at(i, channel)));
        }
        return p;
    }
    float peak() const { return std::max(peak(0), peak(1)); }

    /// Loudness of each 10 ms block (the larger channel).
    std::vector<float> blockPeaks() const {
        const size_t block = static_cast<size_t>(sampleRate / 100);
        std::vector<float> peaks;
        for (size_t start = 0; start + block <= frames(); start += block) {
            peaks.push_back(std::max(peak(0, start, start + block), peak(1, start, start + block)));
        }
        return peaks;
    }

    /// Seconds from the first to the last audible block.
    double audibleSpan(float threshold = 0.01f) const {
        const std::vector<float> peaks = blockPeaks();
        long first = -1, last = -1;
        for (size_t i = 0; i < peaks.size(); ++i) {
            if (peaks[i] > threshold) {
                if (first < 0) {
                    first = static_cast<long>(i);
                }
                last = static_cast<long>(i);
            }
        }
        return first < 0 ? 0.0 : (last - first + 1) / 100.0;
    }

    /// Seconds of audible blocks in all, gaps left out.
    double audibleTime(float threshold = 0.01f) const {
        const std::vector<float> peaks = blockPeaks();
        return static_cast<double>(std::count_if(peaks.begin(), peaks.end(),
                                                 [threshold](float p) { return p > threshold; })) /
               100.0;
    }

    /// The longest run of silent blocks between audible ones, in seconds.
    double longestInnerSilence(float threshold = 0.01f) const {
        const std::vector<float> peaks = blockPeaks();
        long run = 0, best = 0;
        bool seenSound = false;
        for (float p : peaks) {
            if (p > threshold) {
                best = seenSound ? std::max(best, run) : best;
                seenSound = true;
                run = 0;
            } else if (seenSound) {
                ++run;
            }
        }
        return best / 100.0;
    }

    /// Upward zero crossings per second of a channel over its audible part.
    double frequency(int channel) const {
        long crossings = 0;
        size_t first = SIZE_MAX, last = 0;
        for (size_t i = 1; i < frames(); ++i) {
            if (at(i - 1, channel) < 0.0f && at(i, channel) >= 0.0f) {
                ++crossings;
                first = std::min(first, i);
                last = i;
            }
        }
        return crossings < 2 ? 0.0 : (crossings - 1) * static_cast<double>(sampleRate) / (last - first);
    }
};

/// Listens to the loopback device of the current OpenAL context: each call mixes the next
/// stretch of simulated time and keeps it.
class Listener {
public:
    /// Mixes `seconds` more (rounded to whole frames). False without a loopback device.
    bool listen(double seconds) {
        ALCcontext* context = alcGetCurrentContext();
        ALCdevice* device = context != nullptr ? alcGetContextsDevice(context) : nullptr;
        const auto frames = static_cast<size_t>(std::lround(seconds * _recording.sampleRate));
        const size_t start = _recording.samples.size();
        _recording.samples.resize(start + frames * 2);
        if (!host::AudioOutput::render(device, _recording.samples.data() + start, static_cast<int>(frames))) {
            _recording.samples.resize(start);
            return false;
        }
        return true;
    }

    /// Mixes `seconds` in steps of `step`, calling `between` after each (as a frame loop
    /// would) until it returns true; the seconds mixed until then, or -1 when it never did.
    template <class Between>
    double listenUntil(double seconds, double step, Between between) {
        for (double heard = step; heard <= seconds + step / 2; heard += step) {
            if (!listen(step)) {
                return -1.0;
            }
            if (between()) {
                return heard;
            }
        }
        return -1.0;
    }

    const Recording& recording() const { return _recording; }

private:
    Recording _recording;
};

}  // namespace audiotest
