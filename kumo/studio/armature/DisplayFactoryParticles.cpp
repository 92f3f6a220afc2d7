#include "kumo/studio/armature/DisplayFactory.h"

#include "kumo/studio/armature/Bone.h"
#include "kumo/studio/armature/DecorativeDisplay.h"

namespace studio {

void DisplayFactory::createParticleDisplay(Bone* /*bone*/, DecorativeDisplay* /*decoDisplay*/) {}

void DisplayFactory::updateParticleDisplay(Bone* /*bone*/, kumo::Node* /*display*/, float /*dt*/) {}

void DisplayFactory::restartParticleDisplay(kumo::Node* /*display*/) {}

}  // namespace studio
