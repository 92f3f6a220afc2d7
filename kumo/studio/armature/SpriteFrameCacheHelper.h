#pragma once

#include "kumo/foundation/Ref.h"

#include <string>

namespace studio {

/// Loads the sprite sheets armature exports name into the sprite-frame cache.
class SpriteFrameCacheHelper : public kumo::Ref {
public:
    /// The process-wide helper, made on first use and never freed.
    static SpriteFrameCacheHelper* getInstance();

    /// The frames of the sheet, with the image file as their texture; a sheet already
    /// loaded is not loaded again.
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath);

private:
    SpriteFrameCacheHelper() = default;
};

}  // namespace studio
