#pragma once

#include "kumo/audio/ios/KSAudioInterruptProtocol.h"

#include <string>

class KSAudioManager;
class KSBufferManager;
class KSSoundEngine;
class KSSoundSource;

/// The platform half of the audio facade: background music to the audio manager,
/// effects to the sound engine through a buffer manager, everything in source group 0.
class AudioEngine : public KSAudioInterruptProtocol {
public:
    /// The shared instance, created on first use together with the audio stack.
    static AudioEngine* sharedEngine();
    /// Ends the shared instance and the audio manager.
    static void end();

    /// Throws std::logic_error ("Attempted to allocate a second instance of a singleton.")
    /// while the shared instance exists.
    AudioEngine();
    ~AudioEngine() override;
    AudioEngine(const AudioEngine&) = delete;
    AudioEngine& operator=(const AudioEngine&) = delete;

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

    unsigned int playEffect(const std::string& filePath, bool loop);
    /// The sound id, kKSSoundRefused when the file cannot be loaded, or the sound engine's
    /// refusal.
    unsigned int playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain);
    void stopEffect(unsigned int soundId);
    void pauseEffect(unsigned int soundId);
    void resumeEffect(unsigned int soundId);
    void pauseAllEffects();
    void resumeAllEffects();
    void stopAllEffects();
    void preloadEffect(const std::string& filePath);
    void unloadEffect(const std::string& filePath);

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    float backgroundMusicVolume();
    void setBackgroundMusicVolume(float volume);
    float effectsVolume();
    void setEffectsVolume(float volume);

    /// A held source with the file's buffer in group 0, or null.
    KSSoundSource* soundSourceForFile(const std::string& filePath);

    KSAudioManager* audioManager() const;
    KSSoundEngine* soundEngine() const;
    KSBufferManager* bufferManager() const;

private:
    bool mute_ = false;
    bool enabled_ = true;
};
