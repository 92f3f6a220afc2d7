/*
 * Plays one music file through a host player while keeping volume, loop count, mute and the pause
 * and stop flags itself, so the settings outlive a change of player. Loading replaces the player
 * and pushes the stored settings into it. The end of the music is found by polling from update,
 * which then tells the delegate. The player can be null before a load or after a failed one, so
 * its uses are guarded.
 */
#include "kumo/audio/ios/KSLongAudioSource.h"

#include "kumo/audio/ios/KSAudioManager.h"
#include "kumo/audio/ios/KSLongAudioSourceDelegate.h"
#include "kumo/audio/ios/KSUtilities.h"
#include "kumo/platform/host/MusicPlayer.h"

KSLongAudioSource::KSLongAudioSource() = default;

KSLongAudioSource::~KSLongAudioSource() = default;

void KSLongAudioSource::load(const std::string& filePath) {
    // A file that failed to open is tried again rather than kept as nothing.
    const bool sameFile =
        state_ == kKSLongAudioSourceLoaded && filePath == audioSourceFilePath_ && audioSourcePlayer_ != nullptr;
    if (sameFile) {
        if (audioSourcePlayer_) {
            audioSourcePlayer_->pause();
            audioSourcePlayer_->setCurrentTime(0.0);
        }
    } else {
        // The old player is destroyed before the new one is created, so the two never exist
        // together.
        audioSourcePlayer_.reset();
        audioSourceFilePath_ = filePath;
        const std::string path = KSUtilities::fullPathFromRelativePath(filePath);
        audioSourcePlayer_ = host::MusicPlayer::create(path);
        if (audioSourcePlayer_) {
            audioSourcePlayer_->prepareToPlay();
            // The delegate is called before the stored volume and loop count reach the new player
            // below.
            if (delegate_ != nullptr) {
                delegate_->ksAudioSourceFileDidChange(this);
            }
        }
    }
    if (audioSourcePlayer_) {
        audioSourcePlayer_->setVolume(mute_ ? 0.0f : volume_);
        audioSourcePlayer_->setNumberOfLoops(numberOfLoops_);
    }
    // Set even when no player could be created, so this state alone does not prove that there is
    // something to play.
    state_ = kKSLongAudioSourceLoaded;
}

void KSLongAudioSource::play() {
    if (!enabled_) {
        return;
    }
    systemPaused_ = false;
    paused_ = false;
    stopped_ = false;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->play();
    }
}

void KSLongAudioSource::stop() {
    paused_ = false;
    // Blocks resume until play or rewind clears the flag.
    stopped_ = true;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->stop();
    }
}

void KSLongAudioSource::pause() {
    paused_ = true;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->pause();
    }
}

void KSLongAudioSource::rewind() {
    paused_ = false;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->setCurrentTime(0.0);
        audioSourcePlayer_->play();
    }
    stopped_ = false;
}

void KSLongAudioSource::resume() {
    if (stopped_) {
        return;
    }
    paused_ = false;
    if (audioSourcePlayer_) {
        audioSourcePlayer_->play();
    }
}

bool KSLongAudioSource::isPlaying() const {
    return state_ != kKSLongAudioSourceEmpty && audioSourcePlayer_ && audioSourcePlayer_->isPlaying();
}

void KSLongAudioSource::setVolume(float volume) {
    volume_ = volume;
    // While muted, the level is only stored. After setVolume(0.4) on a muted source the player
    // stays at 0, and setMute(false) then sends it 0.4.
    if (state_ != kKSLongAudioSourceEmpty && !mute_ && audioSourcePlayer_) {
        audioSourcePlayer_->setVolume(volume);
    }
}

void KSLongAudioSource::setNumberOfLoops(int numberOfLoops) {
    if (audioSourcePlayer_) {
        audioSourcePlayer_->setNumberOfLoops(numberOfLoops);
    }
    numberOfLoops_ = numberOfLoops;
}

void KSLongAudioSource::setMute(bool mute) {
    if (mute == mute_) {
        return;
    }
    if (audioSourcePlayer_) {
        audioSourcePlayer_->setVolume(mute ? 0.0f : volume_);
    }
    mute_ = mute;
}

void KSLongAudioSource::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    // Disabling also returns to the start, and enabling again does not restart the music by
    // itself.
    if (!enabled && audioSourcePlayer_) {
        audioSourcePlayer_->pause();
        audioSourcePlayer_->setCurrentTime(0.0);
    }
}

void KSLongAudioSource::update() {
    if (audioSourcePlayer_ && audioSourcePlayer_->poll()) {
        audioPlayerDidFinishPlaying(true);
    }
}

void KSLongAudioSource::audioPlayerDidFinishPlaying(bool successfully) {
    (void)successfully;
    if (delegate_ != nullptr) {
        delegate_->ksAudioSourceDidFinishPlaying(this);
    }
}

void KSLongAudioSource::audioPlayerEndInterruption() {
    // Background music restarts after an interruption only if the manager still intends to play
    // it. With no manager, or for other sources, the player is started regardless.
    if (backgroundMusic_) {
        KSAudioManager* manager = KSAudioManager::sharedManagerIfCreated();
        if (manager != nullptr && !manager->willPlayBackgroundMusic()) {
            return;
        }
    }
    if (audioSourcePlayer_) {
        audioSourcePlayer_->play();
    }
}
