/*
 * Builds a bone's display choices from its bone data and switches between them. Index and name
 * changes both end in setCurrentDecorativeDisplay, which swaps colliders, detaches the old node
 * and prepares the new one. The list owns the choices and the current choice is a plain pointer
 * into it, so it has to be cleared before the list is. The shown node is retained separately, and
 * its kind is cached for the per-frame update.
 */
#include "kumo/studio/armature/DisplayManager.h"

#include "kumo/foundation/Log.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/armature/Bone.h"
#include "kumo/studio/armature/DisplayFactory.h"

namespace studio {

DisplayManager* DisplayManager::create(Bone* bone) {
    auto* manager = new DisplayManager();
    if (!manager->init(bone)) {
        delete manager;
        return nullptr;
    }
    manager->autorelease();
    return manager;
}

DisplayManager::~DisplayManager() {
    _currentDecoDisplay = nullptr;
    _decoDisplayList.clear();
    // The manager's own reference keeps the shown node alive after the list is cleared, so it can
    // still be detached here before that reference is given up.
    if (_displayRenderNode != nullptr) {
        _displayRenderNode->removeFromParentAndCleanup(true);
        _displayRenderNode->release();
        _displayRenderNode = nullptr;
    }
}

bool DisplayManager::init(Bone* bone) {
    _bone = bone;
    initDisplayList(bone != nullptr ? bone->getBoneData() : nullptr);
    return true;
}

void DisplayManager::initDisplayList(BoneData* boneData) {
    // The current choice points into the list about to go.
    if (_currentDecoDisplay != nullptr) {
        setCurrentDecorativeDisplay(nullptr);
        // Without this reset, asking for the same index after a rebuild would look like no change
        // and the new choice would never be shown.
        _displayIndex = -1;
    }
    _decoDisplayList.clear();
    if (boneData == nullptr) {
        return;
    }
    for (DisplayData* displayData : boneData->displayDataList) {
        DecorativeDisplay* decoDisplay = DecorativeDisplay::create();
        decoDisplay->setDisplayData(displayData);
        // The definition has to be set first, since the factory picks the node's kind from it and
        // does nothing without one.
        DisplayFactory::createDisplay(_bone, decoDisplay);
        _decoDisplayList.pushBack(decoDisplay);
    }
}

void DisplayManager::changeDisplayWithIndex(int index, bool force) {
    // A key frame may name a display the bone does not have: nothing is shown then.
    if (index >= _decoDisplayList.size()) {
        index = -1;
    }
    // Stored before the early return, so the flag changes even when the index does not. With 3
    // choices, index 5 becomes -1; if nothing was shown already, only the flag is updated.
    _forceChangeDisplay = force;
    if (_displayIndex == index) {
        return;
    }
    _displayIndex = index;
    if (index < 0) {
        if (_displayRenderNode != nullptr) {
            _displayRenderNode->removeFromParentAndCleanup(true);
        }
        setCurrentDecorativeDisplay(nullptr);
        return;
    }
    setCurrentDecorativeDisplay(_decoDisplayList.at(index));
}

void DisplayManager::changeDisplayWithName(const std::string& name, bool force) {
    for (std::ptrdiff_t i = 0; i < _decoDisplayList.size(); ++i) {
        if (_decoDisplayList.at(i)->getDisplayData()->displayName == name) {
            changeDisplayWithIndex(static_cast<int>(i), force);
            return;
        }
    }
    kumo::log("DisplayManager: bone %s has no display named %s", _bone != nullptr ? _bone->getName().c_str() : "",
              name.c_str());
}

void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay) {
    // Off before on: showing the current choice again leaves its colliders active.
    if (_currentDecoDisplay != nullptr && _currentDecoDisplay->getColliderDetector() != nullptr) {
        _currentDecoDisplay->getColliderDetector()->setActive(false);
    }
    if (decoDisplay != nullptr && decoDisplay->getColliderDetector() != nullptr) {
        decoDisplay->getColliderDetector()->setActive(true);
    }

    if (_displayRenderNode != nullptr) {
        // The bone must drop its link to a nested armature before the manager gives up its
        // reference to that node.
        if (dynamic_cast<Armature*>(_displayRenderNode) != nullptr && _bone != nullptr) {
            _bone->setChildArmature(nullptr);
        }
        _displayRenderNode->removeFromParentAndCleanup(true);
        _displayRenderNode->release();
        _displayRenderNode = nullptr;
    }

    _currentDecoDisplay = decoDisplay;
    // A choice whose node could not be built is still made current, but it shows nothing and
    // reports the kind NONE.
    _displayRenderNode = decoDisplay != nullptr ? decoDisplay->getDisplay() : nullptr;
    if (_displayRenderNode == nullptr) {
        _displayRenderNodeType = static_cast<int>(DisplayType::NONE);
        return;
    }
    if (auto* armature = dynamic_cast<Armature*>(_displayRenderNode)) {
        if (_bone != nullptr) {
            _bone->setChildArmature(armature);
        }
        armature->setParentBone(_bone);
    } else {
        // Nested armatures are linked to the bone instead; among the other nodes, only particle
        // systems react to this call.
        DisplayFactory::restartParticleDisplay(_displayRenderNode);
    }
    // The node may have been hidden while the bone's colour or opacity changed, so both are
    // applied again each time it is shown.
    if (_bone != nullptr) {
        _displayRenderNode->setColor(_bone->getDisplayedColor());
        _displayRenderNode->setOpacity(_bone->getDisplayedOpacity());
    }
    _displayRenderNode->retain();
    // Visibility belongs to the manager, not the node: after setVisible(false), the next choice
    // shown starts hidden too.
    _displayRenderNode->setVisible(_visible);
    // The kind comes from the definition rather than from the node, and the factory's update picks
    // its branch by it.
    _displayRenderNodeType = decoDisplay->getDisplayData() != nullptr ? decoDisplay->getDisplayData()->displayType
                                                                      : static_cast<int>(DisplayType::NONE);
}

DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int index) const {
    return index >= 0 && index < _decoDisplayList.size() ? _decoDisplayList.at(index) : nullptr;
}

void DisplayManager::setVisible(bool visible) {
    if (_displayRenderNode == nullptr) {
        return;
    }
    _visible = visible;
    _displayRenderNode->setVisible(visible);
}

bool DisplayManager::containPoint(const kumo::Vec2& point) {
    if (!_visible || _displayIndex < 0 || _currentDecoDisplay == nullptr ||
        _currentDecoDisplay->getDisplayData() == nullptr ||
        !isDisplayType(_currentDecoDisplay->getDisplayData()->displayType, DisplayType::SPRITE)) {
        return false;
    }
    // Only a child tagged 0 of the image is hit-tested; images the factory builds have none.
    kumo::Node* display = _currentDecoDisplay->getDisplay();
    kumo::Node* sprite = display != nullptr ? display->getChildByTag(0) : nullptr;
    return sprite != nullptr && spriteContainsPoint(sprite, point);
}

bool DisplayManager::containPoint(float x, float y) { return containPoint(kumo::Vec2(x, y)); }

kumo::Rect DisplayManager::getBoundingBox() const {
    return _displayRenderNode != nullptr ? _displayRenderNode->getBoundingBox() : kumo::Rect::ZERO;
}

bool spriteContainsPoint(kumo::Node* sprite, const kumo::Vec2& point, kumo::Vec2& outPoint) {
    // The local point is written whether or not it hits. For a 40 by 20 sprite, a local point of
    // (40, 20) is a hit and (41, 5) is a miss.
    outPoint = sprite->convertToNodeSpace(point);
    const kumo::Size& size = sprite->getContentSize();
    return kumo::Rect(0, 0, size.width, size.height).containsPoint(outPoint);
}

bool spriteContainsPoint(kumo::Node* sprite, const kumo::Vec2& point) {
    kumo::Vec2 ignored;
    return spriteContainsPoint(sprite, point, ignored);
}

}  // namespace studio
