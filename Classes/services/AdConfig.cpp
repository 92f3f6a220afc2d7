/*
 * Fetches the ad settings over HTTPS, checks them and keeps them in memory for the getters.
 * loadAdConfig sends the request, or fails without one when address or credentials are unusable;
 * handleAnswer later parses the body, validates it through readPlacements and stores it with keep.
 * An answer is stored whole or not at all, and the callback runs after the storing, so it can
 * already read the new values. The getters do no loading of their own and report kAbsent or a
 * count of 0 for what has not arrived.
 */
#include "Classes/services/AdConfig.h"

#include "Classes/services/OutsideServices.h"
#include "Classes/services/ServiceSettings.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/network/HttpClient.h"
#include "kumo/network/HttpRequest.h"
#include "kumo/network/HttpResponse.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

using Callback = void (*)(int status);

// Three levels: placement, entry index as text, then the two numbers, as in "2", "0", "frequency".
// "release_status" lies beside the placements as a plain number, so readers of a placement check
// for a map first.
kumo::ValueMap& store() {
    static kumo::ValueMap values;
    return values;
}

// Other placement keys in an answer are ignored.
constexpr const char* kPlacements[] = {"1", "2", "3", "4", "5"};
constexpr int kMaxNesting = 16;

// What the log says of the statuses the service answers (201 logs the answer again).
constexpr std::pair<int, const char*> kStatusMessages[] = {
    {200, "AdConfig:新規バージョンを追加しました"},
    {403, "AdConfig:広告設定がありません"},
    {401, "AdConfig:アプリが登録されていません"},
    {402, "AdConfig:パラメーターが足りません"},
    {404, "AdConfig:新規バージョンの保存に失敗しました"},
    {405, "AdConfig:バージョンの保存に失敗しました"},
};

// RFC 3986's unreserved characters stay; every other byte of a query value is escaped, so
// the bundle's texts cannot change the shape of the request.
std::string queryEscaped(const std::string& text) {
    static const char* const hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: isalnum needs a value that is not negative, and so do the indexes
    // into hex. A space, 0x20, gives 2 and 0, so "%20"; the byte 0xE3 gives "%E3".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Standard Base64 with padding, needed for the Basic authorization header. Empty input gives an
// empty text.
std::string base64(const std::string& bytes) {
    static const char* const alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round for texts shorter than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
    }
    // One or two bytes are left over and are padded to four characters: "M" becomes "TQ==" and
    // "Ma" becomes "TWE=".
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], '='};
    }
    return out;
}

// The base address without a final '/', when it is an HTTPS address of a host with nothing
// after its path: no credentials of its own, no query, no fragment, no spaces.
std::optional<std::string> usableBase(std::string base) {
    constexpr std::string_view scheme = "https://";
    // Demands at least one character after the scheme, so that base[scheme.size()] below exists.
    if (base.size() <= scheme.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < scheme.size(); ++i) {
        // The scheme may be in capitals too; the base keeps its own spelling.
        if (std::tolower(static_cast<unsigned char>(base[i])) != scheme[i]) {
            return std::nullopt;
        }
    }
    for (unsigned char c : base) {
        if (c <= ' ' || c >= 0x7F || c == '?' || c == '#' || c == '@' || c == '\\') {
            return std::nullopt;
        }
    }
    if (base[scheme.size()] == '/' || base[scheme.size()] == ':') {
        return std::nullopt;  // no host
    }
    // Stops at the latest at the host's first character, which was just checked not to be '/'. A
    // base ending in "/api//" ends in "/api" afterwards.
    while (base.back() == '/') {
        base.pop_back();
    }
    return base;
}

