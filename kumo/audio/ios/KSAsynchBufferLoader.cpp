/*
 * Loads the requested files one after another on a second thread and reports progress through the
 * sound engine. start() comes first, and the engine must outlive the thread.
 */
#include "kumo/audio/ios/KSAsynchBufferLoader.h"

#include "kumo/audio/ios/KSSoundEngine.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/foundation/Scheduler.h"

KSAsynchBufferLoader::KSAsynchBufferLoader(std::vector<KSBufferLoadRequest> loadRequests, KSSoundEngine* soundEngine)
    : _loadRequests(std::move(loadRequests)), _soundEngine(soundEngine) {}

// Joining is required: destroying a joinable std::thread ends the program, and main() still uses
// the members.
KSAsynchBufferLoader::~KSAsynchBufferLoader() { wait(); }

void KSAsynchBufferLoader::start() {
    // Taken here, on the main thread: the loader's thread must not create the director.
    _mainThread = kumo::Director::getInstance()->getScheduler();
    _thread = std::thread([this] { main(); });
}

void KSAsynchBufferLoader::wait() {
    if (_thread.joinable()) {
        _thread.join();
    }
}

void KSAsynchBufferLoader::main() {
    _soundEngine->setAsynchLoadProgress(0.0f);
    // Four files give steps of 0.25; an empty list would divide by zero.
    const float step = _loadRequests.empty() ? 0.0f : 1.0f / static_cast<float>(_loadRequests.size());
    for (const KSBufferLoadRequest& request : _loadRequests) {
        _soundEngine->loadBuffer(request.soundId, request.filePath);
        _soundEngine->setAsynchLoadProgress(_soundEngine->asynchLoadProgress() + step);
    }
    // Set outright, since rounded steps may not add up to exactly 1 and an empty list adds none.
    _soundEngine->setAsynchLoadProgress(1.0f);
    // The function captures nothing, so it may run after this loader is gone.
    _mainThread->performFunctionInKumoThread(
        [] { kumo::__NotificationCenter::getInstance()->postNotification(kKSN_AsynchLoadComplete, nullptr); });
}
