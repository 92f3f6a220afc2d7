#pragma once
// Receives the motion manager's accelerometer samples, turns them into the axes of the
// interface's current orientation and dispatches each as an acceleration event through the
// director's event dispatcher. Main thread only.

#include <memory>

namespace host {
class MotionManager;
struct AccelerometerData;
}

namespace kumo {

class Acceleration;

class KMAccelerometerDispatcher {
public:
    /// The shared dispatcher, created on first use (the name is spelled as callers know it).
    static KMAccelerometerDispatcher* sharedAccelerometerDispather();

    KMAccelerometerDispatcher();
    /// Clears the shared reference when it is this dispatcher.
    ~KMAccelerometerDispatcher();
    KMAccelerometerDispatcher(const KMAccelerometerDispatcher&) = delete;
    KMAccelerometerDispatcher& operator=(const KMAccelerometerDispatcher&) = delete;

    /// Starts (again, when already on) or stops the motion manager's updates; samples arrive
    /// on the main thread, where updates are started.
    void setAccelerometerEnabled(bool isEnabled);
    /// Seconds between samples.
    void setAccelerometerInterval(float interval);

    /// One sample (null: zero acceleration and time). An orientation the phone does not have
    /// is an internal-consistency failure, "unknow orientation".
    void accelerometer(const host::AccelerometerData* data);

    host::MotionManager* getMotionManager() const { return _motionManager.get(); }
    const Acceleration* getAcceleration() const { return _acceleration; }

private:
    Acceleration* _acceleration = nullptr;
    std::unique_ptr<host::MotionManager> _motionManager;
};

}  // namespace kumo