// What the service's texts hold: atoi's reading (leading blanks, a sign, the digits up to
// the first other character, 0 without digits), refused when it does not fit 32 bits.
// Anything but a text reads as 0.
std::optional<int> decimalOf(const rapidjson::Value* value) {
    // A missing field and a bare JSON number land here too, so 5 without quotes reads as 0 while
    // "5" reads as 5.
    if (value == nullptr || !value->IsString()) {
        return 0;
    }
    const char* p = value->GetString();
    while (std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') {
        ++p;
    }
    long long magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        magnitude = magnitude * 10 + (*p - '0');
        // Checked after each digit, so the sum cannot overflow however long the text is. One more
        // than INT_MAX is let through because "-2147483648" fits; "2147483648" reaches the check
        // below and is refused there.
        if (magnitude > static_cast<long long>(INT_MAX) + 1) {
            return std::nullopt;
        }
    }
    const long long result = negative ? -magnitude : magnitude;
    if (result > INT_MAX || result < INT_MIN) {
        return std::nullopt;
    }
    return static_cast<int>(result);
}

// The deepest nesting of arrays and objects in a JSON text (strings skipped). Answers are
// three levels deep; a deeper one is refused before anything walks it recursively.
int nestingDepth(const std::string& text) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that an escaped quote does not end the string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Counts the level being opened: {"1":[{"a":"]"}]} gives 3, as the bracket inside the
            // string is passed over.
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            // May fall below zero in unbalanced text, which the parser then rejects.
            --depth;
        }
    }
    return deepest;
}

// Null for a missing name as well as for a value that is no object. The pointer leads into the
// document and lasts no longer than it does.
const rapidjson::Value* member(const rapidjson::Value& object, const char* name) {
    if (!object.IsObject()) {
        return nullptr;
    }
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() ? &found->value : nullptr;
}

// The answer's placements and release status, checked against their ranges. False, with
// the reason, for an answer that must not be stored.
bool readPlacements(const rapidjson::Document& answer, kumo::ValueMap* placements, std::optional<int>* release,
                    std::string* why) {
    for (const char* placement : kPlacements) {
        const rapidjson::Value* entries = member(answer, placement);
        // A placement left out or null is not touched, so what an earlier answer stored for it
        // remains.
        if (entries == nullptr || entries->IsNull()) {
            continue;
        }
        kumo::ValueMap stored;
        // A value that is no array counts as zero entries. Unlike a missing one it does store an
        // empty map, which clears the placement.
        const rapidjson::SizeType count = entries->IsArray() ? entries->Size() : 0;
        if (count > static_cast<rapidjson::SizeType>(AdConfig::kMaxEntries)) {
            *why = std::string("placement ") + placement + " has too many entries";
            return false;
        }
        for (rapidjson::SizeType i = 0; i < count; ++i) {
            const rapidjson::Value& entry = (*entries)[i];
            const std::optional<int> network = decimalOf(member(entry, "ad_network_id"));
            const std::optional<int> frequency = decimalOf(member(entry, "frequency"));
            // The test for no value has to come first, since the number is read only if there is
            // one. A missing id reads as 0 and passes.
            if (!network || *network < 0) {
                *why = std::string("placement ") + placement + " has a network id out of range";
                return false;
            }
            if (!frequency || *frequency < 0 || *frequency > AdConfig::kMaxFrequency) {
                *why = std::string("placement ") + placement + " has a frequency out of range";
                return false;
            }
            kumo::ValueMap values;
            values["ad_network_id"] = kumo::Value(*network);
            values["frequency"] = kumo::Value(*frequency);
            // The index as text is the key entryOf builds from its number, so the keys run from
            // "0" to count - 1 without gaps.
            stored[std::to_string(i)] = kumo::Value(values);
        }
        (*placements)[placement] = kumo::Value(stored);
    }
    if (const rapidjson::Value* status = member(answer, "release_status"); status != nullptr && !status->IsNull()) {
        *release = decimalOf(status);
        if (!*release || **release < 0) {
            *why = "the release status is out of range";
            return false;
        }
    }
    return true;
}

// Replaces a placement as a whole: if three entries were stored and the new answer has one, the
// other two are gone. Placements absent from the answer and a missing release status keep their
// old values.
void keep(const kumo::ValueMap& placements, const std::optional<int>& release) {
    for (const auto& [placement, entries] : placements) {
        store()[placement] = entries;
    }
    if (release) {
        store()["release_status"] = kumo::Value(*release);
    }
}

