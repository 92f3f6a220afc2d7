/*
 * Forwards armature sprite sheets to the shared SpriteFrameCache; the helper itself stores
 * nothing.
 */
#include "kumo/studio/armature/SpriteFrameCacheHelper.h"

#include "kumo/scene/sprites/SpriteFrameCache.h"

namespace studio {

SpriteFrameCacheHelper* SpriteFrameCacheHelper::getInstance() {
    // The static local is initialised once, even when several threads make the first call.
    static SpriteFrameCacheHelper* instance = new SpriteFrameCacheHelper();
    return instance;
}

void SpriteFrameCacheHelper::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath) {
    kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
}

}  // namespace studio
