#pragma once
// Running a property action on a node of its own through an action manager of its own.

#include "scene/ActionRecorder.h"
#include "kumo/scene/actions/ActionManager.h"

namespace kumo::test {

class PropertyActionFixture : public ActionFixture {
protected:
    void SetUp() override {
        ActionFixture::SetUp();
        manager = new ActionManager();
        node = Node::create();
        node->retain();
    }
    void TearDown() override {
        manager->release();
        node->release();
        ActionFixture::TearDown();
    }

    /// Adds the action on `target` (the fixture's node by default) without stepping it.
    void add(Action* action, Node* target = nullptr) { manager->addAction(action, target ? target : node, false); }

    /// Steps every added action through `frames` frames of 1/60 s; the first step of an
    /// action applies time 0, so 61 frames finish a one-second action.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            manager->update(1.0f / 60.0f);
        }
    }

    /// Runs one action on `target` until it is done.
    void runToEnd(Action* action, Node* target = nullptr) {
        add(action, target);
        for (int guard = 0; guard < 10000 && manager->getNumberOfRunningActionsInTarget(target ? target : node) > 0;
             ++guard) {
            manager->update(1.0f / 60.0f);
        }
    }

    ActionManager* manager = nullptr;
    Node* node = nullptr;
};

}  // namespace kumo::test
