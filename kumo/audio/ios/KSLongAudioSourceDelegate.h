#pragma once

class KSLongAudioSource;

/// Told about a long audio source; both calls are optional.
class KSLongAudioSourceDelegate {
public:
    virtual ~KSLongAudioSourceDelegate() = default;
    virtual void ksAudioSourceDidFinishPlaying(KSLongAudioSource* audioSource) { (void)audioSource; }
    virtual void ksAudioSourceFileDidChange(KSLongAudioSource* audioSource) { (void)audioSource; }
};
