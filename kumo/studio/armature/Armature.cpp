/*
 * Builds a skeleton of bones from named data and animates and draws it as one scene node. `init`
 * fetches the armature and animation data, makes the bones with parents first, gives them the
 * first frame of the first movement, and then measures the posed result. From then on `update`
 * advances the animation before the top bones, and `visit` sorts the children before `draw`
 * renders the display node of each bone. A bone is recorded in the bone list, the name map, the
 * scene children and, without a parent bone, the top list; `addBone` and `removeBone` keep these
 * in step.
 */
#include "kumo/studio/armature/Armature.h"

#include "kumo/foundation/AffineTransform.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/scene/draw/DrawPrimitives.h"
#include "kumo/studio/armature/ArmatureAnimation.h"
#include "kumo/studio/armature/ArmatureDataManager.h"
#include "kumo/studio/armature/RetainedField.h"
#include "kumo/studio/armature/Skin.h"

#include <algorithm>

namespace studio {

namespace {

// Name given to an armature made without one, and to the empty data registered for it.
constexpr const char* kDefaultName = "new_armature";
// A chain of parents longer than this is refused rather than followed on the stack.
constexpr std::size_t kMaxBoneDepth = 1024;

// The smallest rectangle around both: (0, 0, 10, 10) and (5, -5, 10, 10) give (0, -5, 15, 15).
kumo::Rect unionOf(const kumo::Rect& a, const kumo::Rect& b) {
    const float minX = std::min(a.getMinX(), b.getMinX());
    const float minY = std::min(a.getMinY(), b.getMinY());
    const float maxX = std::max(a.getMaxX(), b.getMaxX());
    const float maxY = std::max(a.getMaxY(), b.getMaxY());
    return kumo::Rect(minX, minY, maxX - minX, maxY - minY);
}

}  // namespace

Armature* Armature::create() { return create(""); }

// The reference from `new` is given up either way, at once when `init` fails and through
// autorelease when it succeeds, so a caller that keeps the armature must retain it.
Armature* Armature::create(const std::string& name) {
    auto* armature = new Armature();
    if (!armature->init(name)) {
        armature->release();
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

Armature* Armature::create(const std::string& name, Bone* parentBone) {
    auto* armature = new Armature();
    if (!armature->init(name, parentBone)) {
        armature->release();
        return nullptr;
    }
    armature->autorelease();
    return armature;
}

// The links back to this armature are cut first, while the bone list still names the bones; the
// lists and the retained data are let go afterwards.
Armature::~Armature() {
    for (Bone* bone : _boneList) {
        // Displays parented here without being children (particle systems) must not point
        // back once the armature is gone.
        for (DecorativeDisplay* decoDisplay : bone->getDisplayManager()->getDecorativeDisplayList()) {
            kumo::Node* display = decoDisplay->getDisplay();
            // A display that has since moved to another parent keeps that parent.
            if (display != nullptr && display->getParent() == this) {
                display->setParent(nullptr);
            }
        }
        bone->setArmature(nullptr);
    }
    _boneList.clear();
    _topBoneList.clear();
    _boneDic.clear();
    setRetained<ArmatureAnimation>(_animation, nullptr);
    setRetained<ArmatureData>(_armatureData, nullptr);
}

bool Armature::init() { return init(""); }

bool Armature::init(const std::string& name, Bone* parentBone) {
    // Stored before the data is loaded, because `mayNestUnder` starts its climb from this bone.
    _parentBone = parentBone;
    return init(name);
}

bool Armature::init(const std::string& name) {
    if (!Node::init()) {
        return false;
    }
    // A second `init` on the same object starts from an empty skeleton.
    removeAllChildren();
    _boneList.clear();
    _topBoneList.clear();
    _boneDic.clear();
    ArmatureAnimation* animation = ArmatureAnimation::create(this);
    // Needed before the branches below, as both hand their animation data to `_animation`.
    setAnimation(animation);
    _blendFunc = kumo::BlendFunc::ALPHA_NON_PREMULTIPLIED;
    // Set before any bone is made: an armature nested in this one compares its own name with it in
    // `mayNestUnder`.
    setName(name);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (!name.empty()) {
        if (!mayNestUnder(name)) {
            return false;
        }
        ArmatureData* armatureData = manager->getArmatureData(name);
        AnimationData* animationData = manager->getAnimationData(name);
        if (armatureData == nullptr) {
            kumo::log("Armature: no armature data named \"%s\"", name.c_str());
            return false;
        }
        if (animationData == nullptr) {
            kumo::log("Armature: no animation data named \"%s\"", name.c_str());
            return false;
        }
        // The first movement supplies the starting pose, and `front()` below needs a list that is
        // not empty.
        if (animationData->movementNames.empty()) {
            kumo::log("Armature: the animation \"%s\" has no movement", name.c_str());
            return false;
        }
        _animation->setAnimationData(animationData);
        // Must come before the bones are made, since `createBone` reads `_armatureData`.
        setArmatureData(armatureData);

        // The file's order first; bones put into the map some other way after them.
        std::vector<std::string> boneNames = armatureData->boneNames;
        std::vector<std::string> unlisted;
        for (const auto& entry : armatureData->boneDataDic) {
            if (std::find(boneNames.begin(), boneNames.end(), entry.first) == boneNames.end()) {
                unlisted.push_back(entry.first);
            }
        }
        // Sorting makes the order independent of how the map happens to iterate.
        std::sort(unlisted.begin(), unlisted.end());
        boneNames.insert(boneNames.end(), unlisted.begin(), unlisted.end());

        MovementData* firstMovement = animationData->getMovement(animationData->movementNames.front());
        for (const std::string& boneName : boneNames) {
            // Returns the existing bone when an earlier one has already pulled it in as its
            // parent; its first frame is still applied here.
            Bone* bone = createBone(boneName);
            if (bone == nullptr) {
                return false;
            }
            // A bone that the first movement does not mention keeps the display index -1 from
            // `createBone`.
            MovementBoneData* timeline = firstMovement != nullptr ? firstMovement->getMovementBoneData(boneName) : nullptr;
            if (timeline != nullptr && !timeline->frameList.empty()) {
                FrameData* frame = timeline->getFrameData(0);
                bone->getTweenData()->copy(frame);
                bone->changeDisplayWithIndex(frame->displayIndex, false);
            }
        }
        // Parents are made before their children; equal z orders still draw in the file's
        // order.
        for (const std::string& boneName : boneNames) {
            // If the file lists "hand" before its parent "arm", "arm" was added first; the new
            // numbers put "hand" first again. The loop above has already returned if a bone could
            // not be made, so the result is used without a test.
            getBone(boneName)->setOrderOfArrival(nextOrderOfArrival());
        }
        _reorderChildDirty = true;

        // A step of zero time poses the bones. `updateOffsetPoint` has to follow, because it
        // measures their bounding boxes.
        update(0);
        updateOffsetPoint();
    } else {
        setName(kDefaultName);
        // Without a name there are no bones to build, so empty data is created and registered to
        // give the armature and its animation something to refer to.
        ArmatureData* armatureData = ArmatureData::create();
        armatureData->name = kDefaultName;
        AnimationData* animationData = AnimationData::create();
        animationData->name = kDefaultName;
        manager->addArmatureData(kDefaultName, armatureData);
        manager->addAnimationData(kDefaultName, animationData);
        _animation->setAnimationData(animationData);
        setArmatureData(armatureData);
    }

    setGLProgramState(kumo::GLProgramState::getOrCreateWithGLProgramName(kumo::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

// Climbs from the parent bone to its armature, then to that armature's parent bone, until there is
// none. Names are compared rather than objects, because each nesting level is a new object: when A
// shows B and B shows A again, the inner A meets the name A two levels up and is refused.
bool Armature::mayNestUnder(const std::string& name) const {
    int depth = 0;
    for (Bone* bone = _parentBone; bone != nullptr;) {
        Armature* outer = bone->getArmature();
        if (outer == nullptr) {
            break;
        }
        if (outer->getName() == name) {
            kumo::log("Armature: \"%s\" would contain itself", name.c_str());
            return false;
        }
        if (++depth >= kMaxNestingDepth) {
            kumo::log("Armature: \"%s\" is nested more than %d deep", name.c_str(), kMaxNestingDepth);
            return false;
        }
        bone = outer->getParentBone();
    }
    return true;
}

Bone* Armature::createBone(const std::string& boneName) {
    std::unordered_set<std::string> visiting;
    return createBone(boneName, visiting);
}

// Makes the missing parents first by calling itself, with `visiting` holding the names on the
// current chain. If a names b as parent and b names a, the second visit to a finds no finished
// bone and a name already in the set, so the whole chain fails and `init` with it.
Bone* Armature::createBone(const std::string& boneName, std::unordered_set<std::string>& visiting) {
    if (Bone* existing = getBone(boneName)) {
        return existing;
    }
    BoneData* boneData = _armatureData != nullptr ? _armatureData->getBoneData(boneName) : nullptr;
    if (boneData == nullptr) {
        kumo::log("Armature: \"%s\" has no bone named \"%s\"", getName().c_str(), boneName.c_str());
        return nullptr;
    }
    // The size includes the name just inserted, so a chain of 1024 bones still passes and the next
    // one is refused.
    if (!visiting.insert(boneName).second || visiting.size() > kMaxBoneDepth) {
        kumo::log("Armature: the parents of bone \"%s\" of \"%s\" form a cycle", boneName.c_str(), getName().c_str());
        return nullptr;
    }

    // A copy, so that clearing it below leaves the shared bone data as it was.
    std::string parentName = boneData->parentName;
    if (!parentName.empty()) {
        if (_armatureData->getBoneData(parentName) == nullptr) {
            kumo::log("Armature: bone \"%s\" names a missing parent \"%s\"; it becomes a top bone", boneName.c_str(),
                      parentName.c_str());
            parentName.clear();
        } else if (createBone(parentName, visiting) == nullptr) {
            return nullptr;
        }
    }

    Bone* bone = Bone::create(boneName);
    if (bone == nullptr) {
        return nullptr;
    }
    // The parent is in the name map by now, so `addBone` can find it.
    addBone(bone, parentName);
    bone->setBoneData(boneData);
    // No display until a frame selects one.
    bone->changeDisplayWithIndex(-1, false);
    return bone;
}

// A parent name that is not in the map is treated like an empty one: the bone becomes a top bone.
void Armature::addBone(Bone* bone, const std::string& parentName) {
    if (bone == nullptr) {
        return;
    }
    // The first bone of a name stays; a second one changes nothing.
    if (_boneDic.at(bone->getName()) != nullptr) {
        kumo::log("Armature: \"%s\" already has a bone named \"%s\"", getName().c_str(), bone->getName().c_str());
        return;
    }
    Bone* parent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    if (parent != nullptr) {
        parent->addChildBone(bone);
    } else {
        _topBoneList.pushBack(bone);
    }
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    _boneList.push_back(bone);
    addChild(bone);
}

void Armature::removeBone(Bone* bone, bool recursion) {
    // Compares the object and not just the name, so a bone of the same name that belongs elsewhere
    // is left alone.
    if (bone == nullptr || _boneDic.at(bone->getName()) != bone) {
        return;
    }
    // Keeps the bone alive until it has left every list.
    bone->retain();
    // Done first, so the animation no longer holds a tween for a bone that is about to leave.
    _animation->removeTweenOf(bone);
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    _topBoneList.eraseObject(bone);
    _boneList.erase(std::remove(_boneList.begin(), _boneList.end(), bone), _boneList.end());
    _boneDic.erase(bone->getName());
    removeChild(bone, true);
    bone->release();
}

void Armature::changeBoneParent(Bone* bone, const std::string& parentName) {
    if (bone == nullptr) {
        return;
    }
    Bone* newParent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    // Tested before the bone is detached, so a refused change leaves it where it was. Hanging a
    // bone below its own descendant would close a loop of parents.
    if (newParent != nullptr && bone->isSelfOrAncestorOf(newParent)) {
        kumo::log("Armature: bone \"%s\" cannot hang below \"%s\", its own descendant", bone->getName().c_str(),
                  parentName.c_str());
        return;
    }
    bone->detachFromParentBone();
    if (parentName.empty()) {
        return;
    }
    if (newParent != nullptr) {
        newParent->addChildBone(bone);
        // The top list is for bones without a parent bone, and this one has just gained one.
        _topBoneList.eraseObject(bone);
    } else if (!_topBoneList.contains(bone)) {
        // An unknown parent name leads here. `update` runs once per entry, so a bone listed twice
        // would be updated twice in a step.
        _topBoneList.pushBack(bone);
    }
}

void Armature::setArmatureData(ArmatureData* armatureData) { setRetained(_armatureData, armatureData); }

void Armature::setAnimation(ArmatureAnimation* animation) { setRetained(_animation, animation); }

void Armature::setParentBone(Bone* parentBone) {
    // Stored before the loop, so a bone that asks this armature for its parent bone during
    // `setArmature` gets the new one.
    _parentBone = parentBone;
    for (Bone* bone : _boneList) {
        bone->setArmature(this);
    }
}

// Fits size and anchor to the current pose while keeping the armature's own origin as the pivot. A
// box at (-20, -10) of size 100 by 50 gives the offset (20, 10) and the anchor (0.2, 0.2), which
// `applyAnchorPoint` turns into the pivot (0, 0).
void Armature::updateOffsetPoint() {
    const kumo::Rect rect = getBoundingBox();
    // The size comes first, because `applyAnchorPoint` multiplies by it.
    setContentSize(rect.size);
    _offsetPoint = kumo::Vec2(-rect.origin.x, -rect.origin.y);
    // Guards the division; an armature without extent keeps its anchor. `applyAnchorPoint` is
    // called directly because `setAnchorPoint` would skip an unchanged anchor even though size and
    // offset have changed.
    if (rect.size.width != 0.0f && rect.size.height != 0.0f) {
        applyAnchorPoint(kumo::Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
    }
}

void Armature::setAnchorPoint(const kumo::Vec2& point) {
    if (!point.equals(_anchorPoint)) {
        applyAnchorPoint(point);
    }
}

// Keeps two pivots, one shifted by the offset and one measured from the corner of the box. For a
// 100 by 50 box with offset (20, 10), the anchor (0.5, 0.5) gives (30, 15) and (50, 25).
void Armature::applyAnchorPoint(const kumo::Vec2& point) {
    _anchorPoint = point;
    _anchorPointInPoints =
        kumo::Vec2(_contentSize.width * point.x - _offsetPoint.x, _contentSize.height * point.y - _offsetPoint.y);
    _realAnchorPointInPoints = kumo::Vec2(_contentSize.width * point.x, _contentSize.height * point.y);
    markTransformStale();
}

void Armature::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit() {
    Node::onExit();
    unscheduleUpdate();
}

// The animation goes first so that the bones work with this step's values. The dirty flag is
// cleared last, after the top bones have had the chance to see it.
void Armature::update(float delta) {
    _animation->update(delta);
    for (std::ptrdiff_t i = 0; i < _topBoneList.size(); ++i) {
        _topBoneList.at(i)->update(delta);
    }
    _armatureTransformDirty = false;
}

const kumo::Mat4& Armature::getNodeToParentTransform() const {
    // Read before the base call, which may recompute the transform and reset `_transformDirty`.
    if (_transformDirty) {
        _armatureTransformDirty = true;
    }
    return Node::getNodeToParentTransform();
}

void Armature::draw(kumo::Renderer* renderer, const kumo::Mat4& transform, std::uint32_t flags) {
    for (std::ptrdiff_t i = 0; i < _children.size(); ++i) {
        kumo::Node* child = _children.at(i);
        auto* bone = dynamic_cast<Bone*>(child);
        if (bone == nullptr) {
            // Children that are not bones are drawn as ordinary nodes. A bone is never visited
            // itself; only its display node is drawn.
            child->visit(renderer, transform, flags);
            continue;
        }
        kumo::Node* node = bone->getDisplayRenderNode();
        if (node == nullptr) {
            continue;
        }
        switch (static_cast<DisplayType>(bone->getDisplayRenderNodeType())) {
            case DisplayType::SPRITE:
                if (auto* skin = dynamic_cast<Skin*>(node)) {
                    // Brought up to date just before drawing, and the blend function is taken from
                    // the bone each time.
                    skin->updateTransform();
                    skin->setBlendFunc(bone->getBlendFunc());
                    skin->draw(renderer, transform, flags);
                }
                break;
            case DisplayType::ARMATURE:
                if (auto* armature = dynamic_cast<Armature*>(node)) {
                    // Calls `draw` and not `visit`, so the nested armature receives the transform
                    // passed in here.
                    armature->draw(renderer, transform, flags);
                }
                break;
            default:
                node->visit(renderer, transform, flags);
                break;
        }
    }
}

void Armature::visit(kumo::Renderer* renderer, const kumo::Mat4& parentTransform, std::uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    // Must run before `_modelViewTransform` is used below, since it brings that matrix up to date.
    const std::uint32_t flags = processParentFlags(parentTransform, parentFlags);
    kumo::Director* director = kumo::Director::getInstance();
    director->pushMatrix(kumo::Director::MatrixStackType::MODELVIEW);
    director->loadMatrix(kumo::Director::MatrixStackType::MODELVIEW, _modelViewTransform);
    // `draw` goes through the children in stored order, so sorting has to come first.
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(kumo::Director::MatrixStackType::MODELVIEW);
}

// Joins the display boxes of the bones and converts the result to the parent's space. Children
// that are not bones do not count.
kumo::Rect Armature::getBoundingBox() const {
    kumo::Rect box;
    bool first = true;
    for (kumo::Node* child : _children) {
        auto* bone = dynamic_cast<Bone*>(child);
        if (bone == nullptr) {
            continue;
        }
        const kumo::Rect r = bone->getDisplayManager()->getBoundingBox();
        // An empty box would drag the union to the origin: joined with (50, 50, 10, 10) it would
        // give (0, 0, 60, 60).
        if (r.equals(kumo::Rect::ZERO)) {
            continue;
        }
        // The first box is taken as it is, because `box` starts out as a default rectangle that
        // should not take part in the union.
        box = first ? r : unionOf(box, r);
        first = false;
    }
    return kumo::RectApplyTransform(box, getNodeToParentTransform());
}

// Outlines each collider body as a closed polygon from its calculated vertices, skipping bones
// without a detector and bodies without vertices.
void Armature::drawContour() {
    for (Bone* bone : _boneList) {
        ColliderDetector* detector = bone->getColliderDetector();
        if (detector == nullptr) {
            continue;
        }
        for (ColliderBody* body : detector->getColliderBodyList()) {
            const std::vector<kumo::Vec2>& vertices = body->getCalculatedVertexList();
            if (!vertices.empty()) {
                kumo::DrawPrimitives::drawPoly(vertices.data(), static_cast<unsigned int>(vertices.size()), true);
            }
        }
    }
}

}  // namespace studio
