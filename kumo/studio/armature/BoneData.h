#pragma once

#include "kumo/foundation/Vector.h"
#include "kumo/studio/armature/BaseData.h"
#include "kumo/studio/armature/DisplayData.h"

#include <string>

namespace studio {

/// The rest transform of one bone (relative to its parent bone), its name, its parent's
/// name and the displays it can show.
class BoneData : public BaseData {
public:
    static BoneData* create();

    BoneData() = default;
    ~BoneData() override = default;

    virtual bool init() { return true; }
    /// Appends a display choice (retained); null is ignored.
    void addDisplayData(DisplayData* displayData);
    /// The choice at the index, or null outside the list.
    DisplayData* getDisplayData(int index) const;

    std::string name;
    /// Empty for a root bone.
    std::string parentName;
    /// In file order; a key frame's display index indexes it.
    kumo::Vector<DisplayData*> displayDataList;
};

}  // namespace studio
