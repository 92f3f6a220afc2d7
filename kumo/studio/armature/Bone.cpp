/*
 * Moves one bone of an armature: each update combines the tweened key-frame pose, the rest pose,
 * the node's own transform and the parent's result into a world pose and matrix, refreshes the
 * display, and then updates the child bones. A dirty flag travels down the tree, so an unmoved
 * bone skips the sums. The bone owns its data records, tween and display manager, which `init`
 * creates and most other methods rely on. The armature and parent bone are plain back pointers
 * that must be cleared when either side goes away.
 */
#include "kumo/studio/armature/Bone.h"

#include "kumo/foundation/AffineTransform.h"
#include "kumo/foundation/Log.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/armature/ArmatureTransformMath.h"
#include "kumo/studio/armature/DisplayFactory.h"
#include "kumo/studio/armature/RetainedField.h"
#include "kumo/studio/armature/Tween.h"

namespace studio {

namespace {
constexpr float kDegreesToRadians = 0.017453292f;

// Nulling the field lets `init` run again and leaves no stale pointer behind during destruction.
template <typename T>
void releaseOwned(T*& field) {
    if (field != nullptr) {
        field->release();
        field = nullptr;
    }
}
}  // namespace

Bone* Bone::create() { return create(""); }

Bone* Bone::create(const std::string& name) {
    auto* bone = new Bone();
    if (!bone->init(name)) {
        delete bone;
        return nullptr;
    }
    bone->autorelease();
    return bone;
}

Bone::~Bone() {
    // Children outlive their parent only as top-less bones; they must not point back.
    for (Bone* child : _childBones) {
        child->_parentBone = nullptr;
    }
    _childBones.clear();
    // Goes through the setter so that an armature kept alive elsewhere loses its pointer to this
    // bone.
    setChildArmature(nullptr);
    releaseOwned(_displayManager);
    releaseOwned(_tween);
    releaseOwned(_tweenData);
    releaseOwned(_worldInfo);
    releaseOwned(_boneData);
}

bool Bone::init() { return init(""); }

bool Bone::init(const std::string& name) {
    if (!Node::init()) {
        return false;
    }
    setName(name);

    // Each old object is released before its replacement is made, so a repeated `init` does not
    // leak. The data records come first: the bone handed to `Tween::create` and
    // `DisplayManager::create` below already has them.
    releaseOwned(_tweenData);
    _tweenData = new FrameData();
    releaseOwned(_boneData);
    _boneData = new BoneData();
    _boneData->init();
    releaseOwned(_worldInfo);
    _worldInfo = new BaseData();

    releaseOwned(_tween);
    _tween = Tween::create(this);
    // `create` returns an object this bone does not own yet; the retain is matched by
    // `releaseOwned`. The records above were made with `new` and need none.
    _tween->retain();
    releaseOwned(_displayManager);
    _displayManager = DisplayManager::create(this);
    _displayManager->retain();
    return true;
}

// The detector belongs to the display currently shown, so the answer changes with the display and
// is null when none is shown.
ColliderDetector* Bone::getColliderDetector() const {
    DecorativeDisplay* decoDisplay =
        _displayManager != nullptr ? _displayManager->getCurrentDecorativeDisplay() : nullptr;
    return decoDisplay != nullptr ? decoDisplay->getColliderDetector() : nullptr;
}

// Null keeps the present data. The name, z order and display list all follow the new data, and the
// bone must have been initialised, since the display manager is used unchecked.
void Bone::setBoneData(BoneData* boneData) {
    if (boneData == nullptr) {
        return;
    }
    setRetained(_boneData, boneData);
    setName(_boneData->name);
    setLocalZOrder(_boneData->zOrder);
    _displayManager->initDisplayList(_boneData);
}

// The armature is not retained. Without armature data the bone keeps its earlier data version,
// which decides how `update` and `updateZOrder` read key frames.
void Bone::setArmature(Armature* armature) {
    _armature = armature;
    if (armature == nullptr) {
        // The animation goes with its armature.
        _tween->setAnimation(nullptr);
    }
    if (armature != nullptr) {
        _tween->setAnimation(armature->getAnimation());
        if (armature->getArmatureData() != nullptr) {
            _dataVersion = armature->getArmatureData()->dataVersion;
        }
        // For an armature nested in another, this is the outer bone that carries it; `update` uses
        // it as the parent of bones that have no parent bone.
        _armatureParentBone = armature->getParentBone();
    } else {
        _armatureParentBone = nullptr;
    }
}

void Bone::setChildArmature(Armature* armature) {
    if (_childArmature == armature) {
        return;
    }
    // The back pointer is cleared first, because the call below may give up the last reference to
    // the old armature.
    if (armature == nullptr && _childArmature != nullptr) {
        _childArmature->setParentBone(nullptr);
    }
    setRetained(_childArmature, armature);
}

void Bone::setBlendFunc(const kumo::BlendFunc& blendFunc) {
    // Setting equal factors again does not raise the dirty flag.
    if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst) {
        _blendFunc = blendFunc;
        _blendDirty = true;
    }
}

