#pragma once

#include "kumo/audio/ios/KSBufferLoadRequest.h"

#include <thread>
#include <vector>

class KSSoundEngine;

namespace kumo {
class Scheduler;
}  // namespace kumo

/// Loads a list of files into a sound engine's buffers on a thread of its own, moving the
/// engine's load progress from 0 to 1. When it is done, "kKSN_AsynchLoadComplete" is
/// posted on the main thread (the notification centre lives there).
class KSAsynchBufferLoader {
public:
    KSAsynchBufferLoader(std::vector<KSBufferLoadRequest> loadRequests, KSSoundEngine* soundEngine);
    /// Waits for the loading to end.
    ~KSAsynchBufferLoader();
    KSAsynchBufferLoader(const KSAsynchBufferLoader&) = delete;
    KSAsynchBufferLoader& operator=(const KSAsynchBufferLoader&) = delete;

    /// Starts the thread; call on the main thread.
    void start();
    void wait();

private:
    void main();

    std::vector<KSBufferLoadRequest> _loadRequests;
    KSSoundEngine* _soundEngine;
    kumo::Scheduler* _mainThread = nullptr;
    std::thread _thread;
};
