/*
 * Keeps the idle economy in the saved state: derives the rate from the class counts and bonuses,
 * grows the counters by it, and takes or adds lump sums. The rate is stored rather than derived on
 * every tick, so code that changes a count, flag or level has to write that key first and then
 * call updateFecundity. tick reads only the stored rate and leaves flushing to saveTickGrowth,
 * while the other writers flush themselves. The rest turns real numbers into saturated integers
 * and display texts.
 */
#include "Classes/rules/Economy.h"

#include "Classes/rules/GameRandom.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/host/Clock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }


bool classBool(const char* pattern, int n) { return store()->getBoolForKey(SaveData::numberedKey(pattern, n).c_str(), false); }

// The digits of a non-negative number in groups of three: "1234567" gives "1,234,567".
std::string grouped(const std::string& digits) {
    std::string out;
    // The first group takes the odd digits, or three when the length divides evenly, so no comma
    // leads: 7 digits split 1, 3, 3 and 6 digits split 3, 3.
    const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    out.append(digits, 0, lead);
    for (std::size_t i = lead; i < digits.size(); i += 3) {
        out += ',';
        out.append(digits, i, 3);
    }
    return out;
}

std::string printed(const char* format, long double value) {
    // The first call only measures the length, so a value of any magnitude fits; a failed
    // measurement leaves the text empty.
    const int size = std::snprintf(nullptr, 0, format, value);
    std::string text(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, value);
    return text;
}

// The index is the power of 10,000 that the unit stands for, so the order of the entries matters.
constexpr const char* kMyriadUnits[] = {"",       "万",     "億",     "兆",       "京",       "垓",
                                        "𥝱",     "穣",     "溝",     "澗",       "正",       "載",
                                        "極",     "恒河沙", "阿僧祇", "那由他",   "不可思議", "無量大数"};

}  // namespace

double Economy::levelFactor(int level) {
    switch (level) {
        case 1: return 1.0;
        // The single-precision value is widened on purpose: 1.3f is not the double 1.3, and
        // swapping them would change the rate's last digits.
        case 2: return static_cast<double>(1.3f);
        case 3: return static_cast<double>(1.4f);
        case 4: return 1.5;
        case 5: return static_cast<double>(1.7f);
        case 6: return static_cast<double>(1.8f);
        case 7: return static_cast<double>(1.9f);
        default: return 2.0;
    }
}

// Sums the classes first and then applies the factors shared by all. For example, 20 cats yielding
// 1 each, with an item boost and one power-up, give 20 × 2 × 2 × 1.1 = 88; production level 2
// raises that to about 114.4.
double Economy::computeFecundity(const kumo::ValueMap& tables) {
    double sum = 0;
    for (int n = 1; n <= kClassCount; ++n) {
        const double count = static_cast<double>(classCount(n));
        const std::string number = std::to_string(n);
        // The products are formed in this order so that the rate is the same to the last bit.
        double term = count * GameTables::real(tables, {"classes", number, "fecundity"});
        term *= classBool("is_item_boost%d", n) ? 2 : 1;
        term *= count >= kDoublingCount ? 2 : 1;
        term *= static_cast<double>(storedAtLeastZero(SaveData::numberedKey("class_toso_count%d", n).c_str())) * kTenth + 1;
        sum += term;
    }
    const std::int64_t level = store()->getInteger64ForKey("fecundity_level", 1);
    // The level is clamped while still 64 bits wide, so a huge stored value cannot wrap when
    // narrowed to int.
    sum *= levelFactor(static_cast<int>(std::clamp<std::int64_t>(level, 1, kTopLevel)));
    sum *= static_cast<double>(storedAtLeastZero("reincarnation")) * kTenth + 1;
    const int boost = store()->getIntegerForKey("is_boost", 0);
    // An id of 0 means no global boost; any other id selects its effect_mag from the tables.
    if (boost != 0) {
        sum *= GameTables::real(tables, {"item", "boost", std::to_string(boost), "effect_mag"}, 1.0);
    }
    // A table that slipped past the checks still leaves the counters a number to hold.
    return SaveData::clampCount(sum);
}

double Economy::updateFecundity(const kumo::ValueMap& tables) {
    const double rate = computeFecundity(tables);
    SaveData::writeDecimal("fecundity", rate);
    store()->flush();
    return rate;
}

void Economy::setProductionLevel(int level, const kumo::ValueMap& tables) {
    store()->setIntegerForKey("fecundity_level", level);
    updateFecundity(tables);
}

