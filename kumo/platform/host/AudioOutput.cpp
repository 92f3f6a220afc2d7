/*
 * Opens OpenAL devices and contexts for the chosen kind of output, and mixes loopback devices on
 * request. `openDevice` reads the kind at the moment of the call and notes each loopback device it
 * opens in a set; `createContext` and `render` later look the device up there, so a change of kind
 * does not affect devices already open. The set is guarded by a mutex, the kind is atomic.
 */
#include "kumo/platform/host/AudioOutput.h"

#include "kumo/platform/host/AudioStreamer.h"
#include "kumo/platform/host/HostLog.h"

#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

namespace host {

namespace {

std::atomic<AudioOutput::Kind> s_kind{AudioOutput::Kind::System};

// Loopback devices opened here; a system device that reuses an address is taken out.
std::mutex s_devicesMutex;
std::set<ALCdevice*> s_loopbackDevices;

// Streams are fed at least this often while a loopback device renders (about 23 ms).
constexpr int kRenderSliceFrames = 1024;

struct LoopbackFunctions {
    LPALCLOOPBACKOPENDEVICESOFT open = nullptr;
    LPALCISRENDERFORMATSUPPORTEDSOFT formatSupported = nullptr;
    LPALCRENDERSAMPLESSOFT render = nullptr;
};

// The extension is looked up once, on the first call, and the result is kept for the life of the
// process. Without the extension the three pointers stay null, so callers test those they need
// before calling them.
const LoopbackFunctions& loopbackFunctions() {
    static const LoopbackFunctions functions = [] {
        LoopbackFunctions f;
        if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") == ALC_TRUE) {
            f.open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
                alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            f.formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
                alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
            f.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        }
        return f;
    }();
    return functions;
}

}  // namespace

void AudioOutput::use(Kind kind) { s_kind = kind; }

AudioOutput::Kind AudioOutput::kind() { return s_kind; }

ALCdevice* AudioOutput::openDevice() {
    switch (s_kind.load()) {
        case Kind::None:
            return nullptr;
        case Kind::System: {
            ALCdevice* device = alcOpenDevice(nullptr);
            std::lock_guard<std::mutex> lock(s_devicesMutex);
            s_loopbackDevices.erase(device);
            return device;
        }
        case Kind::Loopback:
            break;
    }
    const LoopbackFunctions& f = loopbackFunctions();
    if (f.open == nullptr || f.render == nullptr) {
        log("OpenAL has no loopback device");
        return nullptr;
    }
    ALCdevice* device = f.open(nullptr);
    if (device == nullptr) {
        return nullptr;
    }
    // The format query is optional: when its function is missing, the device is taken without the
    // check.
    if (f.formatSupported != nullptr &&
        f.formatSupported(device, kLoopbackRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT) != ALC_TRUE) {
        log("OpenAL's loopback device cannot mix stereo float samples");
        alcCloseDevice(device);
        return nullptr;
    }
    // Only a device that passed the format check is noted, so the early returns above leave
    // nothing to take out of the set.
    std::lock_guard<std::mutex> lock(s_devicesMutex);
    s_loopbackDevices.insert(device);
    return device;
}

bool AudioOutput::isLoopback(ALCdevice* device) {
    std::lock_guard<std::mutex> lock(s_devicesMutex);
    return device != nullptr && s_loopbackDevices.count(device) != 0;
}

ALCcontext* AudioOutput::createContext(ALCdevice* device) {
    if (device == nullptr) {
        return nullptr;
    }
    // `isLoopback` locks the device mutex itself, so neither this method nor `render` may hold it
    // at the call.
    if (!isLoopback(device)) {
        return alcCreateContext(device, nullptr);
    }
    // What a speaker pair hears: plain stereo panning, no head-related filtering.
    const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                 ALC_STEREO_SOFT,
                                 ALC_FORMAT_TYPE_SOFT,
                                 ALC_FLOAT_SOFT,
                                 ALC_FREQUENCY,
                                 kLoopbackRate,
                                 ALC_HRTF_SOFT,
                                 ALC_FALSE,
                                 0};
    return alcCreateContext(device, attributes);
}

bool AudioOutput::render(ALCdevice* device, float* out, int frames) {
    if (out == nullptr || frames < 0 || !isLoopback(device)) {
        return false;
    }
    const LoopbackFunctions& f = loopbackFunctions();
    // Streams are fed before each slice, so their queues are topped up before OpenAL mixes from
    // them. For 2500 frames the slices are 1024, 1024 and 452, written at float offsets 0, 2048
    // and 4096. Zero frames mix nothing and go straight to the error check.
    for (int done = 0; done < frames;) {
        const int slice = std::min(kRenderSliceFrames, frames - done);
        AudioStreamer::feedAll();
        f.render(device, out + static_cast<size_t>(done) * kLoopbackChannels, slice);
        done += slice;
    }
    // The error is read once, after the last slice: a failure in an early slice does not stop the
    // later ones, but still makes the result false.
    return alcGetError(device) == ALC_NO_ERROR;
}

}  // namespace host
