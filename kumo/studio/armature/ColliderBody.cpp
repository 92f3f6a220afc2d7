/*
 * Holds one reference to the contour from construction to destruction, so its vertices stay
 * readable; a null contour leaves the vertex list empty.
 */
#include "kumo/studio/armature/ColliderBody.h"

namespace studio {

ColliderBody::ColliderBody(ContourData* contourData) : _contourData(contourData) {
    if (_contourData != nullptr) {
        _contourData->retain();
        _calculatedVertexList.resize(_contourData->vertexList.size());
    }
}

ColliderBody::~ColliderBody() {
    if (_contourData != nullptr) {
        _contourData->release();
    }
}

}  // namespace studio
