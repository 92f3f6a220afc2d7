// The JSON form of an armature export (".json", ".ArmatureJson"), the form the game ships.

#include "kumo/foundation/Vec2.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/armature/ArmatureDataManager.h"
#include "kumo/studio/armature/ArmatureDisplayData.h"
#include "kumo/studio/armature/DataReaderHelper.h"
#include "kumo/studio/armature/ParticleDisplayData.h"
#include "kumo/studio/armature/SpriteDisplayData.h"

namespace studio {

namespace {

using rapidjson::Value;

// Turns the JSON text of an armature export into armature, animation and texture objects and
// registers them with ArmatureDataManager. The entry point at the end parses the text and walks
// the top-level arrays; the helpers above it nest as the data does, from armature to bone to
// display and from animation to movement to timeline to frame. One ArmatureReadContext travels
// down through the calls with the content scale and the data version. Both must be set before the
// nodes that depend on them are read, so the scale comes first, then the armatures, then the
// animations. Numeric keys missing from the text take the default written at the lookup.
JsonHelper& json() { return *JsonHelper::getInstance(); }

// A missing channel counts as 255, so a colour that holds just "a": 128 becomes white at about
// half opacity. The flag set at the end records that the node carries a colour; a node without a
// colour object never gets here and keeps the flag it was constructed with.
void readColor(const Value& color, BaseData* node) {
    node->a = json().getIntValue(color, "a", 255);
    node->r = json().getIntValue(color, "r", 255);
    node->g = json().getIntValue(color, "g", 255);
    node->b = json().getIntValue(color, "b", 255);
    node->isUseColorInfo = true;
}

// The transform and colour every bone and key frame carries.
void readNode(const Value& value, BaseData* node, const ArmatureReadContext& context) {
    // Positions are multiplied by the file's content scale: an x of 40 at scale 0.5 is stored as
    // 20. Skews and scale factors are stored as they are read, with no unit conversion.
    node->x = json().getFloatValue(value, "x", 0.0f) * context.contentScale;
    node->y = json().getFloatValue(value, "y", 0.0f) * context.contentScale;
    node->zOrder = json().getIntValue(value, "z", 0);
    node->skewX = json().getFloatValue(value, "kX", 0.0f);
    node->skewY = json().getFloatValue(value, "kY", 0.0f);
    node->scaleX = json().getFloatValue(value, "cX", 1.0f);
    node->scaleY = json().getFloatValue(value, "cY", 1.0f);

    // The version is that of the armature read last, not of this node. If the colour is not an
    // object in the form the version calls for, the node's colour and flag are left alone.
    if (context.currentDataVersion >= 1.1f) {
        const Value& color = json().getSubDictionary(value, "color");
        if (color.IsObject()) {
            readColor(color, node);
        }
    } else if (value.IsArray() && !value.Empty()) {
        // Older exports kept the colour in the first element of an array node.
        const Value& color = json().getSubDictionary(value, 0);
        if (color.IsObject()) {
            readColor(color, node);
        }
    }
}

// Returns a new object that the caller has to release once it has handed it on. A missing
// "displayType" is read as 0.
DisplayData* readDisplay(const Value& value, const ArmatureReadContext& context) {
    const int displayType = json().getIntValue(value, "displayType", 0);
    DisplayData* display = nullptr;
    switch (static_cast<DisplayType>(displayType)) {
        case DisplayType::SPRITE: {
            auto* sprite = new SpriteDisplayData();
            sprite->displayName = json().getStringValue(value, "name");
            // Just the first entry of "skin_data" is used. When it is not an object, skinData
            // keeps the values it was constructed with.
            const Value& skin = json().getDictionaryFromArray(value, "skin_data", 0);
            if (skin.IsObject()) {
                BaseData& data = sprite->skinData;
                data.x = json().getFloatValue(skin, "x", 0.0f) * context.contentScale;
                data.y = json().getFloatValue(skin, "y", 0.0f) * context.contentScale;
                data.scaleX = json().getFloatValue(skin, "cX", 1.0f);
                data.scaleY = json().getFloatValue(skin, "cY", 1.0f);
                // Without skew keys an image is not skewed, as the binary form reads it.
                data.skewX = json().getFloatValue(skin, "kX", 0.0f);
                data.skewY = json().getFloatValue(skin, "kY", 0.0f);
            }
            display = sprite;
            break;
        }
        case DisplayType::ARMATURE:
            display = new ArmatureDisplayData();
            display->displayName = json().getStringValue(value, "name");
            break;
        case DisplayType::PARTICLE: {
            display = new ParticleDisplayData();
            const Value& plist = json().getSubDictionary(value, "plist");
            if (plist.IsString()) {
                // The path is joined without adding a separator, so basePath has to end in its
                // own: "effects/" and "fire.plist" give "effects/fire.plist". When "plist" is not
                // a string the name is left as constructed.
                display->displayName = context.basePath + plist.GetString();
            }
            break;
        }
        // A number outside the handled types still yields an object, so callers can use the result
        // without a null check.
        default:
            display = new SpriteDisplayData();
            break;
    }
    // The number from the file is stored in the default case too, so there the type field need not
    // match the class of the object.
    display->displayType = displayType;
    return display;
}

// Displays are added in file order, which keeps their positions in the bone equal to their
// positions in "display_data". Calling init before the reads means that nothing it sets can
// overwrite a value from the file.
BoneData* readBone(const Value& value, const ArmatureReadContext& context) {
    auto* bone = new BoneData();
    bone->init();
    readNode(value, bone, context);
    bone->name = json().getStringValue(value, "name");
    bone->parentName = json().getStringValue(value, "parent");
    const int count = json().getArrayCount(value, "display_data");
    for (int i = 0; i < count; ++i) {
        DisplayData* display = readDisplay(json().getSubDictionary(value, "display_data", i), context);
        bone->addDisplayData(display);
        // Gives up the reference that came from new; from here on the bone's hold on the display
        // is what keeps it alive. The readers below follow the same pattern for their children.
        display->release();
    }
    return bone;
}

// Takes the context by mutable reference because it records the data version there for the bones
// below and for the animations read later.
ArmatureData* readArmature(const Value& value, ArmatureReadContext& context) {
    auto* armature = new ArmatureData();
    armature->init();
    armature->name = json().getStringValue(value, "name");
    armature->dataVersion = json().getFloatValue(value, "version", 0.1f);
    // Has to precede the bone loop, since readNode picks the colour form by it. An armature
    // without "version" counts as 0.1 and so takes the older paths. The value stays after the
    // return: with armatures of versions 0.2 and 1.6, in that order, the animations are read as
    // 1.6.
    context.currentDataVersion = armature->dataVersion;
    const int count = json().getArrayCount(value, "bone_data");
    for (int i = 0; i < count; ++i) {
        BoneData* bone = readBone(json().getSubDictionary(value, "bone_data", i), context);
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

FrameData* readFrame(const Value& value, const ArmatureReadContext& context) {
    auto* frame = new FrameData();
    readNode(value, frame, context);
    frame->tweenEasing = json().getIntValue(value, "twE", 0);
    frame->displayIndex = json().getIntValue(value, "dI", 0);
    frame->blendFunc.src = static_cast<GLenum>(json().getIntValue(value, "bd_src", GL_SRC_ALPHA));
    frame->blendFunc.dst = static_cast<GLenum>(json().getIntValue(value, "bd_dst", GL_ONE_MINUS_SRC_ALPHA));
    frame->isTween = json().getBoolValue(value, "tweenFrame", true);
    frame->strEvent = json().getStringValue(value, "evt");
    // Before data version 0.3 a frame states how long it lasts, from 0.3 on where it starts. Just
    // one of the two fields is filled here, and addKeyFrame gets the same version so that it can
    // tell which one to rely on.
    if (context.currentDataVersion < 0.3f) {
        frame->duration = json().getIntValue(value, "dr", 1);
    } else {
        frame->frameID = json().getIntValue(value, "fi", 0);
    }
    const int paramCount = json().getArrayCount(value, "twEP");
    if (paramCount > 0) {
        // The vector is sized first because the loop writes by index. Without "twEP" both the
        // vector and its count stay as constructed.
        frame->easingParams.resize(static_cast<std::size_t>(paramCount));
        for (int i = 0; i < paramCount; ++i) {
            frame->easingParams[static_cast<std::size_t>(i)] = json().getFloatFromArray(value, "twEP", i, 0.0f);
        }
        frame->easingParamNumber = paramCount;
    }
    return frame;
}

MovementBoneData* readMovementBone(const Value& value, const ArmatureReadContext& context) {
    auto* timeline = new MovementBoneData();
    timeline->init();
    timeline->delay = json().getFloatValue(value, "dl", 0.0f);
    timeline->name = json().getStringValue(value, "name");
    const int count = json().getArrayCount(value, "frame_data");
    for (int i = 0; i < count; ++i) {
        FrameData* frame = readFrame(json().getSubDictionary(value, "frame_data", i), context);
        // Frames are handed over in file order. The call is given the timeline, the frame and the
        // version, because a frame read by length has no position of its own yet.
        DataReaderHelper::addKeyFrame(timeline, frame, context.currentDataVersion);
        frame->release();
    }
    // Runs once, after the last frame, as it works on the whole timeline; a frame added later
    // would miss it.
    DataReaderHelper::closeTimeline(timeline, context.currentDataVersion);
    return timeline;
}

MovementData* readMovement(const Value& value, const ArmatureReadContext& context) {
    auto* movement = new MovementData();
    movement->loop = json().getBoolValue(value, "lp", true);
    movement->durationTween = json().getIntValue(value, "drTW", 0);
    movement->durationTo = json().getIntValue(value, "to", 0);
    movement->duration = json().getIntValue(value, "dr", 0);
    movement->scale = json().hasMember(value, "dr") ? json().getFloatValue(value, "sc", 1.0f) : 1.0f;
    movement->tweenEasing = json().getIntValue(value, "twE", 0);
    movement->name = json().getStringValue(value, "name");
    const int count = json().getArrayCount(value, "mov_bone_data");
    for (int i = 0; i < count; ++i) {
        MovementBoneData* timeline = readMovementBone(json().getSubDictionary(value, "mov_bone_data", i), context);
        movement->addMovementBoneData(timeline);
        timeline->release();
    }
    return movement;
}

AnimationData* readAnimation(const Value& value, const ArmatureReadContext& context) {
    auto* animation = new AnimationData();
    animation->name = json().getStringValue(value, "name");
    const int count = json().getArrayCount(value, "mov_data");
    for (int i = 0; i < count; ++i) {
        MovementData* movement = readMovement(json().getSubDictionary(value, "mov_data", i), context);
        animation->addMovement(movement);
        movement->release();
    }
    return animation;
}

// Gets no context, so sizes, pivots and contour points are stored without the content scale. The
// pivot is taken as it stands and is not divided by the size.
TextureData* readTexture(const Value& value) {
    auto* texture = new TextureData();
    texture->init();
    texture->name = json().getStringValue(value, "name");
    texture->width = json().getFloatValue(value, "width", 0.0f);
    texture->height = json().getFloatValue(value, "height", 0.0f);
    texture->pivotX = json().getFloatValue(value, "pX", 0.0f);
    texture->pivotY = json().getFloatValue(value, "pY", 0.0f);
    const int contourCount = json().getArrayCount(value, "contour_data");
    for (int i = 0; i < contourCount; ++i) {
        const Value& contourValue = json().getSubDictionary(value, "contour_data", i);
        auto* contour = new ContourData();
        contour->init();
        // Stored in the reverse of the file's order.
        for (int v = json().getArrayCount(contourValue, "vertex") - 1; v >= 0; --v) {
            // With three vertices v runs 2, 1, 0. An empty list starts at -1, so the loop is
            // skipped and an empty contour is added.
            const Value& vertex = json().getSubDictionary(contourValue, "vertex", v);
            contour->addVertex(
                kumo::Vec2(json().getFloatValue(vertex, "x", 0.0f), json().getFloatValue(vertex, "y", 0.0f)));
        }
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

}  // namespace

bool DataReaderHelper::addDataFromJsonCache(const std::string& fileContent, ArmatureReadContext* context) {
    static const std::string kByteOrderMark = "\xEF\xBB\xBF";
    // The size test ensures there are three bytes to compare. The mark is cut off before parsing
    // so that the parser starts at the first character of the JSON itself.
    const bool hasMark = fileContent.size() > 2 && fileContent.compare(0, 3, kByteOrderMark) == 0;

    rapidjson::Document document;
    // A root that is not an object is refused as well, because the lookups below go by key.
    // Nothing has been registered yet when this returns false.
    if (!json().parse(document, hasMark ? fileContent.substr(3) : fileContent, context->fileName) ||
        !document.IsObject()) {
        return false;
    }

    // Must be set before any bone or frame is read, since readNode multiplies positions by it.
    context->contentScale = json().getFloatValue(document, "content_scale", 1.0f);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();

    for (int i = 0, n = json().getArrayCount(document, "armature_data"); i < n; ++i) {
        ArmatureData* armature = readArmature(json().getSubDictionary(document, "armature_data", i), *context);
        // The name is read from the object, so registration has to come before the release.
        manager->addArmatureData(armature->name, armature, context->fileName);
        armature->release();
    }
    // Has to follow the armatures: frames are read by the data version that readArmature left in
    // the context.
    for (int i = 0, n = json().getArrayCount(document, "animation_data"); i < n; ++i) {
        AnimationData* animation = readAnimation(json().getSubDictionary(document, "animation_data", i), *context);
        manager->addAnimationData(animation->name, animation, context->fileName);
        animation->release();
    }
    for (int i = 0, n = json().getArrayCount(document, "texture_data"); i < n; ++i) {
        TextureData* texture = readTexture(json().getSubDictionary(document, "texture_data", i));
        manager->addTextureData(texture->name, texture, context->fileName);
        texture->release();
    }

    if (manager->isAutoLoadSpriteFile()) {
        for (int i = 0, n = json().getArrayCount(document, "config_file_path"); i < n; ++i) {
            const Value& path = json().getSubDictionary(document, "config_file_path", i);
            if (!path.IsString()) {
                // The first entry that is not a string ends the loading of sheets, so entries
                // after it are not looked at. The data registered above stays and the result is
                // still true.
                break;
            }
            loadSpriteSheet(path.GetString(), *context);
        }
    }
    return true;
}

}  // namespace studio
