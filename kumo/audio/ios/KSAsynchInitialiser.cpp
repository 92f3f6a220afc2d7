#include "kumo/audio/ios/KSAsynchInitialiser.h"

#include "kumo/audio/ios/KSAudioManager.h"
#include "kumo/foundation/Director.h"

KSAsynchInitialiser::~KSAsynchInitialiser() { wait(); }

void KSAsynchInitialiser::start() {
    // Taken here, on the main thread: this thread must not create the director.
    _mainThread = kumo::Director::getInstance()->getScheduler();
    _thread = std::thread([this] { main(); });
}

void KSAsynchInitialiser::wait() {
    if (_thread.joinable()) {
        _thread.join();
    }
}

void KSAsynchInitialiser::main() { KSAudioManager::sharedManagerAnnouncedOn(_mainThread); }
