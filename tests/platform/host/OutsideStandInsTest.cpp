// The stand-ins for the outside services: what they answer, when their callbacks come, and
// the journal they keep in the data directory.
#include "platform/host/ScratchDirectory.h"

#include "platform/host/ChildProcess.h"
#include "support/Occurrences.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/LocalNotifications.h"
#include "kumo/platform/host/Outside.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/platform/host/RunLoop.h"
#include "kumo/platform/host/Services.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using hosttest::readLines;

// Gives each test a virtual clock and a data directory of its own. The run loop and the services
// are shared by the whole process, so they are reset both before and after a test, and nothing
// scheduled or configured carries over.
class StandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Paths::setDataDirectory(scratch / "data");
        host::RunLoop::main().reset();
        host::Services::shared().reset();
        host::Outside::shared().reset();
    }
    void TearDown() override {
        // By now the test's local variables are gone, and callbacks still waiting may refer to
        // them. Resetting the loop drops those callbacks unrun.
        host::RunLoop::main().reset();
        host::Services::shared().reset();
        host::Outside::shared().reset();
        host::Paths::reset();
    }

    /// Refreshes of the main run loop for this many seconds of virtual time.
    void run(double seconds) {
        // A refresh stands for a sixtieth of a second. Adding 0.5 rounds to the nearest count, so
        // that a product just under a whole number does not lose a refresh: 0.45 seconds gives 27.
        for (int i = 0; i < static_cast<int>(seconds * 60.0 + 0.5); ++i) {
            host::RunLoop::main().refresh();
        }
    }

    // The LL suffixes keep the product in 64 bits: 1.7e18 is below the limit of about 9.2e18.
    host::VirtualClockScope clock{1'700'000'000LL * 1'000'000'000LL};
    hosttest::ScratchDirectory scratch;
};

TEST_F(StandInTest, TimersRunAtTheFirstRefreshPastTheirTimeInOrderAndWaitWhileSuspended) {
    host::RunLoop& loop = host::RunLoop::main();
    std::vector<std::string> ran;
    loop.performAfter(std::chrono::milliseconds(100), [&] { ran.push_back("b"); });
    loop.performAfter(std::chrono::milliseconds(50), [&] {
        ran.push_back("a");
        // Added while timers run: waits for a later refresh.
        loop.performAfter(std::chrono::nanoseconds(0), [&] { ran.push_back("c"); });
    });
    // Due at the same moment as "b", so the order in which they were added decides between them.
    loop.performAfter(std::chrono::milliseconds(100), [&] { ran.push_back("b2"); });
    run(3.0 / 60.0);  // 50 ms
    EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
    loop.setSuspended(true);
    // Twelve refreshes pass the due time of all that is left, yet nothing may run while the loop
    // is suspended.
    run(0.2);
    EXPECT_EQ(ran, (std::vector<std::string>{"a"}));
    loop.setSuspended(false);
    loop.refresh();
    // One refresh catches up on everything, ordered by due time: "c" was due at 50 ms, "b" and
    // "b2" at 100 ms. That refresh alone would only have brought the clock to about 67 ms, so time
    // went on during the suspension.
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "c", "b", "b2"}));
    loop.performAfter(std::chrono::nanoseconds(0), [&] { ran.push_back("dropped"); });
    // A reset discards what is waiting, even a timer that is already due, so the last entry stays
    // "b2".
    loop.reset();
    loop.refresh();
    EXPECT_EQ(ran.back(), "b2");
}

