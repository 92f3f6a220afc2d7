#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/studio/armature/ColliderDetector.h"
#include "kumo/studio/armature/DisplayData.h"

namespace studio {

/// One display choice of a bone: its definition, the node built for it (reused each time
/// the choice becomes current) and its collision polygons.
class DecorativeDisplay : public kumo::Ref {
public:
    /// A new, empty, autoreleased choice.
    static DecorativeDisplay* create();

    ~DecorativeDisplay() override;

    virtual bool init() { return true; }

    // The setters retain the new object and release the old one.
    virtual void setDisplay(kumo::Node* display);
    virtual kumo::Node* getDisplay() const { return _display; }
    virtual void setDisplayData(DisplayData* displayData);
    virtual DisplayData* getDisplayData() const { return _displayData; }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return _colliderDetector; }

private:
    DecorativeDisplay() = default;

    kumo::Node* _display = nullptr;
    DisplayData* _displayData = nullptr;
    ColliderDetector* _colliderDetector = nullptr;
};

}  // namespace studio
