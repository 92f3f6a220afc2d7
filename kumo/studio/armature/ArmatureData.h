#pragma once

#include "kumo/foundation/Map.h"
#include "kumo/foundation/Ref.h"
#include "kumo/studio/armature/BoneData.h"

#include <string>
#include <vector>

namespace studio {

/// One armature definition: its bones by name, and the version of the exporter's data
/// layout, which decides how key frames and images are read.
class ArmatureData : public kumo::Ref {
public:
    static ArmatureData* create();

    ArmatureData() = default;
    ~ArmatureData() override = default;

    bool init() { return true; }
    /// Stores the bone under its name (a bone already there is replaced); null is ignored.
    void addBoneData(BoneData* boneData);
    /// The bone of that name, or null.
    BoneData* getBoneData(const std::string& boneName) const { return boneDataDic.at(boneName); }

    std::string name;
    kumo::Map<std::string, BoneData*> boneDataDic;
    /// Bone names in the order they were first added: the file's order, which decides
    /// how bones of equal z order are drawn.
    std::vector<std::string> boneNames;
    /// The version of exports that give none, and of every XML export.
    static constexpr float kDefaultDataVersion = 0.1f;
    float dataVersion = kDefaultDataVersion;
};

}  // namespace studio
