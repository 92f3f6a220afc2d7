#include "kumo/audio/ios/KSAudioFileReader.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/host/AudioFile.h"

#include <AL/alc.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>

namespace {

std::string lowercaseExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

// A byte count that one OpenAL buffer cannot take (its size is a signed 32-bit value).
bool tooLongForBuffer(int64_t frames, int64_t bytesPerFrame) {
    return frames > std::numeric_limits<ALsizei>::max() / bytesPerFrame;
}

}  // namespace

void* KSReadAudioFileData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate) {
    const std::string ext = lowercaseExtension(path);
    if (!ext.empty() && ext != "wav") {
        return KSReadConvertedFileData(path, outDataSize, outDataFormat, outSampleRate);
    }
    return KSReadPcmFileData(path, outDataSize, outDataFormat, outSampleRate);
}

void* KSReadPcmFileData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                        ALsizei* outSampleRate) {
    std::unique_ptr<host::AudioFile> file = host::AudioFile::open(path);
    if (!file) {
        return nullptr;
    }
    const int bytesPerSample = file->bytesPerSample();
    if (bytesPerSample == 0 || file->channels() > 2) {
        kumo::log("KSReadPcmFileData: %s is not 8-bit or 16-bit little-endian PCM in one or two channels",
                  path.c_str());
        return nullptr;
    }
    const int64_t bytesPerFrame = static_cast<int64_t>(bytesPerSample) * file->channels();
    if (tooLongForBuffer(file->frames(), bytesPerFrame)) {
        kumo::log("KSReadPcmFileData: %s is too long for one buffer", path.c_str());
        return nullptr;
    }
    const int64_t bytes = file->frames() * bytesPerFrame;
    void* data = std::calloc(static_cast<size_t>(bytes > 0 ? bytes : 1), 1);
    if (data == nullptr) {
        return nullptr;
    }
    const int64_t got = file->readRaw(data, bytes);
    if (got != bytes) {
        kumo::log("KSReadPcmFileData: short read of %s: %lld of %lld bytes", path.c_str(),
                  static_cast<long long>(got), static_cast<long long>(bytes));
        std::free(data);
        return nullptr;
    }
    *outDataSize = static_cast<ALsizei>(bytes);
    *outDataFormat = AL_FORMAT_MONO8 + (file->channels() == 2 ? 2 : 0) + (bytesPerSample == 2 ? 1 : 0);
    *outSampleRate = file->sampleRate();
    return data;
}

void* KSReadConvertedFileData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                              ALsizei* outSampleRate) {
    std::unique_ptr<host::AudioFile> file = host::AudioFile::open(path);
    if (!file) {
        return nullptr;
    }
    if (file->channels() > 2) {
        kumo::log("KSReadConvertedFileData: %s has more than two channels", path.c_str());
        return nullptr;
    }
    const int64_t bytesPerFrame = 2 * static_cast<int64_t>(file->channels());
    if (tooLongForBuffer(file->frames(), bytesPerFrame)) {
        kumo::log("KSReadConvertedFileData: %s is too long for one buffer", path.c_str());
        return nullptr;
    }
    const int64_t frames = file->frames();
    const int64_t bytes = frames * bytesPerFrame;
    void* data = std::calloc(static_cast<size_t>(bytes > 0 ? bytes : 1), 1);
    if (data == nullptr) {
        return nullptr;
    }
    const int64_t got = file->readFrames16(static_cast<int16_t*>(data), frames);
    if (got != frames) {
        kumo::log("KSReadConvertedFileData: short read of %s: %lld of %lld frames", path.c_str(),
                  static_cast<long long>(got), static_cast<long long>(frames));
        std::free(data);
        return nullptr;
    }
    *outDataSize = static_cast<ALsizei>(bytes);
    *outDataFormat = file->channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    *outSampleRate = file->sampleRate();
    return data;
}

void KSSetMixerOutputRate(double sampleRate) {
    using MixerOutputRateFunction = ALvoid (*)(const ALdouble);
    static MixerOutputRateFunction function = nullptr;
    if (function == nullptr) {
        function = reinterpret_cast<MixerOutputRateFunction>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    }
    if (function != nullptr) {
        function(sampleRate);
    }
}
