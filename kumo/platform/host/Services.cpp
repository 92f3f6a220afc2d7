/*
 * Answers the game's calls to ad, reward-video, analytics and ranking clients from flags and
 * strings kept in memory, and writes a journal line for the requests it gets. Earlier calls decide
 * later answers: an interstitial shows only after a load, a video only after a start and a zone,
 * and a score is accepted only with a ranking id. Video ends and score answers don't come back
 * inside the call; they are queued on the main run loop. A serial number ties each queued video
 * end to the video that asked for it, so an outdated one does nothing.
 */
#include "kumo/platform/host/Services.h"

#include "kumo/platform/host/RunLoop.h"

#include <cctype>
#include <string>
#include <utility>

namespace host {

namespace {

std::string flag(bool value) { return value ? "1" : "0"; }

// Keys are handed to the clients but never written down: only whether one was given.
std::string keyMention(const std::string& key) { return key.empty() ? "none" : "given"; }

std::string number(double value) {
    std::string text = std::to_string(value);
    while (text.size() > 1 && text.back() == '0') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '.') {
        text.pop_back();
    }
    return text;
}

std::string lowered(std::string text) {
    for (char& c : text) {
        // std::tolower is undefined for negative values other than EOF, which a plain char of a
        // UTF-8 text can hold, hence the cast to unsigned char first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

}  // namespace

Services& Services::shared() {
    // Never destroyed: a video's end may be due while the process ends.
    static Services* services = new Services();
    return *services;
}

Services::Services() : _journal("services", kJournalFile) {}

void Services::createBanner(const std::string& apiKey, const std::string& spotId, bool adjustSize, int layout,
                            double x, double y) {
    _bannerShown = true;
    _journal.record("createBanner key=" + keyMention(apiKey) + " spot=" + Journal::quoted(spotId) +
                    " adjustSize=" + flag(adjustSize) + " layout=" + std::to_string(layout) + " at=" + number(x) +
                    "," + number(y));
}

void Services::hideBanners() {
    // Recorded before the flag is cleared, so the line tells whether a banner was up when the call
    // came.
    _journal.record("hideBanners shown=" + flag(_bannerShown));
    _bannerShown = false;
}

void Services::loadInterstitial(const std::string& apiKey, const std::string& spotId) {
    // A set, so loading the same spot twice leaves one entry.
    _loadedInterstitials.insert(spotId);
    _journal.record("loadInterstitial key=" + keyMention(apiKey) + " spot=" + Journal::quoted(spotId));
}

void Services::setInterstitialPortraitOnly(const std::string& spotId) {
    _journal.record("setInterstitialOrientation spot=" + Journal::quoted(spotId) + " orientation=portrait");
}

bool Services::showInterstitial() {
    // One loaded spot of any name is enough. Showing doesn't use it up: the entry stays until
    // reset().
    const bool shown = !_loadedInterstitials.empty();
    _journal.record("showInterstitial shown=" + flag(shown));
    return shown;
}

void Services::startRewardVideo(const std::string& gameId, RewardVideoFinished finished) {
    _rewardVideoStarted = true;
    // Replaces an earlier delegate, even while a video plays; that video then reports to the new
    // one. The journal line below has to test the member, since `finished` has been moved from.
    _rewardVideoFinished = std::move(finished);
    _journal.record("startRewardVideo game=" + Journal::quoted(gameId) +
                    " delegate=" + flag(static_cast<bool>(_rewardVideoFinished)));
}

void Services::setRewardVideoZone(const std::string& zone) {
    _rewardVideoZone = zone;
    _journal.record("setRewardVideoZone zone=" + Journal::quoted(zone));
}

bool Services::canShowRewardVideo() {
    const bool can = _rewardVideoStarted && !_rewardVideoZone.empty() && _rewardVideoAvailable && !_rewardVideoPlaying;
    _journal.record("canShowRewardVideo answer=" + flag(can));
    return can;
}

bool Services::showRewardVideo() {
    // The same test as canShowRewardVideo(), repeated here because calling that method would add
    // its own line to the journal.
    const bool can = _rewardVideoStarted && !_rewardVideoZone.empty() && _rewardVideoAvailable && !_rewardVideoPlaying;
    _journal.record("showRewardVideo shown=" + flag(can));
    if (!can) {
        return false;
    }
    _rewardVideoPlaying = true;
    // The callback carries this number by value, so finishRewardVideo() can tell its video from a
    // later one.
    const std::uint64_t video = ++_rewardVideoSerial;
    RunLoop::main().performAfter(_rewardVideoDuration, [this, video] { finishRewardVideo(video); });
    return true;
}

void Services::finishRewardVideo(std::uint64_t video) {
    // The playing flag alone isn't enough. If video 1 is cut off by reset(), the serial becomes 2
    // and the next video gets 3; when the callback of video 1 comes due, the flag is set again,
    // but 1 differs from 3 and video 3 plays on.
    if (!_rewardVideoPlaying || video != _rewardVideoSerial) {
        return;
    }
    // Cleared before the delegate runs, so that it can show the next video from inside its
    // callback.
    _rewardVideoPlaying = false;
    const bool skipped = _nextRewardVideoSkipped;
    // The skip request counts for one video. Clearing it ahead of the delegate keeps a new request
    // the delegate makes for the following video.
    _nextRewardVideoSkipped = false;
    // The key is the zone as set now, at the end of the video, not the one that was set when it
    // started.
    _journal.record("rewardVideoFinished key=" + Journal::quoted(_rewardVideoZone) + " skipped=" + flag(skipped));
    if (_rewardVideoFinished) {
        // The delegate may start the next video: it gets a copy of the key.
        const std::string key = _rewardVideoZone;
        // A copy as well, because the delegate may call startRewardVideo() or reset(), which would
        // replace the stored function while it is still running.
        const RewardVideoFinished delegate = _rewardVideoFinished;
        delegate(key, skipped);
    }
}

void Services::configureAnalytics(bool trackUncaughtExceptions, double dispatchIntervalSeconds, int logLevel) {
    _journal.record("configureAnalytics trackUncaughtExceptions=" + flag(trackUncaughtExceptions) +
                    " dispatchInterval=" + number(dispatchIntervalSeconds) + " logLevel=" + std::to_string(logLevel));
}

void Services::createTracker(const std::string& trackingId) {
    _hasTracker = true;
    // A new tracker starts without the fields set for the one before it.
    _trackerFields.clear();
    _journal.record("createTracker id=" + Journal::quoted(trackingId));
}

void Services::setTrackerField(const std::string& field, const std::string& value) {
    // Kept even when no tracker exists yet; the journal line shows that case as tracker=0, and
    // createTracker() then drops the field.
    _trackerFields[field] = value;
    _journal.record("setTrackerField " + field + "=" + Journal::quoted(value) + " tracker=" + flag(_hasTracker));
}

void Services::sendAppView() {
    const auto screen = _trackerFields.find(kScreenNameField);
    // A screen name that was never set is journaled as an empty string.
    const std::string name = screen != _trackerFields.end() ? screen->second.stringValue().value_or("") : "";
    _journal.record("sendAppView screen=" + Journal::quoted(name) + " tracker=" + flag(_hasTracker));
}

void Services::sendEvent(const std::string& category, const std::string& action, const std::string& label,
                         std::int64_t value) {
    _journal.record("sendEvent category=" + Journal::quoted(category) + " action=" + Journal::quoted(action) +
                    " label=" + Journal::quoted(label) + " value=" + std::to_string(value) +
                    " tracker=" + flag(_hasTracker));
}

void Services::setUpRanking(const std::string& clientId, const std::string& accountBaseName) {
    // This id doubles as the "set up" mark for the other ranking calls, so an empty one leaves the
    // client not set up.
    _rankingClientId = clientId;
    _journal.record("setUpRanking client=" + Journal::quoted(clientId) + " account=" + Journal::quoted(accountBaseName));
}

void Services::presentRanking() { _journal.record("presentRanking setUp=" + flag(!_rankingClientId.empty())); }

void Services::reportScore(const std::string& rankingId, std::int64_t score, ScoreAnswer answer) {
    const bool setUp = !_rankingClientId.empty();
    _journal.record("reportScore ranking=" + Journal::quoted(rankingId) + " score=" + std::to_string(score) +
                    " setUp=" + flag(setUp));
    if (!answer) {
        return;
    }
    // Built now rather than in the callback, so the result tells whether the client was set up
    // when the score was sent, whatever changes before the answer goes out.
    PlistValue::Dictionary reply;
    reply["ranking_id"] = rankingId;
    reply["score"] = static_cast<long long>(score);
    reply["result"] = setUp ? "ok" : "not set up";
    // Even with no delay the answer goes through the run loop, so the caller never gets it before
    // reportScore() has returned. The callback owns its copies of the function and the reply.
    RunLoop::main().performAfter(std::chrono::nanoseconds(0), [answer = std::move(answer), reply] { answer(reply); });
}

bool Services::handleOpenURL(const std::string& url) {
    const std::size_t colon = url.find("://");
    const bool handled = !_rankingClientId.empty() && colon != std::string::npos &&
                         lowered(url.substr(0, colon)) == lowered(_rankingClientId);
    _journal.record("handleOpenURL url=" + Journal::quoted(url) + " handled=" + flag(handled));
    return handled;
}

void Services::reset() {
    _bannerShown = false;
    _loadedInterstitials.clear();
    _rewardVideoFinished = nullptr;
    _rewardVideoStarted = false;
    _rewardVideoZone.clear();
    _rewardVideoAvailable = true;
    _rewardVideoPlaying = false;
    _nextRewardVideoSkipped = false;
    _rewardVideoDuration = kDefaultRewardVideoDuration;
    // Raised, not set back to 0: callbacks of earlier videos may still be queued, and a restarted
    // count would give a new video a number one of them carries.
    ++_rewardVideoSerial;
    _hasTracker = false;
    _trackerFields.clear();
    _rankingClientId.clear();
}

}  // namespace host
