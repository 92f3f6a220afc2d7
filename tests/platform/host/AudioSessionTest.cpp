/*
 * Checks the state host::AudioSession keeps: category, activity, and the activation failures and
 * other-audio flag that tests can set.
 */
#include "kumo/platform/host/AudioSession.h"

#include <gtest/gtest.h>

namespace {

TEST(AudioSessionTest, KeepsCategoryAndActivity) {
    host::AudioSession session;
    EXPECT_EQ(session.category(), host::AudioSession::kCategorySoloAmbient);
    EXPECT_TRUE(session.setCategory(host::AudioSession::kCategoryPlayback));
    // An unaccepted category returns false and leaves the earlier one in place.
    EXPECT_FALSE(session.setCategory("AVAudioSessionCategoryRecord"));
    EXPECT_EQ(session.category(), host::AudioSession::kCategoryPlayback);
    EXPECT_FALSE(session.isActive());
    EXPECT_TRUE(session.setActive(true));
    EXPECT_TRUE(session.isActive());
    EXPECT_FALSE(session.isOtherAudioPlaying());
    EXPECT_EQ(session.audioRoute(), "Speaker");
}

TEST(AudioSessionTest, TestsCanMakeActivationFail) {
    host::AudioSession session;
    session.setActivationFailures(2);
    EXPECT_FALSE(session.setActive(true));
    EXPECT_FALSE(session.setActive(true));
    EXPECT_FALSE(session.isActive());
    // Switching off is not counted as an attempt either: of the four setActive calls only the
    // three with true add up below.
    EXPECT_TRUE(session.setActive(false));  // deactivation never fails
    EXPECT_TRUE(session.setActive(true));
    EXPECT_EQ(session.activationAttempts(), 3);
    session.setOtherAudioPlaying(true);
    EXPECT_TRUE(session.isOtherAudioPlaying());
    // Clears the attempt count as well as the simulated other audio.
    session.reset();
    EXPECT_FALSE(session.isOtherAudioPlaying());
    EXPECT_EQ(session.activationAttempts(), 0);
}

}  // namespace
