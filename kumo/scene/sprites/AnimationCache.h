#pragma once

#include "kumo/foundation/Map.h"
#include "kumo/foundation/Ref.h"
#include "kumo/scene/sprites/Animation.h"

#include <string>

namespace kumo {

/// The process-wide store of frame animations by name.
///
/// Main thread only.
class AnimationCache : public Ref {
public:
    /// The store, made empty on first use.
    static AnimationCache* getInstance();
    /// Releases the store and every animation it holds; the next getInstance makes a new one.
    static void destroyInstance();

    ~AnimationCache() override;

    /// Stores the animation under the name, in place of (and releasing) what it held.
    void addAnimation(Animation* animation, const std::string& name);
    /// The animation stored under the name, or null.
    Animation* getAnimation(const std::string& name) const;

private:
    AnimationCache() = default;

    Map<std::string, Animation*> _animations;
};

}  // namespace kumo