void Bone::setLocalZOrder(int localZOrder) {
    if (_localZOrder == localZOrder) {
        return;
    }
    // The parent's re-sort gives a fresh order of arrival, which would put this bone
    // behind its equals in the file's order once its z order comes back.
    const int orderOfArrival = getOrderOfArrival();
    Node::setLocalZOrder(localZOrder);
    setOrderOfArrival(orderOfArrival);
}

void Bone::update(float delta) {
    // The parent's flag is still up at this point, because a parent updates its children before
    // lowering its own.
    if (_parentBone != nullptr) {
        _boneTransformDirty = _boneTransformDirty || _parentBone->isBoneTransformDirty();
    }
    if (_armatureParentBone != nullptr && !_boneTransformDirty) {
        _boneTransformDirty = _armatureParentBone->isBoneTransformDirty();
    }

    if (_boneTransformDirty) {
        // From data version 0.3 the working pose holds key-frame values relative to the
        // rest pose. The sum is made here, not in the working pose, so a bone that no key
        // frame rewrites keeps its pose instead of adding its rest pose again each update.
        _worldInfo->copy(_tweenData);
        // Both poses have a neutral scale of 1, so the sum is 1 too high: a rest scale of 1.5 with
        // a key-frame scale of 1 gives 2.5, and taking 1 off restores 1.5.
        if (_dataVersion >= 0.3f) {
            ArmatureTransformMath::addTransform(*_worldInfo, *_boneData);
            _worldInfo->scaleX -= 1;
            _worldInfo->scaleY -= 1;
        }
        // What the user sets on the node itself comes on top of the animation: position is added,
        // scale multiplied, and angles added below.
        _worldInfo->x += _position.x;
        _worldInfo->y += _position.y;
        _worldInfo->scaleX *= _scaleX;
        _worldInfo->scaleY *= _scaleY;
        // The node's skews and rotations are degrees; the pose's are radians.
        _worldInfo->skewX += (_skewX + _rotationZ_X) * kDegreesToRadians;
        _worldInfo->skewY += (_skewY - _rotationZ_Y) * kDegreesToRadians;

        // A parent bone wins; only a bone without one hangs directly from the outer armature's
        // bone.
        Bone* parent = _parentBone != nullptr ? _parentBone : _armatureParentBone;
        if (parent != nullptr) {
            const BaseData* parentInfo = parent->_worldInfo;
            const float* m = parent->_worldTransform.m;
            // Both coordinates are saved first, since x is overwritten before y is computed. With
            // the parent at (10, 5), scaled by 2 and unrotated, an offset of (3, 4) lands on (10 +
            // 3 * 2, 5 + 4 * 2) = (16, 13).
            const float x = _worldInfo->x;
            const float y = _worldInfo->y;
            _worldInfo->x = parentInfo->x + x * m[0] + y * m[4];
            _worldInfo->y = parentInfo->y + x * m[1] + y * m[5];
            // Scales multiply and skews add, which keeps the pose as separate values that the
            // children can read in turn.
            _worldInfo->scaleX *= parentInfo->scaleX;
            _worldInfo->scaleY *= parentInfo->scaleY;
            _worldInfo->skewX += parentInfo->skewX;
            _worldInfo->skewY += parentInfo->skewY;
        }

        ArmatureTransformMath::baseDataToMatrix(*_worldInfo, _worldTransform);
        // In a nested armature the matrix also takes in the armature's own node transform.
        // `_worldInfo` does not, so the two differ there.
        if (_armatureParentBone != nullptr && _armature != nullptr) {
            _worldTransform = kumo::TransformConcat(_worldTransform, _armature->getNodeToParentTransform());
        }
    }

    // A moved armature refreshes the display even when the bone's own pose was not recomputed.
    const bool armatureDirty = _armature != nullptr && _armature->getArmatureTransformDirty();
    DisplayFactory::updateDisplay(this, delta, _boneTransformDirty || armatureDirty);

    for (std::ptrdiff_t i = 0; i < _childBones.size(); ++i) {
        _childBones.at(i)->update(delta);
    }
    // Lowered last: the child bones have just read it in their own updates.
    _boneTransformDirty = false;
}

