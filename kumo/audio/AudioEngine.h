#pragma once

namespace KumoSound {

/// The engine's one audio interface: background music (one long track at a time) and
/// sound effects (short sounds, many at once, each play giving a sound id). File names are
/// resolved through the file-access search paths. The first call that reaches the
/// platform brings the whole audio stack up.
class AudioEngine {
public:
    /// The facade, created on first use and kept for the whole run.
    static AudioEngine* getInstance();

    virtual ~AudioEngine();

    virtual void preloadBackgroundMusic(const char* filePath);
    virtual void playBackgroundMusic(const char* filePath, bool loop);
    /// The flag is ignored: the music is always kept.
    virtual void stopBackgroundMusic(bool releaseData);
    virtual void pauseBackgroundMusic();
    virtual void resumeBackgroundMusic();
    virtual void rewindBackgroundMusic();
    virtual bool willPlayBackgroundMusic();
    virtual bool isBackgroundMusicPlaying();
    virtual float getBackgroundMusicVolume();
    /// Clamped to 0..1 (a NaN counts as 1).
    virtual void setBackgroundMusicVolume(float volume);
    virtual float getEffectsVolume();
    /// Clamped to 0..1 (a NaN counts as 1).
    virtual void setEffectsVolume(float volume);
    /// The sound id, or 0xFEEDBAB (refused, also for a file that cannot be loaded) or
    /// 0xFEEDFAC (no source).
    virtual unsigned int playEffect(const char* filePath, bool loop, float pitch, float pan, float gain);
    virtual void pauseEffect(unsigned int soundId);
    virtual void pauseAllEffects();
    virtual void resumeEffect(unsigned int soundId);
    virtual void resumeAllEffects();
    virtual void stopEffect(unsigned int soundId);
    virtual void stopAllEffects();
    virtual void preloadEffect(const char* filePath);
    virtual void unloadEffect(const char* filePath);

protected:
    AudioEngine() = default;
};

}  // namespace KumoSound
