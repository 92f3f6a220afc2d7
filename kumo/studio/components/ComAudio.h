#pragma once

#include "kumo/scene/nodes/Component.h"

#include <string>

namespace studio {

/// Background music or a sound effect of a studio scene node. Reading the description
/// only preloads the sound; background music starts when the component enters its node.
/// Registered as "ComAudio".
class ComAudio : public kumo::Component {
public:
    static ComAudio* create();
    /// For the class registry.
    static kumo::Ref* createInstance();

    ComAudio();
    ~ComAudio() override = default;

    bool init() override { return true; }
    /// Background music read from a description starts playing.
    void onEnter() override;
    /// Stops the music (releasing it) and every effect.
    void onExit() override;
    bool isEnabled() const override { return _enabled; }
    void setEnabled(bool enabled) override { _enabled = enabled; }
    /// "KMBackgroundAudio" preloads music, "KMComAudio" an effect; false for anything else
    /// or a description without a sound file.
    bool serialize(void* description) override;

    const std::string& getFile() const { return _filePath; }
    bool isLoop() const { return _loop; }
    bool isBackgroundMusic() const { return _backgroundMusic; }

private:
    std::string _filePath;
    bool _loop = false;
    bool _backgroundMusic = false;
};

}  // namespace studio
