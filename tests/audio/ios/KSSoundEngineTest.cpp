/*
 * Checks how the engine keeps track of buffers, source groups and sound ids, comparing its answers
 * with the state OpenAL reports. The fixture installs a file reader that makes up silence from a
 * table of names and lengths, then loads a long sound as buffer 0 and a short one as buffer 1.
 * Tests play a buffer in a group, keep the returned id and map it back to an OpenAL source to see
 * what became of the sound. The reader is a free function, so it reaches the table through a
 * global pointer that is set from SetUp to TearDown.
 */
#include "kumo/audio/ios/KSSoundEngine.h"
#include "kumo/audio/ios/KSSoundSource.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/foundation/PoolManager.h"
#include "audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

namespace {

// Files the fake reader knows: name -> seconds of 16-bit mono silence at 44100 Hz.
struct FakeFiles {
    // A name that is not in here stands for a file that cannot be read.
    std::map<std::string, double> seconds;
    std::map<std::string, int> reads;
};

FakeFiles* g_files = nullptr;

void* fakeRead(const std::string& path, ALsizei* size, ALenum* format, ALsizei* rate) {
    const std::string name = audiotest::fs::path(path).filename().string();
    // Counted before the lookup, so failed reads show up too; the retry test depends on that.
    ++g_files->reads[name];
    auto found = g_files->seconds.find(name);
    if (found == g_files->seconds.end()) {
        return nullptr;
    }
    // The cast drops any part of a sample before doubling, so the size is a whole number of 16-bit
    // samples: 0.05 s gives 2205 samples and 4410 bytes.
    const auto bytes = static_cast<ALsizei>(found->second * 44100) * 2;
    // The extra byte keeps a sound of zero length from asking calloc for nothing, which may return
    // null and would look like a failed read. The block passes to the caller.
    void* data = std::calloc(static_cast<size_t>(bytes) + 1, 1);
    *size = bytes;
    *format = AL_FORMAT_MONO16;
    *rate = 44100;
    return data;
}

// Returns 0, which matches no source state, when OpenAL rejects the name, as it does for the 0
// that a stale id maps to.
int stateOf(ALuint source) {
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

class KSSoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        audiotest::scratch();
        audiotest::setDeviceAvailable(true);
        // Has to come before the loads below, since the reader follows this pointer.
        g_files = &files;
        // Thirty seconds outlasts these tests, so a long sound that is no longer playing was
        // stopped or cut, not finished.
        files.seconds = {{"long.wav", 30.0}, {"short.wav", 0.05}};
        KSSoundEngine::setFileReader(fakeRead);
        engine = std::make_unique<KSSoundEngine>();
        ASSERT_TRUE(engine->functioning());
        ASSERT_EQ(engine->sourceTotal(), kKSMaxSources);
        ASSERT_TRUE(engine->loadBuffer(0, "/x/long.wav"));
        ASSERT_TRUE(engine->loadBuffer(1, "/x/short.wav"));
    }
    void TearDown() override {
        // Pooled sound sources go first, then the engine, and the reader and its table last, so
        // nothing is left using something already gone.
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        engine.reset();
        KSSoundEngine::setFileReader({});
        g_files = nullptr;
    }

    unsigned int playLong(bool loop = false) { return engine->playSound(0, 0, 1.0f, 0.0f, 1.0f, loop); }

    FakeFiles files;
    std::unique_ptr<KSSoundEngine> engine;
};

TEST_F(KSSoundEngineTest, BufferTableGrowsInStepsOfSixteen) {
    struct Case {
        int id;
        int total;
    };
    // The expected total is the next multiple of 16 above the id: 64 gives (64 / 16 + 1) * 16 =
    // 80, while 63 still fits in 64. A fresh engine for each case keeps one case's growth out of
    // the next.
    for (const Case c : {Case{64, 80}, Case{80, 96}, Case{63, 64}, Case{95, 96}}) {
        engine = std::make_unique<KSSoundEngine>();
        EXPECT_TRUE(engine->loadBuffer(c.id, "/x/short.wav")) << c.id;
        EXPECT_EQ(engine->bufferTotal(), c.total) << c.id;
        EXPECT_TRUE(engine->validateBufferId(c.id));
    }
    // Rounding INT_MAX up to a multiple of 16 would overflow an int, so such an id has to be
    // turned down before any growth.
    EXPECT_FALSE(engine->loadBuffer(INT_MAX, "/x/short.wav"));
    EXPECT_FALSE(engine->loadBuffer(-1, "/x/short.wav"));
}

TEST_F(KSSoundEngineTest, DurationFollowsFormatAndSize) {
    // One second of 16-bit stereo is 44100 frames of 4 bytes, or 176400 bytes. In 8-bit mono a
    // frame is one byte, so 22050 bytes last half a second. Id 7 is never loaded and answers -1 to
    // both questions.
    std::vector<unsigned char> samples(176400);
    ASSERT_TRUE(engine->loadBufferFromData(5, samples.data(), AL_FORMAT_STEREO16, 176400, 44100));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(5), 1.0f);
    ASSERT_TRUE(engine->loadBufferFromData(6, samples.data(), AL_FORMAT_MONO8, 22050, 44100));
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(6), 0.5f);
    EXPECT_FLOAT_EQ(engine->bufferDurationInSeconds(7), -1.0f);
    EXPECT_EQ(engine->bufferSizeInBytes(7), -1);
    // Sizes a buffer cannot hold are refused and leave the entry failed.
    EXPECT_FALSE(engine->loadBufferFromData(8, samples.data(), AL_FORMAT_MONO16, -2, 44100));
    EXPECT_EQ(engine->bufferState(8), kKSBufferFailed);
}

TEST_F(KSSoundEngineTest, RefusalsCarryTheirIds) {
    EXPECT_EQ(engine->playSound(9, 0, 1, 0, 1, false), kKSSoundRefused);  // never loaded
    EXPECT_EQ(engine->playSound(500, 0, 1, 0, 1, false), kKSSoundRefused);
    // The buffer is good here, but the sources all sit in group 0, so the answer is the "no
    // source" id and not the "refused" one.
    EXPECT_EQ(engine->playSound(0, 3, 1, 0, 1, false), kKSNoSource);
    EXPECT_FALSE(engine->loadBuffer(9, "/x/missing.wav"));
    EXPECT_EQ(engine->bufferState(9), kKSBufferFailed);
    EXPECT_EQ(engine->playSound(9, 0, 1, 0, 1, false), kKSSoundRefused);
    engine->setSourceGroupEnabled(0, true);  // a set flag blocks the group
    EXPECT_EQ(playLong(), kKSSoundRefused);
    engine->setSourceGroupEnabled(0, false);
    // The engine's flag works the other way round from the group's: here false blocks. The last
    // check shows that the switches, and not the buffer, caused the refusals.
    engine->setEnabled(false);
    EXPECT_EQ(playLong(), kKSSoundRefused);
    engine->setEnabled(true);
    EXPECT_NE(playLong(), kKSSoundRefused);
}

TEST_F(KSSoundEngineTest, FailedLoadIsRetriedAndFileIsReadEachLoad) {
    EXPECT_FALSE(engine->loadBuffer(3, "/x/later.wav"));
    files.seconds["later.wav"] = 0.1;
    EXPECT_TRUE(engine->loadBuffer(3, "/x/later.wav"));
    // One failed read and one good one. An engine that remembered the failure would not have read
    // the file again.
    EXPECT_EQ(files.reads["later.wav"], 2);
    EXPECT_NE(engine->playSound(3, 0, 1, 0, 1, false), kKSSoundRefused);
}

TEST_F(KSSoundEngineTest, IdleSourceIsTakenBeforeAPlayingOneIsCut) {
    std::vector<unsigned int> ids;
    for (int i = 0; i < kKSMaxSources; ++i) {
        ids.push_back(playLong());
    }
    // Looked up before the stop, because the id may no longer lead to this source once another
    // sound has taken it.
    const ALuint freed = engine->sourceForSoundId(ids[5]);
    engine->stopSound(ids[5]);
    // A paused sound earlier in turn is not idle: it waits to be resumed.
    engine->pauseSound(ids[2]);
    const unsigned int next = playLong();
    EXPECT_EQ(engine->sourceForSoundId(next), freed);
    EXPECT_EQ(stateOf(engine->sourceForSoundId(ids[2])), AL_PAUSED);
    // Sound 5 has lost its source and sound 2 is paused; the others must have gone on untouched.
    for (int i = 0; i < kKSMaxSources; ++i) {
        if (i != 5 && i != 2) {
            EXPECT_EQ(stateOf(engine->sourceForSoundId(ids[i])), AL_PLAYING) << i;
        }
    }
}

TEST_F(KSSoundEngineTest, FullGroupCutsInTurnAndALoopingSoundLast) {
    const unsigned int alarm = playLong(true);
    const ALuint alarmSource = engine->sourceForSoundId(alarm);
    std::vector<unsigned int> burst;
    // The alarm holds one of the 32 sources, so 96 effects go round the other 31 three times and
    // three more. In that many turns, an engine that did not spare looping sounds would have cut
    // the alarm.
    for (int i = 0; i < 3 * kKSMaxSources; ++i) {
        burst.push_back(playLong());
        ASSERT_NE(burst.back(), kKSNoSource);
    }
    EXPECT_EQ(engine->sourceForSoundId(alarm), alarmSource);
    EXPECT_EQ(stateOf(alarmSource), AL_PLAYING);
    // The 32nd effect after the first 31 took the source of the first of them.
    EXPECT_EQ(engine->sourceForSoundId(burst[0]), 0u);
    EXPECT_NE(engine->sourceForSoundId(burst.back()), 0u);
}

