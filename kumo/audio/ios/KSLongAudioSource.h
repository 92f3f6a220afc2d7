#pragma once

#include "kumo/audio/ios/KSAudioInterruptProtocol.h"

#include <memory>
#include <string>

namespace host {
class MusicPlayer;
}  // namespace host

class KSLongAudioSourceDelegate;

enum {
    kKSLongAudioSourceEmpty = 0,
    kKSLongAudioSourceLoaded = 1,
};

/// A long sound (music) played by its own player rather than from an OpenAL buffer.
class KSLongAudioSource : public KSAudioInterruptProtocol {
public:
    KSLongAudioSource();
    ~KSLongAudioSource() override;
    KSLongAudioSource(const KSLongAudioSource&) = delete;
    KSLongAudioSource& operator=(const KSLongAudioSource&) = delete;

    /// Loads the file (the same path again only goes back to its start, paused).
    void load(const std::string& filePath);
    void play();
    void stop();
    void pause();
    /// Back to the start, playing.
    void rewind();
    /// Continues a pause; nothing after a stop.
    void resume();
    bool isPlaying() const;

    float volume() const { return volume_; }
    void setVolume(float volume);
    int numberOfLoops() const { return numberOfLoops_; }
    void setNumberOfLoops(int numberOfLoops);
    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;
    KSLongAudioSourceDelegate* delegate() const { return delegate_; }
    void setDelegate(KSLongAudioSourceDelegate* delegate) { delegate_ = delegate; }
    bool backgroundMusic() const { return backgroundMusic_; }
    void setBackgroundMusic(bool backgroundMusic) { backgroundMusic_ = backgroundMusic; }
    bool paused() const { return paused_; }
    bool stopped() const { return stopped_; }
    int state() const { return state_; }
    host::MusicPlayer* audioSourcePlayer() const { return audioSourcePlayer_.get(); }
    const std::string& audioSourceFilePath() const { return audioSourceFilePath_; }

    // Silencing at resign, restored at become-active.
    bool systemPaused() const { return systemPaused_; }
    void setSystemPaused(bool systemPaused) { systemPaused_ = systemPaused; }
    double systemPauseLocation() const { return systemPauseLocation_; }
    void setSystemPauseLocation(double location) { systemPauseLocation_ = location; }

    /// Checks whether the player ran to its end and tells the delegate; called every frame
    /// while music plays.
    void update();

    // Player events.
    void audioPlayerDidFinishPlaying(bool successfully);
    void audioPlayerBeginInterruption() {}
    void audioPlayerEndInterruption();

private:
    std::unique_ptr<host::MusicPlayer> audioSourcePlayer_;
    std::string audioSourceFilePath_;
    int numberOfLoops_ = 0;
    float volume_ = 1.0f;
    KSLongAudioSourceDelegate* delegate_ = nullptr;
    bool mute_ = false;
    bool enabled_ = true;
    bool backgroundMusic_ = false;
    bool paused_ = false;
    bool stopped_ = false;
    bool systemPaused_ = false;
    double systemPauseLocation_ = 0.0;
    int state_ = kKSLongAudioSourceEmpty;
};
