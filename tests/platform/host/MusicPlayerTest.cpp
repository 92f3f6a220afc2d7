#include "kumo/platform/host/MusicPlayer.h"
#include "audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

namespace {

// An OpenAL device on the wave-file output with its context current.
class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        audiotest::scratch();
        audiotest::setDeviceAvailable(true);
        music = (audiotest::scratch() / "player.ogg").string();
        audiotest::Tone tone;
        tone.seconds = 0.1;
        ASSERT_TRUE(audiotest::writeTone(music, SF_FORMAT_OGG | SF_FORMAT_VORBIS, tone));
        device = alcOpenDevice(nullptr);
        ASSERT_NE(device, nullptr);
        context = alcCreateContext(device, nullptr);
        ASSERT_NE(context, nullptr);
        alcMakeContextCurrent(context);
    }
    void TearDown() override { closeDevice(); }

    void closeDevice() {
        if (device == nullptr) {
            return;
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        device = nullptr;
    }

    // Polls like a frame loop until the play reports its end; the number of polls is
    // bounded so a play that never ends fails the test instead of hanging it.
    static bool pollUntilFinished(host::MusicPlayer& player) {
        for (int i = 0; i < 200; ++i) {
            if (player.poll()) {
                return true;
            }
            audiotest::sleepSeconds(0.01);
        }
        return false;
    }

    std::string music;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

TEST_F(MusicPlayerTest, RepeatsTheAskedNumberOfTimesThenReportsTheEndOnce) {
    std::unique_ptr<host::MusicPlayer> player = host::MusicPlayer::create(music);
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->duration(), 0.1, 0.001);
    player->setNumberOfLoops(2);
    ASSERT_TRUE(player->play());
    EXPECT_TRUE(pollUntilFinished(*player));
    EXPECT_FALSE(player->poll());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    player.reset();
    closeDevice();
    const audiotest::Recording out = audiotest::Recording::read();
    // Three plays of 0.1 s; each restart waits for a poll, so count the sound, not the span.
    // A fourth play would bring it to 0.4 s.
    EXPECT_GE(out.audibleTime(), 0.28);
    EXPECT_LE(out.audibleTime(), 0.35);
}

TEST_F(MusicPlayerTest, StopKeepsThePositionAndPlayGoesOnFromIt) {
    std::unique_ptr<host::MusicPlayer> player = host::MusicPlayer::create(music);
    ASSERT_NE(player, nullptr);
    player->setNumberOfLoops(-1);
    player->setCurrentTime(0.06);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.06);
    ASSERT_TRUE(player->play());
    EXPECT_GE(player->currentTime(), 0.059);
    player->stop();
    const double kept = player->currentTime();
    EXPECT_GE(kept, 0.059);
    EXPECT_FALSE(player->poll());  // a stop is not an end
    player->setCurrentTime(5.0);
    EXPECT_DOUBLE_EQ(player->currentTime(), player->duration());
    player->setVolume(-1.0f);
    EXPECT_FLOAT_EQ(player->volume(), 0.0f);
}

TEST_F(MusicPlayerTest, NothingIsMadeWithoutAContextOrAReadableFile) {
    EXPECT_EQ(host::MusicPlayer::create(audiotest::scratch().string() + "/none.ogg"), nullptr);
    alcMakeContextCurrent(nullptr);
    EXPECT_EQ(host::MusicPlayer::create(music), nullptr);
    alcMakeContextCurrent(context);
}

}  // namespace
