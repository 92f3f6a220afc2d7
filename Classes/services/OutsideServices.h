#pragma once

#include "kumo/foundation/Vec2.h"

#include <string>

// The thin functions through which the game reaches its outside clients (the banner and
// interstitial ad network, the reward-video network, analytics, the ranking service, the
// share sheets and URL opening) and the bundle's own description. The clients' keys and
// ids come from ServiceSettings.

// Ads. The banner shows, and interstitials load and show, unless the ad settings name
// network 0 (none) for them. A banner also needs its client's key and spot id: without
// them no banner can show, and the screens keep no room for one.
bool canShowBanner();
void showBanner(const kumo::Vec2& position, int kind);
void hideBanner();
void loadInterstitials();
void showInterstitialAd(int entry);

// Reward videos. A finished video (skipped or not) posts "movie_show" once, when one scene
// runs on its own: never in the middle of a transition or a scene change, when the old and
// the new scene would both take it.
bool canShowRewardVideo();
void showRewardVideo();
bool canShowMovie();
void showMovie();
/// Starts the reward-video client with its game id; its videos end in `rewardVideoFinished`.
void startRewardVideoClient();
/// The reward-video client's report of a finished video.
void rewardVideoFinished(const std::string& rewardItemKey, bool skipped);

// Analytics.
class AnalyticsBridge {
public:
    /// Logs the screen's name, makes it the tracker's screen and sends an app view.
    static void trackView(const std::string& name);
    static void trackEvent(const std::string& category, const std::string& action, const std::string& label,
                           long long value);
};
void trackView(const char* name);
void trackEvent(const char* category, const char* action, const char* label, int value);
/// Sets the analytics client up at launch: uncaught exceptions tracked, hits sent every
/// 20 s, log level 4, the tracker of the settings' tracking id without secure transport.
void startAnalytics();

// Shares: 0 Twitter, 1 Facebook, 2 LINE; the image is a picture of the bundle.
enum ShareService { kShareTwitter = 0, kShareFacebook = 1, kShareLine = 2 };
void shareToService(const char* text, int service, const char* imageName);
/// A share went out: logs "share callback" and posts "startShareBoost".
void notifyShareDone();

// Rankings and URLs.
/// Percent-escapes the text and asks for it to be opened (the store-review page).
void openURLString(const char* url);
/// Sets the ranking client up at launch with the settings' client id and account base name.
void startRanking();
/// Hands a URL the application was asked to open to the ranking client; its answer.
bool handleOpenURL(const std::string& url);
void presentRanking();
/// "fecundity" and the output scores of classes 1 to 6.
void sendRankingScores();
/// The output scores of classes 7 to 12.
void sendClassRankingScores();
void sendReincarnationRanking();
/// The ranking score of class n: (count × the class's rate, both whole) × 2 from 20 cats
/// on × (escapes × 0.1 + 1), truncated.
long long classRankingScore(int classNumber);

// The bundle's description ("Info.plist" of the bundle); "" when it says nothing.
std::string getBundleShortVersion();
std::string getBundleIdentifier();
