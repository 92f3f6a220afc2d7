#pragma once

#include "kumo/platform/host/Journal.h"
#include "kumo/platform/host/store/PlistValue.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace host {

/// What stands in for the outside clients the game calls: the banner and interstitial ad
/// network, the reward-video network, the analytics service and the social ranking
/// service. None of them exists here, so each call is written to a journal in the data
/// directory ("services-journal.txt") and to the log, and answered as the client would:
/// banners and interstitials show once loaded, a reward video plays for a short, settable
/// time and then reports its end on the main thread, a score report is answered at the
/// next refresh. Keys handed to the clients are never written down. Main thread only.
class Services {
public:
    static constexpr const char* kJournalFile = "services-journal.txt";
    /// How long a reward video plays unless a test says otherwise.
    static constexpr std::chrono::milliseconds kDefaultRewardVideoDuration{3000};
    /// Tracker fields the game sets.
    static constexpr const char* kScreenNameField = "screenName";
    static constexpr const char* kUseSecureField = "useSecure";

    static Services& shared();

    // Banner and interstitial ads.

    /// Creates and shows a banner view for the key and spot, at (x, y).
    void createBanner(const std::string& apiKey, const std::string& spotId, bool adjustSize, int layout, double x,
                      double y);
    void hideBanners();
    bool isBannerShown() const { return _bannerShown; }
    /// Loads the interstitial of a spot.
    void loadInterstitial(const std::string& apiKey, const std::string& spotId);
    /// Lets the interstitial of a spot show in portrait only.
    void setInterstitialPortraitOnly(const std::string& spotId);
    /// Shows an interstitial; false when none was loaded.
    bool showInterstitial();

    // Reward videos.

    /// Receives the end of a video: the reward's key and whether the player skipped it.
    using RewardVideoFinished = std::function<void(const std::string& rewardItemKey, bool skipped)>;
    /// Starts the client with the game's id; `finished` is its delegate.
    void startRewardVideo(const std::string& gameId, RewardVideoFinished finished);
    void setRewardVideoZone(const std::string& zone);
    /// Whether a video can be shown now: the client is started, a zone is set, a video is
    /// available and none is playing.
    bool canShowRewardVideo();
    /// Plays a video, which ends after the video duration at a refresh of the main run
    /// loop; false (and nothing plays) when none can be shown.
    bool showRewardVideo();
    bool isRewardVideoPlaying() const { return _rewardVideoPlaying; }
    void setRewardVideoDuration(std::chrono::nanoseconds duration) { _rewardVideoDuration = duration; }
    void setRewardVideoAvailable(bool available) { _rewardVideoAvailable = available; }
    /// The next video to end is reported as skipped.
    void setNextRewardVideoSkipped(bool skipped) { _nextRewardVideoSkipped = skipped; }

    // Analytics.

    void configureAnalytics(bool trackUncaughtExceptions, double dispatchIntervalSeconds, int logLevel);
    /// Creates the tracker for an id; it becomes the default tracker.
    void createTracker(const std::string& trackingId);
    /// Sets a field of the default tracker.
    void setTrackerField(const std::string& field, const std::string& value);
    /// Sends an app-view hit for the default tracker's screen name.
    void sendAppView();
    void sendEvent(const std::string& category, const std::string& action, const std::string& label,
                   std::int64_t value);

    // Rankings.

    using ScoreAnswer = std::function<void(const PlistValue::Dictionary& answer)>;
    /// Sets the ranking client up with its id and account base name over the root view.
    void setUpRanking(const std::string& clientId, const std::string& accountBaseName);
    /// Shows the client's ranking screen.
    void presentRanking();
    /// Sends a score; `answer` receives the client's answer at the next refresh.
    void reportScore(const std::string& rankingId, std::int64_t score, ScoreAnswer answer);
    /// Whether the client takes an opened URL: one of the scheme of its client id
    /// (lower case) once it is set up.
    bool handleOpenURL(const std::string& url);

    /// The journal file (in the data directory as set now).
    std::string journalPath() const { return _journal.path(); }
    /// Back to a client that nothing was asked of; videos under way never end. For tests.
    void reset();

private:
    Services();
    void finishRewardVideo(std::uint64_t video);

    Journal _journal;
    bool _bannerShown = false;
    std::set<std::string> _loadedInterstitials;
    RewardVideoFinished _rewardVideoFinished;
    bool _rewardVideoStarted = false;
    std::string _rewardVideoZone;
    bool _rewardVideoAvailable = true;
    bool _rewardVideoPlaying = false;
    bool _nextRewardVideoSkipped = false;
    std::chrono::nanoseconds _rewardVideoDuration = kDefaultRewardVideoDuration;
    std::uint64_t _rewardVideoSerial = 0;
    bool _hasTracker = false;
    PlistValue::Dictionary _trackerFields;
    std::string _rankingClientId;
};

}  // namespace host