TEST_F(StandInTest, ARewardVideoEndsAfterItsDurationAndReportsToItsDelegate) {
    host::Services& services = host::Services::shared();
    std::vector<std::pair<std::string, bool>> ends;
    EXPECT_FALSE(services.showRewardVideo());  // not started
    services.startRewardVideo("12345", [&](const std::string& key, bool skipped) { ends.emplace_back(key, skipped); });
    // Starting is not enough: a video can be shown only once a zone is set too, and the zone's
    // name is what the callback later receives as its key.
    EXPECT_FALSE(services.canShowRewardVideo());  // no zone yet
    services.setRewardVideoZone("defaultZone");
    services.setRewardVideoDuration(std::chrono::milliseconds(500));
    // Holds for one video only. The first end below reports a skip, the second does not.
    services.setNextRewardVideoSkipped(true);
    ASSERT_TRUE(services.canShowRewardVideo());
    ASSERT_TRUE(services.showRewardVideo());
    EXPECT_FALSE(services.canShowRewardVideo());  // one at a time
    EXPECT_FALSE(services.showRewardVideo());
    // 27 refreshes fall short of the 500 ms duration; the 6 that follow bring the total to 33, or
    // 550 ms, and the end is reported once.
    run(0.45);
    EXPECT_TRUE(ends.empty());
    run(0.1);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], std::make_pair(std::string("defaultZone"), true));
    ASSERT_TRUE(services.showRewardVideo());
    run(0.6);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[1].second);
    // A client reset while a video plays never reports it.
    ASSERT_TRUE(services.showRewardVideo());
    // Done while the third video is still playing. The full second after it is twice the video's
    // length, so a surviving timer would have shown itself.
    services.reset();
    run(1.0);
    EXPECT_EQ(ends.size(), 2u);
}

TEST_F(StandInTest, TheJournalHoldsEveryCallInTheDataDirectoryButNoKey) {
    host::Services& services = host::Services::shared();
    const std::string key = "0123456789abcdef0123456789abcdef01234567";
    services.createBanner(key, "123456", true, 1, 0, 0);
    services.loadInterstitial(key, "654321");
    EXPECT_TRUE(services.showInterstitial());
    // The line break in the value must not split the journal entry. The raw strings below expect a
    // backslash and an n in its place, which keeps one call on one line.
    services.setTrackerField(host::Services::kScreenNameField, "プレイ中\nnext");
    services.sendAppView();
    std::string answered;
    // The lambda writes to a local variable, so the loop has to be refreshed while the test is
    // still running, as happens below.
    services.reportScore("fecundity", 1234, [&](const host::PlistValue::Dictionary& answer) {
        answered = answer.at("result").stringValue().value_or("");
    });
    EXPECT_TRUE(answered.empty());  // answered later, on the main run loop
    host::RunLoop::main().refresh();
    EXPECT_EQ(answered, "not set up");

    EXPECT_EQ(services.journalPath(), scratch / "data" + "/" + host::Services::kJournalFile);
    const std::vector<std::string> lines = readLines(services.journalPath());
    // Lines stand in the order of the calls, not of the answers. Where a key was passed, the entry
    // says only that it was given, and reportScore notes with setUp=0 why its answer is "not set
    // up".
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"(createBanner key=given spot="123456" adjustSize=1 layout=1 at=0,0)",
                         R"(loadInterstitial key=given spot="654321")", "showInterstitial shown=1",
                         R"(setTrackerField screenName="プレイ中\nnext" tracker=0)",
                         R"(sendAppView screen="プレイ中\nnext" tracker=0)",
                         R"(reportScore ranking="fecundity" score=1234 setUp=0)"}));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(key), std::string::npos) << line;
    }
}

TEST_F(StandInTest, OutsideOpensWhatHasAnApplicationAndReportsComposeSheetsLater) {
    host::Outside& outside = host::Outside::shared();
    EXPECT_TRUE(outside.canOpenURL("line://msg/image/x"));
    EXPECT_TRUE(outside.canOpenURL("HTTPS://example.com"));
    // Text without a scheme and a colon with nothing before it are both refused.
    EXPECT_FALSE(outside.canOpenURL("no scheme"));
    EXPECT_FALSE(outside.canOpenURL(":empty"));
    outside.setSchemeAvailable("LINE", false);
    EXPECT_FALSE(outside.openURL("line://msg/image/x"));
    EXPECT_TRUE(outside.openURL("https://example.com"));

    outside.setPasteboardData("public.png", {1, 2, 3});
    EXPECT_EQ(outside.pasteboardData("public.png"), (std::vector<std::uint8_t>{1, 2, 3}));
    // Data is kept by type, and asking for a type that was never set gives no value instead of an
    // empty one.
    EXPECT_FALSE(outside.pasteboardData("public.jpeg").has_value());

    std::vector<bool> results;
    // Applies to the next sheet only, so the first composer ends as cancelled and the second as
    // done.
    outside.setNextComposeDone(false);
    outside.presentComposer(host::Outside::ComposeService::Twitter, "text", "/a.jpg", true,
                            [&](bool done) { results.push_back(done); });
    outside.presentComposer(host::Outside::ComposeService::Facebook, "text", "/a.jpg", true,
                            [&](bool done) { results.push_back(done); });
    EXPECT_TRUE(results.empty());
    host::RunLoop::main().refresh();
    // Both results arrive in a single refresh, in the order the sheets were presented.
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    const std::vector<std::string> lines = readLines(outside.journalPath());
    // Two openURL calls, one pasteboard write, two sheets presented and two finished make seven.
    // Asking canOpenURL or reading the pasteboard leaves no line, while an openURL that fails
    // does, with opened=0.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], R"(openURL url="line://msg/image/x" opened=0)");
    EXPECT_EQ(lines[2], R"(setPasteboardData pasteboard="com.apple.UIKit.pboard.general" type="public.png" bytes=3)");
    EXPECT_EQ(lines[5], "composerFinished service=twitter result=cancelled");
}

