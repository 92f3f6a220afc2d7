#pragma once

#include <AL/alc.h>

namespace host {

/// Where OpenAL's sound goes (on the phone, always the speaker or the headphones).
///
/// `System` is the system's default device, mixed in real time by OpenAL. `Loopback` is
/// OpenAL Soft's loopback device (ALC_SOFT_loopback): it mixes only when `render` asks, and
/// exactly the samples asked for, so what plays over a simulated span of time can be heard
/// without racing the wall clock. `None` stands for a machine without sound hardware: no
/// device opens.
class AudioOutput {
public:
    enum class Kind { System, Loopback, None };

    /// The loopback device's format: interleaved stereo float samples at this rate.
    static constexpr int kLoopbackRate = 44100;
    static constexpr int kLoopbackChannels = 2;

    /// Chooses the output for devices opened from now on (`System` at start).
    static void use(Kind kind);
    static Kind kind();

    /// Opens a device of the chosen kind; null when there is none.
    static ALCdevice* openDevice();
    /// A context on a device from `openDevice`; a loopback device's context carries the
    /// loopback format. Null on failure.
    static ALCcontext* createContext(ALCdevice* device);
    /// Whether the device mixes only when rendered.
    static bool isLoopback(ALCdevice* device);

    /// Mixes the next `frames` frames of a loopback device into `out` (room for frames ×
    /// kLoopbackChannels floats). Streaming music is fed between short slices, as the
    /// system output's streaming thread would feed it. False for any other device.
    static bool render(ALCdevice* device, float* out, int frames);
};

}  // namespace host
