/*
 * Checks the interpolation curves, then the modifiers that use them to drive a property over time.
 * A modifier takes a normalised time in modify(), turns it into a value between its start and end,
 * writes that value to its target and, if asked to, stops the target once time reaches 1. The base
 * behaviour is checked with a subclass that records the calls it gets. The concrete faders, panner
 * and pitch bender are checked on real sources and a real engine, whose sources must be let go
 * before the engine is destroyed.
 */
#include "kumo/audio/ios/KSFloatInterpolator.h"
#include "kumo/audio/ios/KSLongAudioSource.h"
#include "kumo/audio/ios/KSLongAudioSourceFader.h"
#include "kumo/audio/ios/KSPropertyModifier.h"
#include "kumo/audio/ios/KSSoundEngine.h"
#include "kumo/audio/ios/KSSoundEngineFader.h"
#include "kumo/audio/ios/KSSoundSource.h"
#include "kumo/audio/ios/KSSoundSourceFader.h"
#include "kumo/audio/ios/KSSoundSourcePanner.h"
#include "kumo/audio/ios/KSSoundSourcePitchBender.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct CurveCase {
    int type;
    float start;
    float end;
    float t;
    float expected;
};

class KSFloatInterpolatorTest : public ::testing::TestWithParam<CurveCase> {};

TEST_P(KSFloatInterpolatorTest, FollowsItsCurve) {
    const CurveCase& c = GetParam();
    const KSFloatInterpolator curve(c.type, c.start, c.end);
    // The tolerance is a tenth of the 0.001 that separates the rising and falling exponential
    // curves at their midpoint, so swapping the two formulas fails here.
    EXPECT_NEAR(curve.interpolate(c.t), c.expected, 1e-4f);
}

// Smooth at 0.25 is 3t² - 2t³ = 0.1875 - 0.03125 = 0.15625. The rising exponential at 0.5 is 2^-5
// - 0.001 = 0.03025, while the falling one is plain 2^-5 = 0.03125, so they are not mirror images.
// A time past 1 and a NaN both give the end value. Type 9 has no curve: it gives 0 at 0.5, yet
// still the end value at 1.
INSTANTIATE_TEST_SUITE_P(Curves, KSFloatInterpolatorTest,
                         ::testing::Values(CurveCase{kKSInterpolationLinear, 0.0f, 1.0f, 0.25f, 0.25f},
                                           CurveCase{kKSInterpolationLinear, 2.0f, 1.0f, 0.5f, 1.5f},
                                           CurveCase{kKSInterpolationLinear, 0.0f, 1.0f, 7.0f, 1.0f},
                                           CurveCase{kKSInterpolationLinear, 0.0f, 0.3f, NAN, 0.3f},
                                           CurveCase{kKSInterpolationSmooth, 0.0f, 1.0f, 0.5f, 0.5f},
                                           CurveCase{kKSInterpolationSmooth, 0.0f, 1.0f, 0.25f, 0.15625f},
                                           CurveCase{kKSInterpolationExponential, 0.0f, 1.0f, 0.0f, 0.0f},
                                           CurveCase{kKSInterpolationExponential, 0.0f, 1.0f, 0.5f, 0.03025f},
                                           CurveCase{kKSInterpolationExponential, 1.0f, 0.0f, 0.5f, 0.03125f},
                                           CurveCase{kKSInterpolationExponential, 1.0f, 0.0f, 0.0f, 1.0f},
                                           CurveCase{9, 0.5f, 1.0f, 0.5f, 0.0f},
                                           CurveCase{9, 0.5f, 1.0f, 1.0f, 1.0f}));

// Records what a modifier does to its target.
class RecordingModifier : public KSPropertyModifier {
public:
    using KSPropertyModifier::KSPropertyModifier;
    // Values are appended, so a test sees how many writes there were and their order, not just the
    // last one.
    void _setTargetProperty(float value) override { values.push_back(value); }
    void _stopTarget() override { ++stops; }
    std::vector<float> values;
    int stops = 0;
};

