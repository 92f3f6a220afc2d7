/*
 * Turns the game's plain calls into requests to the host's ad, video, analytics, ranking, sharing
 * and URL clients, adding the configured keys and ids and letting the stored ad settings decide
 * whether ads are asked for. Results come back through callbacks and leave as notifications: a
 * finished video becomes "movie_show", a share that went out "startShareBoost". Scores are worked
 * out from the saved game and the bundled tables, and pass through one saturating truncation
 * before they are sent.
 */
#include "Classes/services/OutsideServices.h"

#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/services/AdConfig.h"
#include "Classes/services/ServiceSettings.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/Image.h"
#include "kumo/platform/host/Outside.h"
#include "kumo/platform/host/PngFile.h"
#include "kumo/platform/host/Services.h"
#include "kumo/scene/nodes/Scene.h"
#include "kumo/scene/nodes/TransitionScene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

namespace {

constexpr const char* kRewardZone = "defaultZone";

kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }
host::Services& services() { return host::Services::shared(); }

// The ad settings want a banner, and a banner client is set up that can show one: without
// its key and spot nothing would fill the strip kept for it.
bool bannerWanted() {
    // Only network 0 switches the banner off. Before an answer has arrived the id reads -99, which
    // counts as wanted, so the key and the spot then decide alone.
    return AdConfig::getAdNetworkId("1", 0) != 0 && !ServiceSettings::text(ServiceSettings::kBannerApiKey).empty() &&
           !ServiceSettings::text(ServiceSettings::kBannerSpotId).empty();
}

// A score as the ranking service takes it: truncated, and kept inside 64 bits.
long long truncatedScore(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The limit is 2^63, the first double above the largest 64-bit value. Converting a double at
    // or beyond it to long long is undefined, so the ends are caught before the cast; 1e19 gives
    // the maximum.
    if (value >= 9.2233720368547758e18) {
        return std::numeric_limits<long long>::max();
    }
    if (value <= -9.2233720368547758e18) {
        return std::numeric_limits<long long>::min();
    }
    return static_cast<long long>(value);
}

// Sends a score; the service's answer is only logged, after `prefix`.
void reportScore(const std::string& ranking, long long score, const char* prefix) {
    // The callback keeps the bare pointer `prefix`, not a copy, and may run after this function
    // has returned. Callers must pass text that lives as long as the program, such as a string
    // literal.
    services().reportScore(ranking, score, [prefix](const host::PlistValue::Dictionary& answer) {
        std::string text = "{";
        for (const auto& [key, value] : answer) {
            // A size above 1 means that an entry already follows the brace, so the comma comes
            // only between entries: {a = 1, b = 2}. The closing brace is added by the log format.
            text += (text.size() > 1 ? ", " : "") + key + " = " + value.stringValue().value_or("");
        }
        kumo::log("%s%s}", prefix, text.c_str());
    });
}

void sendClassScores(int first, int last) {
    for (int n = first; n <= last; ++n) {
        reportScore(SaveData::numberedKey("fecundity_class%02d", n), classRankingScore(n), "");
    }
}

// Only one scene may take a reward: while a transition runs, or a scene change waits for
// the next frame, both the old and the new scene are alive. The post waits for a frame
// where the running scene stands alone.
bool sceneStandsAlone() {
    kumo::Director* director = kumo::Director::getInstance();
    kumo::Scene* running = director->getRunningScene();
    if (running == nullptr || dynamic_cast<kumo::TransitionScene*>(running) != nullptr) {
        return false;
    }
    // A top of the stack other than the running scene means that a change is still pending. An
    // empty stack has nothing waiting and passes.
    const auto& stack = director->getSceneStack();
    return stack.empty() || stack.back() == running;
}

void postMovieShowOnceAlone() {
    // The check is made inside the queued function, when it runs, and not when the video ends. A
    // failed check queues a new try instead of looping here, which would keep the scene change
    // from ever finishing. One call leads to one post at most, since the retry returns before
    // posting.
    kumo::Director::getInstance()->getScheduler()->performFunctionInKumoThread([] {
        if (!sceneStandsAlone()) {
            postMovieShowOnceAlone();
            return;
        }
        kumo::__NotificationCenter::getInstance()->postNotification("movie_show");
    });
}

