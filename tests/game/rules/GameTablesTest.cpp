/*
 * Checks where the game's tables come from and how they are read. load takes the server's file
 * from the writable folder if it can be parsed and check finds no problem in it, and otherwise the
 * bundled tables; the two are not mixed. The tests write such a file, load, and look at a known
 * entry or at the whole map. The readers take a path of keys and a default, which they return for
 * what is missing or of another kind.
 */
#include "game/GameFixture.h"

#include "Classes/rules/GameTables.h"
#include "kumo/platform/FileUtils.h"

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace {

using gametest::GameFixture;

class GameTablesTest : public GameFixture {
protected:
    // The temporary stream is closed at the end of the statement, so a load right after it finds
    // the complete file.
    void writeServerFile(const std::string& text) {
        std::ofstream(writable() + GameTables::kServerFile) << text;
    }
    static std::string plist(const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
    }
};

TEST_F(GameTablesTest, BundledTablesCarryEveryKeyWithItsKindAndConstraints) {
    const kumo::ValueMap tables = GameTables::loadBundled();
    ASSERT_FALSE(tables.empty());
    // check returns one text for each problem it finds; an empty list means that the tables can be
    // used.
    const std::vector<std::string> problems = GameTables::check(tables);
    EXPECT_TRUE(problems.empty()) << ::testing::PrintToString(problems);
}

TEST_F(GameTablesTest, WithoutServerFileTheBundleIsUsed) {
    kumo::ValueMap tables;
    GameTables::load(tables);
    EXPECT_EQ(GameTables::text(tables, {"classes", "1", "name"}), "のらねこ");
}

TEST_F(GameTablesTest, AValidServerFileReplacesTheBundle) {
    // The bundle's own file, with one name changed, passes the checks.
    std::ifstream source(kumo::FileUtils::getInstance()->fullPathForFilename(GameTables::kBundledFile));
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    const std::string from = "<string>のらねこ</string>";
    text.replace(text.find(from), from.size(), "<string>まいごねこ</string>");
    writeServerFile(text);
    kumo::ValueMap tables;
    GameTables::load(tables);
    EXPECT_EQ(GameTables::text(tables, {"classes", "1", "name"}), "まいごねこ");
}

TEST_F(GameTablesTest, AnInvalidServerFileIsIgnored) {
    // Well-formed, but without classes and with a notice time below the smallest one allowed. This
    // gets as far as check, unlike the unreadable file in the next test.
    writeServerFile(plist("<key>notice</key><dict><key>notice_time</key><integer>0</integer></dict>"));
    kumo::ValueMap tables;
    GameTables::load(tables);
    EXPECT_EQ(GameTables::text(tables, {"classes", "1", "name"}), "のらねこ");
    // The file's 0 has not reached the tables: a file that fails is dropped whole, not merged key
    // by key.
    EXPECT_GE(GameTables::integer(tables, {"notice", "notice_time"}), 1);
}

TEST_F(GameTablesTest, AnUnreadableServerFileIsIgnored) {
    writeServerFile("this is not a property list");
    kumo::ValueMap tables;
    GameTables::load(tables);
    // The fallback is a full set of tables, not an empty map left over from the failed parse.
    EXPECT_TRUE(GameTables::check(tables).empty());
}

TEST_F(GameTablesTest, MissingOrWrongKindKeysReadAsTheDefault) {
    kumo::ValueMap tables;
    kumo::ValueMap notice;
    // Text where a number is expected; it must read as the default of 60, not as 0.
    notice["notice_time"] = kumo::Value("soon");
    tables["notice"] = kumo::Value(notice);
    EXPECT_EQ(GameTables::integer(tables, {"notice", "notice_time"}, 60), 60);
    EXPECT_EQ(GameTables::integer(tables, {"notice", "absent"}, 3), 3);
    // The path goes on below a plain value, which has to end in the default as well.
    EXPECT_EQ(GameTables::text(tables, {"notice", "notice_time", "deeper"}, "x"), "x");
    EXPECT_DOUBLE_EQ(GameTables::real(tables, {"classes", "1", "fecundity"}, 1.0), 1.0);
    EXPECT_EQ(GameTables::decimal(tables, {"classes", "1", "release"}, 100), 100);
    EXPECT_TRUE(GameTables::map(tables, {"nothing"}).empty());
}

TEST_F(GameTablesTest, ChecksFindBrokenConstraintsAndFormats) {
    // A copy with four faults in different sections. asValueMap gives a reference, so the nested
    // assignments change this copy itself.
    kumo::ValueMap tables = GameTables::loadBundled();
    tables["dialog"].asValueMap()["movie_res"] = kumo::Value("%d cats");
    tables["classes"].asValueMap()["1"].asValueMap()["release"] = kumo::Value("151");
    tables["item"].asValueMap()["boost"].asValueMap()["99"].asValueMap()["effect_mag"] = kumo::Value(0.0);
    tables["production"].asValueMap()["3"].asValueMap()["unlock"] = kumo::Value(1);
    const std::vector<std::string> problems = GameTables::check(tables);
    const std::string all = ::testing::PrintToString(problems);
    // The searches look for a part of each message, and finding all four shows that check goes on
    // after the first problem.
    EXPECT_NE(all.find("dialog/movie_res"), std::string::npos) << all;
    EXPECT_NE(all.find("classes/1/release"), std::string::npos) << all;
    EXPECT_NE(all.find("effect_mag"), std::string::npos) << all;
    EXPECT_NE(all.find("unlocks"), std::string::npos) << all;
}

TEST_F(GameTablesTest, FormattedTextsTakeTheCodesArguments) {
    const kumo::ValueMap tables = GameTables::loadBundled();
    // The list has to fit the text's placeholders in number and kind: an integer for %d here. With
    // a string instead, the text comes back with its %d still in it, as passing the wrong kind on
    // to a printf-style function would be undefined.
    EXPECT_EQ(GameTables::formatted(tables, {"dialog", "release"}, {3LL}), "にくきゅうグローブ 3こ つかいます");
    // A text given the wrong arguments is shown as written.
    EXPECT_EQ(GameTables::formatted(tables, {"dialog", "release"}, {std::string("x")}), "にくきゅうグローブ %dこ つかいます");
}

// Replacement tables with values no game is tuned for: each fails the check and is ignored
// with its log line, and the bundle's tables are played with instead.
struct HostileTable {
    const char* name;
    // The keys from the root down to the value that is replaced.
    std::vector<std::string> path;
    kumo::Value value;
    // The start of the message after the common prefix; the log is searched for both joined
    // together.
    const char* problem;
};

class HostileTables : public GameFixture, public ::testing::WithParamInterface<HostileTable> {};

TEST_P(HostileTables, AreIgnoredWithALogLine) {
    const HostileTable& c = GetParam();
    kumo::ValueMap server = GameTables::loadBundled();
    kumo::ValueMap* at = &server;
    // Stops one key early, so that at is the map holding the last key. For classes/1/fecundity it
    // steps through two maps and the assignment below sets the rate.
    for (std::size_t i = 0; i + 1 < c.path.size(); ++i) {
        at = &(*at)[c.path[i]].asValueMap();
    }
    (*at)[c.path.back()] = c.value;
    // Fatal, because without the file load would use the bundle anyway and the comparison of the
    // tables would prove nothing.
    ASSERT_TRUE(kumo::FileUtils::getInstance()->writeToFile(server, writable() + GameTables::kServerFile));

    kumo::ValueMap tables;
    ::testing::internal::CaptureStdout();
    // Runs between the start and the end of the capture, since the reason for dropping a file is
    // given in the output and not as a return value.
    GameTables::load(tables);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(std::string("settings_server.plist is ignored: ") + c.problem), std::string::npos) << log;
    // Compares the whole maps, so a single value taken over from the refused file would show.
    EXPECT_EQ(tables, GameTables::loadBundled());
}

