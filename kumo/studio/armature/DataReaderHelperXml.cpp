// The XML form of an armature export: y pointing down, angles in degrees, key frames given
// by length, each bone's frames relative to its parent's frame at the same time, colour as
// a percentage transform.

#include "kumo/studio/armature/ArmatureDataManager.h"
#include "kumo/studio/armature/ArmatureDisplayData.h"
#include "kumo/studio/armature/ArmatureTransformMath.h"
#include "kumo/studio/armature/DataReaderHelper.h"
#include "kumo/studio/armature/FrameMath.h"
#include "kumo/studio/armature/SpriteDisplayData.h"

#include <tinyxml2.h>

#include <cstring>

namespace studio {

namespace {

using tinyxml2::XMLElement;

// Turns the XML text of an armature export into the same armature, animation and texture objects
// as the JSON reader and registers them with ArmatureDataManager. On the way it converts the
// file's conventions: y is negated, degrees become radians, frame lengths become start positions,
// and a frame is made relative to the parent bone's frame that covers the same time. That last
// step needs the bone hierarchy, so armatures are registered before animations are read and are
// then looked up by name. The tool version from the root element selects the attribute names for
// positions and pivots. Elements point into the parsed document, so text that outlives it is
// copied into strings.
constexpr float kDegreesToRadians = 0.017453292f;

// Leaves the target alone when the attribute is absent, so the value it was constructed with
// stands. The tinyxml2 Query calls in this file behave the same way for numbers, and their results
// are ignored where that default is wanted.
void setIfPresent(const XMLElement* element, const char* name, std::string* out) {
    if (const char* value = element->Attribute(name)) {
        *out = value;
    }
}

// Attribute returns null for a missing attribute, and a std::string must not be built from null,
// so absence becomes an empty string.
std::string textAttribute(const XMLElement* element, const char* name) {
    const char* value = element->Attribute(name);
    return value != nullptr ? value : "";
}

// "NaN" is linear; 2 is stored where sine in-out is meant.
void readEasing(const XMLElement* element, int* easing) {
    // An absent or unparsable value leaves the caller's easing as it was. "NaN" is tested as text
    // first because it does not parse as an integer.
    const char* text = element->Attribute("twE");
    if (text == nullptr) {
        return;
    }
    if (std::strcmp(text, "NaN") == 0) {
        *easing = 0;
        return;
    }
    int value = 0;
    if (element->QueryIntAttribute("twE", &value) == tinyxml2::XML_SUCCESS) {
        *easing = value == 2 ? 3 : value;
    }
}

// From tool version 2 positions sit under different attribute names. A frame and its parent frame
// must be read with the same version, or their coordinates would come from different sets.
const char* xName(float toolVersion) { return toolVersion >= 2.0f ? "kumo_x" : "x"; }
const char* yName(float toolVersion) { return toolVersion >= 2.0f ? "kumo_y" : "y"; }

// The default suits source colours already multiplied by their alpha, while 0 weights the source
// by its alpha here. Frames without a "bd" attribute do not come through this function and keep
// the blend they were constructed with.
kumo::BlendFunc blendFor(int mode) {
    switch (mode) {
        case 0:
            return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
        case 3:
            return {GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
        case 5:
            return {GL_ONE, GL_ONE_MINUS_SRC_COLOR};
        case 8:
            return {GL_SRC_ALPHA, GL_ONE};
        default:
            return {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    }
}

// Channel = 2.55 x multiplier (percent) + offset. An absent offset is 0 and an absent
// multiplier 100, so a partial transform leaves the other channels as they are.
void readColorTransform(const XMLElement* transform, FrameData* frame) {
    const auto channel = [transform](const char* offsetName, const char* multiplierName) {
        const int offset = transform->IntAttribute(offsetName, 0);
        const int multiplier = transform->IntAttribute(multiplierName, 100);
        // An offset of 10 with a multiplier of 50 gives about 137.5 before the conversion to int.
        // The result is not clamped to 0 to 255 here.
        return truncateToInt(2.55 * multiplier + offset);
    };
    frame->a = channel("a", "aM");
    frame->r = channel("r", "rM");
    frame->g = channel("g", "gM");
    frame->b = channel("b", "bM");
    frame->isUseColorInfo = true;
}

// Reads hierarchy, order and displays, but no transform: in this form positions come from the
// frames. A bone without "parent" keeps an empty parentName, which readMovement takes to mean a
// root.
BoneData* readBone(const XMLElement* element) {
    auto* bone = new BoneData();
    bone->init();
    bone->name = textAttribute(element, "name");
    setIfPresent(element, "parent", &bone->parentName);
    bone->zOrder = element->IntAttribute("z", 0);
    for (const XMLElement* d = element->FirstChildElement("d"); d != nullptr; d = d->NextSiblingElement("d")) {
        DisplayData* display = nullptr;
        int isArmature = 0;
        // Needs both a readable number and a nonzero one; a missing attribute or "0" makes a
        // sprite.
        if (d->QueryIntAttribute("isArmature", &isArmature) == tinyxml2::XML_SUCCESS && isArmature != 0) {
            display = new ArmatureDisplayData();
        } else {
            display = new SpriteDisplayData();
        }
        setIfPresent(d, "name", &display->displayName);
        bone->addDisplayData(display);
        display->release();
    }
    return bone;
}

ArmatureData* readArmature(const XMLElement* element) {
    auto* armature = new ArmatureData();
    armature->init();
    armature->name = textAttribute(element, "name");
    for (const XMLElement* b = element->FirstChildElement("b"); b != nullptr; b = b->NextSiblingElement("b")) {
        BoneData* bone = readBone(b);
        armature->addBoneData(bone);
        bone->release();
    }
    return armature;
}

// Works in two stages: first the frame's own values are converted to the engine's axes and units,
// then, if there is a parent frame, they are made relative to it. A null parentFrame leaves the
// frame as the file places it.
FrameData* readFrame(const XMLElement* element, const XMLElement* parentFrame, float toolVersion) {
    auto* frame = new FrameData();
    setIfPresent(element, "mov", &frame->strMovement);
    setIfPresent(element, "evt", &frame->strEvent);
    setIfPresent(element, "sd", &frame->strSound);
    setIfPresent(element, "sdE", &frame->strSoundEffect);
    element->QueryBoolAttribute("tweenFrame", &frame->isTween);

    float x = 0.0f;
    float y = 0.0f;
    element->QueryFloatAttribute(xName(toolVersion), &x);
    element->QueryFloatAttribute(yName(toolVersion), &y);
    frame->x = x;
    // Flips the axis from down to up: a y of 30 in the file becomes -30.
    frame->y = -y;

    element->QueryFloatAttribute("cX", &frame->scaleX);
    element->QueryFloatAttribute("cY", &frame->scaleY);
    float skewX = 0.0f;
    float skewY = 0.0f;
    element->QueryFloatAttribute("kX", &skewX);
    element->QueryFloatAttribute("kY", &skewY);
    frame->skewX = skewX * kDegreesToRadians;
    // Flipping y also reverses this skew, hence the negative factor. A kX of 90 becomes about
    // 1.571 and a kY of 90 about -1.571.
    frame->skewY = skewY * -kDegreesToRadians;

    element->QueryIntAttribute("dr", &frame->duration);
    element->QueryIntAttribute("dI", &frame->displayIndex);
    element->QueryIntAttribute("z", &frame->zOrder);
    element->QueryFloatAttribute("twR", &frame->tweenRotate);

    int blendMode = 0;
    if (element->QueryIntAttribute("bd", &blendMode) == tinyxml2::XML_SUCCESS) {
        frame->blendFunc = blendFor(blendMode);
    }
    if (const XMLElement* transform = element->FirstChildElement("colorTransform")) {
        readColorTransform(transform, frame);
    }
    readEasing(element, &frame->tweenEasing);

    // The parent's raw attributes are converted exactly as the frame's own were, since both must
    // share axes and units before they are combined. Position and skew are all that is read from
    // the parent; its scale keeps the BaseData default.
    if (parentFrame != nullptr) {
        BaseData parent;
        float parentX = 0.0f;
        float parentY = 0.0f;
        float parentSkewX = 0.0f;
        float parentSkewY = 0.0f;
        parentFrame->QueryFloatAttribute(xName(toolVersion), &parentX);
        parentFrame->QueryFloatAttribute(yName(toolVersion), &parentY);
        parentFrame->QueryFloatAttribute("kX", &parentSkewX);
        parentFrame->QueryFloatAttribute("kY", &parentSkewY);
        parent.x = parentX;
        parent.y = -parentY;
        parent.skewX = parentSkewX * kDegreesToRadians;
        parent.skewY = parentSkewY * -kDegreesToRadians;
        // Has to be the last step, as it rewrites the converted values of the frame in place.
        ArmatureTransformMath::relativeToParent(*frame, parent);
    }
    return frame;
}

// Walks the parent timeline's frames, which are given by length, to the one whose span
// holds `start`; the last one when they run out.
class ParentFrameCursor {
public:
    explicit ParentFrameCursor(const XMLElement* parentTimeline)
        : _next(parentTimeline != nullptr ? parentTimeline->FirstChildElement("f") : nullptr) {}

    // Moves forward only, so calls must come with starts that do not decrease. With parent lengths
    // 5, 3 and 4 the spans are 0 to 4, 5 to 7 and 8 to 11, so a start of 6 steps past the first
    // frame and stops at the second. A frame of length 0 covers nothing and is passed over unless
    // it is the last. Returns null when the parent timeline has no frames.
    const XMLElement* frameAt(long long start) {
        while (_next != nullptr && !(_current != nullptr && start >= _start && start < _start + _length)) {
            if (_current != nullptr) {
                // Added before the length is overwritten below, because the new frame starts where
                // the previous one ended. The first frame has no predecessor and starts at 0.
                _start += _length;
            }
            _current = _next;
            // A frame without a length keeps the one before.
            _current->QueryIntAttribute("dr", &_length);
            _next = _next->NextSiblingElement("f");
        }
        return _current;
    }

private:
    // The frame to load next; null once the last one is current, which ends the walk.
    const XMLElement* _next;
    const XMLElement* _current = nullptr;
    // First position covered by the current frame. Its span runs up to, but does not include,
    // _start + _length.
    long long _start = 0;
    int _length = 0;
};

// Builds one bone's timeline by adding up frame lengths, while a cursor follows the parent's
// timeline at the same positions. The two timelines need not have their frames at the same places.
MovementBoneData* readMovementBone(const XMLElement* element, const XMLElement* parentTimeline, float toolVersion) {
    auto* timeline = new MovementBoneData();
    timeline->init();
    element->QueryFloatAttribute("sc", &timeline->scale);
    float delay = 0.0f;
    if (element->QueryFloatAttribute("dl", &delay) == tinyxml2::XML_SUCCESS) {
        // A positive delay is stored one lower, so 1.5 becomes 0.5; zero and negative values are
        // kept.
        timeline->delay = delay > 0.0f ? delay - 1.0f : delay;
    }
    timeline->name = textAttribute(element, "name");

    ParentFrameCursor parentFrames(parentTimeline);
    // Wide enough that no file's lengths can overflow it.
    long long totalDuration = 0;
    for (const XMLElement* f = element->FirstChildElement("f"); f != nullptr; f = f->NextSiblingElement("f")) {
        const int start = truncateToInt(static_cast<double>(totalDuration));
        const XMLElement* parentFrame = parentTimeline != nullptr ? parentFrames.frameAt(start) : nullptr;
        FrameData* frame = readFrame(f, parentFrame, toolVersion);
        // The start is the sum of the lengths before this frame, so lengths 5, 3 and 4 give frame
        // IDs 0, 5 and 8 and a timeline duration of 12. The sum must grow after the ID is taken,
        // or the frame would be placed at its own end.
        frame->frameID = start;
        totalDuration += frame->duration;
        timeline->duration = static_cast<float>(totalDuration);
        timeline->addFrameData(frame);
        frame->release();
    }
    // Called after the last frame has been added. The root's version is a tool version, not a data
    // version, so the default data version is passed here.
    DataReaderHelper::closeTimeline(timeline, ArmatureData::kDefaultDataVersion);
    return timeline;
}

// Searches the direct children of one movement and returns the first match, or null. Staying
// within the movement matters because parent and child frames have to be compared on the same time
// axis.
const XMLElement* timelineNamed(const XMLElement* movement, const std::string& name) {
    for (const XMLElement* b = movement->FirstChildElement("b"); b != nullptr; b = b->NextSiblingElement("b")) {
        if (textAttribute(b, "name") == name) {
            return b;
        }
    }
    return nullptr;
}

// The armature serves to find parent names and may be null, in which case the timelines are read
// without parents.
MovementData* readMovement(const XMLElement* element, const ArmatureData* armature, float toolVersion) {
    auto* movement = new MovementData();
    movement->name = textAttribute(element, "name");
    element->QueryIntAttribute("dr", &movement->duration);
    element->QueryIntAttribute("to", &movement->durationTo);
    element->QueryIntAttribute("drTW", &movement->durationTween);
    int loop = 0;
    if (element->QueryIntAttribute("lp", &loop) == tinyxml2::XML_SUCCESS) {
        // A readable 0 turns looping off and another number turns it on; without the attribute the
        // constructed value stays.
        movement->loop = loop != 0;
    }
    readEasing(element, &movement->tweenEasing);

    for (const XMLElement* b = element->FirstChildElement("b"); b != nullptr; b = b->NextSiblingElement("b")) {
        const std::string boneName = textAttribute(b, "name");
        // When two timelines carry the same bone name, the first is kept and later ones are
        // skipped.
        if (movement->getMovementBoneData(boneName) != nullptr) {
            continue;
        }
        // A bone the armature does not define is read without a parent.
        const BoneData* bone = armature != nullptr ? armature->getBoneData(boneName) : nullptr;
        const XMLElement* parentTimeline = nullptr;
        if (bone != nullptr && !bone->parentName.empty()) {
            // Null when the parent has no timeline in this movement; the bone's frames then stay
            // as the file places them.
            parentTimeline = timelineNamed(element, bone->parentName);
        }
        MovementBoneData* timeline = readMovementBone(b, parentTimeline, toolVersion);
        movement->addMovementBoneData(timeline);
        timeline->release();
    }
    return movement;
}

AnimationData* readAnimation(const XMLElement* element, float toolVersion) {
    auto* animation = new AnimationData();
    animation->name = textAttribute(element, "name");
    // An animation belongs to the armature of the same name. The lookup goes through the manager,
    // so that armature has to be registered before this runs.
    const ArmatureData* armature = ArmatureDataManager::getInstance()->getArmatureData(animation->name);
    for (const XMLElement* m = element->FirstChildElement("mov"); m != nullptr; m = m->NextSiblingElement("mov")) {
        MovementData* movement = readMovement(m, armature, toolVersion);
        animation->addMovement(movement);
        movement->release();
    }
    return animation;
}

// The pivot is given in pixels from the top-left corner; over a zero size it stays in the
// middle.
TextureData* readTexture(const XMLElement* element, float toolVersion) {
    auto* texture = new TextureData();
    texture->init();
    setIfPresent(element, "name", &texture->name);
    element->QueryFloatAttribute("width", &texture->width);
    element->QueryFloatAttribute("height", &texture->height);
    float pivotX = 0.0f;
    float pivotY = 0.0f;
    const bool hasPivotX =
        element->QueryFloatAttribute(toolVersion >= 2.0f ? "kumo_pX" : "pX", &pivotX) == tinyxml2::XML_SUCCESS;
    const bool hasPivotY =
        element->QueryFloatAttribute(toolVersion >= 2.0f ? "kumo_pY" : "pY", &pivotY) == tinyxml2::XML_SUCCESS;
    // Pixels become a fraction of the size: a pivot of 50 over a width of 200 gives 0.25. The zero
    // test prevents a division by zero.
    if (hasPivotX && texture->width != 0.0f) {
        texture->pivotX = pivotX / texture->width;
    }
    if (hasPivotY && texture->height != 0.0f) {
        // Measured from the top in the file but from the bottom here, so 25 over a height of 100
        // gives 0.75.
        texture->pivotY = (texture->height - pivotY) / texture->height;
    }
    for (const XMLElement* con = element->FirstChildElement("con"); con != nullptr;
         con = con->NextSiblingElement("con")) {
        auto* contour = new ContourData();
        contour->init();
        for (const XMLElement* vt = con->FirstChildElement("con_vt"); vt != nullptr;
             vt = vt->NextSiblingElement("con_vt")) {
            float x = 0.0f;
            float y = 0.0f;
            vt->QueryFloatAttribute("x", &x);
            vt->QueryFloatAttribute("y", &y);
            // Contour points get the same y flip as frame positions but keep their file order.
            contour->addVertex(kumo::Vec2(x, -y));
        }
        texture->addContourData(contour);
        contour->release();
    }
    return texture;
}

}  // namespace

bool DataReaderHelper::addDataFromCache(const std::string& fileContent, ArmatureReadContext* context) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // Given the explicit size, so the text need not be scanned for its end. On failure nothing has
    // been registered.
    if (document.Parse(fileContent.data(), fileContent.size()) != tinyxml2::XML_SUCCESS) {
        return false;
    }
    const XMLElement* root = document.RootElement();
    if (root == nullptr) {
        return false;
    }
    // Set before animations and textures are read, since both choose attribute names by it. A root
    // without "version" counts as 0 and uses the older names.
    context->toolVersion = root->FloatAttribute("version", 0.0f);
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();

    // A missing section is skipped and does not make the load fail. This one has to stay ahead of
    // the animations, which look their armatures up in the manager.
    if (const XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (const XMLElement* a = armatures->FirstChildElement("armature"); a != nullptr;
             a = a->NextSiblingElement("armature")) {
            ArmatureData* armature = readArmature(a);
            manager->addArmatureData(armature->name, armature, context->fileName);
            armature->release();
        }
    }
    if (const XMLElement* animations = root->FirstChildElement("animations")) {
        for (const XMLElement* a = animations->FirstChildElement("animation"); a != nullptr;
             a = a->NextSiblingElement("animation")) {
            AnimationData* animation = readAnimation(a, context->toolVersion);
            manager->addAnimationData(animation->name, animation, context->fileName);
            animation->release();
        }
    }
    if (const XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (const XMLElement* t = atlas->FirstChildElement("SubTexture"); t != nullptr;
             t = t->NextSiblingElement("SubTexture")) {
            TextureData* texture = readTexture(t, context->toolVersion);
            manager->addTextureData(texture->name, texture, context->fileName);
            texture->release();
        }
    }
    return true;
}

}  // namespace studio
