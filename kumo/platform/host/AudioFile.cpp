/*
 * Reads sound files through libsndfile, either as their stored bytes or converted to 16-bit
 * samples. `open` checks the header, classifies the encoding and hands the libsndfile handle to an
 * object that closes it when destroyed. Both read methods move the position of that one handle, so
 * a read goes on from where the last read or `seekFrame` left it, and nothing here locks the
 * handle.
 */
#include "kumo/platform/host/AudioFile.h"

#include "kumo/platform/host/HostLog.h"

#include <sndfile.h>

namespace host {

namespace {

SNDFILE* handle(void* file) { return static_cast<SNDFILE*>(file); }

// One int holds container, sample type and byte order, so each part is masked out before it is
// compared. A 16-bit little-endian WAV gives Pcm16LE; a 24-bit WAV or a 16-bit FLAC gives Other,
// which `readRaw` refuses and `readFrames16` converts.
AudioFile::Encoding encodingOf(int format) {
    const int subtype = format & SF_FORMAT_SUBMASK;
    const int endian = format & SF_FORMAT_ENDMASK;
    const int major = format & SF_FORMAT_TYPEMASK;
    // Raw reads hand over the file's bytes, so only layouts OpenAL takes as they are count.
    if (major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) {
        return AudioFile::Encoding::Other;
    }
    if (endian == SF_ENDIAN_BIG) {
        return AudioFile::Encoding::Other;
    }
    if (subtype == SF_FORMAT_PCM_U8) {
        return AudioFile::Encoding::Pcm8;
    }
    if (subtype == SF_FORMAT_PCM_16) {
        return AudioFile::Encoding::Pcm16LE;
    }
    return AudioFile::Encoding::Other;
}

}  // namespace

std::unique_ptr<AudioFile> AudioFile::open(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) {
        // A failed open leaves no handle to ask, so libsndfile is asked for the reason with a null
        // one.
        log("cannot open sound file '%s': %s", path.c_str(), sf_strerror(nullptr));
        return nullptr;
    }
    if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0) {
        log("sound file '%s' has no usable format", path.c_str());
        // No AudioFile owns the handle yet, so no destructor would close it.
        sf_close(file);
        return nullptr;
    }
    std::unique_ptr<AudioFile> result(new AudioFile());
    result->_file = file;
    result->_channels = info.channels;
    result->_sampleRate = info.samplerate;
    result->_frames = info.frames;
    result->_encoding = encodingOf(info.format);
    return result;
}

AudioFile::~AudioFile() {
    if (_file != nullptr) {
        sf_close(handle(_file));
    }
}

int AudioFile::bytesPerSample() const {
    switch (_encoding) {
        case Encoding::Pcm8: return 1;
        case Encoding::Pcm16LE: return 2;
        case Encoding::Other: break;
    }
    return 0;
}

int64_t AudioFile::readRaw(void* out, int64_t bytes) {
    if (_encoding == Encoding::Other || out == nullptr || bytes <= 0) {
        return 0;
    }
    int64_t total = 0;
    auto* dest = static_cast<unsigned char*>(out);
    while (total < bytes) {
        const sf_count_t got = sf_read_raw(handle(_file), dest + total, bytes - total);
        if (got <= 0) {
            break;
        }
        total += got;
    }
    return total;
}

int64_t AudioFile::readFrames16(int16_t* out, int64_t frames) {
    if (out == nullptr || frames <= 0) {
        return 0;
    }
    int64_t total = 0;
    while (total < frames) {
        // Progress is counted in frames but `out` in samples: with stereo, after 100 frames the
        // next one lands at `out` + 200.
        const sf_count_t got = sf_readf_short(handle(_file), out + total * _channels, frames - total);
        if (got <= 0) {
            break;
        }
        total += got;
    }
    return total;
}

bool AudioFile::seekFrame(int64_t frame) {
    return sf_seek(handle(_file), frame, SEEK_SET) == frame;
}

}  // namespace host
