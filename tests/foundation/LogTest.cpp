#include "kumo/foundation/Log.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string captureLog(const std::string& text) {
    testing::internal::CaptureStdout();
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
    const std::string text(kumo::kMaxLogLength + 100, 'b');
    EXPECT_EQ(captureLog(text), "kumo: " + std::string(kumo::kMaxLogLength, 'b') + "\n");
}

}  // namespace
