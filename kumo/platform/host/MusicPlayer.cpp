#include "kumo/platform/host/MusicPlayer.h"

#include "kumo/platform/host/AudioFile.h"
#include "kumo/platform/host/HostLog.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace host {

std::unique_ptr<MusicPlayer> MusicPlayer::create(const std::string& path) {
    ALCcontext* context = alcGetCurrentContext();
    if (context == nullptr) {
        log("no audio output for music file '%s'", path.c_str());
        return nullptr;
    }
    std::unique_ptr<AudioFile> file = AudioFile::open(path);
    if (!file) {
        return nullptr;
    }
    const int channels = file->channels();
    if (channels > 2) {
        log("music file '%s' has %d channels; at most 2 play", path.c_str(), channels);
        return nullptr;
    }
    const int64_t frames = file->frames();
    const int64_t bytesPerFrame = 2 * static_cast<int64_t>(channels);
    if (frames <= 0 || frames > std::numeric_limits<ALsizei>::max() / bytesPerFrame) {
        log("music file '%s' is empty or too long for one buffer", path.c_str());
        return nullptr;
    }
    std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
    const int64_t got = file->readFrames16(samples.data(), frames);
    if (got != frames) {
        log("short read of music file '%s': %lld of %lld frames", path.c_str(), static_cast<long long>(got),
            static_cast<long long>(frames));
        return nullptr;
    }

    std::unique_ptr<MusicPlayer> player(new MusicPlayer());
    player->_context = context;
    alGetError();
    alGenBuffers(1, &player->_buffer);
    if (alGetError() != AL_NO_ERROR) {
        player->_buffer = 0;
        return nullptr;
    }
    alBufferData(player->_buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples.data(),
                 static_cast<ALsizei>(frames * bytesPerFrame), file->sampleRate());
    alGenSources(1, &player->_source);
    if (alGetError() != AL_NO_ERROR) {
        player->_source = 0;
        return nullptr;
    }
    alSourcei(player->_source, AL_BUFFER, static_cast<ALint>(player->_buffer));
    // Music is not placed in space: it sits on the listener.
    alSourcei(player->_source, AL_SOURCE_RELATIVE, AL_TRUE);
    if (alGetError() != AL_NO_ERROR) {
        return nullptr;
    }
    player->_duration = static_cast<double>(frames) / file->sampleRate();
    return player;
}

MusicPlayer::~MusicPlayer() {
    // Names belong to their context: never delete them through another one.
    if (!ownsCurrentContext()) {
        return;
    }
    if (_source != 0) {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
    }
    if (_buffer != 0) {
        alDeleteBuffers(1, &_buffer);
    }
    alGetError();
}

bool MusicPlayer::ownsCurrentContext() const { return _context != nullptr && alcGetCurrentContext() == _context; }

int MusicPlayer::sourceState() const {
    if (!ownsCurrentContext()) {
        return AL_STOPPED;
    }
    ALint state = AL_INITIAL;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    return state;
}

bool MusicPlayer::play() {
    if (!ownsCurrentContext()) {
        return false;
    }
    alGetError();
    const int state = sourceState();
    if (state == AL_PLAYING) {
        return true;
    }
    if (!_running) {
        _loopsLeft = _numberOfLoops > 0 ? _numberOfLoops : 0;
    }
    alSourcei(_source, AL_LOOPING, _numberOfLoops < 0 ? AL_TRUE : AL_FALSE);
    alSourcef(_source, AL_GAIN, _volume);
    if (state != AL_PAUSED) {
        // A play that ran out unnoticed starts again from the top.
        const double start = _running ? 0.0 : _position;
        alSourcePlay(_source);
        if (start > 0.0) {
            alSourcef(_source, AL_SEC_OFFSET, static_cast<ALfloat>(start));
        }
    } else {
        alSourcePlay(_source);
    }
    _running = true;
    return alGetError() == AL_NO_ERROR;
}

void MusicPlayer::pause() {
    if (ownsCurrentContext() && sourceState() == AL_PLAYING) {
        alSourcePause(_source);
        alGetError();
    }
}

void MusicPlayer::stop() {
    _position = currentTime();
    _running = false;
    if (ownsCurrentContext()) {
        alSourceStop(_source);
        alGetError();
    }
}

bool MusicPlayer::isPlaying() const { return sourceState() == AL_PLAYING; }

double MusicPlayer::currentTime() const {
    const int state = sourceState();
    if (state != AL_PLAYING && state != AL_PAUSED) {
        return _position;
    }
    ALfloat offset = 0.0f;
    alGetSourcef(_source, AL_SEC_OFFSET, &offset);
    alGetError();
    return std::clamp(static_cast<double>(offset), 0.0, _duration);
}

void MusicPlayer::setCurrentTime(double seconds) {
    if (std::isnan(seconds)) {
        seconds = 0.0;
    }
    _position = std::clamp(seconds, 0.0, _duration);
    const int state = sourceState();
    if (state == AL_PLAYING || state == AL_PAUSED) {
        alSourcef(_source, AL_SEC_OFFSET, static_cast<ALfloat>(_position));
        alGetError();
    }
}

void MusicPlayer::setVolume(float volume) {
    _volume = std::isnan(volume) ? 0.0f : std::max(volume, 0.0f);
    if (ownsCurrentContext()) {
        alSourcef(_source, AL_GAIN, _volume);
        alGetError();
    }
}

void MusicPlayer::setNumberOfLoops(int loops) {
    _numberOfLoops = loops;
    _loopsLeft = loops > 0 ? loops : 0;
    if (ownsCurrentContext()) {
        alSourcei(_source, AL_LOOPING, loops < 0 ? AL_TRUE : AL_FALSE);
        alGetError();
    }
}

bool MusicPlayer::poll() {
    if (!_running || !ownsCurrentContext() || sourceState() != AL_STOPPED) {
        return false;
    }
    _position = 0.0;
    if (_loopsLeft > 0) {
        --_loopsLeft;
        alSourcePlay(_source);
        alGetError();
        return false;
    }
    _running = false;
    return true;
}

}  // namespace host