TEST(KSPropertyModifierTest, StepsToTheExactEndAndStopsOnlyWhenAsked) {
    RecordingModifier modifier(kKSInterpolationLinear, 0.0f, 1.0f);
    modifier.modify(0.25f);
    modifier.modify(1.0f);
    // An exact comparison is meant: at time 1 the end value itself must arrive, not a rounded
    // neighbour of it.
    EXPECT_EQ(modifier.values, (std::vector<float>{0.25f, 1.0f}));
    EXPECT_EQ(modifier.stops, 0);
    modifier.setStopTargetWhenComplete(true);
    modifier.setEndValue(0.8f);
    modifier.setStartValue(0.4f);
    // With the new range 0.4 to 0.8, the midpoint is 0.4 + 0.4 * 0.5 = 0.6. Time 1.5 is held at
    // the end value 0.8 and counts as complete, which gives the single stop. These writes land at
    // indexes 2 and 3, after the two above.
    modifier.modify(0.5f);
    modifier.modify(1.5f);
    EXPECT_FLOAT_EQ(modifier.values[2], 0.6f);
    EXPECT_FLOAT_EQ(modifier.values[3], 0.8f);
    EXPECT_EQ(modifier.stops, 1);
    modifier.setInterpolationType(kKSInterpolationSmooth);
    EXPECT_EQ(modifier.interpolationType(), kKSInterpolationSmooth);
}

TEST(KSPropertyModifierTest, LongAudioSourceFaderPausesRatherThanStops) {
    KSLongAudioSource source;
    KSLongAudioSourceFader fader(&source, kKSInterpolationLinear, 1.0f, 0.0f);
    fader.setStopTargetWhenComplete(true);
    fader.modify(0.5f);
    EXPECT_FLOAT_EQ(source.volume(), 0.5f);
    EXPECT_FLOAT_EQ(fader._getTargetProperty(), 0.5f);
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(source.volume(), 0.0f);
    EXPECT_TRUE(source.paused());
    EXPECT_FALSE(source.stopped());
}

class KSSoundModifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        audiotest::scratch();
        audiotest::setDeviceAvailable(true);
        engine = std::make_unique<KSSoundEngine>();
        ASSERT_TRUE(engine->functioning());
        // 44100 * 5 samples of two bytes are the 44100 * 10 bytes passed below: five seconds of
        // silence, long enough that a sound found stopped was stopped by its modifier.
        std::vector<short> samples(44100 * 5);
        ASSERT_TRUE(engine->loadBufferFromData(0, samples.data(), AL_FORMAT_MONO16, 44100 * 10, 44100));
    }
    void TearDown() override {
        // Sound sources waiting in the pool are released while their engine still exists.
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        engine.reset();
    }
    std::unique_ptr<KSSoundEngine> engine;
};

TEST_F(KSSoundModifierTest, SourceModifiersDriveTheirProperty) {
    KSSoundSource* source = engine->soundSourceForSound(0, 0);
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(source->play());
    {
        // Once the pool is cleared, the test relies on these three modifiers to keep the source
        // alive, so it is not used after this block.
        KSSoundSourceFader fader(source, kKSInterpolationLinear, 1.0f, 0.0f);
        KSSoundSourcePanner panner(source, kKSInterpolationLinear, -1.0f, 1.0f);
        KSSoundSourcePitchBender bender(source, kKSInterpolationLinear, 1.0f, 2.0f);
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();  // the modifiers hold it
        // A quarter of the way: gain 1 - 0.25 = 0.75, pan -1 + 2 * 0.25 = -0.5, pitch 1 + 0.25 =
        // 1.25.
        fader.modify(0.25f);
        panner.modify(0.25f);
        bender.modify(0.25f);
        EXPECT_FLOAT_EQ(source->gain(), 0.75f);
        EXPECT_FLOAT_EQ(source->pan(), -0.5f);
        EXPECT_FLOAT_EQ(source->pitch(), 1.25f);
        EXPECT_TRUE(source->isPlaying());
        fader.setStopTargetWhenComplete(true);
        fader.modify(1.0f);
        EXPECT_FALSE(source->isPlaying());
        EXPECT_FLOAT_EQ(source->gain(), 0.0f);
    }
}

TEST_F(KSSoundModifierTest, EngineFaderMovesMasterGainAndStopsAll) {
    const unsigned int id = engine->playSound(0, 0, 1, 0, 1, false);
    KSSoundEngineFader fader(engine.get(), kKSInterpolationSmooth, 1.0f, 0.0f);
    fader.modify(0.5f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    fader.setStopTargetWhenComplete(true);
    fader.modify(1.0f);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.0f);
    // Zero is not an OpenAL source state, so a query that fails and leaves it untouched cannot
    // pass for AL_STOPPED.
    ALint state = 0;
    alGetSourcei(engine->sourceForSoundId(id), AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_STOPPED);
}

}  // namespace
