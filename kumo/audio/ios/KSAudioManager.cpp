/*
 * Runs the audio stack: it sets the session category, owns the sound engine for effects and two
 * channels for long tracks, and follows the application's and the session's events. The shared
 * manager is created on demand by sharedManager or on a second thread by initAsynchronously; in
 * the second case observing and the announcement wait for the main thread. The mode decides the
 * category and willPlayBackgroundMusic_, which is consulted when music is played, resumed or
 * brought back. Resigning stops and restarts channels, while an interruption gives up and regains
 * the session and the OpenAL context.
 */
#include "kumo/audio/ios/KSAudioManager.h"

#include "kumo/audio/ios/KSAsynchInitialiser.h"
#include "kumo/audio/ios/KSLongAudioSource.h"
#include "kumo/audio/ios/KSSoundEngine.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/platform/host/AudioSession.h"
#include "kumo/platform/host/MusicPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <mutex>
#include <stdexcept>

const char* const kKSN_AudioManagerInitialised = "kKSN_AudioManagerInitialised";

namespace {

constexpr const char* kWillResignActive = "UIApplicationWillResignActiveNotification";
constexpr const char* kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
constexpr const char* kWillTerminate = "UIApplicationWillTerminateNotification";

// Recursive because creating the shared manager holds it while the constructor takes it again, and
// because observers of the announcement may call sharedManager() from within the post.
std::recursive_mutex s_classLock;
KSAudioManager* s_sharedManager = nullptr;
unsigned s_sharedManagerGeneration = 0;  // tells a manager from a later one at the same address
int s_configuredMode = kKSModeSoloAmbientUnlessOtherAudio;
bool s_configured = false;
int s_managerState = kKSManagerUninitialised;
// Owns the thread of an asynchronous start; end() takes it out and waits for it.
std::unique_ptr<KSAsynchInitialiser> s_initialiser;

// Turns a pointer to a KSAudioManager method into the type the notification centre stores. A call
// through it is valid only on an object that is a KSAudioManager, which is why the observer passed
// along is "this".
template <class Method>
kumo::SEL_CallFuncO observerSelector(Method method) {
    return static_cast<kumo::SEL_CallFuncO>(method);
}

}  // namespace

KSAudioManager* KSAudioManager::sharedManager() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    // While an asynchronous start has not yet made the manager, the call makes it here and the
    // other thread then finds nothing to do. If the other thread is already making it, the lock
    // holds this call until it is finished.
    if (s_sharedManager == nullptr) {
        createSharedManager();
        s_sharedManager->startObserving();
        kumo::__NotificationCenter::getInstance()->postNotification(kKSN_AudioManagerInitialised, nullptr);
    }
    return s_sharedManager;
}

// The caller holds s_classLock. The pointer and the state are set only once the constructor has
// returned, so if it throws, no manager is recorded.
void KSAudioManager::createSharedManager() {
    const int mode = s_configured ? s_configuredMode : kKSModeSoloAmbientUnlessOtherAudio;
    s_sharedManager = new KSAudioManager(mode, ObserveLater{});
    ++s_sharedManagerGeneration;
    s_managerState = kKSManagerInitialised;
}

void KSAudioManager::initAsynchronously(int mode) {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (s_managerState != kKSManagerUninitialised) {
        return;
    }
    // Set before the thread starts, so a second call returns at the check above instead of
    // replacing the initialiser.
    s_managerState = kKSManagerInitialising;
    configure(mode);
    s_initialiser = std::make_unique<KSAsynchInitialiser>();
    // The new thread needs s_classLock to create the manager, so it gets no further than that
    // until this function returns.
    s_initialiser->start();
}

void KSAudioManager::sharedManagerAnnouncedOn(kumo::Scheduler* mainThread) {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (s_sharedManager != nullptr) {
        return;  // the main thread asked for it first and announced it
    }
    createSharedManager();
    // Copied into the function below, which may run much later. If manager 1 is ended and manager
    // 2 created before that frame, 1 no longer matches and the announcement is dropped;
    // sharedManager has already announced manager 2.
    const unsigned generation = s_sharedManagerGeneration;
    mainThread->performFunctionInKumoThread([generation] {
        std::lock_guard<std::recursive_mutex> mainLock(s_classLock);
        if (s_sharedManager == nullptr || s_sharedManagerGeneration != generation) {
            return;  // ended before the frame came
        }
        s_sharedManager->startObserving();
        kumo::__NotificationCenter::getInstance()->postNotification(kKSN_AudioManagerInitialised, nullptr);
    });
}

