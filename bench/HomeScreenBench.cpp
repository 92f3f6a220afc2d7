#include "Classes/GameState.h"
#include "Classes/MainScene.h"
#include "Classes/SaveData.h"
#include "bench/support/BenchGL.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/Defaults.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/ui/ScrollView.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

// The home screen at its busiest: twelve class lines of eight walking cats each and a full
// square (29 cats), in a 640 x 1136 window on the headless GL with the generated bundle;
// a frame as it stands, and frames while the field scrolls.

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr std::int64_t kNow = 1715340615;

std::string homeDataDirectory() {
    static const std::string directory = [] {
        const std::string base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = base + "/kumo-home-bench-XXXXXX";
        return mkdtemp(pattern.data()) != nullptr ? pattern : base;
    }();
    return directory;
}

bench::OffscreenTarget* homeTarget() {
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

/// Every class with twenty cats, no raid, no boss: the home screen as full as it gets.
kumo::Scene* fullHomeScreen() {
    host::Paths::setResourceRoot(KUMO_BUNDLE_DIR);
    host::Paths::setDataDirectory(homeDataDirectory());
    host::Defaults::setStandardPath(homeDataDirectory() + "/Defaults.plist");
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
    if (homeTarget() == nullptr) {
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
