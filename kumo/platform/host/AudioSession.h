#pragma once

#include <mutex>
#include <string>

namespace host {

/// The application's audio session (what AVAudioSession is on the phone): its category and
/// whether it is active. No other application plays here; tests say that one does, and
/// that activation fails a number of times, to drive the interruption paths.
class AudioSession {
public:
    static constexpr const char* kCategoryAmbient = "AVAudioSessionCategoryAmbient";
    static constexpr const char* kCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
    static constexpr const char* kCategoryPlayback = "AVAudioSessionCategoryPlayback";
    static constexpr const char* kCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

    /// The process-wide session.
    static AudioSession& shared();

    /// Sets the category; false (nothing changed) for a name that is not one of the four.
    bool setCategory(const std::string& category);
    /// The category; SoloAmbient until one is set, as on the phone.
    std::string category() const;

    /// Activates or deactivates the session. Activation fails while failures are pending
    /// (each failed try uses one up); deactivation always succeeds.
    bool setActive(bool active);
    bool isActive() const;

    /// Whether another application plays audio.
    bool isOtherAudioPlaying() const;
    /// The current audio route; "Speaker" here.
    std::string audioRoute() const;

    // For tests.
    void setOtherAudioPlaying(bool playing);
    /// The next `count` activations fail.
    void setActivationFailures(int count);
    /// Number of activation attempts since the last reset.
    int activationAttempts() const;
    /// Back to a fresh session.
    void reset();

private:
    mutable std::mutex _mutex;
    std::string _category = kCategorySoloAmbient;
    bool _active = false;
    bool _otherAudioPlaying = false;
    int _activationFailures = 0;
    int _activationAttempts = 0;
};

}  // namespace host
