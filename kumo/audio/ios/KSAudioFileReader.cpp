/*
 * Decodes a whole sound file into one heap block that can be handed to an OpenAL buffer. The
 * extension picks the path: raw PCM is read in a single call, everything else is converted to
 * 16-bit samples in steps. Both paths check the channel count and the length before they allocate,
 * and both are all or nothing: on a short read the block is freed, null is returned and the out
 * values stay untouched.
 */
#include "kumo/audio/ios/KSAudioFileReader.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/host/AudioFile.h"

#include <AL/alc.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// "fx/Boom.WAV" gives "wav". In "fx.v2/boom" the last dot stands before the last slash, so it
// belongs to a folder and the result is empty; "boom." gives an empty result too.
std::string lowercaseExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return "";
    }
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) {
        // The cast to unsigned char matters for bytes above 127: std::tolower is undefined for
        // negative values other than EOF.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

// The most sample data one file may decode to, as for the pixels of one image; an OpenAL
// buffer could take up to 2 GiB (its size is a signed 32-bit value).
constexpr int64_t kMaxSampleBytes = 256 * 1024 * 1024;

// Divides instead of multiplying, so a huge frame count cannot overflow. At 4 bytes per frame
// (16-bit stereo) the limit is 268435456 / 4 = 67108864 frames. bytesPerFrame must be above zero.
bool tooLongForBuffer(int64_t frames, int64_t bytesPerFrame) { return frames > kMaxSampleBytes / bytesPerFrame; }

// Decoding goes in steps of this many frames, the buffer growing with what is really
// there: a header may claim far more than the file holds.
constexpr int64_t kReadStepFrames = 64 * 1024;

}  // namespace

void* KSReadAudioFileData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                          ALsizei* outSampleRate) {
    const std::string ext = lowercaseExtension(path);
    if (!ext.empty() && ext != "wav") {
        return KSReadConvertedFileData(path, outDataSize, outDataFormat, outSampleRate);
    }
    return KSReadPcmFileData(path, outDataSize, outDataFormat, outSampleRate);
}

// The format is reached by adding to AL_FORMAT_MONO8, as OpenAL numbers mono 8, mono 16, stereo 8
// and stereo 16 in a row: 16-bit stereo is MONO8 + 2 + 1, which is AL_FORMAT_STEREO16.
void* KSReadPcmFileData(const std::string& path, ALsizei* outDataSize, ALenum* outDataFormat,
                        ALsizei* outSampleRate) {
    std::unique_ptr<host::AudioFile> file = host::AudioFile::open(path);
    if (!file) {
        return nullptr;
    }
    const int bytesPerSample = file->bytesPerSample();
    // A sample size of 0 stands for samples that cannot be used as they are.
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
    // The WAV reader counts no more frames than the file has bytes for.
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
    // Two bytes per sample whatever the file holds, since readFrames16 delivers 16-bit values.
    const int64_t bytesPerFrame = 2 * static_cast<int64_t>(file->channels());
    if (tooLongForBuffer(file->frames(), bytesPerFrame)) {
        kumo::log("KSReadConvertedFileData: %s is too long for one buffer", path.c_str());
        return nullptr;
    }
    const int64_t frames = file->frames();
    const int64_t bytes = frames * bytesPerFrame;
    void* data = nullptr;
    int64_t capacity = 0;  // in frames
    int64_t got = 0;
    // For 150000 frames the steps are 65536, 65536 and 18928, and the capacity goes 65536, 131072,
    // 150000: it doubles, but not past the frame count.
    while (got < frames) {
        const int64_t step = std::min(kReadStepFrames, frames - got);
        if (got + step > capacity) {
            capacity = std::min(frames, std::max(2 * capacity, got + step));
            // With a null pointer realloc allocates afresh. The result is kept apart because on
            // failure the old block is still valid and has to be freed.
            void* grown = std::realloc(data, static_cast<size_t>(capacity * bytesPerFrame));
            if (grown == nullptr) {
                std::free(data);
                return nullptr;
            }
            data = grown;
        }
        // The offset counts 16-bit samples, not bytes or frames, hence the factor of the channel
        // count.
        const int64_t read =
            file->readFrames16(static_cast<int16_t*>(data) + got * file->channels(), step);
        if (read <= 0) {
            break;
        }
        got += read;
    }
    // Reached with no block only if the frame count is zero, as the first step of the loop
    // allocates. The size reported is then 0, while null stays reserved for failure.
    if (data == nullptr) {
        data = std::calloc(1, 1);  // an empty file still hands over a block
        if (data == nullptr) {
            return nullptr;
        }
    }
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

// The function pointer is kept once found; while it is missing, each call looks for it again.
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
