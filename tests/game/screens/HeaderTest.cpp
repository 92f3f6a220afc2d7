#include "game/ScreenTestSupport.h"

#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/rules/TimeAway.h"
#include "Classes/screens/classes/ClassScene.h"
#include "Classes/screens/home/MainScene.h"
#include "Classes/screens/record/RecordScene.h"
#include "kumo/foundation/NotificationCenter.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <regex>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

using gametest::ScreenTest;

class HeaderTest : public ScreenTest {};

// Counts the times a file is written: replaced by a rename (the atomic write) or written
// in place.
class FileWrites {
public:
    explicit FileWrites(const std::string& path) : _name(path.substr(path.rfind('/') + 1)) {
        _fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(_fd, 0);
        EXPECT_GE(inotify_add_watch(_fd, path.substr(0, path.rfind('/')).c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    }
    ~FileWrites() { close(_fd); }
    FileWrites(const FileWrites&) = delete;
    FileWrites& operator=(const FileWrites&) = delete;

    /// The writes since the last call.
    int take() {
        int count = 0;
        alignas(inotify_event) char buffer[16384];
        ssize_t got = 0;
        while ((got = read(_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                count += event->len > 0 && _name == event->name ? 1 : 0;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    std::string _name;
    int _fd = -1;
};

// The ticks' growth reaches the disk once a second, not at each of the twenty ticks: ten
// seconds of idle play on the home screen write the save about ten times, and the save is
// never more than a second's growth behind.
TEST_F(HeaderTest, IdlePlayWritesTheSaveOnceASecond) {
    finishTutorial();
    store()->setBoolForKey("enemy_delete", true);  // no raid comes
    store()->setIntegerForKey("class01_count", 10);
    SaveData::writeDecimal("fecundity", 10.0);
    store()->setStringForKey("current_count", "1000");
    store()->flush();
    ASSERT_NE(enter<MainScene>(Common::kTabHome), nullptr);
    FileWrites writes(host::Defaults::standard().path());
    frames(1);
    writes.take();
    int written = 0;
    for (int second = 1; second <= 10; ++second) {
        frames(60);
        written += writes.take();
        const std::string shown = store()->getStringForKey("current_count");
        gametest::reopenStoreFromDisk();
        const double saved = SaveData::readDecimal("current_count");
        EXPECT_LE(std::strtod(shown.c_str(), nullptr) - saved, 10.0) << "more than a second behind at " << second;
        // The ticks go on from what they grew, as in play.
        store()->setStringForKey("current_count", shown);
    }
    EXPECT_GE(written, 9);
    EXPECT_LE(written, 11);
}

TEST_F(HeaderTest, TheHeaderShowsTheCountsWithTheirUnits) {
    store()->setStringForKey("current_count", "1234567.890000");
    SaveData::writeDecimal("fecundity", 2500.0);
    Common* screen = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(headerText(screen, Common::kCountLabelTag).substr(0, 9), "1,234,567");
    EXPECT_EQ(headerText(screen, Common::kRateLabelTag), "2,500 匹/秒");
}

// Every 0.05 s the counts gain a twentieth of the rate: a rate of 40 gives 2 a tick,
// 1200 ticks in a minute of frames.
TEST_F(HeaderTest, AMinuteOfFramesAddsTheRateSixtyTimes) {
    SaveData::writeDecimal("fecundity", 40.0);
    Common* screen = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(screen, nullptr);
    pass(1, 1.0f / 60);  // the tick's timer has started
    store()->setStringForKey("current_count", "0");
    store()->setStringForKey("total_count", "100");
    pass(60, 1.0f / 60);
    EXPECT_EQ(store()->getStringForKey("current_count"), "2400.000000");
    EXPECT_EQ(store()->getStringForKey("total_count"), "2500.000000");
    EXPECT_EQ(store()->getStringForKey("highest_count"), "2400.000000");
    EXPECT_EQ(headerText(screen, Common::kCountLabelTag), "2,400 匹");
}

TEST_F(HeaderTest, ABoostColoursTheRateUntilItEnds) {
    store()->setIntegerForKey("class01_count", 10);
    store()->setIntegerForKey("is_boost", 99);
    store()->setIntegerForKey("boost_time", 3);
    Common* screen = enter<RecordScene>(Common::kTabRecord);
    ASSERT_NE(screen, nullptr);
    pass(0.2);
    kumo::Label* rate = headerLabel(screen, Common::kRateLabelTag);
    ASSERT_NE(rate, nullptr);
    EXPECT_TRUE(kumo::test::sameColor(rate->getColor(), kumo::Color3B(237, 60, 25)));
    EXPECT_EQ(store()->getIntegerForKey("is_boost", 0), 99);
    pass(3.5);
    EXPECT_EQ(store()->getIntegerForKey("is_boost", -1), 0);
    EXPECT_EQ(store()->getIntegerForKey("boost_time", -1), 0);
    EXPECT_EQ(store()->getStringForKey("fecundity"), "10.000000");
    pass(0.5);
    EXPECT_TRUE(kumo::test::sameColor(rate->getColor(), kumo::Color3B::WHITE));
    EXPECT_FLOAT_EQ(rate->getScaleX(), 24.0f / 70.0f);
}

// Late-game counts shrink to the header's panel (its dark middle, 340 wide at x 150) rather
// than run past its edges; small counts keep their size.
TEST_F(HeaderTest, BigCountsAreScaledDownToThePanel) {
    store()->setStringForKey("current_count", "900000000000000000");
    SaveData::writeDecimal("fecundity", 0.0);
    Common* screen = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(screen, nullptr);
    const auto expectInsideThePanel = [&](int tag, float ownScale) {
        kumo::Label* label = headerLabel(screen, tag);
        ASSERT_NE(label, nullptr);
        const kumo::Rect box = label->getBoundingBox();
        EXPECT_GE(box.getMinX(), 160.0f) << label->getString();
        EXPECT_LE(box.getMaxX(), 480.0f) << label->getString();
        EXPECT_LT(label->getScaleX(), ownScale) << label->getString();
    };
    store()->setStringForKey("current_count", "900000000000000000");
    pass(0.1);
    EXPECT_EQ(headerText(screen, Common::kCountLabelTag), "900,000,000,000,000,000 匹");
    expectInsideThePanel(Common::kCountLabelTag, 28.0f / 70.0f);
    // A rate as big.
    SaveData::writeDecimal("fecundity", 900000000000000000.0);
    pass(0.05);
    EXPECT_EQ(headerText(screen, Common::kRateLabelTag), "900,000,000,000,000,000 匹/秒");
    expectInsideThePanel(Common::kRateLabelTag, 24.0f / 70.0f);
    // Back to a small count, the text takes its own size again.
    SaveData::writeDecimal("fecundity", 0.0);
    store()->setStringForKey("current_count", "12");
    pass(0.1);
    EXPECT_FLOAT_EQ(headerLabel(screen, Common::kCountLabelTag)->getScaleX(), 28.0f / 70.0f);
}

// A tap on the header goes no further, as one on the footer: what lies under the header
// (a page scrolled up under it) is not pressed through it.
TEST_F(HeaderTest, TheHeaderTakesTheTouchesOnIt) {
    Common* screen = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(screen, nullptr);
    int pressed = 0;
    auto* button = kumo::ui::Button::create("box_off.png", "", "", kumo::ui::Widget::TextureResType::PLIST);
    ASSERT_NE(button, nullptr);
    button->addTouchEventListener([&pressed](kumo::Ref*, kumo::ui::Widget::TouchEventType type) {
        pressed += type == kumo::ui::Widget::TouchEventType::ENDED ? 1 : 0;
    });
    screen->addChild(button, 5);  // the page's z order, under the header's
    for (float y : {kHeight - 20.0f, kHeight - 70.0f, kHeight - 130.0f}) {
        button->setPosition(kumo::Vec2(320, y));
        tap(320, y);
        EXPECT_EQ(pressed, 0) << "tapped through the header at " << y;
    }
    button->setPosition(kumo::Vec2(320, 600));
    tap(320, 600);
    EXPECT_EQ(pressed, 1) << "the same button, clear of the header";
}

TEST_F(HeaderTest, ARewardVideoPaysIntoTheCounts) {
    SaveData::writeDecimal("fecundity", 2.0);
    store()->setStringForKey("current_count", "100");
    Common* screen = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(screen, nullptr);
    const long long gift = 2LL * GameTables::integer(GameTables::loadBundled(), {"dialog", "movie_gift"});
    store()->setStringForKey("current_count", "100");
    kumo::__NotificationCenter::getInstance()->postNotification("movie_show");
    EXPECT_EQ(SaveData::readDecimalInteger("current_count"), 100 + gift);
}

// A damaged save (counts below 0 or past 32 bits, counters kept as "nan", "inf", "-1e308")
// goes through the time away, a recomputed rate and the ticks to counts the header shows as
// whole numbers of cats, none negative, and stored as finite numbers.
TEST_F(HeaderTest, ADamagedSaveShowsWholeCountsThatGrowOn) {
    finishTutorial();
    store()->setIntegerForKey("class01_count", -5);
    store()->setInteger64ForKey("class02_count", 2147483648LL);
    store()->setIntegerForKey("class_toso_count2", -7);
    store()->setIntegerForKey("reincarnation", -3);
    store()->setIntegerForKey("fecundity_level", -2);
    store()->setStringForKey("fecundity", "nan");
    store()->setStringForKey("current_count", "-1e308");
    store()->setStringForKey("total_count", "inf");
    store()->setStringForKey("highest_count", "nan");
    SaveData::writeTime("background_time", std::numeric_limits<std::int64_t>::min());
    const kumo::ValueMap bundled = GameTables::loadBundled();
    TimeAway::apply(bundled, bundled);
    EXPECT_EQ(store()->getStringForKey("current_count"), "0.000000");

    Common* screen = enter<ClassScene>(Common::kTabClass);
    ASSERT_NE(screen, nullptr);
    screen->updateFecundity();
    // 2^31 cats of class 2 at 6 a cat, doubled from twenty on; nothing else counts.
    EXPECT_EQ(store()->getStringForKey("fecundity"), "25769803776.000000");
    pass(1.0);
    EXPECT_EQ(headerText(screen, Common::kRateLabelTag), "25,769,803,776 匹/秒");
    const std::string count = headerText(screen, Common::kCountLabelTag);
    EXPECT_TRUE(std::regex_match(count, std::regex("[1-9][0-9]{0,2}(,[0-9]{3})+ 匹"))) << count;
    for (const char* key : {"current_count", "total_count", "highest_count", "fecundity"}) {
        const double value = std::strtod(store()->getStringForKey(key).c_str(), nullptr);
        EXPECT_TRUE(std::isfinite(value) && value >= 0) << key << " " << store()->getStringForKey(key);
    }
    EXPECT_EQ(store()->getStringForKey("total_count"), "9223372036854775808.000000");
}

}  // namespace
