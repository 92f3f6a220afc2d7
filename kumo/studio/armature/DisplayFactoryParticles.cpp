/*
 * Handles the particle kind of display: creating the system from the choice's file, moving and
 * stepping it with the bone, and restarting it when it is shown. If the system cannot be created,
 * the choice is left without a node.
 */
#include "kumo/studio/armature/DisplayFactory.h"

#include "kumo/scene/particles/ParticleSystemQuad.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/armature/ArmatureTransformMath.h"
#include "kumo/studio/armature/Bone.h"
#include "kumo/studio/armature/DecorativeDisplay.h"

namespace studio {

void DisplayFactory::createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    kumo::ParticleSystemQuad* system = kumo::ParticleSystemQuad::create(decoDisplay->getDisplayData()->displayName);
    if (system == nullptr) {
        return;
    }
    system->removeFromParentAndCleanup(true);
    // Parented to the armature without being one of its children: the armature draws it
    // through the bone, and the system emits in the armature's world.
    if (Armature* armature = bone->getArmature()) {
        system->setParent(armature);
    }
    decoDisplay->setDisplay(system);
}

void DisplayFactory::updateParticleDisplay(Bone* bone, kumo::Node* display, float dt) {
    auto* system = dynamic_cast<kumo::ParticleSystem*>(display);
    if (system == nullptr) {
        return;
    }
    // Only position and scale are taken from the decomposed bone matrix; its rotation and skew are
    // not passed on to the system.
    BaseData pose;
    ArmatureTransformMath::matrixToBaseData(bone->getNodeToArmatureTransform(), pose);
    system->setPosition(pose.x, pose.y);
    system->setScaleX(pose.scaleX);
    system->setScaleY(pose.scaleY);
    system->update(dt);
}

void DisplayFactory::restartParticleDisplay(kumo::Node* display) {
    // The cast makes this a no-op for other nodes, so callers need not check the kind first.
    if (auto* system = dynamic_cast<kumo::ParticleSystem*>(display)) {
        system->resetSystem();
    }
}

}  // namespace studio
