#pragma once

#include "kumo/foundation/BlendFunc.h"
#include "kumo/foundation/Map.h"
#include "kumo/foundation/Vector.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/sprites/BlendProtocol.h"
#include "kumo/studio/armature/ArmatureData.h"
#include "kumo/studio/armature/Bone.h"

#include <string>
#include <unordered_set>
#include <vector>

namespace studio {

class ArmatureAnimation;

/// The node that shows a skeletal animation: one bone per bone definition of a registered
/// armature, stepped by its animation every frame while it is in a running scene, each
/// bone's current display drawn in z order (the file's order among equals). The armature
/// keeps (retains) the data it was built from, so data replaced or removed in the data
/// manager stays valid while the armature lives. Main thread only.
class Armature : public kumo::Node, public kumo::BlendProtocol {
public:
    /// An armature named "new_armature" without bones.
    static Armature* create();
    /// The armature registered under the name; null (with a log line) when the name, its
    /// animation data or a movement is missing, or its bones form a cycle.
    static Armature* create(const std::string& name);
    /// The same, nested as the display of another armature's bone. An armature that would
    /// contain itself, or nest too deep, is refused.
    static Armature* create(const std::string& name, Bone* parentBone);

    ~Armature() override;

    bool init() override;
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);
    /// Adds the bone below the named bone, or as a top bone when there is none.
    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const { return _boneDic.at(name); }
    /// Moves the bone below the named bone (a top bone when it does not exist; detached
    /// when the name is empty). A bone is never moved below itself or its descendants.
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    void setBlendFunc(const kumo::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const kumo::BlendFunc& getBlendFunc() const override { return _blendFunc; }
    /// Sizes the armature to its bones' displays and anchors it at its own origin.
    virtual void updateOffsetPoint();
    virtual void setAnimation(ArmatureAnimation* animation);
    virtual ArmatureAnimation* getAnimation() const { return _animation; }
    virtual bool getArmatureTransformDirty() const { return _armatureTransformDirty; }
    /// Draws every active collision polygon as an outline.
    virtual void drawContour();
    /// Keeps (retains) the data.
    virtual void setArmatureData(ArmatureData* armatureData);
    virtual ArmatureData* getArmatureData() const { return _armatureData; }
    /// The bone of another armature that shows this one; every bone takes it up.
    virtual void setParentBone(Bone* parentBone);
    virtual Bone* getParentBone() const { return _parentBone; }
    virtual void setVersion(float version) { _version = version; }
    virtual float getVersion() const { return _version; }
    virtual void setBatchNode(kumo::Node* batchNode) { _batchNode = batchNode; }
    virtual kumo::Node* getBatchNode() const { return _batchNode; }

    /// The bone of that name, made (with its parents first) from the armature data when it
    /// does not exist yet; null for a name without data or a cycle of parents.
    Bone* createBone(const std::string& boneName);
    const kumo::Map<std::string, Bone*>& getBoneMap() const { return _boneDic; }
    /// Every bone, in the order it was added.
    const std::vector<Bone*>& getBoneList() const { return _boneList; }
    const kumo::Vector<Bone*>& getTopBones() const { return _topBoneList; }
    const kumo::Vec2& getOffsetPoint() const { return _offsetPoint; }

    void setAnchorPoint(const kumo::Vec2& point) override;
    const kumo::Vec2& getAnchorPointInPoints() const override { return _realAnchorPointInPoints; }
    void onEnter() override;
    void onExit() override;
    void draw(kumo::Renderer* renderer, const kumo::Mat4& transform, std::uint32_t flags) override;
    void visit(kumo::Renderer* renderer, const kumo::Mat4& parentTransform, std::uint32_t parentFlags) override;
    using kumo::Node::visit;
    using kumo::Node::draw;
    /// The union of the bones' display boxes, in the parent's space.
    kumo::Rect getBoundingBox() const override;
    /// Steps the animation, then every bone from the top ones down.
    void update(float delta) override;
    const kumo::Mat4& getNodeToParentTransform() const override;

    /// Nested armatures deeper than this are refused: a chain of displays naming each
    /// other would otherwise build without end.
    static constexpr int kMaxNestingDepth = 8;

protected:
    Armature() = default;

    Bone* createBone(const std::string& boneName, std::unordered_set<std::string>& visiting);
    /// The anchor in points, offset so that the anchor sits at the armature's own origin.
    void applyAnchorPoint(const kumo::Vec2& point);
    /// Whether an armature of this name may be built under the parent bone.
    bool mayNestUnder(const std::string& name) const;

    ArmatureData* _armatureData = nullptr;
    kumo::Node* _batchNode = nullptr;
    Bone* _parentBone = nullptr;
    float _version = 0.0f;
    mutable bool _armatureTransformDirty = true;
    kumo::Map<std::string, Bone*> _boneDic;
    std::vector<Bone*> _boneList;
    kumo::Vector<Bone*> _topBoneList;
    kumo::BlendFunc _blendFunc = kumo::BlendFunc::ALPHA_NON_PREMULTIPLIED;
    kumo::Vec2 _offsetPoint;
    kumo::Vec2 _realAnchorPointInPoints;
    ArmatureAnimation* _animation = nullptr;
};

}  // namespace studio
