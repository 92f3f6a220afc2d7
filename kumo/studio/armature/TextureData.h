#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vector.h"
#include "kumo/studio/armature/ContourData.h"

#include <string>

namespace studio {

/// One sub-image of an exported sheet: its size, its anchor and its collision polygons.
class TextureData : public kumo::Ref {
public:
    static TextureData* create();

    TextureData() = default;
    ~TextureData() override = default;

    virtual bool init() { return true; }
    /// Appends a polygon (retained); null is ignored.
    void addContourData(ContourData* contourData);
    /// The polygon at the index, or null outside the list.
    ContourData* getContourData(int index) const;

    float height = 0.0f;
    float width = 0.0f;
    /// The anchor, as fractions of the size.
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    /// The sprite-frame name image displays use.
    std::string name;
    kumo::Vector<ContourData*> contourDataList;
};

}  // namespace studio
