#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vec2.h"

#include <vector>

namespace studio {

/// One collision polygon of an image, in the image's space.
class ContourData : public kumo::Ref {
public:
    static ContourData* create();

    ContourData() = default;
    ~ContourData() override = default;

    virtual bool init() { return true; }
    void addVertex(const kumo::Vec2& vertex) { vertexList.push_back(vertex); }

    std::vector<kumo::Vec2> vertexList;
};

}  // namespace studio
