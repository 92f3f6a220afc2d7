#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/studio/armature/ContourData.h"

#include <vector>

namespace studio {

/// One collision polygon of a display: its contour in image space and, after each
/// transform update, its vertices in the armature's parent space.
class ColliderBody : public kumo::Ref {
public:
    /// Keeps (retains) the contour; one zero vertex per contour vertex until the first
    /// update.
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;

    virtual const std::vector<kumo::Vec2>& getCalculatedVertexList() const { return _calculatedVertexList; }
    ContourData* getContourData() const { return _contourData; }

private:
    friend class ColliderDetector;

    std::vector<kumo::Vec2> _calculatedVertexList;
    ContourData* _contourData;
};

}  // namespace studio