// The status of a readable answer: an integral number.
std::optional<int> statusOf(const rapidjson::Document& answer) {
    const rapidjson::Value* status = member(answer, "status");
    // The status must be a JSON number; the text "200" is refused here, although the entries'
    // numbers come as texts.
    if (status == nullptr || !status->IsNumber()) {
        return std::nullopt;
    }
    if (status->IsInt()) {
        return status->GetInt();
    }
    const double value = status->GetDouble();
    // 200.0 passes and 200.5 does not. The bound keeps the cast within an int, and in this negated
    // form it would turn away a NaN as well. A whole number too large for an int, such as
    // 3000000000, also ends here.
    if (!(std::fabs(value) < 1e9) || value != std::trunc(value)) {
        return std::nullopt;
    }
    return static_cast<int>(value);
}

// The common end of every load. The success flag affects the log alone; the callback, which may be
// null, sees just the status.
void finish(Callback callback, int status, bool succeeded) {
    kumo::log(succeeded ? "AdConfig load success" : "AdConfig load failure");
    if (callback != nullptr) {
        callback(status);
    }
}

// Each return goes through finish, so the callback gets one status per answer: kTransferFailed
// without a usable response, kUnreadableAnswer for a body that cannot be read or fails validation,
// otherwise the service's own number.
void handleAnswer(Callback callback, kumo::network::HttpResponse* response) {
    if (response == nullptr || !response->isSucceed()) {
        kumo::log("AdConfig: the transfer failed (HTTP %ld)", response != nullptr ? response->getResponseCode() : -1L);
        finish(callback, AdConfig::kTransferFailed, false);
        return;
    }
    const std::string body = response->getResponseDataString();
    kumo::log("AdConfig:json data\n%s", body.c_str());
    rapidjson::Document answer;
    const bool tooDeep = nestingDepth(body) > kMaxNesting;
    if (!tooDeep) {
        // The iterative flag makes the parser use its own stack instead of recursion. A body
        // nested too deeply is not parsed at all.
        answer.Parse<rapidjson::kParseIterativeFlag>(body.c_str(), body.size());
    }
    std::string parsed;
    if (!tooDeep && !answer.HasParseError()) {
        rapidjson::StringBuffer written;
        rapidjson::Writer<rapidjson::StringBuffer> writer(written);
        // Writing the document out walks it recursively, which is what the limit on nesting is
        // for.
        answer.Accept(writer);
        parsed = written.GetString();
        kumo::log("AdConfig:parse json\n%s", parsed.c_str());
    }
    const std::optional<int> status = tooDeep || answer.HasParseError() ? std::nullopt : statusOf(answer);
    if (!status) {
        kumo::log("AdConfig:jsonのパースor取得に失敗しました");
        finish(callback, AdConfig::kUnreadableAnswer, false);
        return;
    }
    // The statuses whose answers are validated and stored; 403 is among them and is logged as a
    // success. Others are passed on without touching the store.
    const bool stores = *status == 200 || *status == 201 || *status == 403;
    // Collected in locals first, so an answer refused halfway through leaves the store as it was.
    kumo::ValueMap placements;
    std::optional<int> release;
    std::string why;
    if (stores && !readPlacements(answer, &placements, &release, &why)) {
        kumo::log("AdConfig:jsonのパースor取得に失敗しました (%s)", why.c_str());
        finish(callback, AdConfig::kUnreadableAnswer, false);
        return;
    }
    const auto said = std::find_if(std::begin(kStatusMessages), std::end(kStatusMessages),
                                   [&status](const auto& entry) { return entry.first == *status; });
    if (*status == 201) {
        kumo::log("AdConfig:parse json\n%s", parsed.c_str());
    } else if (said != std::end(kStatusMessages)) {
        kumo::log("%s", said->second);
    } else {
        kumo::log("AdConfig:json data:%s", body.c_str());
    }
    if (stores) {
        // Before finish, so that a callback calling the getters finds the new settings.
        keep(placements, release);
    }
    finish(callback, *status, stores);
}

// A request that is not sent still answers on the main thread, later, as a failed transfer.
void failWithoutRequest(Callback callback, const char* why) {
    kumo::log("AdConfig: %s; no request is sent", why);
    // why is logged at once and not captured, so it need not outlive this call.
    kumo::Director::getInstance()->getScheduler()->performFunctionInKumoThread(
        [callback] { finish(callback, AdConfig::kTransferFailed, false); });
}

