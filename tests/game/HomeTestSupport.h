#pragma once
// What the home-screen tests share: the home screen with its protected state open to the
// tests, entered as the footer does, taps on its nodes where they show, and texts looked
// up in the running scene.

#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/SceneFactory.h"
#include "Classes/screens/home/MainScene.h"
#include "game/ScreenTestSupport.h"
#include "kumo/scene/draw/ProgressTimer.h"
#include "kumo/scene/text/Label.h"

#include <string>

namespace gametest {

class TestHome : public MainScene {
public:
    static TestHome* create() { return SceneFactory::createLayer<TestHome>(); }

    using Common::bossGauge;
    using Common::dialogOpen;
    using Common::dialogRoot;
    using Common::raidBoxGauge;
    using Common::releasingClass;
    using Common::settings;
    using Common::tutorialStep;
};

class HomeTest : public ScreenTest {
protected:
    /// The home screen, built and shown as the footer does.
    TestHome* enterHome() {
        GameState::getInstance()->currentTab = Common::kTabHome;
        kumo::Scene* scene = SceneFactory::createScene<TestHome>();
        EXPECT_NE(scene, nullptr);
        if (scene == nullptr) {
            return nullptr;
        }
        if (director->getRunningScene() == nullptr) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        frames(2);
        return dynamic_cast<TestHome*>(scene->getChildren().front());
    }

    /// A tap on the middle of a node, which must show inside the window.
    void tapNode(kumo::Node* node) {
        ASSERT_NE(node, nullptr);
        const kumo::Size size = node->getContentSize();
        const kumo::Vec2 centre = node->convertToWorldSpace(kumo::Vec2(size.width / 2, size.height / 2));
        ASSERT_TRUE(centre.x > 0 && centre.x < kWidth && centre.y > 0 && centre.y < kHeight)
            << centre.x << "," << centre.y;
        tap(centre.x, centre.y);
    }

    /// Whether a label in the tree under `root` shows exactly `text`.
    static bool showsText(kumo::Node* root, const std::string& text) {
        if (root == nullptr) {
            return false;
        }
        if (auto* label = dynamic_cast<kumo::Label*>(root); label != nullptr && label->getString() == text) {
            return true;
        }
        for (kumo::Node* child : root->getChildren()) {
            if (showsText(child, text)) {
                return true;
            }
        }
        return false;
    }

    bool sceneShows(const std::string& text) { return showsText(director->getRunningScene(), text); }

    std::string table(std::initializer_list<const char*> path) {
        kumo::ValueMap tables;
        Common::loadSettings(tables);
        std::vector<std::string> keys(path.begin(), path.end());
        const kumo::Value* value = nullptr;
        const kumo::ValueMap* map = &tables;
        for (const std::string& key : keys) {
            value = &map->at(key);
            if (value->getType() == kumo::Value::Type::MAP) {
                map = &value->asValueMap();
            }
        }
        return value->asString();
    }

    int intKey(const std::string& key, int fallback = 0) { return store()->getIntegerForKey(key.c_str(), fallback); }
    int classCount(int n) { return intKey(SaveData::numberedKey("class%02d_count", n)); }
    void setClassCount(int n, int count) {
        store()->setIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), count);
    }
    /// The cats walking on class n's line.
    int lineCats(MainScene* home, int n) {
        int cats = 0;
        for (kumo::Node* child : home->getClassLine(n)->getChildren()) {
            cats += child->getTag() >= MainScene::kFirstCatTag ? 1 : 0;
        }
        return cats;
    }
    int squareCats(MainScene* home) {
        int cats = 0;
        for (kumo::Node* child : home->getSquare()->getChildren()) {
            cats += MainScene::isCatTag(child->getTag()) ? 1 : 0;
        }
        return cats;
    }
    kumo::Node* box(MainScene* home) { return home->getSquare()->getChildByTag(Common::kTreasureBoxTag); }
};

}  // namespace gametest
