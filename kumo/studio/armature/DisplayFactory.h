#pragma once

#include "kumo/scene/nodes/Node.h"

#include <string>

namespace studio {

class Bone;
class DecorativeDisplay;
class Skin;

/// Builds the node of a bone's display choice and moves it with the bone every frame.
class DisplayFactory {
public:
    DisplayFactory() = delete;

    /// The node for the choice's kind: an image, a nested armature or a particle system;
    /// other kinds build nothing.
    static void createDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    /// Moves the bone's shown node; with `dirty`, also its image transform and colliders.
    static void updateDisplay(Bone* bone, float dt, bool dirty);

    /// A skin of the sprite frame "<name without extension>.png", placed in its bone.
    static void createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    /// The image's anchor and colliders from the texture definition of its name.
    static void initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName,
                                  Skin* skin);
    /// The armature the choice names, nested in the bone.
    static void createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    /// The particle system of the choice's property list, parented (not added) to the
    /// bone's armature.
    static void createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay);
    /// The particle system follows the bone's position and scale, and steps.
    static void updateParticleDisplay(Bone* bone, kumo::Node* display, float dt);
    /// The nested armature re-sorts its bones and steps.
    static void updateArmatureDisplay(Bone* bone, kumo::Node* display, float dt);
    /// Restarts the emission of a particle display that becomes current; other nodes are
    /// left as they are.
    static void restartParticleDisplay(kumo::Node* display);
};

}  // namespace studio
