#include "bench/support/BenchGL.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventTouch.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/foundation/Touch.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/scene/nodes/Scene.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/ui/ImageView.h"
#include "kumo/ui/Layout.h"
#include "kumo/ui/RelativeLayoutParameter.h"
#include "kumo/ui/ScrollView.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Widgets against plain sprites, clipped scroll views while they scroll, touch dispatch to
// widget listeners, and relative layouts, on the headless GL in a 640x1136 window.

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr const char* kTextureKey = "ui-bench-texture";

/// A GL view over the benchmark's target: the viewport stays the target's, and the scissor
/// box maps points to its pixels.
class BenchGLView : public kumo::GLView {
public:
    static BenchGLView* create() {
        auto* view = new BenchGLView();
        view->setFrameSize(kWidth, kHeight);
        view->autorelease();
        return view;
    }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
    void pollEvents() override {}
    void setViewPortInPoints(float, float, float, float) override {}
};

/// The window-sized target with a stencil buffer (for stencil clipping), a white texture
/// and the director's renderer ready.
class UITarget : public bench::SpriteTarget {
public:
    UITarget() : SpriteTarget(kWidth, kHeight, 16, kTextureKey) { addStencil(); }
};

UITarget* sharedUITarget() {
    static auto* const target = new UITarget();
    return target->use() != nullptr ? target : nullptr;
}

/// An image widget of the white texture, 16 x 16 or nine-sliced to `size`.
kumo::ui::ImageView* image(const kumo::Vec2& position, bool scale9 = false, kumo::Size size = {}) {
    auto* view = kumo::ui::ImageView::create();
    view->setScale9Enabled(scale9);
    view->loadTexture(kTextureKey);
    if (scale9) {
        view->setContentSize(size);
    }
    view->setPosition(position);
    return view;
}

// 500 idle widgets against 500 plain sprites: the widget's own cost per visit.

void idleFrame(benchmark::State& state, bool widgets) {
    UITarget* target = sharedUITarget();
    if (target == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    kumo::Renderer* renderer = kumo::Director::getInstance()->getRenderer();
    kumo::Node* root = kumo::Node::create();
    root->retain();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        const kumo::Vec2 position(static_cast<float>((i * 37) % kWidth), static_cast<float>((i * 91) % kHeight));
        if (widgets) {
            root->addChild(image(position));
        } else {
            kumo::Sprite* sprite = kumo::Sprite::createWithTexture(target->texture());
            sprite->setPosition(position);
            root->addChild(sprite);
        }
    }
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();

    bench::FrameTimes times;
    for (auto _ : state) {
        times.run([] {}, root, renderer);
    }
    times.report(state);
    state.counters["draws"] = static_cast<double>(renderer->getDrawnBatches());
    root->release();
}

void BM_IdleWidgetsFrame(benchmark::State& state) { idleFrame(state, true); }
BENCHMARK(BM_IdleWidgetsFrame)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_PlainSpritesFrame(benchmark::State& state) { idleFrame(state, false); }
BENCHMARK(BM_PlainSpritesFrame)->Arg(500)->Unit(benchmark::kMicrosecond);

// Making N layouts that stay alive, as a loader does for a large screen: each takes a render
// queue for its group command, so the cost per layout must not grow with N (a linear fit).

