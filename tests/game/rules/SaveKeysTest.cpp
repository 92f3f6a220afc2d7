/*
 * Checks the rule that tells the game's own save keys from any others. One parameterized test
 * passes each key of a table to isGameKey and compares the answer. The table goes through the
 * families of keys, fixed names, numbered names and bare effect ids, and sets accepted keys beside
 * near misses in spelling, range or padding.
 */
#include "Classes/rules/SaveKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct KeyCase {
    const char* key;
    // The answer expected from isGameKey.
    bool game;
};

class SaveKeysTest : public testing::TestWithParam<KeyCase> {};

TEST_P(SaveKeysTest, NamesTheGamesKeysAndNoOthers) {
    // The key is added to the message because the test's own name carries just an index.
    EXPECT_EQ(SaveKeys::isGameKey(GetParam().key), GetParam().game) << GetParam().key;
}

// A number has to look exactly as its pattern would print it. With %02d, 7 is 07, so 007 is
// refused; with %d it has no leading zero, so item_boost_time01 is refused. Raid numbers may grow
// past two digits, but 99999999999 is more than an int holds and is refused. Tests are named by
// index, since the empty key could not serve as a test name.
INSTANTIATE_TEST_SUITE_P(
    Keys, SaveKeysTest,
    testing::Values(
        // Fixed keys.
        KeyCase{"tutorial_end", true}, KeyCase{"tap_fecundity_count", true}, KeyCase{"will_enter_foreground", true},
        KeyCase{"tab_batch_record", true}, KeyCase{"ad_delete", true}, KeyCase{"tutorial_end2", false},
        KeyCase{"tutorial", false}, KeyCase{"", false},
        // By class, written "%02d" from 1 to 12.
        KeyCase{"class01_item", true}, KeyCase{"class12_line_count", true}, KeyCase{"class07_level", true},
        KeyCase{"class13_count", false}, KeyCase{"class00_count", false}, KeyCase{"class1_count", false},
        KeyCase{"class001_count", false}, KeyCase{"class_count", false},
        // By class, written "%d".
        KeyCase{"item_boost_time1", true}, KeyCase{"is_item_boost12", true}, KeyCase{"class_toso_count9", true},
        KeyCase{"item_boost_time01", false}, KeyCase{"is_item_boost13", false}, KeyCase{"item_boost_time", false},
        // Stills, boosts and charges.
        KeyCase{"still_release06", true}, KeyCase{"still_release12", true}, KeyCase{"still_release13", false},
        KeyCase{"boost03_count", true}, KeyCase{"charges02_count", true}, KeyCase{"boost3_count", false},
        // By raid, from 1 without end: two digits at least.
        KeyCase{"raid_datetime_01", true}, KeyCase{"beat_off_pattern_99", true}, KeyCase{"raid_lost_count_100", true},
        KeyCase{"raid_notice_time_12345", true}, KeyCase{"raid_class_item_07", true},
        KeyCase{"raid_datetime_00", false}, KeyCase{"raid_datetime_1", false}, KeyCase{"raid_datetime_007", false},
        KeyCase{"raid_datetime_99999999999", false}, KeyCase{"raid_datetime_01x", false},
        // Sound handles: the decimal text of an effect's id.
        KeyCase{"21", true}, KeyCase{"5", true}, KeyCase{"021", false}, KeyCase{"2a", false},
        // What is none of the game's.
        KeyCase{"a000000", false}, KeyCase{"zz_game", false}, KeyCase{"Tutorial_end", false}),
    [](const testing::TestParamInfo<KeyCase>& info) { return "Case" + std::to_string(info.index); });

}  // namespace