bool Economy::recomputeStoredRate(const kumo::ValueMap& tables) {
    const std::string stored = store()->getStringForKey("fecundity", "");
    const double rate = computeFecundity(tables);
    const std::string derived = SaveData::fixedText(rate);
    // Texts are compared, not numbers, so a stored value that is numerically equal but written
    // differently is replaced too.
    if (stored == derived) {
        return false;
    }
    // The text as a damaged save holds it, short and on one line.
    std::string shown = stored.substr(0, 64);
    // Control characters would break the log line. Where char is signed, bytes from 0x80 up also
    // compare below the space and become '?'.
    std::replace_if(shown.begin(), shown.end(), [](char c) { return c < ' ' || c == '\x7f'; }, '?');
    kumo::log("fecundity \"%s\" is not the classes' rate; it is now %s", shown.c_str(), derived.c_str());
    updateFecundity(tables);
    return true;
}

bool Economy::tick() {
    // Twenty ticks add one second's worth: a rate of 40 adds 2 per tick.
    const double share = SaveData::readDecimal("fecundity") / 20.0;
    const double current = SaveData::readDecimal("current_count") + share;
    const double total = SaveData::readDecimal("total_count") + share;
    // Compared after the growth and strictly, so merely equalling the record writes nothing.
    const bool highest = current > SaveData::readDecimal("highest_count");
    if (highest) {
        SaveData::writeDecimal("highest_count", current);
    }
    SaveData::writeDecimal("current_count", current);
    SaveData::writeDecimal("total_count", total);
    return highest;
}

bool Economy::saveTickGrowth() {
    // Process-wide: the tick runs on whichever screen is shown, and screens come and go.
    static std::optional<std::int64_t> lastWrite;
    const std::int64_t now = host::Clock::current().steadyNanoseconds();
    // A clock that went back (a test's new virtual clock) starts the count again.
    if (lastWrite && now >= *lastWrite && now - *lastWrite < kTickWriteNanoseconds) {
        return false;
    }
    store()->flush();
    lastWrite = now;
    return true;
}

bool Economy::spendCount(long long amount) {
    const double left = SaveData::readDecimal("current_count") - static_cast<double>(amount);
    // Written as a negation so that a NaN result is refused as well; spending exactly everything
    // is allowed.
    if (!(left >= 0)) {
        return false;
    }
    SaveData::writeDecimal("current_count", left);
    store()->flush();
    return true;
}

bool Economy::spendDefense(int n) {
    // Widened before subtracting, so the difference cannot overflow an int.
    const long long left = static_cast<long long>(store()->getIntegerForKey("defense_count", 0)) - n;
    if (left < 0) {
        return false;
    }
    store()->setIntegerForKey("defense_count", static_cast<int>(left));
    store()->flush();
    return true;
}

// The payment is added to the integer parts of the counts, dropping their fractions: 60 seconds at
// a rate of 2.5 turn 10.7 into 160, and 150 is returned. The highest count is not touched here;
// the next tick compares it with the new current count.
long long Economy::payMovieGift(const kumo::ValueMap& tables) {
    const double gift = GameTables::integer(tables, {"dialog", "movie_gift"});
    const double rate = SaveData::readDecimal("fecundity");
    const double current = static_cast<double>(SaveData::readDecimalInteger("current_count"));
    const double total = static_cast<double>(SaveData::readDecimalInteger("total_count"));
    SaveData::writeDecimal("total_count", gift * rate + total);
    SaveData::writeDecimal("current_count", gift * rate + current);
    store()->flush();
    return toCount(gift * rate);
}

void Economy::addTutorialBonus() {
    for (const char* key : {"current_count", "total_count"}) {
        SaveData::writeDecimalInteger(key, addSaturating(SaveData::readDecimalInteger(key), 100));
    }
    store()->flush();
}

// Total and highest counts, power-ups, production level and the global boost survive the reset.
// The rate stays at 0, so ticks add nothing until it is recomputed from the one remaining cat.
void Economy::resetRun() {
    kumo::UserDefault* defaults = store();
    SaveData::writeDecimalInteger("current_count", 0);
    SaveData::writeDecimal("fecundity", 0.0);
    for (int n = 1; n <= kClassCount; ++n) {
        defaults->setIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), n == 1 ? 1 : 0);
        defaults->setBoolForKey(SaveData::numberedKey("is_item_boost%d", n).c_str(), false);
        defaults->setIntegerForKey(SaveData::numberedKey("item_boost_time%d", n).c_str(), 0);
    }
    defaults->setBoolForKey("raid_now", false);
    SaveData::writeTime("raid_schedule", 0);
    defaults->setIntegerForKey("raid_schedule_time", 0);
    // Capped one below the int limit so that the increment cannot overflow.
    const long long reincarnations = std::min<long long>(storedAtLeastZero("reincarnation"), INT32_MAX - 1);
    defaults->setIntegerForKey("reincarnation", static_cast<int>(reincarnations + 1));
    defaults->setBoolForKey("reincarnation_possible", false);
    defaults->flush();
}

