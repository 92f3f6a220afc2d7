/*
 * Exercises KSAudioManager from creation to end against a simulated audio session and a loopback
 * output, so that music advances only as far as a test mixes. The manager is a singleton: settings
 * such as other audio, the mode or a missing device have to be in place before the first
 * sharedManager or initAsynchronously call, and the fixture ends the manager after each test.
 * Application events arrive as posted notifications. Timers and announcements owed to the main
 * thread run when a test updates the scheduler, while the end of music is noticed in the manager's
 * own update.
 */
#include "kumo/audio/ios/KSAudioManager.h"
#include "kumo/audio/ios/KSLongAudioSource.h"
#include "kumo/audio/ios/KSSoundEngine.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/platform/host/AudioSession.h"
#include "kumo/platform/host/MusicPlayer.h"
#include "audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <AL/alc.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// Gives each test a reset session, the loopback output and a music file, and leaves no manager
// behind. The manager is not created here, because several tests must arrange the session or the
// device first.
class KSAudioManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        audiotest::setDeviceAvailable(true);
        host::AudioSession::shared().reset();
        music = (audiotest::scratch() / "music.ogg").string();
        audiotest::Tone tone;
        tone.channels = 2;
        tone.seconds = 1.0;
        ASSERT_TRUE(audiotest::writeTone(music, SF_FORMAT_OGG | SF_FORMAT_VORBIS, tone));
    }
    // Without end() the next test would get this test's manager, with its mode, mute state and
    // music. The session is reset only after the manager has finished with it.
    void TearDown() override {
        KSAudioManager::end();
        host::AudioSession::shared().reset();
    }

    // Runs the frame loop's timers until the recovery ends (or far longer than it may take).
    static int runTimersUntilRecovered(KSAudioManager* manager) {
        // Each step hands the timers half a second of simulated time without waiting, so the limit
        // of 100 steps covers 50 simulated seconds. If no recovery is running, the loop does
        // nothing and returns 0.
        kumo::Scheduler* scheduler = kumo::Director::getInstance()->getScheduler();
        int steps = 0;
        while (manager->recoveringFromInterruption() && steps < 100) {
            scheduler->update(0.5f);
            ++steps;
        }
        return steps;
    }

    // Path of a one-second stereo Vorbis tone, written anew for each test.
    std::string music;
};

TEST_F(KSAudioManagerTest, SharedManagerIsMadeOnceAndAnnounced) {
    EXPECT_EQ(KSAudioManager::sharedManagerState(), kKSManagerUninitialised);
    struct Listener : kumo::Ref {
        int heard = 0;
        void onInitialised(kumo::Ref*) { ++heard; }
    } listener;
    // The observer is added before the first sharedManager call because a manager made on the main
    // thread announces itself during that call, with no scheduler update in between.
    auto* center = kumo::__NotificationCenter::getInstance();
    center->addObserver(&listener, static_cast<kumo::SEL_CallFuncO>(&Listener::onInitialised),
                        kKSN_AudioManagerInitialised, nullptr);
    KSAudioManager* manager = KSAudioManager::sharedManager();
    EXPECT_EQ(KSAudioManager::sharedManager(), manager);
    // The listener is a local object, so it must be unregistered before it goes out of scope.
    center->removeAllObservers(&listener);
    EXPECT_EQ(listener.heard, 1);
    EXPECT_EQ(KSAudioManager::sharedManagerState(), kKSManagerInitialised);
    EXPECT_EQ(manager->mode(), kKSModeSoloAmbientUnlessOtherAudio);
    EXPECT_TRUE(manager->soundEngine()->functioning());
    // Channel 0 is the background music source and channel 1 an ordinary one; a channel past these
    // gives null.
    EXPECT_TRUE(manager->audioSourceForChannel(0)->backgroundMusic());
    EXPECT_FALSE(manager->audioSourceForChannel(1)->backgroundMusic());
    EXPECT_EQ(manager->audioSourceForChannel(2), nullptr);
    // While a manager exists, constructing another throws, and the shared pointer must still lead
    // to the first one afterwards.
    try {
        KSAudioManager second(kKSModeAmbient);
        FAIL() << "a second manager was made";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Attempted to allocate a second instance of a singleton.");
    }
    EXPECT_EQ(KSAudioManager::sharedManager(), manager);
}

