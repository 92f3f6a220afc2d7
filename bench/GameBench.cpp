#include "Classes/rules/GameState.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/rules/TimeAway.h"
#include "Classes/screens/LoadingScene.h"
#include "Classes/screens/classes/ClassScene.h"
#include "Classes/screens/home/MainScene.h"
#include "bench/support/BenchGL.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/store/Defaults.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/scene/sprites/AnimationCache.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/ui/ScrollView.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The game: launching into the home screen, an idle frame of a tab screen, the home screen
// at its busiest (twelve class lines of eight walking cats and a full square, still and
// scrolling), and the time away of a long absence, in a 640 x 1136 window on the headless
// GL with the generated bundle.

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr std::int64_t kNow = 1715340615;

// The saved state lives in memory when it can: the status tick writes it 20 times a second.
std::string dataDirectory() {
    static const std::string directory = [] {
        const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/kumo-game-bench-XXXXXX";
        return mkdtemp(pattern.data()) != nullptr ? pattern : base;
    }();
    return directory;
}

// The bundle as the resources and a saved state after the tutorial, with cats to count.
void useGame() {
    host::Paths::setResourceRoot(KUMO_BUNDLE_DIR);
    host::Paths::setDataDirectory(dataDirectory());
    host::Defaults::setStandardPath(dataDirectory() + "/Defaults.plist");
    kumo::UserDefault::destroyInstance();
    kumo::FileUtils::destroyInstance();
    kumo::UserDefault* store = kumo::UserDefault::getInstance();
    store->setBoolForKey("tutorial_end", true);
    store->setBoolForKey("show_prologue", true);
    store->setIntegerForKey("class01_count", 25);
    store->setIntegerForKey("class02_count", 12);
    SaveData::writeDecimal("fecundity", 122.0);
    store->setStringForKey("current_count", "123456");
    store->flush();
}

/// The window-sized target with a stencil buffer and the director's renderer ready.
bench::OffscreenTarget* gameTarget() {
    static auto* const target = [] {
        auto* made = new bench::OffscreenTarget(kWidth, kHeight);
        made->addStencil();
        return made;
    }();
    if (!target->valid()) {
        return nullptr;
    }
    target->bind();
    return target;
}