// Each case breaks one value of otherwise valid tables, so the logged problem belongs to it.
// Not-a-number needs a test of its own because comparisons with it are false, and a plain upper
// limit would let it pass; 1e308 is finite and meets that limit instead. The two format cases have
// the right kinds of arguments, but a width or precision that would make the text enormous.
INSTANTIATE_TEST_SUITE_P(
    Values, HostileTables,
    ::testing::Values(
        HostileTable{"RateNaN", {"classes", "1", "fecundity"}, kumo::Value(std::nan("")),
                     "classes/1/fecundity is not a finite number"},
        HostileTable{"RateInfinite", {"classes", "3", "fecundity"}, kumo::Value(HUGE_VAL),
                     "classes/3/fecundity is not a finite number"},
        HostileTable{"RateHuge", {"classes", "12", "fecundity"}, kumo::Value(1e308),
                     "classes/12/fecundity is above 1000000000000"},
        HostileTable{"FactorInfinite", {"item", "boost", "99", "effect_mag"}, kumo::Value(HUGE_VAL),
                     "item/boost/99/effect_mag is not above 0 and at most 100"},
        HostileTable{"FactorHuge", {"item", "boost", "99", "effect_mag"}, kumo::Value(1e308),
                     "item/boost/99/effect_mag is not above 0 and at most 100"},
        HostileTable{"BoostMinutesNaN", {"item", "boost", "99", "effect_time"}, kumo::Value(std::nan("")),
                     "item/boost/99/effect_time is not a duration"},
        HostileTable{"NoticeIds", {"notice", "local_notice_count"}, kumo::Value(20000000),
                     "notice/local_notice_count is above 99"},
        HostileTable{"BackgroundRaids", {"notice", "background-raid_count"}, kumo::Value(2000),
                     "notice/background-raid_count is above 99"},
        HostileTable{"BackgroundRaidsOfTheIntLimit", {"notice", "background-raid_count"}, kumo::Value(2147483647),
                     "notice/background-raid_count is above 99"},
        HostileTable{"RaidGap", {"notice", "notice_time_sum"}, kumo::Value(2147483647),
                     "notice/notice_time_sum is above 86400"},
        HostileTable{"MovieGift", {"dialog", "movie_gift"}, kumo::Value(2147483647), "dialog/movie_gift is above 86400"},
        HostileTable{"WideField", {"dialog", "movie_res"}, kumo::Value("%10000000s"),
                     "dialog/movie_res does not take the arguments s"},
        HostileTable{"LongPrecision", {"classes", "head_left"}, kumo::Value("%s %.1000000000d%s"),
                     "classes/head_left does not take the arguments sds"}),
    [](const ::testing::TestParamInfo<HostileTable>& info) { return std::string(info.param.name); });

}  // namespace