long long Economy::releasePrice(long long release, int count) {
    double power = 1.0;
    // The loop stops once the power is infinite, which bounds the work for a huge count; toCount
    // then saturates the price. A release of 100 with 2 owned gives 132.25, returned as 132. A
    // count of 0 or less gives the release price itself.
    for (int i = 0; i < count && std::isfinite(power); ++i) {
        power *= 1.15;
    }
    return toCount(static_cast<double>(release) * power);
}

int Economy::countReleasedClasses() {
    int released = 0;
    for (int n = 1; n <= kClassCount; ++n) {
        released += classCount(n) > 0 ? 1 : 0;
    }
    return released;
}

bool Economy::isItemBoosting() {
    for (int n = 1; n <= kClassCount; ++n) {
        if (classBool("is_item_boost%d", n)) {
            return true;
        }
    }
    return false;
}

int Economy::drawOwnedClass() {
    std::vector<int> owned;
    for (int n = 1; n <= kClassCount; ++n) {
        if (classCount(n) >= 1) {
            owned.push_back(n);
        }
    }
    // Returns before drawing, as an empty list has no index to draw. 0 cannot be mistaken for a
    // class, since their numbers start at 1.
    if (owned.empty()) {
        return 0;
    }
    return owned[GameRandom::below(static_cast<std::uint32_t>(owned.size()))];
}

long long Economy::storedAtLeastZero(const char* key) {
    return std::max<long long>(store()->getInteger64ForKey(key, 0), 0);
}

long long Economy::classCount(int n) { return storedAtLeastZero(SaveData::numberedKey("class%02d_count", n).c_str()); }

long long Economy::toCount(double value) {
    // 2^63 is exact as a double but the largest long long is not, hence >= at the top. The lowest
    // long long is exactly -2^63 and may pass to the cast, which is undefined for values out of
    // range.
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= kLimit) {
        return std::numeric_limits<long long>::max();
    }
    if (value < -kLimit) {
        return std::numeric_limits<long long>::min();
    }
    return static_cast<long long>(value);
}

long long Economy::addSaturating(long long a, long long b) {
    long long sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) {
        // A sum can overflow only when both operands have the same sign, so the sign of b tells
        // which limit was crossed.
        return b > 0 ? std::numeric_limits<long long>::max() : std::numeric_limits<long long>::min();
    }
    return sum;
}

std::string Economy::formatNumber(long long n, const std::string& unit) {
    // Negative numbers also leave here, ungrouped, so grouped never sees a minus sign.
    if (n < 1000) {
        return std::to_string(n) + unit;
    }
    return grouped(std::to_string(n)) + " " + unit;
}

std::string Economy::formatDecimal(double x, const std::string& unit) {
    // Rounding first keeps the carry: 1234.96 is 1235.0, not 1234 and ".0".
    const std::string text = printed("%.1Lf", static_cast<long double>(x));
    const std::size_t point = text.find('.');
    // A text without a point, such as "inf", a negative number, or at most three integer digits
    // stays ungrouped. The test uses the rounded text, so 999.96 becomes "1,000.0 U".
    if (point == std::string::npos || text[0] == '-' || point <= 3) {
        return text + unit;
    }
    return grouped(text.substr(0, point)) + text.substr(point) + " " + unit;
}

std::string Economy::formatMyriad(long long n, const std::string& unit) {
    if (n < 10000) {
        return std::to_string(n) + unit;
    }
    int k = 0;
    for (;;) {
        const long long q = n / 10000;
        k += 1;
        // The test looks at n before this round's division: below 100,000,000 the quotient has at
        // most four digits and can be printed. 123456789 first becomes 12345, then 1 with k = 2,
        // giving "1億"; the remainders are dropped, not rounded.
        if (n < 100000000) {
            return std::to_string(q) + kMyriadUnits[k] + unit;
        }
        n = q;
    }
}