void BM_LiveLayoutsMade(benchmark::State& state) {
    if (sharedUITarget() == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<kumo::ui::Layout*> layouts;
    layouts.reserve(count);
    for (auto _ : state) {
        for (std::size_t i = 0; i < count; ++i) {
            auto* layout = kumo::ui::Layout::create();
            layout->retain();
            layouts.push_back(layout);
        }
        state.PauseTiming();
        for (kumo::ui::Layout* layout : layouts) {
            layout->release();
        }
        layouts.clear();
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LiveLayoutsMade)
    ->RangeMultiplier(2)
    ->Range(2500, 20000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// A scroll view of 300 nine-sliced images, clipped by stencil or scissor, scrolled every
// frame.

void scrollingFrame(benchmark::State& state, kumo::ui::Layout::ClippingType clipping) {
    UITarget* target = sharedUITarget();
    if (target == nullptr) {
        state.SkipWithError("no headless GL context");
        return;
    }
    kumo::Director* director = kumo::Director::getInstance();
    // The scissor box is set through the director's GL view.
    director->setOpenGLView(BenchGLView::create());
    director->setProjection(kumo::Director::Projection::_2D);
    target->bind();
    kumo::Renderer* renderer = director->getRenderer();

    kumo::Node* root = kumo::Node::create();
    root->retain();
    auto* scroll = kumo::ui::ScrollView::create();
    scroll->setClippingType(clipping);
    scroll->setContentSize(kumo::Size(600, 1000));
    scroll->setPosition(kumo::Vec2(20, 60));
    const int count = static_cast<int>(state.range(0));
    scroll->setInnerContainerSize(kumo::Size(600, static_cast<float>(count) * 40.0f));
    for (int i = 0; i < count; ++i) {
        scroll->addChild(image(kumo::Vec2(300, 20.0f + 40.0f * static_cast<float>(i)), true, kumo::Size(560, 36)));
    }
    root->addChild(scroll);
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();

    bench::FrameTimes times;
    float step = -8.0f;
    for (auto _ : state) {
        times.run(
            [&] {
                if (!scroll->scrollChildren(0.0f, step)) {
                    step = -step;
                }
            },
            root, renderer);
    }
    times.report(state);
    state.counters["draws"] = static_cast<double>(renderer->getDrawnBatches());
    root->release();
    director->setOpenGLView(nullptr);
}

void BM_StencilScrollViewFrame(benchmark::State& state) {
    scrollingFrame(state, kumo::ui::Layout::ClippingType::STENCIL);
}
BENCHMARK(BM_StencilScrollViewFrame)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_ScissorScrollViewFrame(benchmark::State& state) {
    scrollingFrame(state, kumo::ui::Layout::ClippingType::SCISSOR);
}
BENCHMARK(BM_ScissorScrollViewFrame)->Arg(300)->Unit(benchmark::kMillisecond);

// One finger going past the listeners of 300 touchable widgets of a running scene (it hits
// none, so every widget is asked); with `resort`, one widget changes its z order first.

void widgetTouchDispatch(benchmark::State& state, bool resort) {
    kumo::Director* director = kumo::Director::getInstance();
    kumo::Scene* scene = kumo::Scene::create();
    const int count = static_cast<int>(state.range(0));
    std::vector<kumo::ui::Widget*> widgets;
    for (int i = 0; i < count; ++i) {
        auto* widget = kumo::ui::Widget::create();
        widget->setContentSize(kumo::Size(40, 20));
        widget->setPosition(kumo::Vec2(static_cast<float>((i * 37) % 600) + 20, static_cast<float>((i * 53) % 1000) + 60));
        widget->setTouchEnabled(true);
        scene->addChild(widget);
        widgets.push_back(widget);
    }
    bench::runScene(scene);
    if (director->getRunningScene() != scene) {
        state.SkipWithError("the scene did not start");
        return;
    }
    auto* touch = new kumo::Touch();
    touch->setTouchInfo(0, 1.0f, 1.0f);  // far from every widget
    kumo::EventDispatcher* dispatcher = director->getEventDispatcher();
    dispatcher->setEnabled(true);  // a director without a GL view dispatches nothing
    int z = 0;
    for (auto _ : state) {
        if (resort) {
            widgets[0]->setLocalZOrder(++z % 2);
        }
        kumo::EventTouch event;
        event.setEventCode(kumo::EventTouch::EventCode::BEGAN);
        event.addTouch(touch);
        dispatcher->dispatchEvent(&event);
    }
    state.SetItemsProcessed(state.iterations() * count);
    touch->release();
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_WidgetTouchDispatch(benchmark::State& state) { widgetTouchDispatch(state, false); }
BENCHMARK(BM_WidgetTouchDispatch)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_WidgetTouchDispatchAfterZChange(benchmark::State& state) { widgetTouchDispatch(state, true); }
BENCHMARK(BM_WidgetTouchDispatchAfterZChange)->Arg(300)->Unit(benchmark::kMicrosecond);

// A relative layout placing N children, each against the parent or the one before it.

void BM_RelativeLayout(benchmark::State& state) {
    using Align = kumo::ui::RelativeLayoutParameter::RelativeAlign;
    auto* layout = kumo::ui::Layout::create();
    layout->retain();
    layout->setLayoutType(kumo::ui::Layout::Type::RELATIVE);
    layout->setContentSize(kumo::Size(640, 1136));
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        auto* child = kumo::ui::Widget::create();
        child->setContentSize(kumo::Size(20, 10));
        auto* parameter = kumo::ui::RelativeLayoutParameter::create();
        parameter->setRelativeName("w" + std::to_string(i));
        if (i % 10 == 0) {
            parameter->setAlign(Align::PARENT_TOP_LEFT);
        } else {
            parameter->setAlign(i % 2 == 0 ? Align::LOCATION_BELOW_CENTER : Align::LOCATION_RIGHT_OF_TOPALIGN);
            parameter->setRelativeToWidgetName("w" + std::to_string(i - 1));
        }
        parameter->setMargin(kumo::ui::Margin(1, 1, 1, 1));
        child->setLayoutParameter(parameter);
        layout->addChild(child);
    }
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();

    for (auto _ : state) {
        layout->requestDoLayout();
        layout->doLayout();
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.SetItemsProcessed(state.iterations() * count);
    layout->release();
}
BENCHMARK(BM_RelativeLayout)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
