#pragma once
// Test doubles for the action tests: an interval action and a node that write what happens
// to them into a shared journal, and a fixture with a director on a virtual clock.

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/scene/actions/ActionInterval.h"
#include "kumo/scene/nodes/Node.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kumo::test {

using Journal = std::vector<std::string>;

/// Shortest text of a float: "0", "0.25", "1".
inline std::string floatText(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

/// An interval action that notes "name.start", "name.update <t>", "name.stop" and
/// "name.destroyed". `duringStep` runs after each step, inside the manager's update.
/// Its clone is named name + "+", its reverse name + "-".
class RecordingAction : public ActionInterval {
public:
    static RecordingAction* create(std::string name, float duration, Journal* journal) {
        auto* action = new RecordingAction(std::move(name), journal);
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }

    ~RecordingAction() override { note("destroyed"); }

    RecordingAction* clone() const override { return create(name + "+", _duration, journal); }
    RecordingAction* reverse() const override { return create(name + "-", _duration, journal); }

    void startWithTarget(Node* target) override {
        note("start");
        ActionInterval::startWithTarget(target);
    }
    void stop() override {
        note("stop");
        ActionInterval::stop();
    }
    void step(float dt) override {
        ActionInterval::step(dt);
        if (duringStep) {
            duringStep(this);
        }
    }
    void update(float time) override {
        times.push_back(time);
        note("update " + floatText(time));
    }

    std::string name;
    Journal* journal;
    std::vector<float> times;
    std::function<void(RecordingAction*)> duringStep;

private:
    RecordingAction(std::string actionName, Journal* actionJournal)
        : name(std::move(actionName)), journal(actionJournal) {}
    void note(const std::string& what) {
        if (journal != nullptr) {
            journal->push_back(name + "." + what);
        }
    }
};

/// An action without a reverse.
class IrreversibleAction : public ActionInterval {
public:
    static IrreversibleAction* create(float duration) {
        auto* action = new IrreversibleAction();
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    IrreversibleAction* clone() const override { return create(_duration); }
    IrreversibleAction* reverse() const override { return nullptr; }
};

/// A node that notes "name.destroyed".
class RecordingNode : public Node {
public:
    static RecordingNode* create(const std::string& name, Journal* journal) {
        auto* node = new RecordingNode(journal);
        node->init();
        node->setName(name);
        node->autorelease();
        return node;
    }
    ~RecordingNode() override { _journal->push_back(getName() + ".destroyed"); }

private:
    explicit RecordingNode(Journal* journal) : _journal(journal) {}
    Journal* _journal;
};

/// A fresh director on a virtual clock for every test, purged after it.
class ActionFixture : public ::testing::Test {
protected:
    // 2024-01-01T00:00:00Z.
    static constexpr std::int64_t kStartNanoseconds = 1704067200LL * 1000000000LL;

    void SetUp() override {
        purgeDirector();
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
    }

    void TearDown() override {
        purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static void purgeDirector() {
        if (Director* existing = Director::getInstanceIfCreated()) {
            existing->end();
            existing->mainLoop();
        }
        ASSERT_EQ(Director::getInstanceIfCreated(), nullptr);
    }

    /// Lets go of every autoreleased object made so far.
    static void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    /// Journal lines that start with the prefix, in order.
    static Journal linesOf(const Journal& journal, const std::string& prefix) {
        Journal lines;
        for (const std::string& line : journal) {
            if (line.rfind(prefix, 0) == 0) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    host::VirtualClockScope clockScope{kStartNanoseconds};
    Director* director = nullptr;
    Journal journal;
};

}  // namespace kumo::test