// The picture as 8-bit RGBA, straight alpha, for its PNG form.
bool rgbaOf(const kumo::Image& image, host::Image* out) {
    const int pixels = image.getWidth() * image.getHeight();
    const unsigned char* data = image.getData();
    int channels = 0;
    switch (image.getRenderFormat()) {
        case kumo::Texture2D::PixelFormat::RGBA8888: channels = 4; break;
        case kumo::Texture2D::PixelFormat::RGB888: channels = 3; break;
        case kumo::Texture2D::PixelFormat::AI88: channels = 2; break;
        case kumo::Texture2D::PixelFormat::I8: channels = 1; break;
        default: return false;
    }
    // The loop below indexes by pixel count alone, so a buffer shorter than width × height ×
    // channels must be refused here. `out` is untouched on every false return.
    if (data == nullptr || pixels <= 0 || image.getDataLen() < static_cast<ssize_t>(pixels) * channels) {
        return false;
    }
    out->width = image.getWidth();
    out->height = image.getHeight();
    out->rgba.resize(static_cast<std::size_t>(pixels) * 4);
    for (int i = 0; i < pixels; ++i) {
        const unsigned char* p = data + static_cast<std::ptrdiff_t>(i) * channels;
        std::uint8_t* q = &out->rgba[static_cast<std::size_t>(i) * 4];
        // Four channels carry alpha last, two carry grey and then alpha; the other formats have
        // none and become opaque. Grey is later copied to red, green and blue.
        const std::uint8_t alpha = channels == 4 ? p[3] : channels == 2 ? p[1] : 255;
        for (int c = 0; c < 3; ++c) {
            unsigned value = channels >= 3 ? p[c] : p[0];
            // Undoes the premultiplication, rounding to nearest: value 64 at alpha 128 gives (64 ×
            // 255 + 64) / 128 = 128. Alpha 0 is left out because it would divide by zero, and 255
            // because it changes nothing. The cap at 255 keeps a colour larger than its alpha from
            // wrapping in the byte.
            if (image.isPremultipliedAlpha() && alpha != 0 && alpha != 255) {
                value = std::min(255u, (value * 255u + alpha / 2u) / alpha);
            }
            q[c] = static_cast<std::uint8_t>(value);
        }
        q[3] = alpha;
    }
    return true;
}

void shareToLine(const std::string& imagePath) {
    kumo::Image image;
    host::Image picture;
    std::vector<std::uint8_t> png;
    std::string error;
    // The steps run in order and stop at the first failure. `error` is handed only to the encoder,
    // so it is empty in the log when loading or conversion failed.
    if (!image.initWithImageFile(imagePath) || !rgbaOf(image, &picture) || !host::PngFile::encode(picture, &png, &error)) {
        kumo::log("share: the picture %s cannot be put on the pasteboard %s", imagePath.c_str(), error.c_str());
        return;
    }
    host::Outside& outside = host::Outside::shared();
    // The URL carries only the pasteboard's name, so the picture has to be there before the URL is
    // opened.
    outside.setPasteboardData("public.png", png);
    const std::string url = "line://msg/image/" + outside.pasteboardName();
    if (outside.canOpenURL(url)) {
        outside.openURL(url);
        // Counted as shared once the URL has been handed over; no result is awaited. When the URL
        // cannot be opened, no notification is posted.
        notifyShareDone();
    }
}

std::string infoText(const char* key) {
    kumo::FileUtils* files = kumo::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename("Info.plist");
    if (path.empty()) {
        return "";
    }
    const kumo::ValueMap info = files->getValueMapFromFile(path);
    const auto found = info.find(key);
    // The type is checked before the value is read as text, so an entry of another type gives ""
    // like a missing one.
    return found != info.end() && found->second.getType() == kumo::Value::Type::STRING ? found->second.asString() : "";
}

}  // namespace

