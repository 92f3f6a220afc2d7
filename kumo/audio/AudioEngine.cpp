/*
 * Forwards each audio call to the platform's shared ::AudioEngine, which lives outside this
 * namespace. On the way in, file names become full paths and volumes are brought into range; the
 * platform's answers come back unchanged. No pointer to the platform engine is kept: it is asked
 * for again at every call, so a call made after the platform engine was ended builds a new one.
 */
#include "kumo/audio/AudioEngine.h"

#include "kumo/audio/ios/AudioEngine.h"
#include "kumo/platform/FileUtils.h"

#include <string>

namespace KumoSound {

namespace {

// A null name is looked up as an empty one, because building a std::string from a null pointer is
// undefined.
std::string fullPath(const char* filePath) {
    return kumo::FileUtils::getInstance()->fullPathForFilename(filePath != nullptr ? filePath : "");
}

// Turns 1.5 into 1, -0.2 into 0 and leaves 0.3 alone.
float clampVolume(float volume) {
    // Written as a negated "less than" because a comparison with NaN is false: NaN lands here and
    // gives 1. With "volume >= 1.0f" it would slip through both tests and reach the platform.
    if (!(volume < 1.0f)) {
        return 1.0f;
    }
    if (volume <= 0.0f) {
        return 0.0f;
    }
    return volume;
}

::AudioEngine* platform() { return ::AudioEngine::sharedEngine(); }

}  // namespace

AudioEngine* AudioEngine::getInstance() {
    // Held through a pointer, so no destructor runs for it at program exit.
    static AudioEngine* instance = new AudioEngine();
    return instance;
}

AudioEngine::~AudioEngine() = default;

void AudioEngine::preloadBackgroundMusic(const char* filePath) {
    platform()->preloadBackgroundMusic(fullPath(filePath));
}

void AudioEngine::playBackgroundMusic(const char* filePath, bool loop) {
    platform()->playBackgroundMusic(fullPath(filePath), loop);
}

void AudioEngine::stopBackgroundMusic(bool releaseData) {
    (void)releaseData;
    platform()->stopBackgroundMusic();
}

void AudioEngine::pauseBackgroundMusic() { platform()->pauseBackgroundMusic(); }
void AudioEngine::resumeBackgroundMusic() { platform()->resumeBackgroundMusic(); }
void AudioEngine::rewindBackgroundMusic() { platform()->rewindBackgroundMusic(); }
bool AudioEngine::willPlayBackgroundMusic() { return platform()->willPlayBackgroundMusic(); }
bool AudioEngine::isBackgroundMusicPlaying() { return platform()->isBackgroundMusicPlaying(); }
float AudioEngine::getBackgroundMusicVolume() { return platform()->backgroundMusicVolume(); }

void AudioEngine::setBackgroundMusicVolume(float volume) {
    platform()->setBackgroundMusicVolume(clampVolume(volume));
}

float AudioEngine::getEffectsVolume() { return platform()->effectsVolume(); }
void AudioEngine::setEffectsVolume(float volume) { platform()->setEffectsVolume(clampVolume(volume)); }

// Pitch, pan and gain go on as given; unlike the two volumes they are not clamped here.
unsigned int AudioEngine::playEffect(const char* filePath, bool loop, float pitch, float pan, float gain) {
    return platform()->playEffect(fullPath(filePath), loop, pitch, pan, gain);
}

void AudioEngine::pauseEffect(unsigned int soundId) { platform()->pauseEffect(soundId); }
void AudioEngine::pauseAllEffects() { platform()->pauseAllEffects(); }
void AudioEngine::resumeEffect(unsigned int soundId) { platform()->resumeEffect(soundId); }
void AudioEngine::resumeAllEffects() { platform()->resumeAllEffects(); }
void AudioEngine::stopEffect(unsigned int soundId) { platform()->stopEffect(soundId); }
void AudioEngine::stopAllEffects() { platform()->stopAllEffects(); }
void AudioEngine::preloadEffect(const char* filePath) { platform()->preloadEffect(fullPath(filePath)); }
void AudioEngine::unloadEffect(const char* filePath) { platform()->unloadEffect(fullPath(filePath)); }

}  // namespace KumoSound
