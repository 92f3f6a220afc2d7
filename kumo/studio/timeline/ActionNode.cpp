/*
 * Turns the key frames of one widget into engine actions and can also pose the widget at a given
 * time. The init methods read frames from JSON or a binary layout into one list per kind of
 * property, then bind the widget whose action tag matches. refreshActionProperty joins each list
 * into a Sequence and all the sequences into a Spawn, which playAction wraps and runs, so a
 * refresh must come before playing. updateActionToTimeLine bypasses those built actions and
 * applies single frames directly. Frame order within a list matters throughout, since neighbours
 * define the durations.
 */
#include "kumo/studio/timeline/ActionNode.h"

#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/actions/Spawn.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/studio/ColorByte.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/KsbValue.h"
#include "kumo/studio/timeline/ActionFadeFrame.h"
#include "kumo/studio/timeline/ActionMoveFrame.h"
#include "kumo/studio/timeline/ActionRotationFrame.h"
#include "kumo/studio/timeline/ActionScaleFrame.h"
#include "kumo/studio/timeline/ActionTintFrame.h"
#include "kumo/studio/timeline/TimelineTargetWatch.h"
#include "kumo/ui/Helper.h"
#include "kumo/ui/Widget.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

namespace studio {

namespace {

// Where each reader puts its frames: the JSON reader lists fades before tints, the binary
// reader tints before fades. Only the order in which the lists are visited differs.
constexpr int kJsonFadeList = 3;
// FrameType numbers tint 3 and fade 4, so for nodes read from JSON these two list indexes do not
// match the enum. Code that looks for fades or tints through getFrames cannot rely on the enum
// value as the index.
constexpr int kJsonTintList = 4;
constexpr int kBinaryTintList = 3;
constexpr int kBinaryFadeList = 4;

// What every frame made from one frame element shares.
struct FrameTiming {
    int index = 0;
    int tweenType = 0;
    std::vector<float> parameters;
};

// Seconds between two frame indexes; a frame listed before an earlier index takes no time.
float span(int from, int to, float unitTime) {
    // Subtracting as doubles avoids integer overflow for far-apart indexes. From 10 to 25 at a
    // unit time of 0.5 gives 15 frames, or 7.5 seconds; from 25 to 10 gives 0.
    const double frames = static_cast<double>(to) - static_cast<double>(from);
    return frames > 0.0 ? static_cast<float>(frames * unitTime) : 0.0f;
}

}  // namespace

ActionNode* ActionNode::create() {
    auto* node = new (std::nothrow) ActionNode();
    if (node != nullptr) {
        node->autorelease();
    }
    return node;
}

ActionNode::ActionNode() = default;

ActionNode::~ActionNode() { releaseActions(); }

// Gives back the references held on the built and the played action. It does not stop anything on
// the node, and once _action is null stopAction has nothing to act on, so a caller that wants a
// running action halted calls stopAction first.
void ActionNode::releaseActions() {
    if (_action != nullptr) {
        _action->release();
        _action = nullptr;
    }
    if (_actionSpawn != nullptr) {
        _actionSpawn->release();
        _actionSpawn = nullptr;
    }
}

void ActionNode::setUnitTime(float unitTime) {
    // A unit time that is not a non-negative number would make every duration meaningless.
    _unitTime = unitTime >= 0.0f ? unitTime : 0.0f;
    // Durations are fixed into the actions when they are made, so a new unit time takes effect
    // only through a rebuild.
    refreshActionProperty();
}

void ActionNode::setObject(kumo::Ref* object) {
    if (object == _object) {
        return;
    }
    // The built actions belong to the previous target; after a change of target,
    // refreshActionProperty has to run again before playAction does anything. Null is accepted and
    // unbinds the node.
    releaseActions();
    // The target is not retained, which is why it is put under watch below: the pointer must be
    // cleared before the widget is gone.
    _object = object;
    if (auto* node = dynamic_cast<kumo::Node*>(object)) {
        TimelineTargetWatch::watch(node);
    }
}

// An index outside the lists is pulled to the nearest one, so -1 gives the first list and a too
// large index the last.
const kumo::Vector<ActionFrame*>& ActionNode::getFrames(int index) const {
    return _frameArray.at(static_cast<size_t>(std::clamp(index, 0, kFrameListCount - 1)));
}

void ActionNode::addFrame(int list, ActionFrame* frame) {
    if (frame != nullptr) {
        _frameArray[static_cast<size_t>(list)].pushBack(frame);
    }
}

template <class Frame>
static Frame* timedFrame(const FrameTiming& timing) {
    Frame* frame = Frame::create();
    if (frame != nullptr) {
        frame->setFrameIndex(timing.index);
        frame->setEasingType(timing.tweenType);
        // setEasingParameter takes a non-const reference, so a local copy is passed and the shared
        // timing stays const for the other frames of the same element.
        std::vector<float> parameters = timing.parameters;
        frame->setEasingParameter(parameters);
    }
    return frame;
}

// One frame element can yield up to five frames, one per property group, all with the same index
// and easing. An element with frameid 10, positionx and opacity adds a move frame to list 0 and a
// fade frame to list 3, both at index 10. Only the first key of a group is tested, so a positiony
// without positionx makes no frame.
void ActionNode::initWithDictionary(const rapidjson::Value& dic, kumo::Ref* root) {
    const JsonHelper* json = JsonHelper::getInstance();
    setActionTag(json->getIntValue(dic, "ActionTag"));
    const int frameCount = json->getArrayCount(dic, "actionframelist");
    for (int i = 0; i < frameCount; ++i) {
        const rapidjson::Value& frameDic = json->getDictionaryFromArray(dic, "actionframelist", i);
        FrameTiming timing;
        timing.index = json->getIntValue(frameDic, "frameid");
        timing.tweenType = json->getIntValue(frameDic, "tweenType");
        const int parameterCount = json->getArrayCount(frameDic, "tweenParameter");
        for (int p = 0; p < parameterCount; ++p) {
            timing.parameters.push_back(json->getFloatFromArray(frameDic, "tweenParameter", p));
        }
        if (json->hasMember(frameDic, "positionx")) {
            auto* frame = timedFrame<ActionMoveFrame>(timing);
            frame->setPosition(kumo::Vec2(json->getFloatValue(frameDic, "positionx"),
                                          json->getFloatValue(frameDic, "positiony")));
            addFrame(kKeyframeMove, frame);
        }
        if (json->hasMember(frameDic, "scalex")) {
            auto* frame = timedFrame<ActionScaleFrame>(timing);
            frame->setScaleX(json->getFloatValue(frameDic, "scalex"));
            frame->setScaleY(json->getFloatValue(frameDic, "scaley"));
            addFrame(kKeyframeScale, frame);
        }
        if (json->hasMember(frameDic, "rotation")) {
            auto* frame = timedFrame<ActionRotationFrame>(timing);
            frame->setRotation(json->getFloatValue(frameDic, "rotation"));
            addFrame(kKeyframeRotate, frame);
        }
        if (json->hasMember(frameDic, "opacity")) {
            auto* frame = timedFrame<ActionFadeFrame>(timing);
            frame->setOpacity(json->getIntValue(frameDic, "opacity"));
            addFrame(kJsonFadeList, frame);
        }
        if (json->hasMember(frameDic, "colorr")) {
            auto* frame = timedFrame<ActionTintFrame>(timing);
            frame->setColor(kumo::Color3B(toColorByte(json->getIntValue(frameDic, "colorr")),
                                          toColorByte(json->getIntValue(frameDic, "colorg")),
                                          toColorByte(json->getIntValue(frameDic, "colorb"))));
            addFrame(kJsonTintList, frame);
        }
    }
    // Binding comes last because it searches by the action tag read above.
    initActionNodeFromRoot(root);
}

void ActionNode::initWithBinary(const KsbLoader* loader, const KsbNode* node, kumo::Ref* root) {
    // A frame's group is complete when its last key arrives; x and scale x carry over from
    // earlier frame elements, green and blue start white for each.
    float positionX = 0.0f;
    float scaleX = 1.0f;
    for (int i = 0; i < node->getChildNum(); ++i) {
        const KsbNode* child = node->getChild(loader, i);
        const char* name = child->getName(loader);
        if (std::strcmp(name, "ActionTag") == 0) {
            setActionTag(ksbInt(child->getValue(loader)));
            continue;
        }
        if (std::strcmp(name, "actionframelist") != 0) {
            continue;
        }
        for (int f = 0; f < child->getChildNum(); ++f) {
            const KsbNode* frameNode = child->getChild(loader, f);
            // Each frame copies the timing at the moment its closing key is met, so frameid,
            // tweenType and tweenParameter have to precede the value keys in the element. With
            // positionx 40 and positiony 60 the frame moves to (40, 60); a later element with only
            // positiony 80 gives (40, 80).
            FrameTiming timing;
            int green = 255;
            int blue = 255;
            for (int k = 0; k < frameNode->getChildNum(); ++k) {
                const KsbNode* item = frameNode->getChild(loader, k);
                const char* key = item->getName(loader);
                const char* value = item->getValue(loader);
                if (std::strcmp(key, "frameid") == 0) {
                    timing.index = ksbInt(value);
                } else if (std::strcmp(key, "tweenType") == 0) {
                    timing.tweenType = ksbInt(value);
                } else if (std::strcmp(key, "tweenParameter") == 0) {
                    // A repeated key replaces the earlier parameters instead of adding to them.
                    timing.parameters.clear();
                    for (int p = 0; p < item->getChildNum(); ++p) {
                        timing.parameters.push_back(ksbFloat(item->getChild(loader, p)->getValue(loader)));
                    }
                } else if (std::strcmp(key, "positionx") == 0) {
                    positionX = ksbFloat(value);
                } else if (std::strcmp(key, "positiony") == 0) {
                    auto* frame = timedFrame<ActionMoveFrame>(timing);
                    frame->setPosition(kumo::Vec2(positionX, ksbFloat(value)));
                    addFrame(kKeyframeMove, frame);
                } else if (std::strcmp(key, "scalex") == 0) {
                    scaleX = ksbFloat(value);
                } else if (std::strcmp(key, "scaley") == 0) {
                    auto* frame = timedFrame<ActionScaleFrame>(timing);
                    frame->setScaleX(scaleX);
                    frame->setScaleY(ksbFloat(value));
                    addFrame(kKeyframeScale, frame);
                } else if (std::strcmp(key, "rotation") == 0) {
                    auto* frame = timedFrame<ActionRotationFrame>(timing);
                    frame->setRotation(ksbFloat(value));
                    addFrame(kKeyframeRotate, frame);
                } else if (std::strcmp(key, "opacity") == 0) {
                    auto* frame = timedFrame<ActionFadeFrame>(timing);
                    frame->setOpacity(ksbInt(value));
                    addFrame(kBinaryFadeList, frame);
                } else if (std::strcmp(key, "colorb") == 0) {
                    blue = ksbInt(value);
                } else if (std::strcmp(key, "colorg") == 0) {
                    green = ksbInt(value);
                } else if (std::strcmp(key, "colorr") == 0) {
                    // Red closes the colour group, so green and blue must already have been read;
                    // otherwise they count as 255.
                    auto* frame = timedFrame<ActionTintFrame>(timing);
                    frame->setColor(kumo::Color3B(toColorByte(ksbInt(value)), toColorByte(green), toColorByte(blue)));
                    addFrame(kBinaryTintList, frame);
                }
            }
        }
    }
    initActionNodeFromRoot(root);
}

// Tag 0 means that no widget is sought. In that case, or when the root is not a widget or no
// widget has the tag, the current target stays as it was.
void ActionNode::initActionNodeFromRoot(kumo::Ref* root) {
    if (_actionTag == 0) {
        return;
    }
    auto* widget = dynamic_cast<kumo::ui::Widget*>(root);
    if (widget == nullptr) {
        return;
    }
    kumo::ui::Widget* target = kumo::ui::Helper::seekActionWidgetByActionTag(widget, _actionTag);
    if (target != nullptr) {
        setObject(target);
    }
}

// Looks only at the front of each list, which relies on frames being added in ascending index
// order. Lists starting at 5 and 10 give 5; with no frames at all the result is 0.
int ActionNode::getFirstFrameIndex() const {
    int first = 99999;
    bool any = false;
    for (const auto& frames : _frameArray) {
        if (!frames.empty()) {
            any = true;
            first = std::min(first, frames.front()->getFrameIndex());
        }
    }
    return any ? first : 0;
}

// The counterpart of getFirstFrameIndex, reading the back of each list under the same ordering
// rule.
int ActionNode::getLastFrameIndex() const {
    int last = -1;
    bool any = false;
    for (const auto& frames : _frameArray) {
        if (!frames.empty()) {
            any = true;
            last = std::max(last, frames.back()->getFrameIndex());
        }
    }
    return any ? last : 0;
}

kumo::Spawn* ActionNode::refreshActionProperty() {
    if (_object == nullptr) {
        return nullptr;
    }
    kumo::Vector<kumo::FiniteTimeAction*> lists;
    for (int n = 0; n < _frameArrayNum; ++n) {
        const auto& frames = _frameArray[static_cast<size_t>(n)];
        kumo::Vector<kumo::FiniteTimeAction*> steps;
        // Starts at the second frame because a step runs between two neighbours: frames 0, 10 and
        // 30 at a unit time of 0.5 give steps of 5 and 10 seconds. A list with a single frame adds
        // nothing to the Spawn.
        for (std::ptrdiff_t i = 1; i < frames.size(); ++i) {
            ActionFrame* frame = frames.at(i);
            const float duration = span(frames.at(i - 1)->getFrameIndex(), frame->getFrameIndex(), _unitTime);
            if (kumo::ActionInterval* action = frame->getAction(duration)) {
                steps.pushBack(action);
            }
        }
        if (kumo::Sequence* sequence = steps.empty() ? nullptr : kumo::Sequence::create(steps)) {
            lists.pushBack(sequence);
        }
    }
    // The old actions go even when no new Spawn results, so a later playAction cannot run outdated
    // frames.
    releaseActions();
    _actionSpawn = lists.empty() ? nullptr : kumo::Spawn::create(lists);
    if (_actionSpawn != nullptr) {
        // Held until releaseActions, since playAction may come much later and may reuse the Spawn
        // several times.
        _actionSpawn->retain();
    }
    return _actionSpawn;
}

void ActionNode::playAction() {
    if (_object == nullptr || _actionSpawn == nullptr) {
        return;
    }
    // Only the reference is given back; an earlier run is not stopped here. Each play gets a fresh
    // Sequence around the same Spawn.
    if (_action != nullptr) {
        _action->release();
    }
    kumo::Vector<kumo::FiniteTimeAction*> group;
    group.pushBack(_actionSpawn);
    _action = kumo::Sequence::create(group);
    if (_action != nullptr) {
        _action->retain();
    }
    runAction();
}

void ActionNode::runAction() {
    kumo::Node* node = getActionNode();
    if (node != nullptr && _action != nullptr) {
        node->runAction(_action);
    }
}

void ActionNode::stopAction() {
    kumo::Node* node = getActionNode();
    if (node != nullptr && _action != nullptr) {
        node->stopAction(_action);
    }
}

// A node that has never been played, or whose actions were released, counts as done, so it cannot
// hold up a caller waiting for completion.
bool ActionNode::isActionDoneOnce() { return _action == nullptr || _action->isDone(); }

kumo::Node* ActionNode::getActionNode() { return dynamic_cast<kumo::Node*>(_object); }

// Poses the widget at a time in seconds, list by list. A list whose first frame lies ahead is set
// to that first frame, and one whose last frame has passed leaves the widget untouched. The found
// flag is reset for each non-empty list, so the result speaks for the last of them.
bool ActionNode::updateActionToTimeLine(float time) {
    bool found = false;
    for (int n = 0; n < _frameArrayNum; ++n) {
        const auto& frames = _frameArray[static_cast<size_t>(n)];
        if (frames.empty()) {
            continue;
        }
        found = false;
        for (std::ptrdiff_t i = 0; i < frames.size(); ++i) {
            ActionFrame* frame = frames.at(i);
            const float frameTime = static_cast<float>(frame->getFrameIndex()) * _unitTime;
            // A time that misses a frame by rounding falls to the neighbouring interpolation,
            // which lands very close to the same value.
            if (frameTime == time) {
                easingToFrame(1.0f, 1.0f, nullptr, frame);
                found = true;
                break;
            }
            if (frameTime > time) {
                if (i == 0) {
                    easingToFrame(1.0f, 1.0f, nullptr, frame);
                } else {
                    ActionFrame* source = frames.at(i - 1);
                    const float duration = span(source->getFrameIndex(), frame->getFrameIndex(), _unitTime);
                    const float sourceTime = static_cast<float>(source->getFrameIndex()) * _unitTime;
                    // The progress between the two frames, from 0 to 1. For frames 2 and 6 at a
                    // unit time of 0.5, time 1.5 gives a duration of 2, a source time of 1 and a
                    // progress of 0.25.
                    const float delay = duration > 0.0f ? (time - sourceTime) / duration : 1.0f;
                    // The source frame is applied in full first, because an action like MoveTo
                    // starts from the widget's current value; without it the interpolation would
                    // begin wherever the widget happened to be.
                    easingToFrame(duration, 1.0f, nullptr, source);
                    easingToFrame(duration, delay, source, frame);
                    found = true;
                }
                break;
            }
        }
    }
    return found;
}

// Applies a frame at once, without handing the action to the node to run. Despite its name, delay
// is the progress passed to update, where 1 means the frame's full value; it is not a time in
// seconds.
void ActionNode::easingToFrame(float duration, float delay, ActionFrame* source, ActionFrame* destination) {
    kumo::ActionInterval* action = destination->getAction(duration, source);
    kumo::Node* node = getActionNode();
    if (action == nullptr || node == nullptr) {
        return;
    }
    // Starting the action first lets it record the node's present state, from which update then
    // computes the new value.
    action->startWithTarget(node);
    action->update(delay);
}

}  // namespace studio
