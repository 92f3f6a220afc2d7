/*
 * Checks that log() writes a prefixed line to standard output, cuts text that is too long, and
 * forwards messages to the debug console of the director. The output tests capture stdout around
 * each call. The console tests also depend on whether a director exists, which is process-wide
 * state, so they purge or create it first.
 */
#include "kumo/foundation/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string captureLog(const std::string& text) {
    testing::internal::CaptureStdout();
    // The text goes through "%s" so that a percent sign in it would not be read as a format.
    kumo::log("%s", text.c_str());
    return testing::internal::GetCapturedStdout();
}

TEST(Log, WritesPrefixTextAndLineFeed) {
    testing::internal::CaptureStdout();
    kumo::log("x=%d", 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kumo: x=5\n");
}

TEST(Log, KeepsTextOfTheLimitWhole) {
    const std::string text(kumo::kMaxLogLength, 'a');
    EXPECT_EQ(captureLog(text), "kumo: " + text + "\n");
}

TEST(Log, CutsLongerTextAndStillEndsTheLine) {
    // The limit applies to the text alone; the prefix and the line feed come on top of it.
    const std::string text(kumo::kMaxLogLength + 100, 'b');
    EXPECT_EQ(captureLog(text), "kumo: " + std::string(kumo::kMaxLogLength, 'b') + "\n");
}

}  // namespace

// Forwarding to the debug console.

#include "kumo/foundation/Console.h"
#include "kumo/foundation/Director.h"

#include <thread>

namespace {

// Ends the director and runs one more loop pass, after which no instance may remain, as the next
// test asserts. Does nothing when there is no director.
void purgeDirector() {
    if (kumo::Director* director = kumo::Director::getInstanceIfCreated()) {
        director->end();
        director->mainLoop();
    }
}

TEST(Log, NeverCreatesTheDirector) {
    purgeDirector();
    ASSERT_EQ(kumo::Director::getInstanceIfCreated(), nullptr);

    testing::internal::CaptureStdout();
    kumo::log("before the director");
    // Joining at once makes the order of the two lines certain.
    std::thread([] { kumo::log("from another thread"); }).join();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "kumo: before the director\nkumo: from another thread\n");
    EXPECT_EQ(kumo::Director::getInstanceIfCreated(), nullptr);
}

TEST(Log, ReachesTheDirectorsConsoleFromAnyThread) {
    kumo::Console* console = kumo::Director::getInstance()->getConsole();
    ASSERT_NE(console, nullptr);
    testing::internal::CaptureStdout();
    console->executeCommand(1, "debugmsg on");
    kumo::log("main %d", 1);
    std::thread([] { kumo::log("worker %d", 2); }).join();
    console->executeCommand(1, "debugmsg off");
    testing::internal::GetCapturedStdout();

    // The console receives the text with its line feed but without the "kumo: " prefix.
    EXPECT_EQ(console->takeDebugMessages(), (std::vector<std::string>{"main 1\n", "worker 2\n"}));
}

TEST(Log, StopsReachingAPurgedDirectorsConsole) {
    kumo::Director* director = kumo::Director::getInstance();
    kumo::Console* console = director->getConsole();
    // An extra reference keeps the console alive after its director is gone, so it can still be
    // asked for its count below.
    console->retain();
    console->executeCommand(1, "debugmsg on");
    purgeDirector();

    testing::internal::CaptureStdout();
    kumo::log("after the purge");
    testing::internal::GetCapturedStdout();
    // Message capture was switched on before the purge, so a count of 0 means that the message was
    // not forwarded.
    EXPECT_EQ(console->getDebugMessageCount(), 0u);
    console->release();
}

}  // namespace
