#pragma once

#include <string>
#include <vector>

namespace host {

/// The phone's movie player (MPMoviePlayerController), as far as this platform has one: it
/// keeps its source, settings and state and tells its observers what happens, but it has no
/// video decoder, so asking it to play ends the playback at once with an error that says
/// why. Main thread only.
class MoviePlayer {
public:
    enum class PlaybackState { Stopped, Playing, Paused, Interrupted, SeekingForward, SeekingBackward };
    enum class FinishReason { PlaybackEnded, PlaybackError, UserExited };
    enum class SourceType { Unknown, File, Streaming };
    enum class ScalingMode { None, AspectFit, AspectFill, Fill };
    enum class ControlStyle { None, Embedded, Fullscreen, Default };

    /// Receives the player's two notifications.
    class Observer {
    public:
        virtual ~Observer() = default;
        /// Playback ended: played out, failed (`error` says why) or left by the user.
        virtual void playbackDidFinish(MoviePlayer& player, FinishReason reason, const std::string& error) = 0;
        virtual void playbackStateDidChange(MoviePlayer& player) = 0;
    };

    /// A player for a file path or a network address.
    explicit MoviePlayer(std::string contentURL);

    const std::string& contentURL() const { return contentURL_; }
    SourceType movieSourceType() const { return sourceType_; }
    void setMovieSourceType(SourceType type) { sourceType_ = type; }
    bool allowsAirPlay() const { return allowsAirPlay_; }
    void setAllowsAirPlay(bool allows) { allowsAirPlay_ = allows; }
    ControlStyle controlStyle() const { return controlStyle_; }
    void setControlStyle(ControlStyle style) { controlStyle_ = style; }
    ScalingMode scalingMode() const { return scalingMode_; }
    void setScalingMode(ScalingMode mode) { scalingMode_ = mode; }
    bool isFullscreen() const { return fullscreen_; }
    void setFullscreen(bool fullscreen, bool animated);

    PlaybackState playbackState() const { return state_; }
    double currentPlaybackTime() const { return currentTime_; }
    void setCurrentPlaybackTime(double seconds);

    /// No movie plays here: the playback finishes at once with an error, in the log too.
    void play();
    /// Pauses a playing movie.
    void pause();
    /// Stops a playing or paused movie.
    void stop();

    /// What the platform's player reports when its state changes by itself (an interruption,
    /// a seek); the observers are told.
    void setPlaybackState(PlaybackState state);

    void addObserver(Observer* observer);
    /// An observer removed while a notification is going out is not called after.
    void removeObserver(Observer* observer);
    std::size_t observerCount() const { return observers_.size(); }

private:
    void postStateChange();
    void postFinish(FinishReason reason, const std::string& error);

    std::string contentURL_;
    SourceType sourceType_ = SourceType::Unknown;
    bool allowsAirPlay_ = true;
    ControlStyle controlStyle_ = ControlStyle::Default;
    ScalingMode scalingMode_ = ScalingMode::AspectFit;
    bool fullscreen_ = false;
    PlaybackState state_ = PlaybackState::Stopped;
    double currentTime_ = 0;
    std::vector<Observer*> observers_;
};

}  // namespace host