// Counts "kKSN_AudioManagerInitialised" and the threads it was heard on.
struct InitialisedListener : kumo::Ref {
    // Registers itself on construction, so it has to be created before the start it is meant to
    // hear. The member initialisers run before this body, which means mainThread is already set
    // when the first notification can arrive.
    InitialisedListener() {
        kumo::__NotificationCenter::getInstance()->addObserver(
            this, static_cast<kumo::SEL_CallFuncO>(&InitialisedListener::onInitialised), kKSN_AudioManagerInitialised,
            nullptr);
    }
    ~InitialisedListener() override { kumo::__NotificationCenter::getInstance()->removeAllObservers(this); }
    void onInitialised(kumo::Ref*) {
        ++heard;
        // Stays false once any notification has come on another thread, so a later one on the
        // right thread cannot hide it.
        heardOnThisThread = heardOnThisThread && std::this_thread::get_id() == mainThread;
    }
    int heard = 0;
    bool heardOnThisThread = true;
    std::thread::id mainThread = std::this_thread::get_id();
};

// Waits for an asynchronous start to finish; the bound is only there so that a start that
// never ends fails the test instead of hanging it.
bool waitUntilInitialised() {
    // Sleeps without updating the scheduler. That keeps the announcement pending, so a caller can
    // still check that nothing has been heard when this returns. The limit is 30000 sleeps of at
    // least 1 ms, about half a minute or more.
    for (int i = 0; i < 30000 && KSAudioManager::sharedManagerState() != kKSManagerInitialised; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return KSAudioManager::sharedManagerState() == kKSManagerInitialised;
}

TEST_F(KSAudioManagerTest, AnAsynchronousStartMakesTheManagerAwayFromTheMainThreadAndAnnouncesItThere) {
    InitialisedListener listener;
    // Set before the start because the manager decides between its own music and the other
    // application's while it is being made.
    host::AudioSession::shared().setOtherAudioPlaying(true);
    KSAudioManager::initAsynchronously(kKSModeSoloAmbientUnlessOtherAudio);
    // Only "no longer uninitialised" can be checked here: the other thread may still be working or
    // may already have finished.
    EXPECT_NE(KSAudioManager::sharedManagerState(), kKSManagerUninitialised);
    ASSERT_TRUE(waitUntilInitialised());
    KSAudioManager* manager = KSAudioManager::sharedManagerIfCreated();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->soundEngine()->functioning());
    EXPECT_FALSE(manager->willPlayBackgroundMusic());
    EXPECT_EQ(listener.heard, 0) << "not from the starting thread";

    // Started twice, or asked for on the main thread: still the one manager.
    KSAudioManager::initAsynchronously(kKSModeAmbient);
    EXPECT_EQ(KSAudioManager::sharedManager(), manager);
    // Runs the work queued for the main thread, which is where the announcement is delivered. A
    // zero time step is enough.
    kumo::Director::getInstance()->getScheduler()->update(0.0f);
    EXPECT_EQ(listener.heard, 1);
    EXPECT_TRUE(listener.heardOnThisThread);
    // The first start decides the mode; the kKSModeAmbient of the second call was ignored.
    EXPECT_EQ(manager->mode(), kKSModeSoloAmbientUnlessOtherAudio);

    // Announced, it follows the application's notifications: back in front with the other
    // application silent, music may play.
    host::AudioSession::shared().setOtherAudioPlaying(false);
    kumo::__NotificationCenter::getInstance()->postNotification("UIApplicationDidBecomeActiveNotification");
    EXPECT_TRUE(manager->willPlayBackgroundMusic());
    // Another update must not repeat the announcement.
    kumo::Director::getInstance()->getScheduler()->update(0.0f);
    EXPECT_EQ(listener.heard, 1);
}

