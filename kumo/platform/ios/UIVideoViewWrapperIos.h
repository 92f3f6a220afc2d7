#pragma once
// The platform half of a video widget: a movie player whose view lies over the GL view,
// with play, pause, resume, stop and seek, and the playback events sent back to the widget.
// This platform's player plays no movie (it has no video decoder): asking it to play is
// answered through the widget's playback-error report.

#include "kumo/foundation/Ref.h"
#include "kumo/platform/host/MoviePlayer.h"

#include <memory>
#include <string>

class KMView;

/// What the wrapper tells the engine-side video widget.
class UIVideoViewWrapperDelegate {
public:
    /// Playback events.
    enum { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3 };

    virtual ~UIVideoViewWrapperDelegate() = default;
    virtual void handlePlaybackEvent(int event) = 0;
    /// The movie could not be played; `reason` says why.
    virtual void handlePlaybackError(const std::string& reason) = 0;
};

class UIVideoViewWrapperIos : public kumo::Ref, public host::MoviePlayer::Observer {
public:
    /// Source types of setURL.
    enum { SOURCE_FILE = 0, SOURCE_URL = 1 };

    /// A wrapper reporting to `videoPlayer` (not retained), autoreleased.
    static UIVideoViewWrapperIos* create(UIVideoViewWrapperDelegate* videoPlayer);

    ~UIVideoViewWrapperIos() override;

    /// The player's view frame in view points.
    void setFrame(int left, int top, int width, int height);
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;
    /// A new player for `url`: a network address for SOURCE_URL, else a file (a relative
    /// name is looked up in the bundle). The previous player goes completely.
    void setURL(int sourceType, const std::string& url);
    void seekTo(float seconds);
    /// True hides the player's view.
    void setVisible(bool visible);
    void setKeepRatioEnabled(bool enabled);
    void play();
    void pause();
    void resume();
    void stop();

    /// The notification handlers.
    void videoFinished(host::MoviePlayer::FinishReason reason, const std::string& error);
    void playStateChange();

    /// The bundle's path of a relative name, the name itself when not found; absolute paths stay.
    static std::string fullPathFromRelativePath(const std::string& relPath);

    host::MoviePlayer* moviePlayer() const { return moviePlayer_.get(); }
    /// The player's view over the GL view, or null without a player.
    KMView* playerView() const { return playerView_; }

    // host::MoviePlayer::Observer
    void playbackDidFinish(host::MoviePlayer& player, host::MoviePlayer::FinishReason reason,
                           const std::string& error) override;
    void playbackStateDidChange(host::MoviePlayer& player) override;

private:
    explicit UIVideoViewWrapperIos(UIVideoViewWrapperDelegate* videoPlayer);
    /// Stops observing, stops the player, takes its view away and lets it go.
    void releasePlayer();
    void applyFrame();

    int left_ = 0;
    int top_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool keepRatioEnabled_ = false;
    UIVideoViewWrapperDelegate* videoPlayer_;
    std::unique_ptr<host::MoviePlayer> moviePlayer_;
    KMView* playerView_ = nullptr;  // retained while the player exists
};
