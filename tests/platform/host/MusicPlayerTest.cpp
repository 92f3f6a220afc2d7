#include "kumo/platform/host/MusicPlayer.h"
#include "kumo/platform/host/AudioOutput.h"
#include "audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <AL/al.h>
#include <AL/alc.h>

#include <chrono>
#include <thread>

namespace {

using audiotest::Listener;

// A device of the chosen output (the loopback unless a test says otherwise) with its
// context current.
class MusicPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        audiotest::setDeviceAvailable(true);
        music = (audiotest::scratch() / "player.ogg").string();
        audiotest::Tone tone;
        tone.seconds = 0.1;
        ASSERT_TRUE(audiotest::writeTone(music, SF_FORMAT_OGG | SF_FORMAT_VORBIS, tone));
        openDevice();
    }
    void TearDown() override {
        closeDevice();
        host::AudioOutput::use(host::AudioOutput::Kind::Loopback);
    }

    void openDevice() {
        device = host::AudioOutput::openDevice();
        ASSERT_NE(device, nullptr);
        context = host::AudioOutput::createContext(device);
        ASSERT_NE(context, nullptr);
        alcMakeContextCurrent(context);
    }
    void closeDevice() {
        if (device == nullptr) {
            return;
        }
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
        alcCloseDevice(device);
        device = nullptr;
    }

    // Mixes in 10 ms steps, polling like a frame loop, until the play reports its end.
    static double listenUntilFinished(Listener& listener, host::MusicPlayer& player, double limit) {
        return listener.listenUntil(limit, 0.01, [&player] { return player.poll(); });
    }

    std::string music;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
};

TEST_F(MusicPlayerTest, RepeatsTheAskedNumberOfTimesWithoutAGapThenReportsTheEndOnce) {
    std::unique_ptr<host::MusicPlayer> player = host::MusicPlayer::create(music);
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->duration(), 0.1, 0.001);
    player->setNumberOfLoops(2);
    ASSERT_TRUE(player->play());
    Listener listener;
    const double finished = listenUntilFinished(listener, *player, 1.0);
    // Three plays of 0.1 s back to back; the end is heard at the first poll after them.
    EXPECT_GE(finished, 0.3 - 1e-9);
    EXPECT_LE(finished, 0.31 + 1e-9);
    EXPECT_FALSE(player->poll());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    const audiotest::Recording& out = listener.recording();
    EXPECT_NEAR(out.audibleSpan(), 0.3, 0.011);
    EXPECT_LT(out.longestInnerSilence(), 0.01);
}

TEST_F(MusicPlayerTest, StopKeepsThePositionAndPlayGoesOnFromIt) {
    std::unique_ptr<host::MusicPlayer> player = host::MusicPlayer::create(music);
    ASSERT_NE(player, nullptr);
    player->setNumberOfLoops(-1);
    player->setCurrentTime(0.06);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.06);
    ASSERT_TRUE(player->play());
    Listener listener;
    ASSERT_TRUE(listener.listen(0.02));
    EXPECT_NEAR(player->currentTime(), 0.08, 0.0005);
    player->stop();
    EXPECT_NEAR(player->currentTime(), 0.08, 0.0005);
    EXPECT_FALSE(player->poll());  // a stop is not an end
    ASSERT_TRUE(listener.listen(0.05));
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(listener.listen(0.03));
    // Round the end of the file and on: 0.08 + 0.03 is 0.01 into the next repeat.
    EXPECT_NEAR(player->currentTime(), 0.01, 0.0005);
    player->stop();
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

TEST_F(MusicPlayerTest, APieceLongerThanTheQueuePlaysWholeAndMovesWhereTold) {
    const std::string longMusic = (audiotest::scratch() / "long.wav").string();
    audiotest::Tone tone;
    tone.seconds = 3.0;
    ASSERT_TRUE(audiotest::writeTone(longMusic, SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
    std::unique_ptr<host::MusicPlayer> player = host::MusicPlayer::create(longMusic);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->play());
    Listener listener;
    EXPECT_LT(listenUntilFinished(listener, *player, 1.5), 0.0);
    EXPECT_NEAR(player->currentTime(), 1.5, 0.0005);
    player->setCurrentTime(2.5);
    const double rest = listenUntilFinished(listener, *player, 1.0);
    EXPECT_GE(rest, 0.5 - 1e-9);
    EXPECT_LE(rest, 0.51 + 1e-9);
    const audiotest::Recording& out = listener.recording();
    EXPECT_NEAR(out.audibleSpan(), 2.0, 0.011);
    EXPECT_LT(out.longestInnerSilence(), 0.01);
    EXPECT_NEAR(out.frequency(0), 440.0, 1.0);
}

// A silent 16-bit mono WAV: the header, then zeros by extending the file (a sparse file:
// long pieces cost no time to make).
void writeSilentWav(const std::string& path, int64_t frames, int rate) {
    const auto dataBytes = static_cast<uint32_t>(frames * 2);
    const std::string header = audiotest::wavHeader(dataBytes, static_cast<uint32_t>(rate));
    audiotest::writeBytes(path, header);
    audiotest::fs::resize_file(path, header.size() + dataBytes);
}

TEST_F(MusicPlayerTest, MemoryDoesNotGrowWithTheLengthOfThePiece) {
    // Ten minutes: 53 MB of samples, which a player that decodes ahead of what it plays
    // would hold (twice, with OpenAL's copy).
    const std::string longMusic = (audiotest::scratch() / "ten-minutes.wav").string();
    writeSilentWav(longMusic, 600LL * 44100, 44100);
    const long before = audiotest::memoryKiB("VmRSS");
    ASSERT_GT(before, 0);
    std::unique_ptr<host::MusicPlayer> player = host::MusicPlayer::create(longMusic);
    ASSERT_NE(player, nullptr);
    EXPECT_NEAR(player->duration(), 600.0, 0.001);
    ASSERT_TRUE(player->play());
    Listener listener;
    ASSERT_TRUE(listener.listen(2.0));
    EXPECT_NEAR(player->currentTime(), 2.0, 0.0005);
    EXPECT_LT(audiotest::memoryKiB("VmRSS") - before, 16 * 1024);
}

TEST_F(MusicPlayerTest, TheSystemOutputIsFedFromItsOwnThread) {
    // OpenAL Soft's null device plays in real time. Nothing here polls or renders, so the
    // music passes twice what it keeps queued only when the streaming thread feeds it.
    closeDevice();
    host::AudioOutput::use(host::AudioOutput::Kind::System);
    openDevice();
    const std::string fastMusic = (audiotest::scratch() / "fast.wav").string();
    audiotest::Tone tone;
    tone.sampleRate = 96000;
    tone.seconds = 2.0;
    ASSERT_TRUE(audiotest::writeTone(fastMusic, SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
    std::unique_ptr<host::MusicPlayer> player = host::MusicPlayer::create(fastMusic);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->play());
    const double queued = static_cast<double>(host::MusicPlayer::kBufferFrames * host::MusicPlayer::kQueuedBuffers) /
                          tone.sampleRate;
    // A generous bound that only a starved feed would reach; the test ends as soon as
    // the music has gone far enough.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (player->currentTime() < 2 * queued && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(player->currentTime(), 2 * queued);
    player.reset();
}

}  // namespace
