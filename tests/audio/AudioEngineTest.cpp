/*
 * Plays generated tones through the KumoSound facade and checks both what the listener records and
 * which buffer ids the platform engine below it hands out. The fixture writes its sound files into
 * a scratch directory, makes that the search path and ends the engine after each test, so buffer
 * ids start again from 0. Tests that care about loading swap in a reader that counts decodes. Time
 * passes in steps of listen(), so the expected spans are sums of the listened seconds.
 */
#include "kumo/audio/AudioEngine.h"
#include "kumo/audio/ios/AudioEngine.h"
#include "kumo/audio/ios/KSAudioManager.h"
#include "kumo/audio/ios/KSBufferManager.h"
#include "kumo/audio/ios/KSSoundEngine.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/AudioSession.h"
#include "audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>

namespace {

using audiotest::Recording;

// Borrowed from the running fixture: countDecodes() sets it and TearDown clears it. countingRead
// dereferences it unchecked, so it must be set before that reader is installed.
std::map<std::string, int>* g_reads = nullptr;

// Counts decodes and hands out a short block of silence for files that exist.
void* countingRead(const std::string& path, ALsizei* size, ALenum* format, ALsizei* rate) {
    // Counted before the existence check, so attempts on missing files show up too.
    ++(*g_reads)[path];
    if (!audiotest::fs::exists(path)) {
        return nullptr;
    }
    *size = 882;
    *format = AL_FORMAT_MONO16;
    *rate = 44100;
    // 882 bytes of 16-bit mono are 441 samples, 10 ms at 44100 Hz. The block is on the heap and
    // passes to the caller.
    return std::calloc(882, 1);
}

class AudioEngineTest : public ::testing::Test {
protected:
    // One Tone is altered step by step, so later files inherit earlier settings: loop.ogg is
    // stereo because music.ogg was. A failed ASSERT here makes GoogleTest skip the test body.
    void SetUp() override {
        audiotest::setDeviceAvailable(true);
        host::AudioSession::shared().reset();
        dir = audiotest::scratch();
        kumo::FileUtils::getInstance()->setSearchPaths({dir.string() + "/"});
        effect = dir / "tone440.wav";
        audiotest::Tone tone;
        tone.seconds = 0.2;
        ASSERT_TRUE(audiotest::writeTone(effect, SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
        other = dir / "other.wav";
        ASSERT_TRUE(audiotest::writeTone(other, SF_FORMAT_WAV | SF_FORMAT_PCM_16, tone));
        music = dir / "music.ogg";
        tone.channels = 2;
        tone.seconds = 1.0;
        ASSERT_TRUE(audiotest::writeTone(music, SF_FORMAT_OGG | SF_FORMAT_VORBIS, tone));
        loopMusic = dir / "loop.ogg";
        tone.seconds = 0.15;
        ASSERT_TRUE(audiotest::writeTone(loopMusic, SF_FORMAT_OGG | SF_FORMAT_VORBIS, tone));
        audio = KumoSound::AudioEngine::getInstance();
    }
    void TearDown() override {
        ::AudioEngine::end();
        // The counting reader goes before its map pointer is cleared, as it would otherwise write
        // through null.
        KSSoundEngine::setFileReader({});
        g_reads = nullptr;
        kumo::FileUtils::getInstance()->setSearchPaths({});
        host::AudioSession::shared().reset();
    }

    void countDecodes() {
        g_reads = &reads;
        KSSoundEngine::setFileReader(countingRead);
    }
    KSBufferManager* buffers() { return ::AudioEngine::sharedEngine()->bufferManager(); }
    audiotest::fs::path dir, effect, other, music, loopMusic;
    audiotest::Listener listener;
    std::map<std::string, int> reads;
    KumoSound::AudioEngine* audio = nullptr;
};

TEST_F(AudioEngineTest, FacadeAloneStartsNothing) {
    EXPECT_EQ(KumoSound::AudioEngine::getInstance(), audio);
    EXPECT_EQ(KSAudioManager::sharedManagerIfCreated(), nullptr);
    // The first call that needs the platform engine creates it, which is also why constructing
    // another one below must throw.
    audio->stopAllEffects();
    EXPECT_NE(KSAudioManager::sharedManagerIfCreated(), nullptr);
    try {
        ::AudioEngine second;
        FAIL() << "a second platform engine was made";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Attempted to allocate a second instance of a singleton.");
    }
}

TEST_F(AudioEngineTest, EachFileIsDecodedOnceUnderItsFullPath) {
    countDecodes();
    const unsigned int first = audio->playEffect("tone440.wav", false, 1.0f, 0.0f, 1.0f);
    const unsigned int second = audio->playEffect("tone440.wav", false, 1.0f, 0.0f, 1.0f);
    audio->preloadEffect("tone440.wav");
    EXPECT_NE(first, kKSSoundRefused);
    EXPECT_NE(second, kKSSoundRefused);
    // Two plays share one buffer but get ids of their own, so each can be stopped separately.
    EXPECT_NE(first, second);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(reads.begin()->first, effect.string());
    EXPECT_EQ(reads.begin()->second, 1);
    // With false the lookup only reports: it gives the id of a loaded file or -1, and decodes
    // nothing.
    EXPECT_EQ(buffers()->bufferForFile(effect.string(), false), 0);
}

// The ids run: tone440 takes 0, other takes 1, unloading tone440 frees 0, and music takes that 0.
// When tone440 loads again nothing is free, so it gets the new id 2. Unloading a name that was
// never loaded must not free an id.
TEST_F(AudioEngineTest, FreedIdsAreReusedMostRecentFirst) {
    countDecodes();
    audio->preloadEffect("tone440.wav");
    audio->preloadEffect("other.wav");
    audio->unloadEffect("tone440.wav");
    audio->unloadEffect("never-loaded.wav");
    audio->preloadEffect("music.ogg");
    EXPECT_EQ(buffers()->bufferForFile(music.string(), false), 0);
    EXPECT_EQ(buffers()->bufferForFile(effect.string(), false), -1);
    // Unloaded files load again on their next use.
    EXPECT_NE(audio->playEffect("tone440.wav", false, 1, 0, 1), kKSSoundRefused);
    EXPECT_EQ(reads[effect.string()], 2);
    EXPECT_EQ(buffers()->bufferForFile(effect.string(), false), 2);
}

TEST_F(AudioEngineTest, MissingFileIsRefusedAndItsIdHandedOutNext) {
    countDecodes();
    EXPECT_EQ(audio->playEffect("missing.wav", false, 1, 0, 1), 267312043u);
    EXPECT_EQ(audio->playEffect("missing.wav", false, 1, 0, 1), 267312043u);
    // operator[] adds a zero entry for an absent key, so 0 means the reader was never asked for
    // this path.
    EXPECT_EQ(reads[dir.string() + "/missing.wav"], 0);  // not found: the name comes back as given
    EXPECT_EQ(reads["missing.wav"], 2);                  // a failure is not remembered
    audio->preloadEffect("tone440.wav");
    // Id 0 is still there for the first good file, so neither failed load kept one.
    EXPECT_EQ(buffers()->bufferForFile(effect.string(), false), 0);
    // None of these ids belongs to a playing sound; the calls pass simply by returning.
    audio->stopEffect(267312043u);
    audio->pauseEffect(267313068u);
    audio->resumeEffect(12345u);
}

TEST_F(AudioEngineTest, VolumesAreClamped) {
    struct Case {
        float set;
        float got;
    };
    // NaN follows -0.2, which leaves the volume at 0, so reading 1 proves that NaN sets full
    // volume instead of keeping the old value.
    for (const Case c : {Case{1.5f, 1.0f}, Case{-0.2f, 0.0f}, Case{NAN, 1.0f}, Case{0.3f, 0.3f}, Case{1.0f, 1.0f}}) {
        audio->setEffectsVolume(c.set);
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.got) << c.set;
        audio->setBackgroundMusicVolume(c.set);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.got) << c.set;
    }
}

TEST_F(AudioEngineTest, EffectPlaysAndStops) {
    // Looping, and panned fully left: channel 0 must carry the tone and channel 1 stay almost
    // silent.
    const unsigned int id = audio->playEffect("tone440.wav", true, 1.0f, -1.0f, 1.0f);
    ASSERT_NE(id, kKSSoundRefused);
    ASSERT_TRUE(listener.listen(0.3));
    audio->stopEffect(id);
    ASSERT_TRUE(listener.listen(0.2));
    const Recording& out = listener.recording();
    EXPECT_NEAR(out.peak(0), 0.5, 0.03);
    EXPECT_LT(out.peak(1), 0.01);
    EXPECT_NEAR(out.frequency(0), 440.0, 5.0);
    // It looped past the tone's 0.2 s and stopped when told.
    EXPECT_NEAR(out.audibleSpan(), 0.3, 0.011);
}

TEST_F(AudioEngineTest, MusicLoops) {
    audio->playBackgroundMusic("loop.ogg", true);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    ASSERT_TRUE(listener.listen(0.5));
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    audio->stopBackgroundMusic(true);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    // Listening on after the stop matters: music that kept playing would stretch the span to 0.6
    // s.
    ASSERT_TRUE(listener.listen(0.1));
    const Recording& out = listener.recording();
    EXPECT_NEAR(out.audibleSpan(), 0.5, 0.011);  // far longer than the 0.15 s file
    // At 0.5 s the file has wrapped three times, so a gap at the seam would show here.
    EXPECT_LT(out.longestInnerSilence(), 0.01);
    EXPECT_GT(out.peak(), 0.2f);
}

// The file lasts 1 s and only 0.4 s of it is heard, so it can't end by itself. The span is 0.2 +
// 0.3 + 0.2 = 0.7 s, of which the 0.3 s pause is silent.
TEST_F(AudioEngineTest, MusicPausesAndResumes) {
    audio->playBackgroundMusic("music.ogg", false);
    ASSERT_TRUE(listener.listen(0.2));
    audio->pauseBackgroundMusic();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    ASSERT_TRUE(listener.listen(0.3));
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    ASSERT_TRUE(listener.listen(0.2));
    audio->stopBackgroundMusic(false);
    ASSERT_TRUE(listener.listen(0.1));
    const Recording& out = listener.recording();
    EXPECT_NEAR(out.longestInnerSilence(), 0.3, 0.011);
    EXPECT_NEAR(out.audibleSpan(), 0.7, 0.011);
    EXPECT_NEAR(out.audibleTime(), 0.4, 0.021);
}

TEST_F(AudioEngineTest, UnreadableFilesFailCleanlyWithAndWithoutADevice) {
    audiotest::writeBytes(dir / "garbage.wav", std::string(2000, '\x33'));
    audiotest::writeBytes(dir / "garbage.ogg", "OggS but not really");
    // Each pass ends the engine, so the next one starts a fresh engine under the other device
    // setting. The facade pointer stays usable across that.
    for (bool device : {true, false}) {
        audiotest::setDeviceAvailable(device);
        for (const char* name : {"missing.wav", "garbage.wav", "garbage.ogg"}) {
            EXPECT_EQ(audio->playEffect(name, false, 1, 0, 1), kKSSoundRefused) << name << device;
            audio->playBackgroundMusic(name, true);
            EXPECT_FALSE(audio->isBackgroundMusicPlaying()) << name << device;
            audio->preloadEffect(name);
            audio->unloadEffect(name);
        }
        // The good file is the control: it plays with a device and is refused without one, so the
        // refusals above come from the bad files when a device is present.
        EXPECT_EQ(audio->playEffect("tone440.wav", false, 1, 0, 1) == kKSSoundRefused, !device);
        audio->playBackgroundMusic("music.ogg", true);
        EXPECT_EQ(audio->isBackgroundMusicPlaying(), device);
        ::AudioEngine::end();
    }
    // TearDown ends the engine once more after this, so end() has to bear being called when none
    // is running.
    audiotest::setDeviceAvailable(true);
}

}  // namespace
