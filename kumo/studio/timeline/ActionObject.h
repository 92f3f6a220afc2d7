#pragma once

#include "kumo/foundation/Ref.h"
#include "kumo/foundation/Vector.h"
#include "kumo/studio/timeline/ActionNode.h"

#include <rapidjson/document.h>

#include <string>

namespace kumo {
class CallFunc;
class Node;
class Scheduler;
}  // namespace kumo

namespace studio {

class KsbLoader;
class KsbNode;

/// One named timeline of a layout: an action node per animated widget, played together.
/// While playing it checks every frame, on the director's scheduler, whether all nodes are
/// done, then loops or stops.
class ActionObject : public kumo::Ref {
public:
    static ActionObject* create();

    ActionObject();
    /// Unschedules its update; lets go of its nodes, scheduler and finish callback.
    ~ActionObject() override;

    void setName(const char* name) { _name = name != nullptr ? name : ""; }
    const char* getName() const { return _name.c_str(); }
    void setLoop(bool loop) { _loop = loop; }
    bool getLoop() const { return _loop; }
    /// Stores it and gives it to every node.
    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    float getCurrentTime() const { return _currentTime; }
    /// The longest node span times the unit time.
    float getTotalTime() const { return _totalTime; }
    bool isPlaying() const { return _playing; }
    const kumo::Vector<ActionNode*>& getActionNodes() const { return _actionNodeList; }

    /// Stops, seeks every node to time 0, runs their actions and watches for the end.
    void play();
    /// Stops every node's action and the watch.
    void stop();
    /// The per-frame watch: once every node is done, the finish callback runs and the
    /// timeline plays again (looping) or stops watching.
    void simulationActionUpdate(float dt);

    void initWithDictionary(const rapidjson::Value& dic, kumo::Ref* root);
    void initWithBinary(const KsbLoader* loader, const KsbNode* node, kumo::Ref* root);

    /// Unbinds every node acting on the widget, which is going away.
    void forgetTarget(kumo::Node* target);

private:
    void addActionNode(ActionNode* node);

    kumo::Vector<ActionNode*> _actionNodeList;
    std::string _name;
    bool _loop = false;
    bool _pause = false;
    bool _playing = false;
    float _unitTime = 0.1f;
    float _currentTime = 0.0f;
    kumo::Scheduler* _scheduler = nullptr;
    kumo::CallFunc* _callback = nullptr;
    float _totalTime = 0.0f;
};

}  // namespace studio
