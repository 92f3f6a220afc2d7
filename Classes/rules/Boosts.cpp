/*
 * Starts and counts down the timed boosts in the saved state and keeps the stored rate in step
 * with them. A start writes its flag and seconds, an ending clears them, and only then does
 * Economy::updateFecundity run, because it reads the flags back from the store. Ticks that merely
 * lower a time leave the rate alone.
 */
#include "Classes/rules/Boosts.h"

#include "Classes/rules/Economy.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/UserDefault.h"

#include <algorithm>
#include <string>

namespace {

kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }

}  // namespace

void Boosts::startShareBoost(const kumo::ValueMap& tables) {
    const double minutes = GameTables::real(tables, {"item", "boost", "99", "effect_time"});
    store()->setIntegerForKey("is_boost", kShareBoost);
    // The limit is the largest int, since the key holds an int. Fractions of a second are dropped:
    // 1.5 minutes are stored as 90.
    store()->setIntegerForKey("boost_time", static_cast<int>(std::clamp(Economy::toCount(minutes * 60), 0LL, 2147483647LL)));
    // This also flushes the two keys written above.
    Economy::updateFecundity(tables);
}

bool Boosts::tickBoost(const kumo::ValueMap& tables) {
    const int left = store()->getIntegerForKey("boost_time", 0);
    kumo::log("Boost残り:%d", left);
    // Compared, not decremented first: a damaged time of the lowest int cannot wrap.
    const bool ended = left <= 1;
    if (ended) {
        store()->setIntegerForKey("boost_time", 0);
        store()->setIntegerForKey("is_boost", 0);
        Economy::updateFecundity(tables);
    } else {
        store()->setIntegerForKey("boost_time", left - 1);
    }
    store()->flush();
    return ended;
}

void Boosts::startItemBoost(int n, const kumo::ValueMap& tables) {
    store()->setBoolForKey(SaveData::numberedKey("is_item_boost%d", n).c_str(), true);
    // With 180 stored, 179 ticks bring the time down to 1 and the 180th ends the boost.
    store()->setIntegerForKey(SaveData::numberedKey("item_boost_time%d", n).c_str(), kItemBoostSeconds);
    store()->flush();
    Economy::updateFecundity(tables);
}

bool Boosts::tickItemBoosts(const kumo::ValueMap& tables, std::vector<int>* ended) {
    bool running = false;
    for (int n = 1; n <= Economy::kClassCount; ++n) {
        const std::string boostKey = SaveData::numberedKey("is_item_boost%d", n);
        if (!store()->getBoolForKey(boostKey.c_str(), false)) {
            continue;
        }
        // Set before the time is checked, so the call in which the last boost ends still returns
        // true.
        running = true;
        const std::string timeKey = SaveData::numberedKey("item_boost_time%d", n);
        const int left = store()->getIntegerForKey(timeKey.c_str(), 0);
        kumo::log("アイテム:%d Boost残り:%d", n, left);
        if (left <= 1) {
            // The flag must be cleared before the rate is recomputed, or the ended boost would
            // still count double.
            store()->setBoolForKey(boostKey.c_str(), false);
            store()->setIntegerForKey(timeKey.c_str(), 0);
            store()->flush();
            Economy::updateFecundity(tables);
            if (ended != nullptr) {
                ended->push_back(n);
            }
        } else {
            store()->setIntegerForKey(timeKey.c_str(), left - 1);
            store()->flush();
        }
    }
    return running;
}

long long Boosts::classOutput(const kumo::ValueMap& tables, int n, bool boosted) {
    const double count = static_cast<double>(Economy::classCount(n));
    const double yield = GameTables::real(tables, {"classes", std::to_string(n), "fecundity"});
    const double powerUps =
        static_cast<double>(Economy::storedAtLeastZero(SaveData::numberedKey("class_toso_count%d", n).c_str()));
    // Production level, reincarnations and the global boost are left out. For example, 20 cats
    // yielding 1 each with one power-up and a boost give 2 × (20 × 1 × 2) × 1.1, shown as 88.
    return Economy::toCount(SaveData::clampCount((count < Economy::kDoublingCount ? 1 : 2) *
                                                 (count * yield * (boosted ? 2 : 1)) * (powerUps * Economy::kTenth + 1)));
}
