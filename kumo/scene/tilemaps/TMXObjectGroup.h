#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Value.h"
#include "kumo/foundation/Vec2.h"

#include <string>

namespace kumo {

/// A named group of a map's objects: rectangles, points and point lists with their
/// properties, each object a ValueMap.
class TMXObjectGroup : public Ref {
public:
    TMXObjectGroup() = default;

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& groupName) { _groupName = groupName; }
    /// Pixels.
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    /// One ValueMap per object, in file order.
    ValueVector& getObjects() { return _objects; }
    const ValueVector& getObjects() const { return _objects; }

private:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

}  // namespace kumo
