// What the sound engine plays, heard through OpenAL Soft's loopback output.
#include "kumo/audio/ios/KSSoundEngine.h"
#include "audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using audiotest::Recording;

// Writes a 0.2 s tone with a peak of 0.5 to a WAV file and loads it as buffer 0 through the
// engine's own file reading. Expected peaks are therefore 0.5 times the gain.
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

    // Mixes the next `seconds` of what the engine plays.
    Recording listen(double seconds) {
        audiotest::Listener listener;
        // EXPECT, not ASSERT, because the ASSERT macros return without a value and this function
        // has to return one.
        EXPECT_TRUE(listener.listen(seconds));
        return listener.recording();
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
    // Listening for 0.3 s takes in the tone's end, so its length can be measured below.
    const Recording out = listen(0.3);
    ASSERT_GT(out.frames(), 0u);
    EXPECT_NEAR(out.peak(0), c.left, 0.03);
    EXPECT_NEAR(out.peak(1), c.right, 0.03);
    // At full pan the other channel is silent and has no frequency to measure.
    const int loud = c.left >= c.right ? 0 : 1;
    EXPECT_NEAR(out.frequency(loud), 440.0, 5.0);
    EXPECT_NEAR(out.audibleSpan(), 0.2, 0.011);
}

INSTANTIATE_TEST_SUITE_P(Pans, SoundOutputPanTest,
                         ::testing::Values(PanCase{-1.0f, 1.0f, 0.5f, 0.0f}, PanCase{1.0f, 1.0f, 0.0f, 0.5f},
                                           PanCase{-1.0f, 0.5f, 0.25f, 0.0f}, PanCase{1.0f, 0.5f, 0.0f, 0.25f}),
                         [](const ::testing::TestParamInfo<PanCase>& info) {
                             // Gives names such as LeftHalfGain. They must stay unique and free of
                             // punctuation, or the suite will not register properly.
                             return std::string(info.param.pan < 0 ? "Left" : "Right") +
                                    (info.param.gain < 1.0f ? "HalfGain" : "FullGain");
                         });

TEST_F(SoundOutputTest, CentredToneIsEqualOnBothSidesAndHalvesWithGain) {
    ASSERT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kKSSoundRefused);
    const Recording full = listen(0.3);
    // The first tone ended within the 0.3 s already mixed, so the two recordings do not overlap.
    ASSERT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 0.5f, false), kKSSoundRefused);
    const Recording half = listen(0.3);
    EXPECT_NEAR(full.peak(0), full.peak(1), 0.01);
    // The level of a centred sound is only bounded, between half and all of the tone's peak; the
    // effect of gain is checked as a ratio, which does not depend on that level.
    EXPECT_GT(full.peak(0), 0.25f);
    EXPECT_LT(full.peak(0), 0.5f + 0.01f);
    EXPECT_NEAR(half.peak(0) / full.peak(0), 0.5, 0.03);
}

TEST_F(SoundOutputTest, LoopingToneStopsWhenStopped) {
    const unsigned int id = engine->playSound(0, 0, 1.0f, -1.0f, 1.0f, true);
    ASSERT_NE(id, kKSSoundRefused);
    audiotest::Listener listener;
    // One listener serves both parts, so the recording runs on across the stop. At 0.35 s the tone
    // is in the middle of its second pass.
    ASSERT_TRUE(listener.listen(0.35));
    engine->stopSound(id);
    ASSERT_TRUE(listener.listen(0.3));
    const Recording& out = listener.recording();
    // It played past the tone's own 0.2 s (looping), without a gap, and stopped when told.
    EXPECT_NEAR(out.audibleSpan(), 0.35, 0.011);
    EXPECT_LT(out.longestInnerSilence(), 0.01);
    // Looks from frame 15876 on, 10 ms after the stop, which leaves room for the sound to die
    // away.
    EXPECT_LT(out.peak(0, static_cast<size_t>(0.36 * 44100)), 0.001f);
}

TEST_F(SoundOutputTest, MutedEngineIsSilent) {
    engine->setMute(true);
    // A muted engine still accepts sounds, so the silence below is not that of a refused play.
    ASSERT_NE(engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, false), kKSSoundRefused);
    EXPECT_LT(listen(0.3).peak(), 0.001f);
}

}  // namespace