TEST_F(StandInTest, NotificationsStayScheduledAcrossRunsUntilTheyFireOrAreCancelled) {
    host::LocalNotifications& notifications = host::LocalNotifications::shared();
    const std::int64_t now = host::Clock::current().secondsSinceEpoch();
    // Builds an equal notification each time for the same arguments. The comparisons and
    // cancellations below depend on that, as they work with fresh copies and not with the object
    // that was scheduled.
    auto make = [now](int id, std::int64_t in) {
        host::LocalNotification n;
        n.fireDate = now + in;
        n.timeZone = "Asia/Tokyo";
        n.alertBody = "てきが きた！";
        n.alertAction = "Open";
        n.soundName = host::LocalNotifications::kDefaultSoundName;
        n.userInfo["ID"] = id;
        return n;
    };
    notifications.schedule(make(1, 60));
    notifications.schedule(make(555, 3600));
    notifications.schedule(make(2, 600));
    // What another run would read: the list lives in the data directory.
    host::Paths::setDataDirectory(scratch / "elsewhere");
    EXPECT_TRUE(notifications.scheduled().empty());
    host::Paths::setDataDirectory(scratch / "data");
    // The list keeps the order of scheduling, not of firing: the one due in 3600 seconds stands
    // before the one due in 600.
    ASSERT_EQ(notifications.scheduled(), (std::vector<host::LocalNotification>{make(1, 60), make(555, 3600), make(2, 600)}));

    notifications.cancel(make(555, 3600));
    notifications.cancel(make(7, 10));  // not scheduled: nothing changes
    EXPECT_EQ(notifications.scheduled(), (std::vector<host::LocalNotification>{make(1, 60), make(2, 600)}));
    // One second past the first fire date. The run loop is not refreshed, so the fired
    // notification must be left out when the list is read.
    clock.clock().advance(std::chrono::seconds(61));
    const std::vector<host::LocalNotification> left = notifications.scheduled();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].userInfo.at("ID").integerValue(), 2);
    notifications.cancelAll();
    EXPECT_TRUE(notifications.scheduled().empty());

    const std::vector<std::string> lines = readLines(notifications.journalPath());
    // Three schedules, two cancels and one cancelAll. Reading the list and a notification's firing
    // add no lines, and the cancel that matched nothing is recorded all the same, with found=0.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "schedule fireDate=" + std::to_string(now + 60) +
                            R"( in=60s timeZone="Asia/Tokyo" body="てきが きた！" action="Open" )"
                            R"(sound="UILocalNotificationDefaultSoundName" userInfo={ID=1})");
    EXPECT_NE(lines[3].find("found=1"), std::string::npos) << lines[3];
    EXPECT_NE(lines[4].find("found=0"), std::string::npos) << lines[4];
    // Only one was left to cancel, the other two having been cancelled or fired before.
    EXPECT_EQ(lines[5], "cancelAll count=1");
}

TEST_F(StandInTest, AnUnreadableNotificationListReadsAsEmpty) {
    // The directory has only been named so far; it must exist before a file can be put in it.
    ASSERT_TRUE(host::Paths::createDirectories(scratch / "data"));
    hosttest::writeText(host::LocalNotifications::shared().storePath(), "not a property list");
    EXPECT_TRUE(host::LocalNotifications::shared().scheduled().empty());
}

