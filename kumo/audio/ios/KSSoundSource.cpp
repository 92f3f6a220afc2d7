/*
 * Controls one OpenAL source that the engine has set aside for a caller. Playback and settings go
 * straight to that source, while attaching a buffer and asking for its duration go through the
 * engine, which keeps the buffer table. The engine is used until the destructor has run, so it
 * must outlive the object. Calls store the OpenAL error they find in lastError_.
 */
#include "kumo/audio/ios/KSSoundSource.h"

#include "kumo/audio/ios/KSSoundEngine.h"
#include "kumo/foundation/NotificationCenter.h"

#include <AL/alc.h>

KSSoundSource::KSSoundSource(ALuint sourceId, int sourceIndex, KSSoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(static_cast<unsigned int>(sourceIndex)), _engine(engine) {
    enabled_ = true;
    mute_ = false;
    alGetSourcef(_sourceId, AL_GAIN, &_preMuteGain);
    recordError();
}

// Unlocks the slot in its source group, so that plays can use the source again.
KSSoundSource::~KSSoundSource() { _engine->_soundSourcePreRelease(this); }

// Reading the error also clears it, which is why play, pause, stop and rewind drop an older one
// before they act.
bool KSSoundSource::recordError() {
    lastError_ = alGetError();
    return lastError_ == AL_NO_ERROR;
}

bool KSSoundSource::play() {
    if (!enabled_) {
        return false;
    }
    alGetError();
    alSourcePlay(_sourceId);
    if (!recordError()) {
        if (alcGetCurrentContext() == nullptr) {
            kumo::__NotificationCenter::getInstance()->postNotification(kKSN_BadAlContext, nullptr);
        }
        return false;
    }
    return true;
}

bool KSSoundSource::pause() {
    alGetError();
    alSourcePause(_sourceId);
    return recordError();
}

bool KSSoundSource::stop() {
    alGetError();
    alSourceStop(_sourceId);
    return recordError();
}

bool KSSoundSource::rewind() {
    alGetError();
    alSourceRewind(_sourceId);
    return recordError();
}

float KSSoundSource::pitch() {
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    recordError();
    return value;
}

void KSSoundSource::setPitch(float pitch) {
    alSourcef(_sourceId, AL_PITCH, pitch);
    recordError();
}

float KSSoundSource::gain() {
    // A muted source has gain 0 in OpenAL, so the value to be restored is reported.
    if (mute_) {
        return _preMuteGain;
    }
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    recordError();
    return value;
}

void KSSoundSource::setGain(float gain) {
    if (mute_) {
        _preMuteGain = gain;
        return;
    }
    alSourcef(_sourceId, AL_GAIN, gain);
    recordError();
}

float KSSoundSource::pan() {
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    recordError();
    return x;
}

void KSSoundSource::setPan(float pan) {
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    recordError();
}

bool KSSoundSource::looping() {
    ALint value = AL_FALSE;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    recordError();
    return value != AL_FALSE;
}

void KSSoundSource::setLooping(bool looping) {
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    recordError();
}

bool KSSoundSource::isPlaying() {
    ALint state = AL_INITIAL;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    recordError();
    return state == AL_PLAYING;
}

// Stops the source if it is playing. If the buffer cannot be attached, the object keeps its
// previous sound id.
void KSSoundSource::setSoundId(int soundId) { _engine->_soundSourceAttachToBuffer(this, soundId); }

// Gives -1 when the buffer is not loaded.
float KSSoundSource::durationInSeconds() const { return _engine->bufferDurationInSeconds(_soundId); }

void KSSoundSource::setMute(bool mute) {
    if (mute == mute_) {
        return;
    }
    if (mute) {
        // The flag is set last, because setGain on a muted source only stores its value: the 0
        // would replace the remembered gain and never reach OpenAL. Unmuting clears the flag first
        // for the same reason.
        _preMuteGain = gain();
        setGain(0.0f);
        mute_ = true;
    } else {
        mute_ = false;
        setGain(_preMuteGain);
    }
}

void KSSoundSource::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    // play refuses while this is false. Enabling again does not restart the sound.
    enabled_ = enabled;
    if (!enabled) {
        stop();
    }
}
