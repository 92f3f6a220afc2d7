/*
 * Gives each loaded file path one integer id and has the sound engine load or unload that id. An
 * id is held by a loaded file or waits on the free stack, so two loaded files never share one.
 */
#include "kumo/audio/ios/KSBufferManager.h"

#include "kumo/audio/ios/KSSoundEngine.h"

KSBufferManager::KSBufferManager(KSSoundEngine* engine) : soundEngine(engine) { loadedBuffers.reserve(64); }

int KSBufferManager::bufferForFile(const std::string& filePath, bool create) {
    if (auto found = loadedBuffers.find(filePath); found != loadedBuffers.end()) {
        return found->second;
    }
    if (!create) {
        return -1;
    }
    int soundId = 0;
    if (!freedBuffers.empty()) {
        soundId = freedBuffers.back();
        freedBuffers.pop_back();
    } else {
        soundId = nextBufferId++;
    }
    if (soundEngine->loadBuffer(soundId, filePath)) {
        loadedBuffers[filePath] = soundId;
        return soundId;
    }
    // With ids 0 and 1 in use, a failed load takes 2 and returns it here, so the next file tries 2
    // again.
    freedBuffers.push_back(soundId);
    return -1;
}

void KSBufferManager::releaseBufferForFile(const std::string& filePath) {
    const int soundId = bufferForFile(filePath, false);
    if (soundId == -1) {
        return;
    }
    soundEngine->unloadBuffer(soundId);
    loadedBuffers.erase(filePath);
    freedBuffers.push_back(soundId);
}
