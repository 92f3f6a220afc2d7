#pragma once

#include <thread>

namespace kumo {
class Scheduler;
}  // namespace kumo

/// Creates the shared audio manager on a thread of its own, so that opening the audio
/// device does not hold up the main thread. The notification centre is the main thread's:
/// the manager starts observing, and "kKSN_AudioManagerInitialised" is posted, at the
/// main thread's next frame.
class KSAsynchInitialiser {
public:
    KSAsynchInitialiser() = default;
    /// Waits for the start to end.
    ~KSAsynchInitialiser();
    KSAsynchInitialiser(const KSAsynchInitialiser&) = delete;
    KSAsynchInitialiser& operator=(const KSAsynchInitialiser&) = delete;

    /// Starts the thread; call on the main thread.
    void start();
    void wait();

private:
    void main();

    kumo::Scheduler* _mainThread = nullptr;
    std::thread _thread;
};
