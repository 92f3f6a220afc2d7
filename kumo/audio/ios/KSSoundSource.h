#pragma once

#include "kumo/audio/ios/KSAudioInterruptProtocol.h"
#include "kumo/audio/ios/KSAudioTransportProtocol.h"
#include "kumo/foundation/Ref.h"

#include <AL/al.h>

class KSSoundEngine;

/// One source of the sound engine held for a caller who drives it directly. While the
/// object lives, the engine hands the source to no play.
class KSSoundSource : public kumo::Ref, public KSAudioTransportProtocol, public KSAudioInterruptProtocol {
public:
    KSSoundSource(ALuint sourceId, int sourceIndex, KSSoundEngine* engine);
    ~KSSoundSource() override;

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    float pitch();
    void setPitch(float pitch);
    float gain();
    void setGain(float gain);
    float pan();
    void setPan(float pan);
    bool looping();
    void setLooping(bool looping);
    bool isPlaying();
    int soundId() const { return _soundId; }
    /// Attaches another buffer of the engine.
    void setSoundId(int soundId);
    float durationInSeconds() const;

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;
    int lastError() const { return lastError_; }

    ALuint sourceId() const { return _sourceId; }
    unsigned int sourceIndex() const { return _sourceIndex; }
    void _setSoundIdField(int soundId) { _soundId = soundId; }

private:
    bool recordError();

    int lastError_ = 0;
    ALuint _sourceId;
    unsigned int _sourceIndex;
    KSSoundEngine* _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool enabled_ = true;
    bool mute_ = false;
};
