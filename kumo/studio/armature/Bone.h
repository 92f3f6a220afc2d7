#pragma once

#include "kumo/foundation/BlendFunc.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/Vector.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/studio/armature/BoneData.h"
#include "kumo/studio/armature/DisplayManager.h"
#include "kumo/studio/armature/FrameData.h"

#include <string>

namespace studio {

class Armature;
class ColliderDetector;
class Tween;

/// One bone of an armature: its rest data, its working pose (written by its tween), its
/// display choices, and its transform in armature space, composed every dirty update from
/// the rest pose, the animated values and its parent bone. A bone is a child node of its
/// armature; the bone tree lives in each bone's own list of child bones.
class Bone : public kumo::Node {
public:
    static Bone* create();
    static Bone* create(const std::string& name);

    ~Bone() override;

    bool init() override;
    /// Names the node and makes fresh working pose, tween, displays, world pose and an
    /// empty bone data.
    virtual bool init(const std::string& name);

    virtual void setBoneTransformDirty(bool dirty) { _boneTransformDirty = dirty; }
    virtual bool isBoneTransformDirty() const { return _boneTransformDirty; }
    /// A copy of the bone-to-armature transform.
    virtual kumo::Mat4 getNodeToArmatureTransform() const { return _worldTransform; }
    /// The colliders of the shown display, or null.
    virtual ColliderDetector* getColliderDetector() const;
    /// Keeps (retains) the data, takes its name and z order and rebuilds the displays.
    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const { return _boneData; }
    /// With an armature the tween follows its animation and the bone takes its data
    /// version and its parent bone.
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return _armature; }
    /// The nested armature shown by this bone (retained).
    virtual void setChildArmature(Armature* armature);
    virtual Armature* getChildArmature() const { return _childArmature; }
    virtual DisplayManager* getDisplayManager() const { return _displayManager; }
    /// When set, a movement without key frames for this bone leaves it shown.
    virtual void setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
    virtual bool getIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual bool isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual void setBlendFunc(const kumo::BlendFunc& blendFunc);
    virtual const kumo::BlendFunc& getBlendFunc() const { return _blendFunc; }
    virtual void setBlendDirty(bool dirty) { _blendDirty = dirty; }
    virtual bool isBlendDirty() const { return _blendDirty; }
    /// The working pose.
    virtual FrameData* getTweenData() const { return _tweenData; }
    /// The composed pose behind the armature-space transform.
    virtual BaseData* getWorldInfo() const { return _worldInfo; }

    /// Keeps its place among equal z orders: bones draw in the file's order.
    void setLocalZOrder(int localZOrder) override;
    /// Composes the transform when dirty, moves the display, then the child bones.
    void update(float delta) override;
    /// The armature's node-to-world transform times the bone's armature-space transform.
    kumo::Mat4 getNodeToWorldTransform() const override;
    void updateDisplayedOpacity(GLubyte parentOpacity) override;
    void updateDisplayedColor(const kumo::Color3B& parentColor) override;
    /// The shown node takes the displayed colour times the key frame's colour.
    void updateColor() override;

    /// Adds a bone below this one; a bone already there, this bone or one of its
    /// ancestors is refused.
    void addChildBone(Bone* child);
    /// Detaches the child (with its own children first when recursive) and hides it.
    void removeChildBone(Bone* bone, bool recursive);
    /// Leaves the parent bone's list, keeping the display.
    void detachFromParentBone();
    /// Asks the parent bone to detach this one.
    void removeFromParent(bool recursive);
    using kumo::Node::removeFromParent;
    const kumo::Vector<Bone*>& getChildBones() const { return _childBones; }
    void setParentBone(Bone* parent) { _parentBone = parent; }
    Bone* getParentBone() const { return _parentBone; }
    /// Whether this bone is `bone` or above it in the tree.
    bool isSelfOrAncestorOf(const Bone* bone) const;

    /// Local z order from the working pose (plus the rest z order from data version 0.3).
    void updateZOrder();
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);
    kumo::Node* getDisplayRenderNode() const;
    int getDisplayRenderNodeType() const;
    Tween* getTween() const { return _tween; }

protected:
    Bone() = default;

    BoneData* _boneData = nullptr;
    Armature* _armature = nullptr;
    Armature* _childArmature = nullptr;
    DisplayManager* _displayManager = nullptr;
    bool _ignoreMovementBoneData = false;
    kumo::BlendFunc _blendFunc = kumo::BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _blendDirty = false;
    Tween* _tween = nullptr;
    FrameData* _tweenData = nullptr;
    Bone* _parentBone = nullptr;
    bool _boneTransformDirty = true;
    kumo::Mat4 _worldTransform;
    BaseData* _worldInfo = nullptr;
    Bone* _armatureParentBone = nullptr;
    float _dataVersion = 0.0f;
    kumo::Vector<Bone*> _childBones;
};

}  // namespace studio
