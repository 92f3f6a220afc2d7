#pragma once

#include <functional>

namespace host {

/// One accelerometer sample, in g, with the time it was taken in seconds.
struct AccelerometerData {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double timestamp = 0.0;
};

/// What Core Motion's motion manager is on the phone. There is no sensor here: the manager
/// keeps and logs what it was asked (updates on or off, their interval), and samples reach the
/// handler only when a test or a script delivers them. Main thread only.
class MotionManager {
public:
    /// Receives each sample; null stands for a sample the sensor could not give.
    using Handler = std::function<void(const AccelerometerData*)>;

    /// Starts (or restarts) the updates; samples go to `handler` from now on.
    void startAccelerometerUpdates(Handler handler);
    /// Stops the updates; the handler is dropped.
    void stopAccelerometerUpdates();
    bool isAccelerometerActive() const { return _active; }
    /// How many times updates were started.
    int startCount() const { return _startCount; }

    void setAccelerometerUpdateInterval(double seconds);
    /// Seconds between samples; 0.01 until set, as on the phone.
    double accelerometerUpdateInterval() const { return _interval; }

    /// Hands one sample (or null) to the handler while the updates run; false when they do not.
    bool deliver(const AccelerometerData* sample);

private:
    Handler _handler;
    bool _active = false;
    int _startCount = 0;
    double _interval = 0.01;
};

}  // namespace host