// A named pipe in place of the notification list or its journal stalls nothing: the list
// reads as empty, the journal line goes to the log, and both say why.
TEST_F(StandInTest, PipesInPlaceOfTheNotificationFilesStallNothing) {
    ASSERT_TRUE(host::Paths::createDirectories(scratch / "data"));
    host::LocalNotifications& notifications = host::LocalNotifications::shared();
    // Opening a pipe normally blocks until its other end is opened, and nothing here ever opens
    // it.
    ASSERT_EQ(mkfifo(notifications.storePath().c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(notifications.journalPath().c_str(), 0600), 0);
    testing::internal::CaptureStdout();
    // The child hands its finding back as its exit status, since an expectation that failed there
    // would not be counted in the parent. Its output still lands in the capture begun above.
    const int status = hosttest::exitStatusInChild([&] {
        const bool empty = notifications.scheduled().empty();
        notifications.cancelAll();
        return empty ? 0 : 1;
    });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("host: notifications: LocalNotifications.plist is unreadable (" + notifications.storePath() +
                       " is not a regular file)"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("the journal " + notifications.journalPath() + " cannot be written: it is not a regular file"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("host: notifications: cancelAll count=0"), std::string::npos) << log;
}

// A list that cannot be written (its folder made read-only) says so once however often it
// is asked to change, and says when it is written again; so does the journal beside it.
TEST_F(StandInTest, AListThatCannotBeWrittenIsLoggedOnceAndItsEndIsLogged) {
    const std::string data = scratch / "data";
    ASSERT_TRUE(host::Paths::createDirectories(data));
    // Done before the child changes user, because that user must be able to write here and change
    // the folder's mode.
    ASSERT_TRUE(hosttest::giveToUnprivilegedUser(data, scratch.path()));
    host::LocalNotifications& notifications = host::LocalNotifications::shared();
    host::LocalNotification notification;
    // Lies in the future, so the notification has not fired when the child counts the list at the
    // end.
    notification.fireDate = host::Clock::current().secondsSinceEpoch() + 60;
    testing::internal::CaptureStdout();
    const int status = hosttest::exitStatusInChild([&] {
        if (!hosttest::actAsUnprivilegedUser()) {
            return 10;
        }
        chmod(data.c_str(), 0555);
        for (int i = 0; i < 3; ++i) {
            notifications.schedule(notification);
        }
        chmod(data.c_str(), 0755);
        // The first change after the folder is writable again. It ends the failure for the list
        // and for the journal and empties the list, so the schedule that follows leaves exactly
        // one entry.
        notifications.cancelAll();
        notifications.schedule(notification);
        return notifications.scheduled().size() == 1 ? 0 : 1;
    });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << log;
    auto count = [&log](std::string_view part) { return kumo::test::occurrences(log, part); };
    EXPECT_EQ(count("host: notifications: LocalNotifications.plist cannot be written ("), 1u) << log;
    EXPECT_EQ(count("LocalNotifications.plist: Permission denied)"), 1u) << log;
    EXPECT_EQ(count("host: notifications: LocalNotifications.plist is written again"), 1u) << log;
    EXPECT_EQ(count("host: notifications: the journal " + notifications.journalPath() +
                    " cannot be written: Permission denied"),
              1u)
        << log;
    EXPECT_EQ(count("host: notifications: the journal " + notifications.journalPath() + " is written again"), 1u)
        << log;
    // The three calls that could not be journaled and the one after the recovery: a call's line
    // reaches the log whether or not the journal takes it.
    EXPECT_EQ(count("host: notifications: schedule "), 4u) << log;
}

// What an interrupted write of the list left beside it goes at the first look at the list.
TEST_F(StandInTest, LeftoversOfAnInterruptedWriteOfTheListAreCleared) {
    ASSERT_TRUE(host::Paths::createDirectories(scratch / "data"));
    host::LocalNotifications& notifications = host::LocalNotifications::shared();
    // Named after the list itself with a suffix added, and holding only the start of a property
    // list, as a write that was cut off would leave it.
    const std::string leftover = notifications.storePath() + ".tmp.aB3dE5";
    hosttest::writeText(leftover, "<plist><array><dict>");
    // This read has two effects to check: the fragment is not taken for the list, and it is
    // removed from the folder.
    EXPECT_TRUE(notifications.scheduled().empty());
    EXPECT_FALSE(std::filesystem::exists(leftover));
}

}  // namespace
