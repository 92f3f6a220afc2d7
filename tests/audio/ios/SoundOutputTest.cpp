// What the sound engine plays, heard through OpenAL Soft's wave-file output.
#include "kumo/audio/ios/KSSoundEngine.h"
#include "audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>

#include <memory>
#include <string>

namespace {

using audiotest::Recording;

class SoundOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        audiotest::setDeviceAvailable(true);
        tone = audiotest::scratch() / "tone440.wav";
        audiotest::Tone t;
        t.amplitude = 0.5;
        t.seconds = 0.2;
        ASSERT_TRUE(audiotest::writeTone(tone, SF_FORMAT_WAV | SF_FORMAT_PCM_16, t));
        engine = std::make_unique<KSSoundEngine>();
        ASSERT_TRUE(engine->functioning());
        ASSERT_TRUE(engine->loadBuffer(0, tone.string()));
    }

    // Closes the device, which finishes the wave file, and reads it.
    Recording finish() {
        engine.reset();
        return Recording::read();
    }

    audiotest::fs::path tone;
    std::unique_ptr<KSSoundEngine> engine;
};

struct PanCase {
    float pan;
    float gain;
    float left;   // expected peak of the left channel
    float right;
};

class SoundOutputPanTest : public SoundOutputTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(SoundOutputPanTest, ToneComesOutAtItsLevelAndPlace) {
    const PanCase& c = GetParam();
    ASSERT_NE(engine->playSound(0, 0, 1.0f, c.pan, c.gain, false), kKSSoundRefused);
    audiotest::sleepSeconds(0.3);
    const Recording out = finish();
    ASSERT_GT(out.frames(), 0u);
    EXPECT_NEAR(out.peak(0), c.left, 0.03);
    EXPECT_NEAR(out.peak(1), c.right, 0.03);
    const int loud = c.left >= c.right ? 0 : 1;
    EXPECT_NEAR(out.frequency(loud), 440.0, 5.0);
    EXPECT_NEAR(out.audibleSpan(), 0.2, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Pans, SoundOutputPanTest,
                         ::testing::Values(PanCase{-1.0f, 1.0f, 0.5f, 0.0f}, PanCase{1.0f, 1.0f, 0.0f, 0.5f},
                                           PanCase{-1.0f, 0.5f, 0.25f, 0.0f}, PanCase{1.0f, 0.5f, 0.0f, 0.25f}),
                         [](const ::testing::TestParamInfo<PanCase>& info) {
                             return std::string(info.param.pan < 0 ? "Left" : "Right") +
                                    (info.param.gain < 1.0f ? "HalfGain" : "FullGain");
                         });

TEST_F(SoundOutputTest, CentredToneIsEqualOnBothSidesAndHalvesWithGain) {
    ASSERT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kKSSoundRefused);
    audiotest::sleepSeconds(0.3);
    const Recording full = finish();
    engine = std::make_unique<KSSoundEngine>();
    ASSERT_TRUE(engine->loadBuffer(0, tone.string()));
    ASSERT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 0.5f, false), kKSSoundRefused);
    audiotest::sleepSeconds(0.3);
    const Recording half = finish();
    EXPECT_NEAR(full.peak(0), full.peak(1), 0.01);
    EXPECT_GT(full.peak(0), 0.25f);
    EXPECT_LT(full.peak(0), 0.5f + 0.01f);
    EXPECT_NEAR(half.peak(0) / full.peak(0), 0.5, 0.03);
}

TEST_F(SoundOutputTest, LoopingToneStopsWhenStopped) {
    const auto started = std::chrono::steady_clock::now();
    const unsigned int id = engine->playSound(0, 0, 1.0f, -1.0f, 1.0f, true);
    ASSERT_NE(id, kKSSoundRefused);
    audiotest::sleepSeconds(0.35);
    engine->stopSound(id);
    const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    audiotest::sleepSeconds(0.3);
    const Recording out = finish();
    // It played past the tone's own 0.2 s (looping) and stopped well before the end.
    EXPECT_GT(out.audibleSpan(), 0.25);
    EXPECT_LT(out.audibleSpan(), played + 0.15);
    EXPECT_GT(out.frames(), static_cast<size_t>(0.6 * 44100));
    EXPECT_LT(out.peak(0, out.frames() - 4410), 0.001f);
}

TEST_F(SoundOutputTest, MutedEngineIsSilent) {
    engine->setMute(true);
    ASSERT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kKSSoundRefused);
    audiotest::sleepSeconds(0.3);
    EXPECT_LT(finish().peak(), 0.001f);
}

}  // namespace
