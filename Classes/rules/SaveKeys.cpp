#include "Classes/rules/SaveKeys.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr std::string_view kFixedKeys[] = {
    "ad_delete", "background_time", "banner_height", "beat_off_count", "beat_off_item_count",
    "boost_time", "boss_battle", "current_count", "defense_count", "defense_max",
    "did_finish_launching", "enemy_delete", "fecundity", "fecundity_level", "game_start_time",
    "highest_count", "is_boost", "play_bgm_id", "play_loop_se_id", "raid_count",
    "raid_lost_total_count", "raid_now", "raid_schedule", "raid_schedule_time", "reincarnation",
    "reincarnation_possible", "show_ending", "show_prologue", "status_flag", "tab_batch_class",
    "tab_batch_home", "tab_batch_record", "tab_batch_shop", "tap_count", "tap_fecundity_count",
    "total_count", "tutorial_end", "will_enter_foreground",
};

// A numbered key: the prefix, the number as "%02d" (two digits at least) or "%d", the
// suffix; numbers from 1, up to `last` when the game has no more (0: any).
struct NumberedKey {
    std::string_view prefix;
    std::string_view suffix;
    bool twoDigits;
    int last;
};

constexpr int kClasses = 12;
constexpr int kStills = 12;  // bought 1 to 6, looked up 1 to 12

constexpr NumberedKey kNumberedKeys[] = {
    {"class", "_count", true, kClasses},
    {"class", "_level", true, kClasses},
    {"class", "_line_count", true, kClasses},
    {"class", "_item", true, kClasses},
    {"class_toso_count", "", false, kClasses},
    {"is_item_boost", "", false, kClasses},
    {"item_boost_time", "", false, kClasses},
    {"still_release", "", true, kStills},
    {"boost", "_count", true, 0},
    {"charges", "_count", true, 0},
    {"raid_datetime_", "", true, 0},
    {"beat_off_pattern_", "", true, 0},
    {"raid_class_item_", "", true, 0},
    {"raid_lost_count_", "", true, 0},
    {"raid_notice_time_", "", true, 0},
};

bool allDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether `digits` is the text the key's format gives for a number it holds.
bool numberFits(std::string_view digits, bool twoDigits, int last) {
    if (!allDigits(digits) || digits.size() > 10) {
        return false;
    }
    // "%02d" pads to two digits and no further; "%d" pads not at all.
    const size_t padded = twoDigits ? 2 : 1;
    if (digits.size() < padded || (digits.size() > padded && digits.front() == '0') ||
        (!twoDigits && digits.front() == '0')) {
        return false;
    }
    long long number = 0;
    for (const char c : digits) {
        number = number * 10 + (c - '0');
    }
    return number >= 1 && number <= 2147483647 && (last == 0 || number <= last);
}

bool matches(std::string_view key, const NumberedKey& pattern) {
    if (key.size() <= pattern.prefix.size() + pattern.suffix.size() ||
        key.substr(0, pattern.prefix.size()) != pattern.prefix ||
        key.substr(key.size() - pattern.suffix.size()) != pattern.suffix) {
        return false;
    }
    const std::string_view digits =
        key.substr(pattern.prefix.size(), key.size() - pattern.prefix.size() - pattern.suffix.size());
    return numberFits(digits, pattern.twoDigits, pattern.last);
}

}  // namespace

bool SaveKeys::isGameKey(std::string_view key) {
    if (key.empty()) {
        return false;
    }
    // The sound helper's handles: the decimal text of the effect's id.
    if (allDigits(key)) {
        return key.size() == 1 || key.front() != '0';
    }
    if (std::find(std::begin(kFixedKeys), std::end(kFixedKeys), key) != std::end(kFixedKeys)) {
        return true;
    }
    return std::any_of(std::begin(kNumberedKeys), std::end(kNumberedKeys),
                       [key](const NumberedKey& pattern) { return matches(key, pattern); });
}
