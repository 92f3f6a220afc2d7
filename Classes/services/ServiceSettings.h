#pragma once

#include <string>

/// How the game reaches its outside services: the ad-settings service's address and
/// credentials, and the keys and ids handed to the ad, reward-video, analytics and ranking
/// clients. None of them is built into the program: they are read from "services.plist"
/// in the writable directory (a dictionary of texts), which the person running the game
/// writes. Whatever is missing is empty, and the service that needs it goes without.
class ServiceSettings {
public:
    static constexpr const char* kFileName = "services.plist";

    /// The ad-settings service: its base address ("https://host[:port][/path]"), the user
    /// ("adconfig" when not set) and the password.
    static constexpr const char* kAdConfigBaseUrl = "adconfig_base_url";
    static constexpr const char* kAdConfigUser = "adconfig_user";
    static constexpr const char* kAdConfigPassword = "adconfig_password";
    static constexpr const char* kDefaultAdConfigUser = "adconfig";

    static constexpr const char* kBannerApiKey = "banner_api_key";
    static constexpr const char* kBannerSpotId = "banner_spot_id";
    static constexpr const char* kInterstitialApiKey = "interstitial_api_key";
    static constexpr const char* kInterstitialSpotId = "interstitial_spot_id";
    static constexpr const char* kRewardVideoGameId = "reward_video_game_id";
    static constexpr const char* kAnalyticsTrackingId = "analytics_tracking_id";
    static constexpr const char* kRankingClientId = "ranking_client_id";
    static constexpr const char* kRankingAccountBase = "ranking_account_base";

    /// The text under a key; "" when the file or the key is missing or holds no text.
    static std::string text(const char* key);
};
