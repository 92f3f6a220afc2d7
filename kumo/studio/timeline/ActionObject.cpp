/*
 * Builds a timeline from JSON or from the binary layout, then plays it by driving one action node
 * per widget. Both readers end in `addActionNode`, which collects the nodes and the total time.
 * `play` seeks and starts the nodes and schedules a watch on the director's scheduler; the watch
 * polls the nodes and either replays or unschedules itself. The unit time has to be known before
 * nodes are added, because the total time is worked out from it at that moment.
 */
#include "kumo/studio/timeline/ActionObject.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/studio/JsonHelper.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/KsbValue.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace studio {

namespace {

// The scheduler takes a pointer to a `Ref` member, hence the cast. Scheduling and unscheduling
// both use this one constant, so they name the same selector.
const kumo::SEL_SCHEDULE kWatch = static_cast<kumo::SEL_SCHEDULE>(&ActionObject::simulationActionUpdate);

}  // namespace

ActionObject* ActionObject::create() {
    auto* object = new (std::nothrow) ActionObject();
    if (object != nullptr) {
        object->autorelease();
    }
    return object;
}

ActionObject::ActionObject() : _scheduler(kumo::Director::getInstance()->getScheduler()) {
    if (_scheduler != nullptr) {
        // Held until the destructor, which still needs the scheduler to unschedule the watch.
        _scheduler->retain();
    }
}

ActionObject::~ActionObject() {
    if (_scheduler != nullptr) {
        // The scheduler keeps no hold on its targets.
        _scheduler->unschedule(kWatch, this);
        _scheduler->release();
    }
    if (_callback != nullptr) {
        _callback->release();
    }
}

void ActionObject::setUnitTime(float unitTime) {
    _unitTime = unitTime;
    for (ActionNode* node : _actionNodeList) {
        node->setUnitTime(unitTime);
    }
}

void ActionObject::addActionNode(ActionNode* node) {
    _actionNodeList.pushBack(node);
    // The span runs from first to last frame index, so frames 5 to 25 at 0.1 s per index give 20 *
    // 0.1 = 2 seconds. Subtracting as doubles keeps extreme indices from overflowing an int.
    const double frames = static_cast<double>(node->getLastFrameIndex()) - node->getFirstFrameIndex();
    _totalTime = std::max(_totalTime, static_cast<float>(frames * _unitTime));
}

void ActionObject::initWithDictionary(const rapidjson::Value& dic, kumo::Ref* root) {
    const JsonHelper* json = JsonHelper::getInstance();
    setName(json->getStringValue(dic, "name"));
    setLoop(json->getBoolValue(dic, "loop"));
    setUnitTime(json->getFloatValue(dic, "unittime"));
    const int count = json->getArrayCount(dic, "actionnodelist");
    for (int i = 0; i < count; ++i) {
        ActionNode* node = ActionNode::create();
        node->initWithDictionary(json->getDictionaryFromArray(dic, "actionnodelist", i), root);
        // A new node starts with its own default unit time, so it gets the timeline's here, once
        // its frames are read; that also rebuilds its actions.
        node->setUnitTime(_unitTime);
        addActionNode(node);
    }
}

void ActionObject::initWithBinary(const KsbLoader* loader, const KsbNode* node, kumo::Ref* root) {
    // As in the JSON form, a timeline without "unittime" runs every step in no time.
    setUnitTime(0.0f);
    // Entries are handled in stored order, and keys not listed here are skipped.
    for (int i = 0; i < node->getChildNum(); ++i) {
        const KsbNode* child = node->getChild(loader, i);
        const char* key = child->getName(loader);
        if (std::strcmp(key, "name") == 0) {
            setName(child->getValue(loader));
        } else if (std::strcmp(key, "loop") == 0) {
            setLoop(ksbBool(child->getValue(loader)));
        } else if (std::strcmp(key, "unittime") == 0) {
            setUnitTime(ksbFloat(child->getValue(loader)));
        } else if (std::strcmp(key, "actionnodelist") == 0) {
            for (int n = 0; n < child->getChildNum(); ++n) {
                ActionNode* actionNode = ActionNode::create();
                actionNode->initWithBinary(loader, child->getChild(loader, n), root);
                actionNode->setUnitTime(_unitTime);
                addActionNode(actionNode);
            }
        }
    }
}

void ActionObject::play() {
    stop();
    _currentTime = 0.0f;
    // All widgets are put in their state at time 0 before any action starts. Actions that turn by
    // a difference, such as RotateBy, depend on that starting state.
    for (ActionNode* node : _actionNodeList) {
        node->updateActionToTimeLine(0.0f);
    }
    for (ActionNode* node : _actionNodeList) {
        node->playAction();
    }
    if (_scheduler != nullptr) {
        if (_loop) {
            // An interval of 0 asks for a call on every frame.
            _scheduler->schedule(kWatch, this, 0.0f, kumo::KM_REPEAT_FOREVER, 0.0f, false);
        } else {
            _scheduler->schedule(kWatch, this, 0.0f, false);
        }
    }
}

void ActionObject::stop() {
    for (ActionNode* node : _actionNodeList) {
        node->stopAction();
    }
    if (_scheduler != nullptr) {
        _scheduler->unschedule(kWatch, this);
    }
    _pause = false;
}

void ActionObject::simulationActionUpdate(float /*dt*/) {
    // The check ends at the first node still running. A node without a running action counts as
    // done, and so does an empty list.
    const bool done = std::all_of(_actionNodeList.begin(), _actionNodeList.end(),
                                  [](ActionNode* node) { return node->isActionDoneOnce(); });
    if (!done) {
        return;
    }
    if (_callback != nullptr) {
        _callback->execute();
    }
    if (_loop) {
        // `play` calls `stop` first, so the old watch is removed before the new one is scheduled.
        play();
    } else if (_scheduler != nullptr) {
        _scheduler->unschedule(kWatch, this);
    }
}

// Goes through the whole list, since several nodes may act on the same widget. Unbinding drops
// their actions without touching the widget; the other nodes carry on.
void ActionObject::forgetTarget(kumo::Node* target) {
    for (ActionNode* node : _actionNodeList) {
        if (node->getObject() == static_cast<kumo::Ref*>(target)) {
            node->setObject(nullptr);
        }
    }
}

}  // namespace studio
