/*
 * Turns the raw key-value store into typed reads and writes that hold damaged values within
 * limits. Counters are stored as decimal text and are kept at 0 or above on the way in and out;
 * times are plain 64-bit integers whose sums and differences stop at the limits. Nothing is cached
 * here, so each read goes to the store. The single write helpers do not flush; that is left to the
 * caller, as writeFirstLaunchData shows.
 */
#include "Classes/rules/SaveData.h"

#include "Classes/rules/SaveKeys.h"

#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/host/Clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace {

kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }

}  // namespace

std::int64_t SaveData::now() { return host::Clock::current().secondsSinceEpoch(); }

double SaveData::clampCount(double value) {
    // A negated test, because each comparison with not-a-number is false: value <= 0 would let it
    // through.
    if (!(value > 0)) {
        return 0;  // not-a-number too
    }
    return value < kCountLimit ? value : kCountLimit;
}

double SaveData::readDecimal(const char* key) { return clampCount(std::atof(store()->getStringForKey(key, "0").c_str())); }

long long SaveData::readDecimalInteger(const char* key) {
    const std::string text = store()->getStringForKey(key, "0");
    // strtoll holds a value beyond 64 bits at the limit, where atoll's result is undefined.
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Only "123" or "123.456" is read exactly as an integer; an exponent, "inf" or "nan"
    // goes through the real reading, so that "1e308" is the limit and not 1.
    const bool plain = end != text.c_str() &&
                       (*end == '\0' || (*end == '.' && std::strspn(end + 1, "0123456789") == std::strlen(end + 1)));
    if (!plain) {
        const double real = readDecimal(key);
        // The limit as a double is 2^63, one above the largest long long, so the comparison must
        // come before the cast, which is undefined for that value. Text without leading digits,
        // such as an empty one, comes here too and gives 0.
        return real >= kCountLimit ? std::numeric_limits<long long>::max() : static_cast<long long>(real);
    }
    // A plain "-5" is raised to 0 here. 9007199254740993 keeps its last digit, which a reading
    // through double would lose.
    return std::max(value, 0LL);
}

std::string SaveData::fixedText(double value) {
    // What the standard library's long-double-to-string conversion gives: six decimals.
    const int size = std::snprintf(nullptr, 0, "%.6Lf", static_cast<long double>(value));
    // The first call only measures. The second may write size() + 1 characters because its closing
    // null lands on the string's own terminator; a failed measurement gives an empty text.
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.6Lf", static_cast<long double>(value));
    return text;
}

void SaveData::writeDecimal(const char* key, double value) { store()->setStringForKey(key, fixedText(clampCount(value))); }

void SaveData::writeDecimalInteger(const char* key, long long value) {
    store()->setStringForKey(key, std::to_string(std::max(value, 0LL)));
}

std::int64_t SaveData::readTime(const char* key, std::int64_t defaultValue) {
    return store()->getInteger64ForKey(key, defaultValue);
}

void SaveData::writeTime(const char* key, std::int64_t seconds) { store()->setInteger64ForKey(key, seconds); }

std::int64_t SaveData::timeSum(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // A sum can overflow only when both terms have the same sign, so the sign of b alone tells
        // which limit was passed.
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

std::int64_t SaveData::timeDifference(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) {
        // Subtracting a negative b moves upwards, so the test is the reverse of timeSum's: 0 minus
        // the smallest value gives the largest.
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return difference;
}

// The pattern goes to snprintf as it stands, so it must hold exactly one int conversion.
// "is_item_boost%d" with 3 gives "is_item_boost3", without padding.
std::string SaveData::numberedKey(const char* pattern, int number) {
    const int size = std::snprintf(nullptr, 0, pattern, number);
    std::string key(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(key.data(), key.size() + 1, pattern, number);
    return key;
}

void SaveData::writeFirstLaunchData() {
    // Before the first save: a store fuller than a read keeps makes room from what is not
    // the game's, even of keys no screen has read yet.
    kumo::UserDefault* defaults = store();
    defaults->markKeysInUse(SaveKeys::isGameKey);
    // 0 differs from both track numbers, so Common::startMusic starts a track on the first screen.
    defaults->setIntegerForKey("play_bgm_id", 0);
    // 0 stands for not yet set, so later launches keep the first time.
    if (readTime("game_start_time") == 0) {
        writeTime("game_start_time", now());
    }
    // Flushed before the early return, so that the steps above are kept for a finished tutorial
    // too.
    defaults->flush();
    if (defaults->getBoolForKey("tutorial_end", false)) {
        return;
    }
    for (const char* key : {"current_count", "total_count", "highest_count", "tap_count"}) {
        defaults->setStringForKey(key, "0");
    }
    writeDecimal("fecundity", 0.0);
    for (int n = 1; n <= kClassCount; ++n) {
        defaults->setIntegerForKey(numberedKey("class%02d_count", n).c_str(), 0);
        defaults->setBoolForKey(numberedKey("class%02d_item", n).c_str(), false);
        defaults->setBoolForKey(numberedKey("is_item_boost%d", n).c_str(), false);
    }
    defaults->setIntegerForKey("defense_count", 0);
    defaults->setIntegerForKey("defense_max", 1);
    defaults->flush();
}
