#pragma once

#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vector.h"
#include "kumo/studio/armature/ColliderBody.h"

namespace studio {

class Bone;

/// The collision polygons of one image display. While its display is the bone's current
/// one it is active, and each transform update carries every polygon into the armature's
/// parent space. No physics is attached: the moved polygons are the product.
class ColliderDetector : public kumo::Ref {
public:
    static ColliderDetector* create();
    static ColliderDetector* create(Bone* bone);

    ~ColliderDetector() override = default;

    /// Empties the body list; true.
    virtual bool init();
    /// The same, then keeps the bone.
    virtual bool init(Bone* bone);
    virtual void setBone(Bone* bone) { _bone = bone; }
    virtual Bone* getBone() const { return _bone; }

    /// A body for the contour, its vertices at zero until the first update.
    void addContourData(ContourData* contourData);
    void addContourDataList(const kumo::Vector<ContourData*>& contourDataList);

    void setActive(bool active) { _active = active; }
    bool getActive() const { return _active; }

    const kumo::Vector<ColliderBody*>& getColliderBodyList() const { return _colliderBodyList; }

    /// Every contour vertex through `transform`; nothing while inactive.
    void updateTransform(const kumo::Mat4& transform);

private:
    ColliderDetector() = default;

    kumo::Vector<ColliderBody*> _colliderBodyList;
    Bone* _bone = nullptr;
    bool _active = false;
};

}  // namespace studio