KSAudioManager* KSAudioManager::sharedManagerIfCreated() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    return s_sharedManager;
}

// Takes effect when a manager is next created; an existing one keeps its mode. end() forgets the
// setting.
void KSAudioManager::configure(int mode) {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    s_configuredMode = mode;
    s_configured = true;
}

int KSAudioManager::sharedManagerState() {
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    return s_managerState;
}

void KSAudioManager::end() {
    std::unique_ptr<KSAsynchInitialiser> initialiser;
    {
        std::lock_guard<std::recursive_mutex> lock(s_classLock);
        // Moved out under the lock but destroyed after it is let go: the destructor joins a thread
        // that may be waiting for this same lock, and joining while holding it would never finish.
        initialiser = std::move(s_initialiser);
    }
    initialiser.reset();  // waits, outside the lock the start needs
    std::lock_guard<std::recursive_mutex> lock(s_classLock);
    if (s_sharedManager != nullptr) {
        KSAudioManager* manager = s_sharedManager;
        // Cleared before the release, so that code run by the destructor no longer finds the
        // manager. It is released, not deleted, so another holder of a reference can keep it
        // alive.
        s_sharedManager = nullptr;
        manager->release();
    }
    s_configured = false;
    // Back to the start: initAsynchronously works again.
    s_managerState = kKSManagerUninitialised;
}

// Delegates first, so the object is complete before it is registered as an observer.
KSAudioManager::KSAudioManager(int mode) : KSAudioManager(mode, ObserveLater{}) { startObserving(); }

KSAudioManager::KSAudioManager(int mode, ObserveLater) {
    {
        std::lock_guard<std::recursive_mutex> lock(s_classLock);
        // The check has a scope of its own, so a manager built directly does not hold the lock
        // while the sound engine is set up.
        if (s_sharedManager != nullptr) {
            throw std::logic_error("Attempted to allocate a second instance of a singleton.");
        }
    }
    _mode = mode;
    setMode(mode);
    soundEngine_ = std::make_unique<KSSoundEngine>();
    // Channel 0 carries the background music and channel 1 is free for another long track.
    for (int channel = 0; channel < 2; ++channel) {
        auto source = std::make_unique<KSLongAudioSource>();
        source->setBackgroundMusic(channel == 0);
        audioSourceChannels_.push_back(std::move(source));
    }
    backgroundMusic_ = audioSourceChannels_[0].get();
    // The end of the music track comes back through ksAudioSourceDidFinishPlaying.
    backgroundMusic_->setDelegate(this);
}

// The notification centre belongs to the main thread: a manager made on another thread
// starts observing there.
void KSAudioManager::startObserving() {
    // Runs on the main thread, either straight after creation or from the function queued by
    // sharedManagerAnnouncedOn.
    auto* center = kumo::__NotificationCenter::getInstance();
    center->addObserver(this, observerSelector(&KSAudioManager::badAlContextHandler), kKSN_BadAlContext, nullptr);
    // Whether music may play is decided again whenever the program comes back: the other
    // application that played at start-up may have stopped since.
    center->addObserver(this, observerSelector(&KSAudioManager::applicationDidBecomeActiveNotification),
                        kDidBecomeActive, nullptr);
}

KSAudioManager::~KSAudioManager() {
    if (backgroundMusic_ != nullptr) {
        backgroundMusic_->stop();
    }
    // Asks only for an existing director, so that teardown does not create one. This removes both
    // the per-frame update and a pending retryActivation, either of which would otherwise call a
    // destroyed object.
    if (kumo::Director* director = kumo::Director::getInstanceIfCreated()) {
        director->getScheduler()->unscheduleAllForTarget(this);
    }
    kumo::__NotificationCenter::getInstance()->removeAllObservers(this);
    // The players' names live in the engine's context: let them go while it exists.
    backgroundMusic_ = nullptr;
    audioSourceChannels_.clear();
    // Destroyed after the channels; the session is switched off last.
    soundEngine_.reset();
    audioSessionSetActive(false);
}

