/*
 * Keeps the playback state of one movie and reports changes to its observers, without decoding any
 * video. A play request is answered with a playback error before play() returns, while pause() and
 * stop() post a state change only when they really change the state. Observers are held as plain
 * pointers that the player does not delete, so each must be removed before it is destroyed.
 */
#include "kumo/platform/host/MoviePlayer.h"

#include "kumo/platform/host/HostLog.h"
#include "kumo/platform/host/Paths.h"

#include <algorithm>
#include <utility>

namespace host {

MoviePlayer::MoviePlayer(std::string contentURL) : contentURL_(std::move(contentURL)) {}

void MoviePlayer::setFullscreen(bool fullscreen, bool /*animated*/) { fullscreen_ = fullscreen; }

void MoviePlayer::setCurrentPlaybackTime(double seconds) { currentTime_ = std::max(seconds, 0.0); }

void MoviePlayer::play() {
    std::string error;
    // A streaming source is not looked for on disk, so it gets the second message.
    if (sourceType_ != SourceType::Streaming && !Paths::fileExistsAtPath(contentURL_)) {
        error = "no movie file at " + contentURL_;
    } else {
        error = "this platform has no video decoder; " + contentURL_ + " cannot play";
    }
    log("MoviePlayer: %s", error.c_str());
    postFinish(FinishReason::PlaybackError, error);
}

void MoviePlayer::pause() {
    if (state_ == PlaybackState::Playing) {
        setPlaybackState(PlaybackState::Paused);
    }
}

void MoviePlayer::stop() {
    if (state_ != PlaybackState::Stopped) {
        setPlaybackState(PlaybackState::Stopped);
    }
}

void MoviePlayer::setPlaybackState(PlaybackState state) {
    // Set before the post, so observers that query the player see the new state.
    state_ = state;
    postStateChange();
}

void MoviePlayer::addObserver(Observer* observer) {
    if (observer != nullptr && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void MoviePlayer::removeObserver(Observer* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void MoviePlayer::postStateChange() {
    // Observers may add or remove others during a call, which would upset a loop over the live
    // list. The copy is walked instead, and the lookup skips those removed meanwhile; those added
    // wait for the next post.
    const std::vector<Observer*> snapshot = observers_;
    for (Observer* observer : snapshot) {
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) {
            observer->playbackStateDidChange(*this);
        }
    }
}

void MoviePlayer::postFinish(FinishReason reason, const std::string& error) {
    const std::vector<Observer*> snapshot = observers_;
    for (Observer* observer : snapshot) {
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) {
            observer->playbackDidFinish(*this, reason, error);
        }
    }
}

}  // namespace host
