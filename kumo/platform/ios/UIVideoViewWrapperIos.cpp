/*
 * Drives a movie player and a plain view placed over the GL view, and turns the player's
 * notifications into events for the widget. setURL builds both; until then the playback calls do
 * nothing, while the frame and the keep-ratio choice are remembered and applied to the next
 * player. The player and its view are created and released together, so a check of moviePlayer_
 * also vouches for playerView_. Notifications arrive through the observer methods, which hand them
 * to videoFinished and playStateChange.
 */
#include "kumo/platform/ios/UIVideoViewWrapperIos.h"

#include "kumo/audio/ios/KSUtilities.h"
#include "kumo/foundation/Director.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/ios/KMEAGLView.h"

using host::MoviePlayer;

namespace {

// The EAGL view of the director's GL view, or null.
KMView* eaglView() {
    // Null stands for two cases: there is no GL view, or it has no EAGL view that is a KMView.
    kumo::GLView* glView = kumo::Director::getInstance()->getOpenGLView();
    return glView != nullptr ? dynamic_cast<KMView*>(glView->getEAGLView()) : nullptr;
}

}  // namespace

UIVideoViewWrapperIos* UIVideoViewWrapperIos::create(UIVideoViewWrapperDelegate* videoPlayer) {
    auto* wrapper = new UIVideoViewWrapperIos(videoPlayer);
    wrapper->autorelease();
    return wrapper;
}

UIVideoViewWrapperIos::UIVideoViewWrapperIos(UIVideoViewWrapperDelegate* videoPlayer) : videoPlayer_(videoPlayer) {}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos() {
    if (moviePlayer_) {
        releasePlayer();
        videoPlayer_ = nullptr;
    }
}

void UIVideoViewWrapperIos::releasePlayer() {
    // Observation ends before stop, so that stopping a player being replaced or destroyed does not
    // reach the widget as a STOPPED event.
    moviePlayer_->removeObserver(this);
    moviePlayer_->stop();
    playerView_->removeFromSuperview();
    // Balances the retain in setURL; the superview has already dropped its own reference.
    playerView_->release();
    playerView_ = nullptr;
    moviePlayer_.reset();
}

void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height) {
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    if (moviePlayer_) {
        applyFrame();
    }
}

void UIVideoViewWrapperIos::applyFrame() {
    playerView_->setFrame(CGRectMake(left_, top_, width_, height_));
}

// Without a player the request is dropped, not kept for the next setURL.
void UIVideoViewWrapperIos::setFullScreenEnabled(bool enabled) {
    if (moviePlayer_) {
        moviePlayer_->setFullscreen(enabled, true);
    }
}

bool UIVideoViewWrapperIos::isFullScreenEnabled() const { return moviePlayer_ && moviePlayer_->isFullscreen(); }

void UIVideoViewWrapperIos::setURL(int sourceType, const std::string& url) {
    // The old player goes first, because the code below overwrites moviePlayer_ and playerView_,
    // and the old view would stay retained and in the view tree.
    if (moviePlayer_) {
        releasePlayer();
    }
    if (sourceType == SOURCE_URL) {
        moviePlayer_ = std::make_unique<MoviePlayer>(url);
        moviePlayer_->setMovieSourceType(MoviePlayer::SourceType::Streaming);
    } else {
        // Every source type other than SOURCE_URL lands here, as a file.
        moviePlayer_ = std::make_unique<MoviePlayer>(fullPathFromRelativePath(url));
        moviePlayer_->setMovieSourceType(MoviePlayer::SourceType::File);
    }
    moviePlayer_->setAllowsAirPlay(false);
    moviePlayer_->setControlStyle(MoviePlayer::ControlStyle::Embedded);
    moviePlayer_->setScalingMode(keepRatioEnabled_ ? MoviePlayer::ScalingMode::AspectFit
                                                   : MoviePlayer::ScalingMode::Fill);
    playerView_ = KMView::viewWithFrame(CGRectMake(left_, top_, width_, height_));
    playerView_->retain();
    // Without an EAGL view the player view is still created and retained but belongs to no tree,
    // so the other methods can use it as usual.
    if (KMView* view = eaglView()) {
        view->addSubview(playerView_);
    }
    // Observing starts once the player is set up, so the settings above send the widget nothing.
    moviePlayer_->addObserver(this);
}

void UIVideoViewWrapperIos::seekTo(float seconds) {
    if (moviePlayer_) {
        moviePlayer_->setCurrentPlaybackTime(seconds);
    }
}

void UIVideoViewWrapperIos::setVisible(bool visible) {
    // The flag goes to the view's hidden property as it is: true hides the view.
    if (moviePlayer_) {
        playerView_->setHidden(visible);
    }
}

void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled) {
    keepRatioEnabled_ = enabled;
    if (moviePlayer_) {
        moviePlayer_->setScalingMode(enabled ? MoviePlayer::ScalingMode::AspectFit : MoviePlayer::ScalingMode::Fill);
    }
}

void UIVideoViewWrapperIos::play() {
    if (moviePlayer_) {
        applyFrame();
        moviePlayer_->play();
    }
}

void UIVideoViewWrapperIos::pause() {
    if (moviePlayer_) {
        moviePlayer_->pause();
    }
}

void UIVideoViewWrapperIos::resume() {
    // Only a paused player continues; a stopped one has to be started with play.
    if (moviePlayer_ && moviePlayer_->playbackState() == MoviePlayer::PlaybackState::Paused) {
        moviePlayer_->play();
    }
}

void UIVideoViewWrapperIos::stop() {
    if (moviePlayer_) {
        moviePlayer_->stop();
    }
}

void UIVideoViewWrapperIos::videoFinished(MoviePlayer::FinishReason reason, const std::string& error) {
    if (videoPlayer_ == nullptr) {
        return;
    }
    // A movie that could not play ends stopped, which alone would report nothing.
    if (reason == MoviePlayer::FinishReason::PlaybackError) {
        videoPlayer_->handlePlaybackError(error);
        return;
    }
    // A stopped player does not count as completed; playStateChange reports its state as STOPPED
    // instead.
    if (moviePlayer_->playbackState() != MoviePlayer::PlaybackState::Stopped) {
        videoPlayer_->handlePlaybackEvent(UIVideoViewWrapperDelegate::COMPLETED);
    }
}

void UIVideoViewWrapperIos::playStateChange() {
    if (videoPlayer_ == nullptr) {
        return;
    }
    switch (moviePlayer_->playbackState()) {
        case MoviePlayer::PlaybackState::Stopped:
            videoPlayer_->handlePlaybackEvent(UIVideoViewWrapperDelegate::STOPPED);
            break;
        case MoviePlayer::PlaybackState::Playing:
            videoPlayer_->handlePlaybackEvent(UIVideoViewWrapperDelegate::PLAYING);
            break;
        case MoviePlayer::PlaybackState::Paused:
            videoPlayer_->handlePlaybackEvent(UIVideoViewWrapperDelegate::PAUSED);
            break;
        default:
            break;  // interrupted and seeking send nothing
    }
}

std::string UIVideoViewWrapperIos::fullPathFromRelativePath(const std::string& relPath) {
    return KSUtilities::fullPathFromRelativePath(relPath);
}

void UIVideoViewWrapperIos::playbackDidFinish(MoviePlayer&, MoviePlayer::FinishReason reason,
                                              const std::string& error) {
    videoFinished(reason, error);
}

void UIVideoViewWrapperIos::playbackStateDidChange(MoviePlayer&) { playStateChange(); }