// ---- Session ----

void KSAudioManager::setMode(int mode) {
    _mode = mode;
    // The starting value serves both solo ambient and the undecided mode when nothing else plays;
    // the other cases replace it.
    const char* category = host::AudioSession::kCategorySoloAmbient;
    switch (mode) {
        case kKSModeAmbient:
            category = host::AudioSession::kCategoryAmbient;
            willPlayBackgroundMusic_ = false;
            break;
        case kKSModeSoloAmbient:
            willPlayBackgroundMusic_ = true;
            break;
        case kKSModePlayback:
            category = host::AudioSession::kCategoryPlayback;
            willPlayBackgroundMusic_ = true;
            break;
        case kKSModePlayAndRecord:
            category = host::AudioSession::kCategoryPlayAndRecord;
            willPlayBackgroundMusic_ = true;
            break;
        default:
            // The undecided mode asks what is playing right now: with other audio present the
            // session turns ambient and this program's music is held back. A mode value not listed
            // above is treated the same way.
            if (isOtherAudioPlaying()) {
                category = host::AudioSession::kCategoryAmbient;
                willPlayBackgroundMusic_ = false;
            } else {
                willPlayBackgroundMusic_ = true;
            }
            break;
    }
    audioSessionSetCategory(category);
}

bool KSAudioManager::isOtherAudioPlaying() const { return host::AudioSession::shared().isOtherAudioPlaying(); }

bool KSAudioManager::isDeviceMuted() const { return host::AudioSession::shared().audioRoute().empty(); }

bool KSAudioManager::audioSessionSetCategory(const std::string& category) {
    if (!host::AudioSession::shared().setCategory(category)) {
        return false;
    }
    // Remembered only when the session accepted it, so the field shows the last category that took
    // effect.
    _audioSessionCategory = category;
    return true;
}

bool KSAudioManager::audioSessionSetActive(bool active) {
    if (!host::AudioSession::shared().setActive(active)) {
        return false;
    }
    _audioSessionActive = active;
    return true;
}

// ---- Channels and background music ----

KSLongAudioSource* KSAudioManager::audioSourceForChannel(int channel) const {
    // Channels 0 and 1 exist; -1 or 2 gives null, and audioSourceLoad then loads nothing.
    if (channel < 0 || channel >= static_cast<int>(audioSourceChannels_.size())) {
        return nullptr;
    }
    return audioSourceChannels_[static_cast<size_t>(channel)].get();
}

KSLongAudioSource* KSAudioManager::audioSourceLoad(const std::string& filePath, int channel) {
    KSLongAudioSource* source = audioSourceForChannel(channel);
    if (source != nullptr) {
        source->load(filePath);
    }
    return source;
}

void KSAudioManager::preloadBackgroundMusic(const std::string& filePath) { backgroundMusic_->load(filePath); }

void KSAudioManager::playBackgroundMusic(const std::string& filePath, bool loop) {
    // The file is loaded and its loop count set even if music may not play now; only the start is
    // held back. A count of -1 repeats without end, 0 plays once.
    backgroundMusic_->load(filePath);
    backgroundMusic_->setNumberOfLoops(loop ? -1 : 0);
    if (willPlayBackgroundMusic_ && !_mute) {
        backgroundMusic_->play();
        // The channels do their running work in update(), so frames must be observed once
        // something plays.
        observeFrames();
    }
}

void KSAudioManager::stopBackgroundMusic() { backgroundMusic_->stop(); }

void KSAudioManager::pauseBackgroundMusic() { backgroundMusic_->pause(); }

void KSAudioManager::resumeBackgroundMusic() {
    if (!willPlayBackgroundMusic_ || _mute) {
        return;
    }
    // Resumes only what was paused; a stopped track stays stopped.
    if (backgroundMusic_->paused()) {
        backgroundMusic_->resume();
    }
}

void KSAudioManager::rewindBackgroundMusic() { backgroundMusic_->rewind(); }

