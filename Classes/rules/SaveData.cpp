#include "Classes/rules/SaveData.h"


#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/host/Clock.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }

}  // namespace

std::int64_t SaveData::now() { return host::Clock::current().secondsSinceEpoch(); }

double SaveData::readDecimal(const char* key) { return std::atof(store()->getStringForKey(key, "0").c_str()); }

long long SaveData::readDecimalInteger(const char* key) {
    // strtoll holds a value beyond 64 bits at the limit, where atoll's result is undefined.
    return std::strtoll(store()->getStringForKey(key, "0").c_str(), nullptr, 10);
}

std::string SaveData::fixedText(double value) {
    // What the standard library's long-double-to-string conversion gives: six decimals.
    const int size = std::snprintf(nullptr, 0, "%.6Lf", static_cast<long double>(value));
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.6Lf", static_cast<long double>(value));
    return text;
}

void SaveData::writeDecimal(const char* key, double value) { store()->setStringForKey(key, fixedText(value)); }

void SaveData::writeDecimalInteger(const char* key, long long value) {
    store()->setStringForKey(key, std::to_string(value));
}

std::int64_t SaveData::readTime(const char* key, std::int64_t defaultValue) {
    return store()->getInteger64ForKey(key, defaultValue);
}

void SaveData::writeTime(const char* key, std::int64_t seconds) { store()->setInteger64ForKey(key, seconds); }

std::string SaveData::numberedKey(const char* pattern, int number) {
    const int size = std::snprintf(nullptr, 0, pattern, number);
    std::string key(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(key.data(), key.size() + 1, pattern, number);
    return key;
}

void SaveData::writeFirstLaunchData() {
    kumo::UserDefault* defaults = store();
    defaults->setIntegerForKey("play_bgm_id", 0);
    if (readTime("game_start_time") == 0) {
        writeTime("game_start_time", now());
    }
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
