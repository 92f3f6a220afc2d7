#pragma once

#include "kumo/audio/ios/KSAudioInterruptProtocol.h"
#include "kumo/audio/ios/KSLongAudioSourceDelegate.h"
#include "kumo/foundation/Ref.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class KSSoundEngine;
class KSLongAudioSource;
class KSAsynchInitialiser;

namespace kumo {
class Scheduler;
}  // namespace kumo

enum {
    kKSModeAmbient = 0,
    kKSModeSoloAmbient = 1,
    kKSModeSoloAmbientUnlessOtherAudio = 2,
    kKSModePlayback = 3,
    kKSModePlayAndRecord = 4,
};

enum {
    kKSResignIgnore = 0,
    kKSResignPauseResume = 1,
    kKSResignStop = 2,
};

enum {
    kKSManagerUninitialised = 0,
    kKSManagerInitialising = 1,
    kKSManagerInitialised = 2,
};

extern const char* const kKSN_AudioManagerInitialised;

/// The process-wide owner of the audio stack: it picks the audio-session category from a
/// mode, owns the sound engine for effects, plays background music on long audio sources
/// and recovers the session and the OpenAL context after an interruption.
class KSAudioManager : public kumo::Ref, public KSLongAudioSourceDelegate, public KSAudioInterruptProtocol {
public:
    /// The shared manager, created with the configured mode (2 unless `configure` chose
    /// another) on first use; posts "kKSN_AudioManagerInitialised" when it is made.
    static KSAudioManager* sharedManager();
    /// The shared manager when it exists, else null.
    static KSAudioManager* sharedManagerIfCreated();
    /// Chooses the mode of the shared manager; counts only before it is created.
    static void configure(int mode);
    /// While no manager exists nor is being made: configures the mode and creates the
    /// shared manager on a thread of its own (the state is `kKSManagerInitialising` until
    /// it exists). "kKSN_AudioManagerInitialised" follows on the main thread's next frame.
    static void initAsynchronously(int mode);
    static int sharedManagerState();
    /// Waits for an asynchronous start under way, then releases the shared manager; the
    /// next `sharedManager` makes a fresh one with the default mode unless `configure` is
    /// called again.
    static void end();

    /// Throws std::logic_error ("Attempted to allocate a second instance of a singleton.")
    /// while the shared manager exists.
    explicit KSAudioManager(int mode);
    ~KSAudioManager() override;

    void setMode(int mode);
    int mode() const { return _mode; }
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;
    bool audioSessionSetActive(bool active);
    bool audioSessionSetCategory(const std::string& category);
    const std::string& audioSessionCategory() const { return _audioSessionCategory; }
    bool audioSessionActive() const { return _audioSessionActive; }

    KSSoundEngine* soundEngine() const { return soundEngine_.get(); }
    KSLongAudioSource* backgroundMusic() const { return backgroundMusic_; }
    bool willPlayBackgroundMusic() const { return willPlayBackgroundMusic_; }
    /// Channel 0 (the background music) or 1; null for another number.
    KSLongAudioSource* audioSourceForChannel(int channel) const;
    KSLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);

    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();
    bool isBackgroundMusicPlaying() const;
    /// Called (with no argument) when the background music finishes; an empty function
    /// removes it.
    void setBackgroundMusicCompletionListener(std::function<void()> listener);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

    /// With autoHandle, the first call starts following the application's resign,
    /// become-active and terminate notifications; later calls change the behaviour only.
    void setResignBehavior(int resignBehavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillResignActiveNotification(kumo::Ref* sender);
    void applicationDidBecomeActiveNotification(kumo::Ref* sender);
    void applicationWillTerminate(kumo::Ref* sender);

    void beginInterruption() { audioSessionInterrupted(); }
    void endInterruption() { audioSessionResumed(); }
    void audioSessionInterrupted();
    /// Activates the session again; a failed try is retried from a timer every 0.5 s, up to
    /// 10 more times. The OpenAL context is restored when the tries end, either way.
    void audioSessionResumed();
    void badAlContextHandler(kumo::Ref* sender);
    bool interrupted() const { return _interrupted; }
    /// Whether a session activation is still being retried.
    bool recoveringFromInterruption() const { return _activationTries > 0; }
    /// False when the last recovery failed on every try.
    bool lastRecoverySucceeded() const { return _lastRecoverySucceeded; }

    void ksAudioSourceDidFinishPlaying(KSLongAudioSource* audioSource) override;

    /// Polls the long audio sources for their end; run every frame by the scheduler.
    void update(float dt);

private:
    friend class KSAsynchInitialiser;
    static constexpr int kActivationTries = 11;

    struct ObserveLater {};
    KSAudioManager(int mode, ObserveLater);
    static void createSharedManager();
    /// The asynchronous start, on the initialiser's thread: creates the shared manager
    /// unless the main thread was first, and hands its announcement to `mainThread`.
    static void sharedManagerAnnouncedOn(kumo::Scheduler* mainThread);
    void startObserving();

    void retryActivation(float dt);
    void finishRecovery(bool activated);
    void observeFrames();

    std::unique_ptr<KSSoundEngine> soundEngine_;
    KSLongAudioSource* backgroundMusic_ = nullptr;
    std::vector<std::unique_ptr<KSLongAudioSource>> audioSourceChannels_;
    std::string _audioSessionCategory;
    int _mode = kKSModeSoloAmbientUnlessOtherAudio;
    std::function<void()> backgroundMusicCompletionListener_;
    bool willPlayBackgroundMusic_ = false;
    bool _mute = false;
    bool _resigned = false;
    bool _interrupted = false;
    bool _audioSessionActive = false;
    bool enabled_ = true;
    bool _isObservingAppEvents = false;
    bool _isObservingFrames = false;
    int _resignBehavior = kKSResignIgnore;
    int _activationTries = 0;  // while a recovery is retried
    bool _lastRecoverySucceeded = true;
};