bool KSAudioManager::isBackgroundMusicPlaying() const { return backgroundMusic_->isPlaying(); }

void KSAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener) {
    backgroundMusicCompletionListener_ = std::move(listener);
}

void KSAudioManager::ksAudioSourceDidFinishPlaying(KSLongAudioSource* audioSource) {
    (void)audioSource;
    // The source need not be looked at: the manager makes itself delegate of the background
    // channel alone.
    if (backgroundMusicCompletionListener_) {
        backgroundMusicCompletionListener_();
    }
}

void KSAudioManager::observeFrames() {
    if (_isObservingFrames) {
        return;
    }
    // Without a director nothing is scheduled and the flag stays false, so the next
    // playBackgroundMusic tries again. Once scheduled, the update stays until the destructor
    // removes it.
    if (kumo::Director* director = kumo::Director::getInstanceIfCreated()) {
        director->getScheduler()->scheduleUpdate(this, 0, false);
        _isObservingFrames = true;
    }
}

void KSAudioManager::update(float dt) {
    (void)dt;
    for (auto& channel : audioSourceChannels_) {
        channel->update();
    }
}

// ---- Mute and enable ----

void KSAudioManager::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    // Kept here as well as passed on, because playBackgroundMusic and resumeBackgroundMusic check
    // it before they start anything.
    _mute = mute;
    soundEngine_->setMute(mute);
    for (auto& channel : audioSourceChannels_) {
        channel->setMute(mute);
    }
}

void KSAudioManager::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    soundEngine_->setEnabled(enabled);
    for (auto& channel : audioSourceChannels_) {
        channel->setEnabled(enabled);
    }
}

// ---- Application events ----

void KSAudioManager::setResignBehavior(int resignBehavior, bool autoHandle) {
    _resignBehavior = resignBehavior;
    // The behaviour can be changed at each call, but the observers are added once. A later call
    // with autoHandle false does not remove them.
    if (autoHandle && !_isObservingAppEvents) {
        auto* center = kumo::__NotificationCenter::getInstance();
        center->addObserver(this, observerSelector(&KSAudioManager::applicationWillResignActiveNotification),
                            kWillResignActive, nullptr);
        center->addObserver(this, observerSelector(&KSAudioManager::applicationDidBecomeActiveNotification),
                            kDidBecomeActive, nullptr);
        center->addObserver(this, observerSelector(&KSAudioManager::applicationWillTerminate), kWillTerminate,
                            nullptr);
        _isObservingAppEvents = true;
    }
}

void KSAudioManager::applicationWillResignActive() {
    // Tells applicationDidBecomeActive that there is a resign to undo.
    _resigned = true;
    // Set directly and not through setMode, so _mode and willPlayBackgroundMusic_ stay as they are
    // and the return can start from _mode.
    audioSessionSetCategory(host::AudioSession::kCategoryAmbient);
    switch (_resignBehavior) {
        case kKSResignStop:
            for (auto& channel : audioSourceChannels_) {
                channel->stop();
            }
            break;
        case kKSResignPauseResume:
            for (auto& channel : audioSourceChannels_) {
                // The position is read before stop(). For a track at 42.5 the flag is set, 42.5 is
                // stored and the return continues from there. A channel that was not playing has
                // its flag cleared, so it does not start by itself on return.
                if (channel->isPlaying()) {
                    channel->setSystemPaused(true);
                    channel->setSystemPauseLocation(channel->audioSourcePlayer()->currentTime());
                    channel->stop();
                } else {
                    channel->setSystemPaused(false);
                    channel->stop();
                }
            }
            break;
        // With another behaviour the channels are left as they are.
        default:
            break;
    }
}

void KSAudioManager::applicationDidBecomeActive() {
    // Decided anew on every return, not only after a resign this manager followed.
    setMode(_mode);
    // With no resign to undo, the mode has been decided again and that is all. This also holds for
    // a second notification about the same return, since the flag is cleared below.
    if (!_resigned) {
        return;
    }
    _resigned = false;
    // setMode has just renewed this flag: if another application now plays and the mode is the
    // undecided one, the channels stay stopped.
    if (_resignBehavior == kKSResignPauseResume && willPlayBackgroundMusic_) {
        for (auto& channel : audioSourceChannels_) {
            if (channel->systemPaused()) {
                if (channel->audioSourcePlayer() != nullptr) {
                    // The position is set before play(), so the track continues from there.
                    channel->audioSourcePlayer()->setCurrentTime(channel->systemPauseLocation());
                }
                channel->play();
                channel->setSystemPaused(false);
            }
        }
    }
}

