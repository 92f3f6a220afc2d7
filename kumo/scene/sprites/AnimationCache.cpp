/*
 * Keeps one store of named animations behind a file-level pointer, which is null before the first
 * use and again after destroyInstance.
 */
#include "kumo/scene/sprites/AnimationCache.h"

namespace kumo {

namespace {
AnimationCache* sharedAnimationCache = nullptr;
}  // namespace

AnimationCache* AnimationCache::getInstance() {
    if (sharedAnimationCache == nullptr) {
        sharedAnimationCache = new AnimationCache();
    }
    return sharedAnimationCache;
}

void AnimationCache::destroyInstance() {
    // Forgotten before it is released, so nothing its animations free can reach it.
    AnimationCache* cache = sharedAnimationCache;
    sharedAnimationCache = nullptr;
    if (cache != nullptr) {
        // Gives up the reference that came with new; a caller that retained the store would keep
        // it alive.
        cache->release();
    }
}

AnimationCache::~AnimationCache() = default;

void AnimationCache::addAnimation(Animation* animation, const std::string& name) {
    // Null is ignored, and whatever the name already holds stays.
    if (animation == nullptr) {
        return;
    }
    _animations.insert(name, animation);
}

Animation* AnimationCache::getAnimation(const std::string& name) const { return _animations.at(name); }

}  // namespace kumo
