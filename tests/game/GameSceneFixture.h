#pragma once
// What the tests of the game's screens share: a director on a virtual clock drawing a
// 640 x 1136 window into an offscreen target, the generated bundle as the resources, a
// fresh saved state (on a memory file system when there is one: the screens write the
// store at every change and the status tick once a second), and the sprite sheets the
// loading scene would load.

#include "game/GameFixture.h"

#include "Classes/rules/GameRandom.h"
#include "Classes/rules/GameState.h"
#include "Classes/screens/LoadingScene.h"
#include "kumo/audio/ios/AudioEngine.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/store/Defaults.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/scene/nodes/Scene.h"
#include "kumo/scene/sprites/AnimationCache.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/studio/reader/GUIReader.h"
#include "platform/host/ScratchDirectory.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

namespace gametest {

/// A scratch directory in memory when /dev/shm is there, else in the temporary directory.
class MemoryScratch {
public:
    MemoryScratch() {
        const bool shm = std::filesystem::is_directory("/dev/shm");
        std::string pattern = (shm ? std::string("/dev/shm") : std::filesystem::temp_directory_path().string()) +
                              "/kumo-game-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot create a scratch directory";
        }
        _path = pattern;
    }
    ~MemoryScratch() {
        std::error_code ignored;
        std::filesystem::remove_all(_path, ignored);
    }
    MemoryScratch(const MemoryScratch&) = delete;
    MemoryScratch& operator=(const MemoryScratch&) = delete;

    std::string operator/(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

class GameSceneTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 1136;
    static constexpr std::int64_t kStart = 1715340615;

    void SetUp() override {
        ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
        purgeDirector();
        kumo::Configuration::getInstance()->gatherGPUInfo();
        host::Paths::setResourceRoot(KUMO_BUNDLE_DIR);
        host::Paths::setDataDirectory(scratch / "data");
        host::Defaults::setStandardPath(scratch / "Defaults.plist");
        kumo::UserDefault::destroyInstance();
        kumo::FileUtils::destroyInstance();
        // The screens are met as with a banner client: the banner shows (a test without
        // one removes the settings).
        setUpBannerStandIn();
        kumo::SpriteFrameCache::destroyInstance();
        kumo::AnimationCache::destroyInstance();
        target = std::make_unique<kumo::test::StencilTarget>(kWidth, kHeight);
        director = kumo::Director::getInstance();
        view = kumo::test::OffscreenGLView::create(kWidth, kHeight);
        director->setOpenGLView(view);
        director->setProjection(kumo::Director::Projection::_2D);
        GameState::getInstance()->reset();
        GameRandom::seed(1);
        kumo::SpriteFrameCache* frames = kumo::SpriteFrameCache::getInstance();
        for (const char* sheet : {"studio/common/head_foot.plist", "studio/common/common.plist",
                                  "studio/classes/classes.plist"}) {
            frames->addSpriteFramesWithFile(sheet);
        }
    }

    void TearDown() override {
        purgeDirector();
        ::AudioEngine::end();
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        studio::GUIReader::destroyInstance();
        kumo::SpriteFrameCache::destroyInstance();
        kumo::AnimationCache::destroyInstance();
        kumo::UserDefault::destroyInstance();
        kumo::FileUtils::destroyInstance();
        host::Defaults::setStandardPath("");
        host::Paths::reset();
        target.reset();
        kumo::test::releaseSharedProgramStates();
        GameState::getInstance()->reset();  // later tests in the process start as a new process would
    }

    static void purgeDirector() {
        if (kumo::Director* existing = kumo::Director::getInstanceIfCreated()) {
            existing->end();
            existing->mainLoop();
        }
    }

    kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }
    std::string writable() { return kumo::FileUtils::getInstance()->getWritablePath(); }

    /// Builds a screen the way the footer does (tab first, then the scene) and shows it.
    template <typename Screen>
    Screen* enter(int tab) {
        GameState::getInstance()->currentTab = tab;
        kumo::Scene* built = Screen::createScene();
        EXPECT_NE(built, nullptr);
        if (built == nullptr) {
            return nullptr;
        }
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(built);
        } else {
            director->replaceScene(built);
        }
        frames(2);
        return dynamic_cast<Screen*>(built->getChildren().front());
    }

    /// The running scene's game layer, when it is of the kind.
    template <typename Screen>
    Screen* runningLayer() {
        kumo::Scene* running = director->getRunningScene();
        if (running == nullptr || running->getChildren().empty()) {
            return nullptr;
        }
        return dynamic_cast<Screen*>(running->getChildren().front());
    }

    /// Display-link frames, 1/60 s apart: update, draw.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock.clock().advanceFraction(1, 60);
            director->mainLoop();
        }
    }

    /// Time passing without drawing, in updates of `step` seconds: the timers and actions
    /// run as in frames of that length.
    void pass(double seconds, float step = 0.05f) {
        const int steps = static_cast<int>(std::lround(seconds / step));
        for (int i = 0; i < steps; ++i) {
            clock.clock().advanceSeconds(step);
            director->getScheduler()->update(step);
            kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        }
        // The next frame does not count the time again.
        director->setNextDeltaTimeZero(true);
    }

    host::VirtualClockScope clock{kStart * 1000000000LL};
    MemoryScratch scratch;
    std::unique_ptr<kumo::test::StencilTarget> target;
    kumo::Director* director = nullptr;
    kumo::test::OffscreenGLView* view = nullptr;
};

}  // namespace gametest