TEST_F(KSSoundEngineTest, StaleIdNeverReachesALaterSound) {
    const unsigned int first = playLong();
    const ALuint source = engine->sourceForSoundId(first);
    unsigned int later = 0;
    // The first 31 sounds fill the remaining sources and the 32nd cuts the very first sound, so
    // the newest sound now sits on the source that the old id used to name.
    for (int i = 0; i < kKSMaxSources; ++i) {
        later = playLong();
    }
    // The rest of the test means nothing unless the source really was reused, hence an assertion
    // that ends it.
    ASSERT_EQ(engine->sourceForSoundId(later), source);
    for (auto action : {&KSSoundEngine::stopSound, &KSSoundEngine::pauseSound}) {
        (engine.get()->*action)(first);
        EXPECT_EQ(stateOf(source), AL_PLAYING);
    }
    engine->stopSound(later);
    EXPECT_EQ(stateOf(source), AL_STOPPED);
    // Both special results of playSound are among these, so a caller may pass on the id of a
    // refused sound without checking it. Nothing is expected here except that the calls return.
    for (unsigned int bogus : {0u, kKSSoundRefused, kKSNoSource, 0xFFFFFFFFu}) {
        engine->stopSound(bogus);
        engine->resumeSound(bogus);
    }
}

TEST_F(KSSoundEngineTest, PauseAndResumeById) {
    const unsigned int id = playLong();
    const ALuint source = engine->sourceForSoundId(id);
    engine->pauseSound(id);
    EXPECT_EQ(stateOf(source), AL_PAUSED);
    engine->resumeSound(id);
    EXPECT_EQ(stateOf(source), AL_PLAYING);
    engine->pauseAllSounds();
    EXPECT_EQ(stateOf(source), AL_PAUSED);
    engine->resumeAllSounds();
    EXPECT_EQ(stateOf(source), AL_PLAYING);
    engine->stopAllSounds();
    EXPECT_EQ(stateOf(source), AL_STOPPED);
}

TEST_F(KSSoundEngineTest, NonInterruptibleGroupRefusesWhenAllPlay) {
    // Splits the 32 sources into a group of 2 and a group of 30. The third sound in group 0 finds
    // both sources playing and may not cut either, while group 1 is unaffected. Stopping the group
    // makes its sources idle and usable again.
    engine->defineSourceGroups(std::vector<int>{2, 30});
    engine->setSourceGroupNonInterruptible(0, true);
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kKSNoSource);
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kKSNoSource);
    EXPECT_EQ(engine->playSound(0, 0, 1, 0, 1, false), kKSNoSource);
    EXPECT_NE(engine->playSound(0, 1, 1, 0, 1, false), kKSNoSource);
    engine->stopSourceGroup(0);
    EXPECT_NE(engine->playSound(0, 0, 1, 0, 1, false), kKSNoSource);
}

TEST_F(KSSoundEngineTest, HeldSourceIsNotHandedOutUntilReleased) {
    KSSoundSource* held = engine->soundSourceForSound(0, 0);
    ASSERT_NE(held, nullptr);
    // The source comes back autoreleased, so without this retain clearing the pool would give it
    // up.
    held->retain();
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(held->soundId(), 0);
    EXPECT_FLOAT_EQ(held->durationInSeconds(), 30.0f);
    EXPECT_TRUE(held->play());
    // Sixty-four plays go round the 31 other sources more than twice, so a held source that was
    // still in turn would be met.
    for (int i = 0; i < 2 * kKSMaxSources; ++i) {
        EXPECT_NE(engine->sourceForSoundId(playLong()), held->sourceId());
    }
    EXPECT_TRUE(held->isPlaying());
    // Copied before the release, after which the object may no longer exist.
    const ALuint heldSource = held->sourceId();
    held->release();
    bool reused = false;
    for (int i = 0; i < kKSMaxSources; ++i) {
        reused = reused || engine->sourceForSoundId(playLong()) == heldSource;
    }
    EXPECT_TRUE(reused);
}

TEST_F(KSSoundEngineTest, SoundSourceMuteKeepsGain) {
    KSSoundSource* source = engine->soundSourceForSound(1, 0);
    ASSERT_NE(source, nullptr);
    source->setGain(0.4f);
    source->setMute(true);
    // The getter answers with the gain that was asked for, not the silence in force. A gain set
    // while muted is kept as well and shows after unmuting.
    EXPECT_FLOAT_EQ(source->gain(), 0.4f);
    source->setGain(0.6f);
    source->setMute(false);
    EXPECT_FLOAT_EQ(source->gain(), 0.6f);
    source->setPan(-0.5f);
    EXPECT_FLOAT_EQ(source->pan(), -0.5f);
    source->setEnabled(false);
    EXPECT_FALSE(source->play());
}