// `_worldTransform` stops short of the scene; the armature's transform supplies the rest. A bone
// without an armature returns it as it is.
kumo::Mat4 Bone::getNodeToWorldTransform() const {
    if (_armature == nullptr) {
        return _worldTransform;
    }
    return kumo::TransformConcat(_armature->getNodeToWorldTransform(), _worldTransform);
}

void Bone::updateDisplayedOpacity(GLubyte parentOpacity) {
    // Only the armature's cascade and the key frame's colour reach the display.
    _realOpacity = 255;
    Node::updateDisplayedOpacity(parentOpacity);
}

void Bone::updateDisplayedColor(const kumo::Color3B& parentColor) {
    _realColor = kumo::Color3B::WHITE;
    Node::updateDisplayedColor(parentColor);
}

void Bone::updateColor() {
    kumo::Node* display = getDisplayRenderNode();
    if (display == nullptr || _tweenData == nullptr) {
        return;
    }
    // Wide arithmetic: a key frame's channel comes from a file and may be any int.
    const auto channel = [](int displayed, int keyFrame) {
        // A displayed channel of 200 under a key-frame channel of 128 gives 25600 / 255, cut down
        // to 100; a key-frame channel of 255 leaves it unchanged.
        return static_cast<GLubyte>(static_cast<long long>(displayed) * keyFrame / 255);
    };
    display->setColor(kumo::Color3B(channel(_displayedColor.r, _tweenData->r), channel(_displayedColor.g, _tweenData->g),
                                    channel(_displayedColor.b, _tweenData->b)));
    display->setOpacity(channel(_displayedOpacity, _tweenData->a));
}

void Bone::addChildBone(Bone* child) {
    if (child == nullptr || _childBones.contains(child)) {
        return;
    }
    // Also refuses the bone itself as its own child. A loop in the tree would make `update` and
    // the ancestor walk run without end.
    if (child->isSelfOrAncestorOf(this)) {
        kumo::log("Bone: %s cannot hang below %s, its own descendant", child->getName().c_str(), getName().c_str());
        return;
    }
    if (_childBones.empty()) {
        _childBones.reserve(4);
    }
    _childBones.pushBack(child);
    child->setParentBone(this);
}

bool Bone::isSelfOrAncestorOf(const Bone* bone) const {
    for (const Bone* b = bone; b != nullptr; b = b->_parentBone) {
        if (b == this) {
            return true;
        }
    }
    return false;
}

void Bone::removeChildBone(Bone* bone, bool recursive) {
    if (bone == nullptr || !_childBones.contains(bone)) {
        return;
    }
    if (recursive) {
        // Iterates over a copy, because each nested call erases from the bone's own list. Without
        // `recursive`, the removed bone keeps its children attached.
        const kumo::Vector<Bone*> grandchildren = bone->_childBones;
        for (Bone* grandchild : grandchildren) {
            bone->removeChildBone(grandchild, recursive);
        }
    }
    bone->setParentBone(nullptr);
    // Takes the current display away, so a detached bone no longer has one to show.
    bone->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    // Comes last, because the list may hold the final reference to the bone.
    _childBones.eraseObject(bone);
}

// Unlike `removeChildBone`, this leaves the display and the child bones alone. The pointer is
// cleared before the erase, which may free this bone; no member is touched afterwards.
void Bone::detachFromParentBone() {
    if (_parentBone != nullptr) {
        Bone* parent = _parentBone;
        _parentBone = nullptr;
        parent->_childBones.eraseObject(this);
    }
}

// Only leaves the parent bone; a bone without one is not changed.
void Bone::removeFromParent(bool recursive) {
    if (_parentBone != nullptr) {
        _parentBone->removeChildBone(this, recursive);
    }
}

void Bone::updateZOrder() {
    // From 0.3 the key frame's z order is an offset: a rest order of 5 and a key-frame value of -2
    // give 3. Older data stores the final order, so the -2 would be used directly.
    if (_dataVersion >= 0.3f) {
        setLocalZOrder(_tweenData->zOrder + _boneData->zOrder);
    } else {
        setLocalZOrder(_tweenData->zOrder);
    }
}

void Bone::changeDisplayWithIndex(int index, bool force) { _displayManager->changeDisplayWithIndex(index, force); }

void Bone::changeDisplayWithName(const std::string& name, bool force) {
    _displayManager->changeDisplayWithName(name, force);
}

kumo::Node* Bone::getDisplayRenderNode() const {
    return _displayManager != nullptr ? _displayManager->getDisplayRenderNode() : nullptr;
}

int Bone::getDisplayRenderNodeType() const {
    return _displayManager != nullptr ? _displayManager->getDisplayRenderNodeType()
                                      : static_cast<int>(DisplayType::NONE);
}

}  // namespace studio
