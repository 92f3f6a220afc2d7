#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Mat4.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Size.h"
#include "kumo/graphics/GLStateCache.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/GLES.h"
#include "kumo/platform/host/GLContext.h"
#include "bench/support/BenchGL.h"
#include "kumo/scene/text/FontAtlasCache.h"
#include "kumo/scene/text/Label.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

// Labels on the headless GL, in a 640 x 1136 window drawn into an offscreen target:
// - a 200-character Japanese label wrapped at 600 points, created and laid out with no atlas
//   cached (every glyph rendered by FreeType and uploaded) and with its atlas already cached;
// - a score counter whose text changes 20 times a second, drawn every frame for 1,000 frames
//   at 60 frames a second (one benchmark iteration is the whole run).

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
const char* const kJapaneseFont = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";

class LabelStage {
public:
    static LabelStage* get() {
        static LabelStage* stage = new LabelStage();
        if (!stage->_ready) {
            return nullptr;
        }
        stage->_target.bind();
        return stage;
    }

private:
    LabelStage() : _target(kWidth, kHeight) {
        if (!std::filesystem::exists(kJapaneseFont) || !_target.valid()) {
            return;
        }
        kumo::Director::getInstance()->getRenderer()->initGLView();
        _ready = true;
    }

    bench::OffscreenTarget _target;
    bool _ready = false;
};

/// 200 characters of Japanese prose (kanji, kana and punctuation; about 90 distinct).
std::string japaneseText() {
    const std::string sentences[] = {
        "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。",
        "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。",
        "吾輩はここで始めて人間というものを見た。"
        "しかもあとで聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。",
        "この書生というのは時々我々を捕えて煮て食うという話である。",
    };
    std::string text;
    int characters = 0;
    for (int round = 0; characters < 200; ++round) {
        const std::string& sentence = sentences[round % 4];
        for (std::size_t i = 0; i < sentence.size() && characters < 200;) {
            // Whole UTF-8 sequences only.
            const auto lead = static_cast<unsigned char>(sentence[i]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            text.append(sentence, i, length);
            i += length;
            ++characters;
        }
    }
    return text;
}

kumo::Label* japaneseLabel(const std::string& text) {
    kumo::Label* label = kumo::Label::createWithTTF(text, kJapaneseFont, 24, kumo::Size(600, 0));
    if (label != nullptr) {
        label->getContentSize();  // the layout is built on first use
    }
    return label;
}

// Argument: 1 keeps a label of the same font alive, so the atlas stays cached.
void BM_LabelJapaneseCreate(benchmark::State& state) {
    if (LabelStage::get() == nullptr) {
        state.SkipWithError("no headless GL context or no Noto CJK font");
        return;
    }
    const bool warm = state.range(0) != 0;
    const std::string text = japaneseText();
    kumo::Label* keeper = nullptr;
    if (warm) {
        keeper = japaneseLabel(text);
        if (keeper == nullptr) {
            state.SkipWithError("the label cannot be created");
            return;
        }
        keeper->retain();
    }
    for (auto _ : state) {
        kumo::Label* label = japaneseLabel(text);
        if (label == nullptr) {
            state.SkipWithError("the label cannot be created");
            break;
        }
        benchmark::DoNotOptimize(label->getLetterCount());
        // Cold runs drop the atlas with the label.
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    if (keeper != nullptr) {
        keeper->release();
    }
    state.SetLabel(warm ? "atlas cached" : "atlas built");
}

BENCHMARK(BM_LabelJapaneseCreate)->ArgName("warm")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

using Clock = std::chrono::steady_clock;

void BM_LabelCounterFrames(benchmark::State& state) {
    LabelStage* stage = LabelStage::get();
    if (stage == nullptr) {
        state.SkipWithError("no headless GL context or no Noto CJK font");
        return;
    }
    constexpr int kFrames = 1000;
    constexpr int kFramesPerUpdate = 3;  // 20 updates a second at 60 frames a second
    kumo::Renderer* renderer = kumo::Director::getInstance()->getRenderer();
    kumo::Label* label = kumo::Label::createWithTTF("0", kJapaneseFont, 32);
    if (label == nullptr) {
        state.SkipWithError("the label cannot be created");
        return;
    }
    label->retain();
    label->setPosition(kumo::Vec2(320, 1000));
    // Every glyph the counter shows is rendered once before timing: the frames measure the
    // steady state, not the first appearance of each digit.
    label->setString("スコア 0123456789 匹");
    label->visit(renderer, kumo::Mat4::IDENTITY, 0);
    renderer->render();

    double totalFrames = 0;
    double worstFrame = 0;
    long long score = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            const auto start = Clock::now();
            if (frame % kFramesPerUpdate == 0) {
                score += 1234567;
                label->setString("スコア " + std::to_string(score) + " 匹");
            }
            label->visit(renderer, kumo::Mat4::IDENTITY, 0);
            renderer->render();
            const double spent = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
            totalFrames += spent;
            worstFrame = std::max(worstFrame, spent);
        }
        glFinish();
    }
    state.counters["frame_us"] = benchmark::Counter(totalFrames / kFrames, benchmark::Counter::kAvgIterations);
    state.counters["worst_frame_us"] = worstFrame;
    state.SetLabel("1,000 frames, 20 updates a second");
    label->release();
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
}

BENCHMARK(BM_LabelCounterFrames)->Unit(benchmark::kMillisecond);

}  // namespace
