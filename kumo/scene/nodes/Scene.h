#pragma once

#include "kumo/scene/nodes/Node.h"

#include <string>

namespace kumo {

/// The root of a scene graph: what the director runs and replaces. It covers the window:
/// its content is the window size and its lower-left corner sits at its position.
class Scene : public Node {
public:
    /// A new autoreleased scene over the window, or null when init fails.
    static Scene* create();

    ~Scene() override;

    /// "<Scene | tag = %d>" with the tag.
    std::string getDescription() const override;

    /// Content size = the director's window size.
    bool init() override;

    Scene* getScene() const override { return const_cast<Scene*>(this); }

    /// True for a scene that drives the exit of the scene before it and the enter of the
    /// scene after it; the director then leaves those callbacks to it.
    virtual bool isTransitionScene() const { return false; }

protected:
    Scene();
};

}  // namespace kumo
