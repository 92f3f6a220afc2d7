/*
 * Splits the platform audio calls between the shared KSAudioManager, which plays the music, and
 * its KSSoundEngine, which plays effects from buffers that a KSBufferManager finds by file name.
 * Pointers to all three are file statics, filled by the constructor and cleared by end() or the
 * destructor, so the playing methods need a living engine. The manager owns the sound engine; the
 * buffer manager belongs to this file. An effect goes from file name to buffer number to a played
 * sound, whose id the caller uses to stop, pause or resume it.
 */
#include "kumo/audio/ios/AudioEngine.h"

#include "kumo/audio/ios/KSAudioManager.h"
#include "kumo/audio/ios/KSBufferManager.h"
#include "kumo/audio/ios/KSLongAudioSource.h"
#include "kumo/audio/ios/KSSoundEngine.h"
#include "kumo/audio/ios/KSSoundSource.h"

#include <mutex>
#include <stdexcept>

namespace {

// Recursive because sharedEngine() and end() hold it while the constructor or destructor takes it
// again. It guards creation and teardown; the playing methods do not take it.
std::recursive_mutex s_classLock;
AudioEngine* s_sharedEngine = nullptr;
KSAudioManager* s_audioManager = nullptr;
KSSoundEngine* s_soundEngine = nullptr;
KSBufferManager* s_bufferManager = nullptr;

}  // namespace

AudioEngine* AudioEngine::sharedEngine() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (s_sharedEngine == nullptr) {
        // The static is still null while the constructor runs, which is what lets its check for a
        // second instance pass.
        s_sharedEngine = new AudioEngine();
    }
    return s_sharedEngine;
}

void AudioEngine::end() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    s_audioManager = nullptr;
    // The buffers' ids die with the engine the manager owns.
    delete s_bufferManager;
    // The buffer manager goes before KSAudioManager::end(), since it works on the sound engine
    // that the manager owns.
    s_bufferManager = nullptr;
    KSAudioManager::end();
    AudioEngine* engine = s_sharedEngine;
    // Cleared before the delete: the destructor then finds null and clears the remaining statics,
    // s_soundEngine among them.
    s_sharedEngine = nullptr;
    delete engine;
}

AudioEngine::AudioEngine() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (s_sharedEngine != nullptr) {
        throw std::logic_error("Attempted to allocate a second instance of a singleton.");
    }
    // Creates the manager if there is none yet; if another thread is creating it at this moment,
    // the call waits for that to end.
    s_audioManager = KSAudioManager::sharedManager();
    s_soundEngine = s_audioManager->soundEngine();
    // An engine built directly, not through sharedEngine(), may have left a buffer manager here.
    delete s_bufferManager;
    s_bufferManager = new KSBufferManager(s_soundEngine);
    mute_ = false;
    enabled_ = true;
}

AudioEngine::~AudioEngine() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    // The statics are cleared by the shared engine or when no shared one exists. A directly built
    // engine that dies while a shared one is in use leaves them alone, as they now serve the
    // shared one.
    if (s_sharedEngine == this || s_sharedEngine == nullptr) {
        s_audioManager = nullptr;
        s_soundEngine = nullptr;
        delete s_bufferManager;
        s_bufferManager = nullptr;
    }
}

KSAudioManager* AudioEngine::audioManager() const { return s_audioManager; }
KSSoundEngine* AudioEngine::soundEngine() const { return s_soundEngine; }
KSBufferManager* AudioEngine::bufferManager() const { return s_bufferManager; }

void AudioEngine::preloadBackgroundMusic(const std::string& filePath) {
    s_audioManager->preloadBackgroundMusic(filePath);
}

// Without a loop argument the music repeats.
void AudioEngine::playBackgroundMusic(const std::string& filePath) { playBackgroundMusic(filePath, true); }

void AudioEngine::playBackgroundMusic(const std::string& filePath, bool loop) {
    s_audioManager->playBackgroundMusic(filePath, loop);
}

void AudioEngine::stopBackgroundMusic() { s_audioManager->stopBackgroundMusic(); }
void AudioEngine::pauseBackgroundMusic() { s_audioManager->pauseBackgroundMusic(); }
void AudioEngine::resumeBackgroundMusic() { s_audioManager->resumeBackgroundMusic(); }
void AudioEngine::rewindBackgroundMusic() { s_audioManager->rewindBackgroundMusic(); }
bool AudioEngine::isBackgroundMusicPlaying() { return s_audioManager->isBackgroundMusicPlaying(); }
bool AudioEngine::willPlayBackgroundMusic() { return s_audioManager->willPlayBackgroundMusic(); }

unsigned int AudioEngine::playEffect(const std::string& filePath, bool loop) {
    // Neutral values: normal pitch, centred, full gain.
    return playEffect(filePath, loop, 1.0f, 0.0f, 1.0f);
}

unsigned int AudioEngine::playEffect(const std::string& filePath, bool loop, float pitch, float pan, float gain) {
    // This number names the file's buffer, not the playing sound. The id returned below names this
    // one play and is what stopEffect and its like expect.
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) {
        return kKSSoundRefused;
    }
    return s_soundEngine->playSound(soundId, 0, pitch, pan, gain, loop);
}

void AudioEngine::stopEffect(unsigned int soundId) { s_soundEngine->stopSound(soundId); }
void AudioEngine::pauseEffect(unsigned int soundId) { s_soundEngine->pauseSound(soundId); }
void AudioEngine::resumeEffect(unsigned int soundId) { s_soundEngine->resumeSound(soundId); }
void AudioEngine::pauseAllEffects() { s_soundEngine->pauseAllSounds(); }
void AudioEngine::resumeAllEffects() { s_soundEngine->resumeAllSounds(); }
void AudioEngine::stopAllEffects() { s_soundEngine->stopAllSounds(); }

// The buffer number is dropped, so a file that cannot be loaded shows only when playEffect is
// refused.
void AudioEngine::preloadEffect(const std::string& filePath) { s_bufferManager->bufferForFile(filePath, true); }

void AudioEngine::unloadEffect(const std::string& filePath) { s_bufferManager->releaseBufferForFile(filePath); }

void AudioEngine::setMute(bool mute) {
    if (mute == mute_) {
        return;
    }
    // Only a change is passed on; the manager hands it to the sound engine and both music
    // channels.
    mute_ = mute;
    s_audioManager->setMute(mute);
}

void AudioEngine::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    s_audioManager->setEnabled(enabled);
}

float AudioEngine::backgroundMusicVolume() { return s_audioManager->backgroundMusic()->volume(); }

void AudioEngine::setBackgroundMusicVolume(float volume) { s_audioManager->backgroundMusic()->setVolume(volume); }

// The effects volume is the sound engine's master gain, separate from the gain given to a single
// play.
float AudioEngine::effectsVolume() { return s_soundEngine->masterGain(); }

void AudioEngine::setEffectsVolume(float volume) { s_soundEngine->setMasterGain(volume); }

KSSoundSource* AudioEngine::soundSourceForFile(const std::string& filePath) {
    // The file is loaded first if needed; -1 means there is no buffer to attach, hence null.
    const int soundId = s_bufferManager->bufferForFile(filePath, true);
    if (soundId == -1) {
        return nullptr;
    }
    return s_soundEngine->soundSourceForSound(soundId, 0);
}
