#pragma once
// What the scene-graph tests share: nodes that write their lifecycle calls and draws into a
// journal, and a fixture with a fresh director on a virtual clock that can run scenes.

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/scene/nodes/Layer.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/nodes/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kumo::test {

using Journal = std::vector<std::string>;

/// Wraps a node class so that its draws and lifecycle calls land, with its name, in a
/// journal: "name.onEnter", "name.draw", "name.destroyed"...
template <class Base>
class Recording : public Base {
public:
    static Recording* create(const std::string& name, Journal* journal) {
        auto* node = new Recording(journal);
        node->init();
        node->setName(name);
        node->autorelease();
        return node;
    }

    ~Recording() override { note("destroyed"); }

    void draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) override {
        note("draw");
        Base::draw(renderer, transform, flags);
    }
    void onEnter() override {
        note("onEnter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("onEnterTransitionDidFinish");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("onExitTransitionDidStart");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        note("onExit");
        Base::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Base::cleanup();
    }

private:
    explicit Recording(Journal* journal) : _journal(journal) {}
    void note(const char* what) { _journal->push_back(this->getName() + "." + what); }

    Journal* _journal;
};

using RecordingNode = Recording<Node>;
using RecordingScene = Recording<Scene>;
using RecordingLayer = Recording<Layer>;

/// Every test gets a fresh director on a virtual clock, purged again after it, so that
/// scenes, timers, actions and listeners never leak from one test into the next.
class FreshDirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        purgeDirector();
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
    }

    void TearDown() override {
        purgeDirector();
        // Nodes may write into the fixture's journal: none may outlive it.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static void purgeDirector() {
        if (Director* existing = Director::getInstanceIfCreated()) {
            existing->end();
            existing->mainLoop();
        }
        ASSERT_EQ(Director::getInstanceIfCreated(), nullptr);
    }

    /// One display-link tick, 1/60 s after the previous one.
    void tick() {
        clockScope.clock().advanceFraction(1, 60);
        director->mainLoop();
    }

    /// Runs (or replaces with) the scene and draws frames until it is the running scene.
    void runScene(Scene* scene) {
        if (director->getSceneStack().empty()) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        for (int frame = 0; frame < 5 && director->getRunningScene() != scene; ++frame) {
            tick();
        }
        ASSERT_EQ(director->getRunningScene(), scene);
    }

    host::VirtualClockScope clockScope{1'704'067'200'000'000'000};
    Director* director = nullptr;
    Journal journal;
};

}  // namespace kumo::test
