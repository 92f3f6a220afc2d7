/*
 * Builds the node for a display choice by its kind and later keeps that node in step with its
 * bone. Creation reads the choice's definition and stores the resulting node in the choice, plus a
 * collider detector for images whose texture has contours. The per-frame update starts from the
 * node the bone currently shows, moves it first and then, when the bone is dirty, derives the
 * collider transform from it.
 */
#include "kumo/studio/armature/DisplayFactory.h"

#include "kumo/foundation/AffineTransform.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/armature/ArmatureDataManager.h"
#include "kumo/studio/armature/ArmatureTransformMath.h"
#include "kumo/studio/armature/Bone.h"
#include "kumo/studio/armature/DecorativeDisplay.h"
#include "kumo/studio/armature/Skin.h"
#include "kumo/studio/armature/SpriteDisplayData.h"

namespace studio {

namespace {

// "arm.png", "arm" and "arm.jpg" all name the sprite frame "arm.png".
std::string stemOf(const std::string& displayName) {
    // Only the last extension goes: "arm.v2.png" gives "arm.v2", while a name without a dot is
    // kept whole.
    const std::size_t dot = displayName.find_last_of('.');
    return dot == std::string::npos ? displayName : displayName.substr(0, dot);
}

}  // namespace

void DisplayFactory::createDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    DisplayData* displayData = decoDisplay->getDisplayData();
    if (displayData == nullptr) {
        return;
    }
    // The kind is a raw int; a number outside the enum, such as 7, survives the cast and falls to
    // default, which builds nothing.
    switch (static_cast<DisplayType>(displayData->displayType)) {
        case DisplayType::SPRITE:
            createSpriteDisplay(bone, decoDisplay);
            break;
        case DisplayType::ARMATURE:
            createArmatureDisplay(bone, decoDisplay);
            break;
        case DisplayType::PARTICLE:
            createParticleDisplay(bone, decoDisplay);
            break;
        default:
            break;
    }
}

void DisplayFactory::createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    DisplayData* displayData = decoDisplay->getDisplayData();
    const std::string stem = stemOf(displayData->displayName);
    Skin* skin = stem.empty() ? Skin::create() : Skin::createWithSpriteFrameName(stem + ".png");
    decoDisplay->setDisplay(skin);
    // The null is already stored, so the choice has no node to show; the calls below need a real
    // skin.
    if (skin == nullptr) {
        return;
    }
    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, displayData->displayName, skin);

    Armature* armature = bone->getArmature();
    if (armature != nullptr) {
        const ArmatureData* armatureData = armature->getArmatureData();
        // Older exports place the image with the bone's own rest transform.
        if (armatureData != nullptr && armatureData->dataVersion >= 0.3f) {
            // From data version 0.3 on, the image carries its own placement; a definition that is
            // not a SpriteDisplayData has none and gets a default BaseData.
            if (const auto* spriteData = dynamic_cast<SpriteDisplayData*>(displayData)) {
                skin->setSkinData(spriteData->skinData);
            } else {
                skin->setSkinData(BaseData());
            }
        } else {
            skin->setSkinData(*bone->getBoneData());
        }
    }
}

void DisplayFactory::initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay, const std::string& displayName,
                                       Skin* skin) {
    // Texture definitions are looked up by the name without its extension; if there is none, the
    // skin keeps its anchor and gets no colliders.
    TextureData* textureData = ArmatureDataManager::getInstance()->getTextureData(stemOf(displayName));
    if (textureData == nullptr) {
        return;
    }
    skin->setAnchorPoint(kumo::Vec2(textureData->pivotX, textureData->pivotY));
    if (!textureData->contourDataList.empty()) {
        ColliderDetector* detector = ColliderDetector::create(bone);
        detector->addContourDataList(textureData->contourDataList);
        decoDisplay->setColliderDetector(detector);
    }
}

void DisplayFactory::createArmatureDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    decoDisplay->setDisplay(Armature::create(decoDisplay->getDisplayData()->displayName, bone));
}

void DisplayFactory::updateDisplay(Bone* bone, float dt, bool dirty) {
    kumo::Node* display = bone->getDisplayRenderNode();
    if (display == nullptr) {
        return;
    }
    switch (static_cast<DisplayType>(bone->getDisplayRenderNodeType())) {
        case DisplayType::SPRITE:
            // A skin is recomputed only for a dirty bone, while particles and nested armatures
            // advance by dt on every call.
            if (dirty) {
                if (auto* skin = dynamic_cast<Skin*>(display)) {
                    skin->updateArmatureTransform();
                }
            }
            break;
        case DisplayType::PARTICLE:
            updateParticleDisplay(bone, display, dt);
            break;
        case DisplayType::ARMATURE:
            updateArmatureDisplay(bone, display, dt);
            break;
        // A shown node whose kind is NONE or an unknown number follows the bone through an
        // additional transform.
        default: {
            const kumo::Mat4 transform = bone->getNodeToArmatureTransform();
            display->setAdditionalTransform(&transform);
            break;
        }
    }

    // Colliders come after the switch because they are derived from the transform the display has
    // just been given.
    if (!dirty) {
        return;
    }
    DecorativeDisplay* decoDisplay = bone->getDisplayManager()->getCurrentDecorativeDisplay();
    ColliderDetector* detector = decoDisplay != nullptr ? decoDisplay->getColliderDetector() : nullptr;
    if (detector == nullptr || bone->getArmature() == nullptr) {
        return;
    }
    // The polygons hang from the image's anchor, wherever the bone puts it.
    kumo::Mat4 transform = display->getNodeToParentTransform();
    // Elements 12 and 13 are the translation. With an anchor at (10, 5) and a matrix that only
    // moves by (100, 50), the anchor lands on (110, 55), and that becomes the polygons' origin.
    const kumo::Vec2 anchor = kumo::PointApplyTransform(display->getAnchorPointInPoints(), transform);
    transform.m[12] = anchor.x;
    transform.m[13] = anchor.y;
    detector->updateTransform(kumo::TransformConcat(bone->getArmature()->getNodeToParentTransform(), transform));
}

void DisplayFactory::updateArmatureDisplay(Bone* /*bone*/, kumo::Node* display, float dt) {
    if (auto* armature = dynamic_cast<Armature*>(display)) {
        armature->sortAllChildren();
        armature->update(dt);
    }
}

}  // namespace studio