TEST_F(KSAudioManagerTest, EndWaitsForAnAsynchronousStartAndNothingIsAnnouncedForAnEndedManager) {
    InitialisedListener listener;
    KSAudioManager::initAsynchronously(kKSModeAmbient);
    // Called while the start may still be under way. It returns with no manager left, whichever of
    // the two threads was ahead.
    KSAudioManager::end();
    EXPECT_EQ(KSAudioManager::sharedManagerState(), kKSManagerUninitialised);
    EXPECT_EQ(KSAudioManager::sharedManagerIfCreated(), nullptr);
    // An announcement already queued by the ended manager would be delivered by this update, so
    // the count of 0 shows that it was dropped.
    kumo::Director::getInstance()->getScheduler()->update(0.0f);
    EXPECT_EQ(listener.heard, 0);

    // A fresh start after the end.
    KSAudioManager::initAsynchronously(kKSModePlayback);
    ASSERT_TRUE(waitUntilInitialised());
    kumo::Director::getInstance()->getScheduler()->update(0.0f);
    EXPECT_EQ(listener.heard, 1);
    EXPECT_EQ(KSAudioManager::sharedManager()->mode(), kKSModePlayback);
}

// One row of the mode table: the mode asked for and whether another application is playing, then
// the session category and the music permission expected from them.
struct ModeCase {
    int mode;
    bool otherAudio;
    const char* category;
    bool willPlay;
};

class KSAudioManagerModeTest : public KSAudioManagerTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(KSAudioManagerModeTest, ModeChoosesCategoryAndMusic) {
    const ModeCase& c = GetParam();
    host::AudioSession::shared().setOtherAudioPlaying(c.otherAudio);
    // The mode is only stored until a manager is made, so configure comes before sharedManager,
    // and the other audio is set before both.
    KSAudioManager::configure(c.mode);
    KSAudioManager* manager = KSAudioManager::sharedManager();
    EXPECT_EQ(host::AudioSession::shared().category(), c.category);
    EXPECT_EQ(manager->willPlayBackgroundMusic(), c.willPlay);
}

// Only kKSModeSoloAmbientUnlessOtherAudio depends on other audio, so it appears twice: alone it
// takes the solo category and plays, otherwise it falls back to ambient without music.
// kKSModeSoloAmbient plays even over other audio. The number 17 gets the same result as
// kKSModeAmbient.
INSTANTIATE_TEST_SUITE_P(
    Modes, KSAudioManagerModeTest,
    ::testing::Values(ModeCase{kKSModeAmbient, false, host::AudioSession::kCategoryAmbient, false},
                      ModeCase{kKSModeSoloAmbient, true, host::AudioSession::kCategorySoloAmbient, true},
                      ModeCase{kKSModeSoloAmbientUnlessOtherAudio, false, host::AudioSession::kCategorySoloAmbient,
                               true},
                      ModeCase{kKSModeSoloAmbientUnlessOtherAudio, true, host::AudioSession::kCategoryAmbient, false},
                      ModeCase{kKSModePlayback, true, host::AudioSession::kCategoryPlayback, true},
                      ModeCase{kKSModePlayAndRecord, false, host::AudioSession::kCategoryPlayAndRecord, true},
                      ModeCase{17, true, host::AudioSession::kCategoryAmbient, false}),
    [](const ::testing::TestParamInfo<ModeCase>& info) {
        // The suffix keeps the two rows that share a mode number apart, since test names must be
        // unique.
        return "Mode" + std::to_string(info.param.mode) + (info.param.otherAudio ? "OtherAudio" : "Alone");
    });