// From empty caches: the loading scene's sprite sheets, the home screen, its first frame.
void BM_GameLaunchToHomeFrame(benchmark::State& state) {
    if (gameTarget() == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    useGame();
    kumo::Director* director = kumo::Director::getInstance();
    kumo::Renderer* renderer = director->getRenderer();
    for (auto _ : state) {
        state.PauseTiming();
        kumo::SpriteFrameCache::destroyInstance();
        kumo::AnimationCache::destroyInstance();
        director->getTextureCache()->removeAllTextures();
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();

        GameState::getInstance()->currentTab = Common::kTabLoading;
        LoadingScene* loading = LoadingScene::create();
        GameState::getInstance()->currentTab = Common::kTabHome;
        kumo::Scene* home = MainScene::createScene();
        home->onEnter();
        home->visit(renderer, kumo::Mat4::IDENTITY, 0);
        renderer->render();
        glFinish();

        state.PauseTiming();
        home->onExit();
        home->cleanup();
        benchmark::DoNotOptimize(loading);
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GameLaunchToHomeFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// The class screen running with its status tick: a frame's update, visit, render and GL.
void BM_GameIdleTabFrame(benchmark::State& state) {
    if (gameTarget() == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    useGame();
    kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("studio/common/head_foot.plist");
    GameState::getInstance()->currentTab = Common::kTabClass;
    kumo::Scene* screen = ClassScene::createScene();
    bench::runScene(screen);
    kumo::Director* director = kumo::Director::getInstance();
    if (director->getRunningScene() != screen) {
        state.SkipWithError("the screen did not start");
        return;
    }
    host::VirtualClockScope clock(kNow * 1000000000LL);
    kumo::Scheduler* scheduler = director->getScheduler();
    bench::FrameTimes times;
    for (auto _ : state) {
        times.run(
            [&] {
                clock.clock().advanceFraction(1, 60);
                scheduler->update(1.0f / 60);
            },
            screen, director->getRenderer());
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    times.report(state);
}
BENCHMARK(BM_GameIdleTabFrame)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// Ten hours away with three planned raids, one repelled.
void BM_GameTimeAway36000(benchmark::State& state) {
    useGame();
    host::VirtualClockScope clock(kNow * 1000000000LL);
    kumo::ValueMap tables;
    Common::loadSettings(tables);
    const kumo::ValueMap bundled = GameTables::loadBundled();
    kumo::UserDefault* store = kumo::UserDefault::getInstance();
    for (auto _ : state) {
        state.PauseTiming();
        SaveData::writeTime("background_time", kNow - 36000);
        for (int i = 1; i <= 3; ++i) {
            store->setIntegerForKey(SaveData::numberedKey("raid_notice_time_%02d", i).c_str(), 3000 * i);
        }
        store->setIntegerForKey("defense_count", 1);
        store->setIntegerForKey("raid_count", 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(TimeAway::apply(tables, bundled));
    }
}
BENCHMARK(BM_GameTimeAway36000)->Unit(benchmark::kMicrosecond);

/// Every class with twenty cats, no raid, no boss: the home screen as full as it gets.
kumo::Scene* fullHomeScreen() {
    host::Paths::setResourceRoot(KUMO_BUNDLE_DIR);
    host::Paths::setDataDirectory(dataDirectory());
    host::Defaults::setStandardPath(dataDirectory() + "/Defaults.plist");
    kumo::UserDefault::destroyInstance();
    kumo::FileUtils::destroyInstance();
    kumo::UserDefault* store = kumo::UserDefault::getInstance();
    store->setBoolForKey("tutorial_end", true);
    store->setBoolForKey("show_prologue", true);
    store->setBoolForKey("enemy_delete", true);
    store->setBoolForKey("reincarnation_possible", true);
    for (int n = 1; n <= 12; ++n) {
        store->setIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), 20);
    }
    SaveData::writeDecimal("fecundity", 1e9);
    store->setStringForKey("current_count", "123456789");
    store->flush();
    kumo::SpriteFrameCache* frames = kumo::SpriteFrameCache::getInstance();
    for (const char* sheet : {"studio/common/head_foot.plist", "studio/common/common.plist",
                              "studio/classes/classes.plist"}) {
        frames->addSpriteFramesWithFile(sheet);
    }
    GameState::getInstance()->currentTab = Common::kTabHome;
    kumo::Scene* scene = MainScene::createScene();
    if (scene != nullptr) {
        bench::runScene(scene);
    }
    return scene;
}

/// Frames of the full home screen; `move` runs before each frame's update.
template <typename Move>
void runHomeFrames(benchmark::State& state, Move&& move) {
    if (gameTarget() == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    kumo::Scene* scene = fullHomeScreen();
    kumo::Director* director = kumo::Director::getInstance();
    if (scene == nullptr || director->getRunningScene() != scene) {
        state.SkipWithError("the home screen did not start");
        return;
    }
    auto* home = dynamic_cast<MainScene*>(scene->getChildren().front());
    host::VirtualClockScope clock(kNow * 1000000000LL);
    kumo::Scheduler* scheduler = director->getScheduler();
    kumo::Renderer* renderer = director->getRenderer();
    bench::FrameTimes times;
    ssize_t draws = 0;
    for (auto _ : state) {
        times.run(
            [&] {
                move(home);
                clock.clock().advanceFraction(1, 60);
                scheduler->update(1.0f / 60);
            },
            scene, renderer);
        draws = renderer->getDrawnBatches();
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    times.report(state);
    state.counters["draws"] = static_cast<double>(draws);
}

// The field at its top: the square and the first lines show; every cat walks and is
// reordered ten times a second.
void BM_HomeFrameTwelveFullLines(benchmark::State& state) {
    runHomeFrames(state, [](MainScene*) {});
}
BENCHMARK(BM_HomeFrameTwelveFullLines)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

// The field scrolled by 40 units a frame, down to its foot and back up.
void BM_HomeFrameScrolling(benchmark::State& state) {
    float step = 40;
    runHomeFrames(state, [&step](MainScene* home) {
        kumo::Node* inner = home->getScreenList()->getInnerContainer();
        const float top = home->getScreenList()->getContentSize().height - home->getScreenList()->getInnerContainerSize().height;
        float y = inner->getPositionY() + step;
        if (y > 0 || y < top) {
            step = -step;
            y = inner->getPositionY() + step;
        }
        inner->setPositionY(y);
    });
}
BENCHMARK(BM_HomeFrameScrolling)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace
