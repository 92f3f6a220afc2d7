#pragma once
// The CPU time another process (the X server) has used so far, read from
// /proc/PID/schedstat, whose first field counts nanoseconds on a CPU.

#include <cstdint>
#include <fstream>
#include <string>

namespace framebench {

/// Nanoseconds of CPU `pid` has used; -1 when it cannot be read (no such process).
inline std::int64_t processCpuNanoseconds(long pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
    long long nanoseconds = -1;
    if (!(stat >> nanoseconds)) {
        return -1;
    }
    return nanoseconds;
}

/// Measures another process's CPU time over a run of frames.
class ServerCpu {
public:
    explicit ServerCpu(long pid) : _pid(pid) {}

    bool watching() const { return _pid > 0; }
    /// The first frame measured begins.
    void start() {
        if (watching()) {
            _start = processCpuNanoseconds(_pid);
        }
    }
    /// `frames` frames after start() have ended: the milliseconds a frame, or -1.
    double millisecondsPerFrame(std::int64_t frames) const {
        if (!watching() || _start < 0 || frames <= 0) {
            return -1;
        }
        const std::int64_t now = processCpuNanoseconds(_pid);
        return now < 0 ? -1 : static_cast<double>(now - _start) / 1e6 / static_cast<double>(frames);
    }

private:
    long _pid;
    std::int64_t _start = -1;
};

}  // namespace framebench