TEST_F(KSAudioManagerTest, OtherAudioAtStartLoadsMusicSilentlyUntilTheProgramComesBack) {
    host::AudioSession::shared().setOtherAudioPlaying(true);
    KSAudioManager* manager = KSAudioManager::sharedManager();
    manager->playBackgroundMusic(music, true);
    // The file is loaded and has a player although playback is held back; a null player would mean
    // that loading failed.
    EXPECT_NE(manager->backgroundMusic()->audioSourcePlayer(), nullptr);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    // Effects still play.
    std::vector<short> samples(4410);
    // 4410 samples of 2 bytes are the 8820 bytes passed here, 0.1 s at 44100 Hz.
    ASSERT_TRUE(manager->soundEngine()->loadBufferFromData(0, samples.data(), AL_FORMAT_MONO16, 8820, 44100));
    EXPECT_NE(manager->soundEngine()->playSound(0, 0, 1, 0, 1, false), kKSSoundRefused);

    // The other application stops; when the program becomes active, music may play again.
    host::AudioSession::shared().setOtherAudioPlaying(false);
    kumo::__NotificationCenter::getInstance()->postNotification("UIApplicationDidBecomeActiveNotification");
    EXPECT_TRUE(manager->willPlayBackgroundMusic());
    EXPECT_EQ(host::AudioSession::shared().category(), host::AudioSession::kCategorySoloAmbient);
    // Permission alone is not taken as a start: the test asks for the music again before expecting
    // to hear it.
    manager->playBackgroundMusic(music, true);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
}

TEST_F(KSAudioManagerTest, MusicStopPauseResumeAndRestart) {
    KSAudioManager* manager = KSAudioManager::sharedManager();
    manager->playBackgroundMusic(music, true);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->stopBackgroundMusic();
    // Resume continues paused music but does not revive stopped music; after a stop it takes a
    // rewind to play again.
    manager->resumeBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->rewindBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    manager->pauseBackgroundMusic();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->resumeBackgroundMusic();
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    // The same file again starts over from the top.
    audiotest::Listener listener;
    ASSERT_TRUE(listener.listen(0.1));
    host::MusicPlayer* player = manager->backgroundMusic()->audioSourcePlayer();
    // The player's clock follows the mixed time, so 0.1 s of listening moves it by 0.1 s however
    // long the test really takes.
    EXPECT_NEAR(player->currentTime(), 0.1, 0.001);
    manager->playBackgroundMusic(music, true);
    // The player is reused and set back to 0 rather than replaced, so the pointer taken above
    // stays valid.
    EXPECT_EQ(manager->backgroundMusic()->audioSourcePlayer(), player);
    EXPECT_DOUBLE_EQ(player->currentTime(), 0.0);
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
}