// The type checks matter: asked for "release_status" as a placement, it returns null instead of
// reading a number as a map. The pointer leads into the store and must not be kept across a new
// answer or reset.
const kumo::ValueMap* entryOf(const std::string& placement, int entry) {
    const auto found = store().find(placement);
    if (found == store().end() || found->second.getType() != kumo::Value::Type::MAP) {
        return nullptr;
    }
    const kumo::ValueMap& entries = found->second.asValueMap();
    const auto item = entries.find(std::to_string(entry));
    if (item == entries.end() || item->second.getType() != kumo::Value::Type::MAP) {
        return nullptr;
    }
    return &item->second.asValueMap();
}

// A missing placement, entry or key all give kAbsent, so the caller cannot tell which level was
// lacking.
int valueOf(const std::string& placement, int entry, const char* key) {
    const kumo::ValueMap* values = entryOf(placement, entry);
    if (values == nullptr) {
        return AdConfig::kAbsent;
    }
    const auto found = values->find(key);
    return found != values->end() ? found->second.asInt() : AdConfig::kAbsent;
}

}  // namespace

void AdConfig::loadAdConfig(void (*callback)(int status)) {
    const std::string version = getBundleShortVersion();
    kumo::log("AdConfig:VersionNo:%s", version.c_str());
    const std::string identifier = getBundleIdentifier();

    const std::optional<std::string> base = usableBase(ServiceSettings::text(ServiceSettings::kAdConfigBaseUrl));
    std::string user = ServiceSettings::text(ServiceSettings::kAdConfigUser);
    const std::string password = ServiceSettings::text(ServiceSettings::kAdConfigPassword);
    // Just the user name has a default; an empty password stops the request below.
    if (user.empty()) {
        user = ServiceSettings::kDefaultAdConfigUser;
    }
    if (!base) {
        failWithoutRequest(callback, "no HTTPS address of the ad-settings service is configured");
        return;
    }
    // Basic authorization joins name and password with ':' and splits at the first one, so a colon
    // in the name would move part of it into the password. A colon in the password does no harm.
    if (password.empty() || user.find(':') != std::string::npos) {
        failWithoutRequest(callback, "no usable credentials of the ad-settings service are configured");
        return;
    }

    auto* request = new kumo::network::HttpRequest();
    request->setRequestType(kumo::network::HttpRequest::Type::GET);
    request->setUrl(*base + kRequestPath + "?unique_id=" + queryEscaped(identifier) + "&platform_id=1" +
                    "&version_no=" + queryEscaped(version));
    request->setHeaders({"Content-Type: application/json; charset=utf-8",
                         "Authorization: Basic " + base64(user + ":" + password)});
    // Captures a plain function pointer, so no object has to stay alive until the answer comes.
    request->setResponseCallback(
        [callback](kumo::network::HttpClient*, kumo::network::HttpResponse* response) { handleAnswer(callback, response); });
    kumo::network::HttpClient::getInstance()->send(request);
    kumo::log("AdConfig.request sent");
    // Gives up the reference that came with new; the request must not be used here afterwards.
    request->release();
}

int AdConfig::getAdNetworkId(const std::string& placement, int entry) {
    return valueOf(placement, entry, "ad_network_id");
}

int AdConfig::getFrequency(const std::string& placement, int entry) { return valueOf(placement, entry, "frequency"); }

// Valid entries for the two getters above are 0 up to this count less one; an unknown placement
// has 0.
int AdConfig::getPlacementCount(const std::string& placement) {
    const auto found = store().find(placement);
    if (found == store().end() || found->second.getType() != kumo::Value::Type::MAP) {
        return 0;
    }
    return static_cast<int>(found->second.asValueMap().size());
}

int AdConfig::getReleaseStatus() {
    const auto found = store().find("release_status");
    return found != store().end() ? found->second.asInt() : kAbsent;
}

// Forgets the release status along with the placements, as before the first load.
void AdConfig::reset() { store().clear(); }
