#include "bench/support/AllocationCounter.h"
#include "bench/support/BenchGL.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/platform/host/PngFile.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/armature/ArmatureAnimation.h"
#include "kumo/studio/armature/ArmatureDataManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

// Skeletal armatures of 10, 50 and 100 bones, every bone turning through a looping movement
// and showing its own image from one shared sheet: one frame is the armature's update (the
// animation, the bone transforms, the images' transforms) and its draw. Then the time to
// load an export and make the first armature from it.

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr int kCell = 8;
constexpr int kSheetSide = 128;

// The image of bone i in the export of n bones: "n<n>_b<i>" (the names stay apart across the
// exports, since the sprite-frame cache keeps the first frame of a name).
std::string imageName(int bones, int i) { return "n" + std::to_string(bones) + "_b" + std::to_string(i); }

// An export of an armature "Bench<n>" of n bones in a binary tree, each 16 points from its
// parent and turning by up to 0.4 rad over a 60-frame loop, each showing its own 8 x 8 image
// of the sheet "sheet.png".
std::string armatureJson(int bones) {
    const std::string name = "Bench" + std::to_string(bones);
    std::string boneData;
    std::string timelines;
    for (int i = 0; i < bones; ++i) {
        const std::string bone = "b" + std::to_string(i);
        const std::string parent = i == 0 ? "" : "b" + std::to_string((i - 1) / 2);
        const float x = i == 0 ? 320.0f : 16.0f;
        const float y = i == 0 ? 400.0f : (i % 2 == 0 ? 6.0f : -6.0f);
        boneData += std::string(i > 0 ? "," : "") + R"({"name": ")" + bone + R"(", "parent": ")" + parent +
                    R"(", "x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) +
                    R"(, "z": 0, "display_data": [{"name": ")" + imageName(bones, i) + R"(.png", "displayType": 0,
                    "skin_data": [{"x": 0, "y": 0, "cX": 1, "cY": 1, "kX": 0, "kY": 0}]}]})";
        const float turn = 0.1f + 0.3f * static_cast<float>(i % 4) / 3.0f;
        timelines += std::string(i > 0 ? "," : "") + R"({"name": ")" + bone + R"(", "frame_data": [
            {"fi": 0, "dI": 0}, {"fi": 30, "dI": 0, "kX": )" +
                     std::to_string(turn) + R"(, "kY": )" + std::to_string(-turn) +
                     R"(, "twE": 3}, {"fi": 60, "dI": 0}]})";
    }
    std::string textures;
    for (int i = 0; i < bones; ++i) {
        textures += std::string(i > 0 ? "," : "") + R"({"name": ")" + imageName(bones, i) +
                    R"(", "width": 8, "height": 8, "pX": 0, "pY": 0.5})";
    }
    return R"({"armature_data": [{"strVersion": "1.6", "version": 1.6, "name": ")" + name + R"(", "bone_data": [)" +
           boneData + R"(]}], "animation_data": [{"name": ")" + name +
           R"(", "mov_data": [{"name": "run", "dr": 60, "to": 0, "lp": true, "mov_bone_data": [)" + timelines +
           R"(]}]}], "texture_data": [)" + textures + R"(], "config_file_path": ["sheet.png"]})";
}

// The sheet's property list: 8 x 8 cells, one per bone's image, row by row.
std::string sheetPlist(int bones) {
    std::string frames;
    for (int i = 0; i < bones; ++i) {
        const int x = (i % (kSheetSide / kCell)) * kCell;
        const int y = (i / (kSheetSide / kCell)) * kCell;
        frames += "<key>" + imageName(bones, i) + ".png</key><dict><key>frame</key><string>{{" + std::to_string(x) +
                  "," + std::to_string(y) + "},{8,8}}</string><key>offset</key><string>{0,0}</string>"
                  "<key>rotated</key><false/><key>sourceSize</key><string>{8,8}</string></dict>";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
           "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict></plist>";
}

// A resource root with the exports of 10, 50 and 100 bones and their sheets, made once.
class Exports {
public:
    static Exports* get() {
        static auto* const exports = new Exports();
        return exports->_ready ? exports : nullptr;
    }

    static std::string path(int bones) { return "bench" + std::to_string(bones) + "/Bench.json"; }

private:
    Exports() {
        std::string pattern = (fs::temp_directory_path() / "kumo-armature-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        host::Image sheet;
        sheet.width = kSheetSide;
        sheet.height = kSheetSide;
        sheet.rgba.assign(static_cast<std::size_t>(kSheetSide * kSheetSide * 4), 0xFF);
        for (int bones : {10, 50, 100}) {
            const fs::path folder = fs::path(pattern) / ("bench" + std::to_string(bones));
            fs::create_directories(folder);
            std::ofstream(folder / "Bench.json") << armatureJson(bones);
            std::ofstream(folder / "sheet.plist") << sheetPlist(bones);
            if (!host::PngFile::write((folder / "sheet.png").string(), sheet)) {
                return;
            }
        }
        host::Paths::setResourceRoot(pattern);
        kumo::FileUtils::destroyInstance();
        _ready = true;
    }

    bool _ready = false;
};

bench::OffscreenTarget* armatureTarget() {
    static auto* const target = new bench::OffscreenTarget(kWidth, kHeight);
    if (!target->valid()) {
        return nullptr;
    }
    target->bind();
    return target;
}

void BM_ArmatureFrame(benchmark::State& state) {
    bench::OffscreenTarget* target = armatureTarget();
    if (target == nullptr || Exports::get() == nullptr) {
        state.SkipWithError("no headless GL context or no resource root");
        return;
    }
    const int bones = static_cast<int>(state.range(0));
    studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(Exports::path(bones));
    studio::Armature* armature = studio::Armature::create("Bench" + std::to_string(bones));
    if (armature == nullptr) {
        state.SkipWithError("the armature could not be made");
        return;
    }
    armature->retain();
    armature->getAnimation()->play("run");
    auto renderer = std::make_unique<kumo::Renderer>();
    renderer->initGLView();
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();

    const auto step = [armature] { armature->update(1.0f / 60.0f); };
    // Into the steady state: every display shown, every buffer grown.
    bench::FrameTimes warmUp;
    for (int i = 0; i < 120; ++i) {
        warmUp.run(step, armature, renderer.get());
    }

    bench::FrameTimes times;
    const std::uint64_t allocationsBefore = bench::allocationCount();
    for (auto _ : state) {
        times.run(step, armature, renderer.get());
    }
    const std::uint64_t allocations = bench::allocationCount() - allocationsBefore;
    times.report(state);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["draws"] = static_cast<double>(renderer->getDrawnBatches());
    state.counters["bones"] = bones;
    armature->release();
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
}

BENCHMARK(BM_ArmatureFrame)->Arg(10)->Arg(50)->Arg(100)->Unit(benchmark::kMicrosecond);

// Reading the export (JSON, its sheet's property list and image) and making the first
// armature, from empty caches each time.
void BM_ArmatureLoadAndCreate(benchmark::State& state) {
    bench::OffscreenTarget* target = armatureTarget();
    if (target == nullptr || Exports::get() == nullptr) {
        state.SkipWithError("no headless GL context or no resource root");
        return;
    }
    const int bones = static_cast<int>(state.range(0));
    const std::string path = Exports::path(bones);
    const std::string sheet = kumo::FileUtils::getInstance()->fullPathForFilename(
        "bench" + std::to_string(bones) + "/sheet.png");
    for (auto _ : state) {
        studio::ArmatureDataManager::destroyInstance();
        kumo::SpriteFrameCache::destroyInstance();
        kumo::Director::getInstance()->getTextureCache()->removeTextureForKey(sheet);
        studio::ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
        studio::Armature* armature = studio::Armature::create("Bench" + std::to_string(bones));
        benchmark::DoNotOptimize(armature);
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["bones"] = bones;
}

BENCHMARK(BM_ArmatureLoadAndCreate)->Arg(50)->Unit(benchmark::kMillisecond);

}  // namespace
