/*
 * Keeps the state of a simulated audio session: category, active flag and the values tests set to
 * steer it. Each method that touches this state holds the session's mutex for its whole body, so
 * calls from several threads see whole updates. No sound device is touched here; callers act on
 * the answers.
 */
#include "kumo/platform/host/AudioSession.h"

namespace host {

AudioSession& AudioSession::shared() {
    static AudioSession session;
    return session;
}

bool AudioSession::setCategory(const std::string& category) {
    if (category != kCategoryAmbient && category != kCategorySoloAmbient && category != kCategoryPlayback &&
        category != kCategoryPlayAndRecord) {
        return false;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    _category = category;
    return true;
}

std::string AudioSession::category() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _category;
}

bool AudioSession::setActive(bool active) {
    std::lock_guard<std::mutex> lock(_mutex);
    // The attempt is counted before a pending failure is used up, so failed tries count too. After
    // `setActivationFailures(2)` two activations return false, the third succeeds, and the count
    // has grown by 3. A failed try leaves the active flag as it was.
    if (active) {
        ++_activationAttempts;
        if (_activationFailures > 0) {
            --_activationFailures;
            return false;
        }
    }
    _active = active;
    return true;
}

bool AudioSession::isActive() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _active;
}

bool AudioSession::isOtherAudioPlaying() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _otherAudioPlaying;
}

std::string AudioSession::audioRoute() const { return "Speaker"; }

void AudioSession::setOtherAudioPlaying(bool playing) {
    std::lock_guard<std::mutex> lock(_mutex);
    _otherAudioPlaying = playing;
}

void AudioSession::setActivationFailures(int count) {
    std::lock_guard<std::mutex> lock(_mutex);
    // A negative count means no failures.
    _activationFailures = count < 0 ? 0 : count;
}

int AudioSession::activationAttempts() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _activationAttempts;
}

void AudioSession::reset() {
    std::lock_guard<std::mutex> lock(_mutex);
    _category = kCategorySoloAmbient;
    _active = false;
    _otherAudioPlaying = false;
    _activationFailures = 0;
    _activationAttempts = 0;
}

}  // namespace host
