/*
 * Turns the contours of a display into collision bodies and moves their vertices through a
 * transform. Bodies are added first; each update then recomputes every body from its contour's
 * untouched vertices, so transforms replace each other and do not pile up.
 */
#include "kumo/studio/armature/ColliderDetector.h"

#include "kumo/foundation/AffineTransform.h"

namespace studio {

ColliderDetector* ColliderDetector::create() {
    auto* detector = new ColliderDetector();
    detector->init();
    detector->autorelease();
    return detector;
}

ColliderDetector* ColliderDetector::create(Bone* bone) {
    auto* detector = new ColliderDetector();
    detector->init(bone);
    detector->autorelease();
    return detector;
}

bool ColliderDetector::init() {
    _colliderBodyList.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone) {
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContourData(ContourData* contourData) {
    if (contourData == nullptr) {
        return;
    }
    auto* body = new ColliderBody(contourData);
    _colliderBodyList.pushBack(body);
    // The list holds its own reference, so the one from new is dropped here; without this the body
    // would outlive the detector.
    body->release();
}

void ColliderDetector::addContourDataList(const kumo::Vector<ContourData*>& contourDataList) {
    for (ContourData* contour : contourDataList) {
        addContourData(contour);
    }
}

void ColliderDetector::updateTransform(const kumo::Mat4& transform) {
    // An inactive detector keeps the vertices of its last active update; they are not cleared.
    if (!_active) {
        return;
    }
    for (ColliderBody* body : _colliderBodyList) {
        const std::vector<kumo::Vec2>& vertices = body->_contourData->vertexList;
        // The contour is shared data: it may have grown since the body was made.
        body->_calculatedVertexList.resize(vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            body->_calculatedVertexList[i] = kumo::PointApplyTransform(vertices[i], transform);
        }
    }
}

}  // namespace studio
