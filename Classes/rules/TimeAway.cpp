/*
 * Settles an absence in one call: apply measures the time since background_time, goes through the
 * planned raids in order, pays the growth and clears the mark. Raid outcomes go to the saved state
 * under numbers taken from raid_count, and a raid taken up on return sets raid_now with its start
 * at the present moment. The loop reads raid_count afresh each round, since recordRaid moves it
 * on. background_time is cleared in the same flush that stores the payment.
 */
#include "Classes/rules/TimeAway.h"

#include "Classes/rules/Economy.h"
#include "Classes/rules/GameRandom.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/JapanTime.h"
#include "Classes/rules/LocalNotices.h"
#include "Classes/rules/Raids.h"
#include "Classes/rules/SaveData.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/UserDefault.h"

#include <algorithm>
#include <string>

namespace {

kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }

// The growth rate while away: 3 % of the rate without the running boost.
double offlineRate(const kumo::ValueMap& bundled) {
    double rate = SaveData::readDecimal("fecundity");
    const int boost = store()->getIntegerForKey("is_boost", 0);
    if (boost != 0) {
        // A missing table entry gives 0 and leaves the rate alone, which also avoids a division by
        // zero. With a factor of 2 a rate of 100 goes back to 50 and earns about 1.5 a second
        // while away.
        const double factor = GameTables::real(bundled, {"item", "boost", std::to_string(boost), "effect_mag"}, 0.0);
        if (factor > 0) {
            rate *= static_cast<double>(static_cast<float>(1.0 / factor));
        }
    }
    return rate * TimeAway::kOfflineFactor;
}

// A raid that came while away and is to be taken up on return.
void recordRaid(int number, std::int64_t when) {
    store()->setStringForKey(SaveData::numberedKey("raid_datetime_%02d", number).c_str(), JapanTime::formatDateTime(when));
    // Storing the number as raid_count is what uses it up; a raid that does not get here leaves
    // its number to the next one.
    store()->setIntegerForKey("raid_count", number);
}

void resumeOnReturn(std::int64_t now) {
    // The raid runs from the return: its start is the schedule's end (see Raids).
    SaveData::writeTime("raid_schedule", now);
    store()->setIntegerForKey("raid_schedule_time", 0);
    store()->setBoolForKey("raid_now", true);
}

}  // namespace

double TimeAway::apply(const kumo::ValueMap& tables, const kumo::ValueMap& bundled) {
    const std::int64_t away = SaveData::readTime("background_time");
    if (away == 0) {
        return 0;
    }
    const std::int64_t now = SaveData::now();
    // With the clock set back no growth is paid, yet background_time is still cleared below.
    double elapsed = now > away ? static_cast<double>(SaveData::timeDifference(now, away)) : 0.0;
    kumo::log("経過時間:%.1f", elapsed);
    // The cap bounds the raids too: one planned later than 36000 s after leaving counts as not yet
    // come, however long the absence was.
    elapsed = std::min(elapsed, kCap);
    const int defenders = store()->getIntegerForKey("defense_count", 0);
    const double rate = offlineRate(bundled);
    const int raids = std::min(GameTables::integer(tables, {"notice", "background-raid_count"}), LocalNotices::kMostRaids);
    int repelled = 0;
    for (int i = 1; i <= raids; ++i) {
        // Seconds after leaving, so the time computed from it below is when the raid was due, not
        // the moment of return.
        const double at = store()->getIntegerForKey(SaveData::numberedKey("raid_notice_time_%02d", i).c_str(), 0);
        const int number = SaveData::nextCount(store()->getIntegerForKey("raid_count", 0));
        const std::int64_t when = SaveData::timeSum(away, static_cast<std::int64_t>(at));
        // Drawn in each round before the outcome is known, so raids that are not repelled use up
        // random numbers too. A draw of 69 becomes 70 and calls drawOwnedClass; 70 becomes 71 and
        // gives 0.
        const int item = static_cast<int>(GameRandom::below(100)) + 1 <= kItemChance ? Economy::drawOwnedClass() : 0;
        // The i-th raid needs i defenders: with 2 of them raids 1 and 2 can be repelled and raid 3
        // cannot. The loop only reads defense_count.
        if (defenders >= i && elapsed > at) {
            store()->setIntegerForKey(SaveData::numberedKey("beat_off_pattern_%02d", number).c_str(), Raids::kRepelledAway);
            recordRaid(number, when);
            store()->setIntegerForKey(SaveData::numberedKey("raid_class_item_%02d", number).c_str(), item);
            store()->setIntegerForKey("beat_off_item_count", SaveData::nextCount(store()->getIntegerForKey("beat_off_item_count", 0)));
            store()->flush();
            kumo::log("撃退+%d", ++repelled);
        } else if (defenders < i && elapsed > at + 180) {
            // For a raid at 1000 with too few defenders: after 1000 and up to 1060 it is still
            // running, from 1061 to 1179 it is recorded with a loss entry, and both are taken up
            // on return. Past 1180 there is only this log line, with no record and no number used.
            kumo::log("全滅-%Lf", 0.0L);
        } else if (defenders < i && at + Raids::kDuration < elapsed && elapsed < at + 180) {
            SaveData::writeDecimal("raid_lost_total_count", SaveData::readDecimal("raid_lost_total_count"));
            SaveData::writeDecimal(SaveData::numberedKey("raid_lost_count_%02d", number).c_str(), 0.0);
            recordRaid(number, when);
            resumeOnReturn(now);
            store()->flush();
            kumo::log("損失-%Lf", 0.0L);
        } else if (defenders < i && at < elapsed && elapsed <= at + Raids::kDuration) {
            recordRaid(number, when);
            resumeOnReturn(now);
            store()->flush();
            kumo::log("ヒーロー見参-%d", number);
        } else if (elapsed > at) {
            kumo::log("残り時間:%.1f", elapsed - at);
            break;
        } else if (elapsed < at) {
            kumo::log("早いよ！:%.1Lf * %.1f", static_cast<long double>(rate), elapsed);
            // This raid has not come yet, and later ones are not looked at, so the planned times
            // must be in rising order.
            break;
        }
    }
    // The growth is the whole absence at once, whatever the raids did.
    const double gain = rate * elapsed;
    // The integer read drops the old fraction before the gain is added: "10.900000" with a gain of
    // 5.5 becomes "15.500000".
    SaveData::writeDecimal("current_count", static_cast<double>(SaveData::readDecimalInteger("current_count")) + gain);
    SaveData::writeDecimal("total_count", static_cast<double>(SaveData::readDecimalInteger("total_count")) + gain);
    SaveData::writeTime("background_time", 0);
    store()->flush();
    return gain;
}
