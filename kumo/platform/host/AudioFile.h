#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host {

/// A sound file opened for reading (what the phone's audio-file services are): WAV, Ogg
/// Vorbis, FLAC and the other containers libsndfile reads. The sample data comes out as
/// the file's own bytes when they are plain 8-bit or 16-bit little-endian PCM, or converted
/// to interleaved 16-bit signed samples.
class AudioFile {
public:
    /// How the samples are stored in the file.
    enum class Encoding {
        Pcm8,      // unsigned 8-bit, as WAV stores it
        Pcm16LE,   // signed 16-bit little-endian
        Other,     // anything else: only the converted read serves it
    };

    /// Opens the file; null (with a host log line) when it cannot be opened or decoded.
    static std::unique_ptr<AudioFile> open(const std::string& path);

    ~AudioFile();
    AudioFile(const AudioFile&) = delete;
    AudioFile& operator=(const AudioFile&) = delete;

    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }
    /// Length in frames, as the file's header states it.
    int64_t frames() const { return _frames; }
    Encoding encoding() const { return _encoding; }
    /// Bytes per sample of the stored data: 1 or 2 for PCM, 0 for Other.
    int bytesPerSample() const;

    /// Reads up to `bytes` bytes of the stored sample data (PCM files only) into `out`;
    /// returns the number of bytes read (fewer at the end of the data or on an error).
    int64_t readRaw(void* out, int64_t bytes);
    /// Reads up to `frames` frames converted to interleaved 16-bit samples into `out`
    /// (room for frames × channels samples); returns the frames read.
    int64_t readFrames16(int16_t* out, int64_t frames);
    /// Moves the read position to a frame. False when the file cannot seek there.
    bool seekFrame(int64_t frame);

private:
    AudioFile() = default;

    void* _file = nullptr;  // SNDFILE*
    int _channels = 0;
    int _sampleRate = 0;
    int64_t _frames = 0;
    Encoding _encoding = Encoding::Other;
};

}  // namespace host