TEST_F(KSAudioManagerTest, MuteSilencesMusicAndEffectsAndKeepsVolumes) {
    KSAudioManager* manager = KSAudioManager::sharedManager();
    manager->playBackgroundMusic(music, true);
    KSLongAudioSource* source = manager->backgroundMusic();
    source->setVolume(0.8f);
    manager->setMute(true);
    EXPECT_TRUE(manager->soundEngine()->mute());
    EXPECT_FLOAT_EQ(source->audioSourcePlayer()->volume(), 0.0f);
    // A volume set while muted is remembered but not applied: the player stays at 0, and unmuting
    // brings 0.3, not the 0.8 from before the mute.
    source->setVolume(0.3f);
    EXPECT_FLOAT_EQ(source->audioSourcePlayer()->volume(), 0.0f);
    // Starting music again goes through the player once more, and that must not lift the mute.
    manager->playBackgroundMusic(music, true);
    EXPECT_FLOAT_EQ(source->audioSourcePlayer()->volume(), 0.0f);
    manager->setMute(false);
    EXPECT_FALSE(manager->soundEngine()->mute());
    EXPECT_FLOAT_EQ(source->audioSourcePlayer()->volume(), 0.3f);
    manager->setEnabled(false);
    EXPECT_FALSE(manager->soundEngine()->enabled());
    // Calls the source directly, past the manager, to show that the source itself refuses to play
    // while disabled.
    manager->backgroundMusic()->play();
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(KSAudioManagerTest, CompletionListenerHearsTheEndOfMusic) {
    const std::string shortMusic = (audiotest::scratch() / "short.ogg").string();
    audiotest::Tone tone;
    tone.seconds = 0.1;
    ASSERT_TRUE(audiotest::writeTone(shortMusic, SF_FORMAT_OGG | SF_FORMAT_VORBIS, tone));
    KSAudioManager* manager = KSAudioManager::sharedManager();
    int finished = 0;
    manager->setBackgroundMusicCompletionListener([&finished] { ++finished; });
    manager->playBackgroundMusic(shortMusic, false);
    // No sound has been mixed yet, so an update here must not take freshly started music for
    // finished music.
    manager->update(0.0f);
    EXPECT_EQ(finished, 0);
    // Told at the first frame after the 0.1 s piece ends, and once only.
    audiotest::Listener listener;
    // Plays in 10 ms steps with one manager update after each, as a frame loop would. The end at
    // 0.1 s is therefore noticed at the tenth or eleventh step, 0.10 or 0.11 s. The 1e-9 below
    // absorbs the rounding from adding 0.01 repeatedly, and a listener that is never told gives
    // -1, which fails the lower bound.
    const double heard = listener.listenUntil(0.5, 0.01, [&] {
        manager->update(0.0f);
        return finished > 0;
    });
    EXPECT_GE(heard, 0.1 - 1e-9);
    EXPECT_LE(heard, 0.11 + 1e-9);
    manager->update(0.0f);
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(KSAudioManagerTest, InterruptionRecoveryRetriesFromTheFrameLoop) {
    KSAudioManager* manager = KSAudioManager::sharedManager();
    ALCcontext* context = manager->soundEngine()->openALContext();
    // An interruption takes the current OpenAL context away and marks the session inactive; the
    // engine keeps its context object, which is compared with the current one at the end.
    manager->beginInterruption();
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    EXPECT_FALSE(manager->audioSessionActive());

    // Three refusals make the fourth attempt succeed: one inside endInterruption and three from
    // the timer, which is the difference of 4 checked below.
    host::AudioSession::shared().setActivationFailures(3);
    // The attempts are compared as a difference because activations made before this point are
    // counted too.
    const int before = host::AudioSession::shared().activationAttempts();
    manager->endInterruption();
    // Nothing waited: the first try failed and the rest wait for the timer.
    EXPECT_TRUE(manager->recoveringFromInterruption());
    EXPECT_EQ(alcGetCurrentContext(), nullptr);
    runTimersUntilRecovered(manager);
    EXPECT_FALSE(manager->recoveringFromInterruption());
    EXPECT_EQ(host::AudioSession::shared().activationAttempts() - before, 4);
    EXPECT_TRUE(manager->lastRecoverySucceeded());
    EXPECT_TRUE(manager->audioSessionActive());
    EXPECT_EQ(alcGetCurrentContext(), context);
}

TEST_F(KSAudioManagerTest, InterruptionRecoveryReportsFailureAfterElevenTries) {
    KSAudioManager* manager = KSAudioManager::sharedManager();
    ALCcontext* context = manager->soundEngine()->openALContext();
    manager->beginInterruption();
    // Far more refusals than the manager will try, so the recovery ends by giving up: one attempt
    // in endInterruption and ten from the timer.
    host::AudioSession::shared().setActivationFailures(1000);
    const int before = host::AudioSession::shared().activationAttempts();
    // Captures across the timer steps as well, since the message comes once the last attempt has
    // failed.
    testing::internal::CaptureStdout();
    manager->endInterruption();
    runTimersUntilRecovered(manager);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(host::AudioSession::shared().activationAttempts() - before, 11);
    EXPECT_FALSE(manager->lastRecoverySucceeded());
    EXPECT_FALSE(manager->audioSessionActive());
    EXPECT_NE(output.find("could not be activated"), std::string::npos) << output;
    // The context comes back either way.
    EXPECT_EQ(alcGetCurrentContext(), context);
}

TEST_F(KSAudioManagerTest, FailedPlayWithoutContextStartsRecovery) {
    KSAudioManager* manager = KSAudioManager::sharedManager();
    std::vector<short> samples(4410);
    ASSERT_TRUE(manager->soundEngine()->loadBufferFromData(0, samples.data(), AL_FORMAT_MONO16, 8820, 44100));
    manager->beginInterruption();
    // The call that finds no context still fails, even though the recovery it sets off has
    // finished by the time it returns. The sound is not played afterwards on its own; the caller
    // has to ask again, as the last line does.
    EXPECT_EQ(manager->soundEngine()->playSound(0, 0, 1, 0, 1, false), kKSNoSource);
    // The engine's "kKSN_BadAlContext" brought the session and the context back.
    EXPECT_FALSE(manager->interrupted());
    EXPECT_EQ(alcGetCurrentContext(), manager->soundEngine()->openALContext());
    EXPECT_NE(manager->soundEngine()->playSound(0, 0, 1, 0, 1, false), kKSNoSource);
}

TEST_F(KSAudioManagerTest, ResignPauseResumeContinuesWhereItWas) {
    KSAudioManager* manager = KSAudioManager::sharedManager();
    // Chosen before the resign notification, which is when the manager acts on it.
    manager->setResignBehavior(kKSResignPauseResume, true);
    manager->playBackgroundMusic(music, true);
    audiotest::Listener listener;
    ASSERT_TRUE(listener.listen(0.15));
    auto* center = kumo::__NotificationCenter::getInstance();
    center->postNotification("UIApplicationWillResignActiveNotification");
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    EXPECT_EQ(host::AudioSession::shared().category(), host::AudioSession::kCategoryAmbient);
    // The position saved on resigning, to be compared with the player's clock after the return.
    const double location = manager->backgroundMusic()->systemPauseLocation();
    EXPECT_NEAR(location, 0.15, 0.001);
    // Mixes 0.2 s while the program is away. The clock must not move on during it, and the
    // recording receives the gap that is measured at the end.
    ASSERT_TRUE(listener.listen(0.2));
    center->postNotification("UIApplicationDidBecomeActiveNotification");
    EXPECT_TRUE(manager->isBackgroundMusicPlaying());
    EXPECT_NEAR(manager->backgroundMusic()->audioSourcePlayer()->currentTime(), location, 0.001);
    ASSERT_TRUE(listener.listen(0.1));
    EXPECT_NEAR(manager->backgroundMusic()->audioSourcePlayer()->currentTime(), location + 0.1, 0.001);
    // Silent while the program was away.
    EXPECT_NEAR(listener.recording().longestInnerSilence(), 0.2, 0.011);
    center->postNotification("UIApplicationWillTerminateNotification");
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
}

TEST_F(KSAudioManagerTest, MissingMusicFileFailsCleanly) {
    KSAudioManager* manager = KSAudioManager::sharedManager();
    const std::string garbage = (audiotest::scratch() / "garbage.ogg").string();
    audiotest::writeBytes(garbage, std::string(1000, '\x01'));
    // Two ways to fail: a path that does not exist and a file that exists but cannot be decoded.
    // The second round also shows that a failed load does not upset the next one.
    for (const std::string& file : {std::string("/no/such/music.ogg"), garbage}) {
        manager->playBackgroundMusic(file, true);
        EXPECT_EQ(manager->backgroundMusic()->audioSourcePlayer(), nullptr);
        EXPECT_FALSE(manager->isBackgroundMusicPlaying());
        // From here on there is no player, so each of these calls has to cope with a null one.
        manager->pauseBackgroundMusic();
        manager->resumeBackgroundMusic();
        manager->rewindBackgroundMusic();
        manager->backgroundMusic()->setVolume(0.5f);
        manager->stopBackgroundMusic();
    }
}

TEST_F(KSAudioManagerTest, WithoutADeviceMusicAndEffectsFailCleanly) {
    // Must come before the manager is made, because its engine opens the device then.
    audiotest::setDeviceAvailable(false);
    KSAudioManager* manager = KSAudioManager::sharedManager();
    EXPECT_FALSE(manager->soundEngine()->functioning());
    manager->playBackgroundMusic(music, true);
    EXPECT_FALSE(manager->isBackgroundMusicPlaying());
    manager->setMute(true);
    manager->beginInterruption();
    manager->endInterruption();
    // Without a device the interruption ends at once and no retry is left waiting for the timer.
    EXPECT_FALSE(manager->recoveringFromInterruption());
    // The choice of output holds for the whole process, so it is put back for whatever runs next.
    audiotest::setDeviceAvailable(true);
}

}  // namespace
