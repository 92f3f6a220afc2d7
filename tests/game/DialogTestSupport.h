#pragma once
// What the dialog and tutorial tests share: the generated bundle, a fresh store, a running
// director on a virtual clock with a 640 x 1136 window, a scene layer of the game with its
// dialog state open to the tests, touches entered as the platform view does, and the
// sounds the game plays read from its log.

#include "game/GameFixture.h"
#include "ui/UITestSupport.h"

#include "Classes/rules/GameState.h"
#include "Classes/screens/Common.h"
#include "Classes/services/Sound.h"

#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/scene/text/Label.h"
#include "kumo/studio/reader/GUIReader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace gametest {

/// A scene layer of the game whose dialog state the tests read and set.
class DialogLayer : public Common {
public:
    static DialogLayer* create() {
        auto* layer = new DialogLayer();
        if (!layer->init()) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        return layer;
    }

    using Common::dialogCloseButton;
    using Common::dialogImage;
    using Common::dialogLabelImage;
    using Common::dialogNoButton;
    using Common::dialogOpen;
    using Common::dialogRoot;
    using Common::dialogYesButton;
    using Common::homeButton;
    using Common::recordButton;
    using Common::releasingClass;
    using Common::savedBgmId;
    using Common::screenList;
    using Common::selectedChargeId;
    using Common::settings;
    using Common::sharePending;
    using Common::shopButton;
    using Common::classButton;
    using Common::square;
    using Common::tapCloseBlocked;
    using Common::tapDialogRoot;
    using Common::tapDialogShown;
    using Common::tapListener;
    using Common::tutorialStep;
};

class DialogTest : public GameFixture {
protected:
    static constexpr float kWidth = 640;
    static constexpr float kHeight = 1136;

    void SetUp() override {
        GameFixture::SetUp();
        setUpBannerStandIn();
        ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
        purgeDirector();
        kumo::Configuration::getInstance()->gatherGPUInfo();
        kumo::SpriteFrameCache::destroyInstance();
        target = std::make_unique<kumo::test::StencilTarget>(64, 114);
        director = kumo::Director::getInstance();
        view = kumo::test::OffscreenGLView::create(kWidth, kHeight);
        director->setOpenGLView(view);
        director->setProjection(kumo::Director::Projection::_2D);
        for (const char* sheet : {"studio/classes/class_dialog.plist", "studio/classes/class_icon.plist",
                                  "studio/classes/classes.plist", "studio/item/item_dialog.plist", "studio/item/item_icon.plist",
                                  "studio/common/common.plist", "studio/common/dialog.plist", "studio/common/head_foot.plist",
                                  "studio/common/howto.plist", "studio/common/reward_dialog.plist", "studio/stage/stage.plist",
                                  "studio/stage/shop.plist", "studio/stage/record.plist"}) {
            kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
        }
        // A story-like screen: no header, no raids, no interstitial; the music is on already.
        GameState::getInstance()->currentTab = 5;
        store()->setIntegerForKey("play_bgm_id", 1);
        scene = kumo::Scene::create();
        layer = DialogLayer::create();
        ASSERT_NE(layer, nullptr);
        scene->addChild(layer);
        director->runWithScene(scene);
        for (int frame = 0; frame < 5 && !scene->isRunning(); ++frame) {
            tick();
        }
        ASSERT_TRUE(scene->isRunning());
    }

    void TearDown() override {
        layer = nullptr;
        purgeDirector();
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        kumo::SpriteFrameCache::destroyInstance();
        target.reset();
        kumo::test::releaseSharedProgramStates();
        GameState::getInstance()->currentTab = 0;
        GameFixture::TearDown();
    }

    static void purgeDirector() {
        if (kumo::Director* existing = kumo::Director::getInstanceIfCreated()) {
            existing->end();
            existing->mainLoop();
        }
    }

    void tick() {
        clockScope.clock().advanceFraction(1, 60);
        director->mainLoop();
    }
    /// Frames for at least `seconds`.
    void wait(float seconds) {
        for (int frames = static_cast<int>(seconds * 60.0f + 0.999f); frames > 0; --frames) {
            tick();
        }
    }

    /// A tap in window points (origin bottom-left), down and up in one frame.
    void tap(float x, float y) {
        touch(&kumo::GLViewProtocol::handleTouchesBegin, x, y);
        touch(&kumo::GLViewProtocol::handleTouchesEnd, x, y);
    }
    /// A tap on the middle of a node.
    void tapOn(kumo::Node* node) {
        ASSERT_NE(node, nullptr);
        const kumo::Size size = node->getContentSize();
        const kumo::Vec2 at = node->convertToWorldSpace(kumo::Vec2(size.width / 2, size.height / 2));
        tap(at.x, at.y);
    }

    /// What the game logged meanwhile: start with `listen`, read with `heard`.
    void listen() { ::testing::internal::CaptureStdout(); }
    std::string heard() { return ::testing::internal::GetCapturedStdout(); }
    /// How often the log shows sound `id` starting.
    static int timesPlayed(const std::string& log, int id) {
        const std::string line = "play:" + Sound::resolveSoundPath(Sound::fileOf(id).c_str()) + "\n";
        int count = 0;
        for (std::size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) {
            ++count;
        }
        return count;
    }

    /// The layer's children with the dialog tag.
    int dialogsOnLayer(int tag = Common::kDialogTag) const {
        int count = 0;
        for (kumo::Node* child : layer->getChildren()) {
            count += child->getTag() == tag ? 1 : 0;
        }
        return count;
    }

    host::VirtualClockScope clockScope{1'704'067'200'000'000'000};
    std::unique_ptr<kumo::test::StencilTarget> target;
    kumo::Director* director = nullptr;
    kumo::test::OffscreenGLView* view = nullptr;
    kumo::Scene* scene = nullptr;
    DialogLayer* layer = nullptr;

private:
    void touch(void (kumo::GLViewProtocol::*entry)(int, intptr_t[], float[], float[]), float x, float y) {
        intptr_t ids[] = {1};
        float xs[] = {x};
        float ys[] = {kHeight - y};
        (view->*entry)(1, ids, xs, ys);
    }
};

/// The labels of a node, in the order they were added.
inline std::vector<kumo::Label*> labelsOf(kumo::Node* node) {
    std::vector<kumo::Label*> labels;
    for (kumo::Node* child : node->getChildren()) {
        if (auto* label = dynamic_cast<kumo::Label*>(child)) {
            labels.push_back(label);
        }
    }
    return labels;
}

}  // namespace gametest
