// The sound helper over the real audio stack (OpenAL Soft with its silent output): unknown
// numbers, handles left by an earlier run, and stale handles.
#include "game/GameFixture.h"

#include "Classes/rules/SaveData.h"
#include "Classes/services/Sound.h"

#include "kumo/audio/AudioEngine.h"
#include "kumo/audio/ios/AudioEngine.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using gametest::GameFixture;

// Sources of the current OpenAL context that play looping.
int loopingSourcesPlaying() {
    int playing = 0;
    for (ALuint source = 1; source < 1024; ++source) {
        if (alIsSource(source) == AL_FALSE) {
            continue;
        }
        ALint state = AL_INITIAL;
        ALint looping = AL_FALSE;
        alGetSourcei(source, AL_SOURCE_STATE, &state);
        alGetSourcei(source, AL_LOOPING, &looping);
        playing += state == AL_PLAYING && looping != AL_FALSE ? 1 : 0;
    }
    alGetError();
    return playing;
}

class SoundTest : public GameFixture {
protected:
    void SetUp() override {
        // The silent output is configured for the whole test program (SilentAudio.cpp).
        GameFixture::SetUp();
        // As in a new process: no handles from sounds an earlier test started, whose
        // numbers the audio engine hands out again once it has ended.
        Sound::clearSoundHandles();
    }
    void TearDown() override {
        KumoSound::AudioEngine::getInstance()->stopAllEffects();
        KumoSound::AudioEngine::getInstance()->stopBackgroundMusic(false);
        ::AudioEngine::end();
        GameFixture::TearDown();
    }
};

TEST_F(SoundTest, TheAlarmLoopsUntilStopped) {
    Sound::playSeLoop(31, true);
    EXPECT_EQ(store()->getIntegerForKey("play_loop_se_id", 0), 31);
    ASSERT_EQ(loopingSourcesPlaying(), 1) << "no audio device";
    Sound::playSeLoop(31, true);  // already playing: not started twice
    EXPECT_EQ(loopingSourcesPlaying(), 1);
    Sound::stopSe(31);
    EXPECT_EQ(loopingSourcesPlaying(), 0);
}

TEST_F(SoundTest, AnUnknownNumberIsLoggedAndDoesNothing) {
    Sound::playBgm(1, true);
    ASSERT_TRUE(KumoSound::AudioEngine::getInstance()->isBackgroundMusicPlaying());
    const int loopsWithTheMusic = loopingSourcesPlaying();
    store()->setIntegerForKey("play_loop_se_id", 0);
    ::testing::internal::CaptureStdout();
    Sound::playBgm(99, true);
    Sound::playSe(99);
    Sound::playSeLoop(99, true);
    Sound::stopSe(99);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("sound 99 is not in sounds.plist"), std::string::npos) << log;
    EXPECT_TRUE(KumoSound::AudioEngine::getInstance()->isBackgroundMusicPlaying());
    EXPECT_EQ(store()->getIntegerForKey("play_bgm_id", 0), 1);
    EXPECT_EQ(store()->getIntegerForKey("play_loop_se_id", 0), 0);
    EXPECT_EQ(store()->getIntegerForKey("99", -1), -1);
    EXPECT_EQ(loopingSourcesPlaying(), loopsWithTheMusic);
}

TEST_F(SoundTest, HandlesOfAnEarlierRunAreClearedAtLaunch) {
    // What an earlier run left: the alarm "playing", a tap's handle.
    store()->setIntegerForKey("play_loop_se_id", 31);
    store()->setIntegerForKey("21", 12345);
    store()->setIntegerForKey("31", 67890);
    store()->flush();
    Sound::clearSoundHandles();  // as every launch does
    EXPECT_EQ(store()->getIntegerForKey("play_loop_se_id", -1), 0);
    EXPECT_EQ(store()->getIntegerForKey("21", -1), 0);
    EXPECT_EQ(store()->getIntegerForKey("31", -1), 0);
    // So this run's alarm does start.
    Sound::playSeLoop(31, true);
    EXPECT_EQ(loopingSourcesPlaying(), 1);
}

TEST_F(SoundTest, AStaleHandleNeverStopsAnotherSound) {
    Sound::playSeLoop(31, true);
    ASSERT_EQ(loopingSourcesPlaying(), 1) << "no audio device";
    const int alarm = store()->getIntegerForKey("31", 0);
    ASSERT_NE(alarm, 0);
    // An earlier run's tap got the same handle number the alarm has now.
    store()->setIntegerForKey("21", alarm);
    Sound::stopSe(21);
    EXPECT_EQ(loopingSourcesPlaying(), 1);
    Sound::stopAllSe();
    EXPECT_EQ(loopingSourcesPlaying(), 0);
    EXPECT_EQ(store()->getIntegerForKey("play_loop_se_id", -1), 0);
}

}  // namespace
