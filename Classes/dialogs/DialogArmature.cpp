/*
 * Turns an exported armature into a node that is already playing, leaving the caller to place it
 * and add it to a parent. Sprite frames and export data go into the shared caches first, because
 * the armature is then created by name from what is registered there. The result can be null, so
 * callers test it before use.
 */
#include "Classes/dialogs/DialogArmature.h"

#include "kumo/foundation/Log.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/armature/ArmatureAnimation.h"
#include "kumo/studio/armature/ArmatureDataManager.h"

studio::Armature* DialogArmature::create(const std::string& name, const std::string& sheet,
                                         const std::string& exportFile) {
    if (!sheet.empty()) {
        kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    }
    studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(exportFile);
    studio::Armature* armature = studio::Armature::create(name);
    if (armature == nullptr) {
        kumo::log("armature %s could not be made from %s: shown without it", name.c_str(), exportFile.c_str());
        return nullptr;
    }
    armature->getAnimation()->playWithIndex(0, -1, -1);
    armature->setAnchorPoint(kumo::Vec2(0.5f, 0.5f));
    return armature;
}