bool canShowBanner() { return bannerWanted(); }

void showBanner(const kumo::Vec2& /*position*/, int /*kind*/) {
    if (bannerWanted()) {
        services().createBanner(ServiceSettings::text(ServiceSettings::kBannerApiKey),
                                ServiceSettings::text(ServiceSettings::kBannerSpotId), true, 1, 0.0, 0.0);
    }
}

void hideBanner() {
    kumo::log("バナー広告消す:iOS");
    if (bannerWanted()) {
        services().hideBanners();
    }
}

void loadInterstitials() {
    const std::string key = ServiceSettings::text(ServiceSettings::kInterstitialApiKey);
    const std::string spot = ServiceSettings::text(ServiceSettings::kInterstitialSpotId);
    // The count is 0 until an answer is stored, so nothing loads before then. Entries with
    // networks 0, 2 and 5 lead to two loads, both with the same key and spot.
    const int count = AdConfig::getPlacementCount("3");
    for (int i = 0; i < count; ++i) {
        if (AdConfig::getAdNetworkId("3", i) != 0) {
            services().loadInterstitial(key, spot);
            services().setInterstitialPortraitOnly(spot);
        }
    }
}

void showInterstitialAd(int entry) {
    // An absent entry reads -99, not 0, so the client is still asked to show when no answer has
    // been stored.
    if (AdConfig::getAdNetworkId("3", entry) != 0) {
        services().showInterstitial();
    }
}

bool canShowRewardVideo() {
    // The zone is set before the question, so that the answer concerns this zone; showRewardVideo
    // sets none itself.
    services().setRewardVideoZone(kRewardZone);
    return services().canShowRewardVideo();
}

void showRewardVideo() { services().showRewardVideo(); }

bool canShowMovie() { return canShowRewardVideo(); }

void showMovie() { showRewardVideo(); }

void startRewardVideoClient() {
    services().startRewardVideo(ServiceSettings::text(ServiceSettings::kRewardVideoGameId), rewardVideoFinished);
}

void rewardVideoFinished(const std::string& rewardItemKey, bool skipped) {
    kumo::log("rewardItemKey:%s", rewardItemKey.c_str());
    kumo::log("skipped:%d", skipped ? 1 : 0);
    postMovieShowOnceAlone();
}

void AnalyticsBridge::trackView(const std::string& name) {
    kumo::log("%s", name.c_str());
    services().setTrackerField(host::Services::kScreenNameField, name);
    services().sendAppView();
}

void AnalyticsBridge::trackEvent(const std::string& category, const std::string& action, const std::string& label,
                                 long long value) {
    services().sendEvent(category, action, label, value);
}

void trackView(const char* name) { AnalyticsBridge::trackView(name != nullptr ? name : ""); }

void trackEvent(const char* category, const char* action, const char* label, int value) {
    // A std::string must not be built from a null pointer, so null texts become empty ones here.
    AnalyticsBridge::trackEvent(category != nullptr ? category : "", action != nullptr ? action : "",
                                label != nullptr ? label : "", value);
}

void startAnalytics() {
    services().configureAnalytics(true, 20.0, 4);
    services().createTracker(ServiceSettings::text(ServiceSettings::kAnalyticsTrackingId));
    services().setTrackerField(host::Services::kUseSecureField, "0");
}

void shareToService(const char* text, int service, const char* imageName) {
    const std::string message = text != nullptr ? text : "";
    const std::string image = kumo::FileUtils::getInstance()->fullPathForFilename(imageName != nullptr ? imageName : "");
    // A service number other than the three known ones does nothing. For Twitter and Facebook the
    // share counts only when the composer reports it done; a cancel is logged and posts nothing.
    if (service == kShareTwitter || service == kShareFacebook) {
        const bool twitter = service == kShareTwitter;
        host::Outside::shared().presentComposer(
            twitter ? host::Outside::ComposeService::Twitter : host::Outside::ComposeService::Facebook, message, image,
            true, [twitter](bool done) {
                if (!done) {
                    kumo::log(twitter ? "Twitterキャンセル!!" : "Facebookキャンセル!!");
                    return;
                }
                kumo::log(twitter ? "Twitter投稿!!" : "Facebook投稿!!");
                notifyShareDone();
            });
    } else if (service == kShareLine) {
        shareToLine(image);
    }
}

void notifyShareDone() {
    kumo::log("share callback");
    kumo::__NotificationCenter::getInstance()->postNotification("startShareBoost");
}

void openURLString(const char* url) {
    // The legacy escaping: what may not stand in a URL is escaped, its reserved signs stay.
    static const char* const hex = "0123456789ABCDEF";
    std::string escaped;
    for (const char* p = url != nullptr ? url : ""; *p != '\0'; ++p) {
        // Plain char may be signed, which would make bytes from 0x80 on negative: they would fail
        // the upper range test, and the shift below could give a negative index.
        const unsigned char c = static_cast<unsigned char>(*p);
        // "a b" becomes "a%20b", and a UTF-8 character is escaped byte by byte. The percent sign
        // is not in the list, so sequences already escaped pass unchanged.
        if (c <= ' ' || c >= 0x7F || std::string_view("\"<>[\\]^`{|}").find(static_cast<char>(c)) != std::string_view::npos) {
            escaped += '%';
            escaped += hex[c >> 4];
            escaped += hex[c & 15];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    host::Outside::shared().openURL(escaped);
}

void startRanking() {
    services().setUpRanking(ServiceSettings::text(ServiceSettings::kRankingClientId),
                            ServiceSettings::text(ServiceSettings::kRankingAccountBase));
}

bool handleOpenURL(const std::string& url) { return services().handleOpenURL(url); }

void presentRanking() { services().presentRanking(); }

// Count 25, rate 10 and 5 escapes give 250 × 2 × 1.5 = 750; with 19 cats the doubling falls away
// and the result is 190 × 1.5 = 285. The bundled tables are loaded on each call, so sending six
// classes loads them six times.
long long classRankingScore(int classNumber) {
    const kumo::ValueMap tables = GameTables::loadBundled();
    const long long rate =
        truncatedScore(GameTables::real(tables, {"classes", std::to_string(classNumber), "fecundity"}));
    const long long count = store()->getIntegerForKey(SaveData::numberedKey("class%02d_count", classNumber).c_str(), 0);
    const int escapes = store()->getIntegerForKey(SaveData::numberedKey("class_toso_count%d", classNumber).c_str(), 0);
    long long product = 0;
    if (__builtin_mul_overflow(count, rate, &product)) {
        // On overflow the product takes the limit on the side of its true sign: differing signs
        // give the minimum, equal ones the maximum. The later factors may pass that limit again as
        // a double, which truncatedScore catches.
        product = (count < 0) != (rate < 0) ? std::numeric_limits<long long>::min() : std::numeric_limits<long long>::max();
    }
    return truncatedScore(static_cast<double>(product) * (count < 20 ? 1.0 : 2.0) * (escapes * 0.1 + 1.0));
}

void sendRankingScores() {
    reportScore("fecundity", truncatedScore(SaveData::readDecimal("fecundity")), "");
    sendClassScores(1, 6);
}

void sendClassRankingScores() { sendClassScores(7, 12); }

void sendReincarnationRanking() {
    // The float 0.1 widened to double lies slightly above 0.1, so the score lands just above a
    // whole number and truncation does not lose one: 3 reincarnations give about 13.00000004, sent
    // as 13.
    const double tenth = static_cast<double>(0.1f);
    const int reincarnations = store()->getIntegerForKey("reincarnation", 0);
    reportScore("reincarnation", truncatedScore((reincarnations * tenth + 1.0) * 10.0), "転生");
}

std::string getBundleShortVersion() { return infoText("CFBundleShortVersionString"); }

std::string getBundleIdentifier() { return infoText("CFBundleIdentifier"); }