TEST_F(KSSoundEngineTest, UnloadingAPlayingBufferStopsItAndFreesTheEntry) {
    const unsigned int id = playLong();
    const ALuint source = engine->sourceForSoundId(id);
    EXPECT_TRUE(engine->unloadBuffer(0));
    EXPECT_EQ(stateOf(source), AL_STOPPED);
    // The entry becomes empty, not failed, and the same id can be loaded again with another file.
    // Id 1000 lies beyond the table and is refused.
    EXPECT_EQ(engine->bufferState(0), kKSBufferEmpty);
    EXPECT_EQ(playLong(), kKSSoundRefused);
    EXPECT_TRUE(engine->loadBuffer(0, "/x/short.wav"));
    EXPECT_NE(playLong(), kKSSoundRefused);
    EXPECT_FALSE(engine->unloadBuffer(1000));
}

TEST_F(KSSoundEngineTest, MuteKeepsTheMasterGain) {
    engine->setMasterGain(0.5f);
    engine->setMute(true);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    // Starts at 1 so that a query that wrote nothing would fail the check for silence.
    ALfloat listener = 1.0f;
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_FLOAT_EQ(listener, 0.0f);
    engine->setMute(false);
    EXPECT_FLOAT_EQ(engine->masterGain(), 0.5f);
    engine->setMute(true);
    // A gain set while muted must not reach the listener at once; it is stored, and unmuting
    // applies it.
    engine->setMasterGain(0.25f);
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_FLOAT_EQ(listener, 0.0f);
    engine->setMute(false);
    alGetListenerf(AL_GAIN, &listener);
    EXPECT_FLOAT_EQ(listener, 0.25f);
    EXPECT_TRUE(engine->getGainWorks());
}

TEST_F(KSSoundEngineTest, BackgroundLoadFillsBuffersAndAnnouncesOnTheMainThread) {
    // Lives on the stack, so it has to be removed from the notification center before the test
    // returns.
    struct Listener : kumo::Ref {
        int heard = 0;
        void onComplete(kumo::Ref*) { ++heard; }
    } listener;
    auto* center = kumo::__NotificationCenter::getInstance();
    center->addObserver(&listener, static_cast<kumo::SEL_CallFuncO>(&Listener::onComplete), kKSN_AsynchLoadComplete,
                        nullptr);
    kumo::Scheduler* scheduler = kumo::Director::getInstance()->getScheduler();
    // Three outcomes in one run: a normal load, a missing file that must not hold up the ones
    // after it, and id 70, which makes the table grow to 80. Progress still reaches 1 with one
    // load failed.
    engine->loadBuffersAsynchronously({{"/x/short.wav", 10}, {"/x/missing.wav", 11}, {"/x/long.wav", 70}});
    engine->waitForAsynchLoad();
    EXPECT_FLOAT_EQ(engine->asynchLoadProgress(), 1.0f);
    EXPECT_TRUE(engine->validateBufferId(10));
    EXPECT_FALSE(engine->validateBufferId(11));
    EXPECT_TRUE(engine->validateBufferId(70));
    EXPECT_EQ(engine->bufferTotal(), 80);
    EXPECT_EQ(listener.heard, 0);  // not from the loader's thread
    // The loader leaves its announcement with the scheduler, and this update delivers it on the
    // calling thread.
    scheduler->update(0.0f);
    EXPECT_EQ(listener.heard, 1);
    center->removeAllObservers(&listener);
}

TEST(KSSoundEngineNoDeviceTest, WithoutADeviceEverythingIsRefusedQuietly) {
    audiotest::scratch();
    audiotest::setDeviceAvailable(false);
    {
        // Scoped so that the engine is destroyed while the device is still unavailable, which puts
        // its destructor to the test too.
        KSSoundEngine engine;
        EXPECT_FALSE(engine.functioning());
        EXPECT_EQ(engine.sourceTotal(), 0);
        std::vector<unsigned char> samples(100);
        EXPECT_FALSE(engine.loadBufferFromData(0, samples.data(), AL_FORMAT_MONO8, 100, 8000));
        EXPECT_EQ(engine.playSound(0, 0, 1, 0, 1, false), kKSSoundRefused);
        EXPECT_EQ(engine.soundSourceForSound(0, 0), nullptr);
        // These calls have no result to check; they pass by returning.
        engine.stopSound(1);
        engine.pauseAllSounds();
        engine.resumeAllSounds();
        engine.stopSourceGroup(0);
    }
    // The setting outlasts the engine, so it is put back for the tests that follow.
    audiotest::setDeviceAvailable(true);
}

}  // namespace