void KSAudioManager::applicationWillResignActiveNotification(kumo::Ref* sender) {
    (void)sender;
    applicationWillResignActive();
}

void KSAudioManager::applicationDidBecomeActiveNotification(kumo::Ref* sender) {
    (void)sender;
    applicationDidBecomeActive();
}

void KSAudioManager::applicationWillTerminate(kumo::Ref* sender) {
    (void)sender;
    stopBackgroundMusic();
}

// ---- Interruptions ----

void KSAudioManager::audioSessionInterrupted() {
    if (_interrupted) {
        return;
    }
    // Set once for each interruption; repeated reports return above until audioSessionResumed
    // clears it.
    _interrupted = true;
    if (_activationTries > 0) {
        // A recovery still being retried belongs to the interruption before this one.
        kumo::Director::getInstance()->getScheduler()->unschedule(
            static_cast<kumo::SEL_SCHEDULE>(&KSAudioManager::retryActivation), this);
        _activationTries = 0;
    }
    audioSessionSetActive(false);
    // Leaving no current context also sets up the state badAlContextHandler looks for: interrupted
    // and without a context.
    if (alcGetCurrentContext() != nullptr) {
        alcMakeContextCurrent(nullptr);
        alGetError();
    }
}

void KSAudioManager::audioSessionResumed() {
    // Ignored without an interruption, and while an earlier recovery is still being retried.
    if (!_interrupted || _activationTries > 0) {
        return;
    }
    // Cleared before the session is active again, so that a new interruption during the retries is
    // accepted and can cancel them.
    _interrupted = false;
    _activationTries = 1;
    if (audioSessionSetActive(true)) {
        finishRecovery(true);
        return;
    }
    // Never sleep on the main thread: the frames go on while the session is retried.
    kumo::Director::getInstance()->getScheduler()->schedule(
        static_cast<kumo::SEL_SCHEDULE>(&KSAudioManager::retryActivation), this, 0.5f, kActivationTries - 2, 0.0f,
        false);
}

void KSAudioManager::retryActivation(float dt) {
    (void)dt;
    // The immediate try in audioSessionResumed was number 1, so the first timed one is number 2.
    // The retries end at the first success or when the count reaches kActivationTries.
    ++_activationTries;
    const bool activated = audioSessionSetActive(true);
    if (activated || _activationTries >= kActivationTries) {
        // Needed when a try succeeds early, as repeats may still be scheduled.
        kumo::Director::getInstance()->getScheduler()->unschedule(
            static_cast<kumo::SEL_SCHEDULE>(&KSAudioManager::retryActivation), this);
        finishRecovery(activated);
    }
}

void KSAudioManager::finishRecovery(bool activated) {
    // Zero means that no recovery is running, which lets audioSessionResumed work again.
    _activationTries = 0;
    _lastRecoverySucceeded = activated;
    if (!activated) {
        kumo::log("KSAudioManager: the audio session could not be activated after %d tries", kActivationTries);
    }
    // Done even if the session stayed inactive, so that OpenAL calls have a context again. A
    // context that is already current is not replaced.
    if (alcGetCurrentContext() == nullptr && soundEngine_->openALContext() != nullptr) {
        alcMakeContextCurrent(soundEngine_->openALContext());
        // Reading the error clears it, so a leftover is not blamed on the next OpenAL call.
        alGetError();
    }
}

void KSAudioManager::badAlContextHandler(kumo::Ref* sender) {
    (void)sender;
    // A bad-context report during an interruption starts the recovery even if nobody has called
    // audioSessionResumed. Outside an interruption, or with a context in place, the report is
    // ignored.
    if (_interrupted && alcGetCurrentContext() == nullptr) {
        audioSessionResumed();
    }
}
