#include "Classes/screens/home/MainScene.h"

#include "Classes/rules/Economy.h"
#include "Classes/rules/GameState.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/Raids.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/SceneFactory.h"
#include "Classes/services/OutsideServices.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/actions/CallFunc.h"
#include "kumo/scene/actions/FadeOut.h"
#include "kumo/scene/actions/MoveBy.h"
#include "kumo/scene/actions/Sequence.h"
#include "kumo/scene/actions/Spawn.h"
#include "kumo/scene/text/Label.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/ScrollView.h"

#include <string>

namespace {

constexpr float kDesignHeight = 1136;
constexpr int kDoorSound = 26;
constexpr int kTapSound = 21;
constexpr int kTutorialRaidTaps = 10;
constexpr int kHighestTapLevel = 4;
// The dark brown of the game font's edge.
const kumo::Color4B kYieldEdge(92, 58, 44, 255);

kumo::SEL_SCHEDULE selector(void (MainScene::*member)(float)) { return static_cast<kumo::SEL_SCHEDULE>(member); }

kumo::ui::Widget* loadLayout(const char* file) {
    kumo::ui::Widget* widget = studio::GUIReader::getInstance()->widgetFromJsonFile(file);
    if (widget == nullptr) {
        kumo::log("cannot load %s", file);
    }
    return widget;
}

}  // namespace

kumo::Scene* MainScene::createScene() { return SceneFactory::createScene<MainScene>(); }

MainScene* MainScene::create() { return SceneFactory::createLayer<MainScene>(); }

bool MainScene::init() {
    if (!Layer::init()) {
        return false;
    }
    createTabBar(kTabHome);
    const kumo::Size window = kumo::Director::getInstance()->getWinSize();
    // The banner's height is kept free only while a banner shows.
    const float banner = bannerAllowance();

    kumo::ui::ScrollView* field = kumo::ui::ScrollView::create();
    field->setTouchEnabled(true);
    field->setBackGroundColorType(kumo::ui::Layout::BackGroundColorType::SOLID);
    field->setBackGroundColor(kumo::Color3B(0, 0, 255));
    field->setBackGroundColorOpacity(150);
    field->setContentSize(kumo::Size(window.width, window.height - banner));
    field->setInnerContainerSize(kumo::Size(window.width, kFieldHeight - banner));
    screenList = field;

    square = loadLayout("studio/MainSquare.json");
    if (square == nullptr) {
        return false;
    }
    // The square sits at the top of the inner container, as the lines below it do.
    square->setAnchorPoint(kumo::Vec2(0, 1));
    square->setPositionY(kFieldHeight - banner);
    field->addChild(square, 10);
    const float squareHeight = square->getContentSize().height;

    for (int i = 0; i < kClassCount; ++i) {
        kumo::ui::Widget* line = loadLayout("studio/MainClassLine.json");
        if (line == nullptr) {
            return false;
        }
        line->setAnchorPoint(kumo::Vec2(0, 1));
        line->setPositionY(kFieldHeight - squareHeight - static_cast<float>(i) * line->getContentSize().height -
                           (kDesignHeight - window.height));
        line->setName(SaveData::numberedKey("imgClass%02d", i + 1));
        field->addChild(line);
    }

    if (kumo::Node* place = square->getChildByName("imgSquare")) {
        doorButton = dynamic_cast<kumo::ui::Button*>(place->getChildByName("btnDoor"));
        helpButton = dynamic_cast<kumo::ui::Button*>(place->getChildByName("btnHelp"));
    }
    standButtonsInSquare();
    alignTopLeft(field);
    addChild(field, kPageOrder, kPageTag);

    const bool tutorialEnd = userDefault->getBoolForKey("tutorial_end", false);
    setClassBtnEvent();
    if (tutorialEnd) {
        setSquareChara();
    }
    showDoorLevel(userDefault->getIntegerForKey("fecundity_level", 1));
    if (tutorialEnd) {
        armRaidOnEntry();
        schedule(selector(&MainScene::takeUpReturn), 0.05f);
    }
    if (userDefault->getBoolForKey("boss_battle", false)) {
        showBossChara();
    }
    return true;
}

void MainScene::onEnterTransitionDidFinish() {
    Common::onEnterTransitionDidFinish();
    if (!userDefault->getBoolForKey("tutorial_end", false)) {
        userDefault->setStringForKey("current_count", "150");
        userDefault->setStringForKey("total_count", "150");
        userDefault->flush();
        createTutorialDialog(1);
    }
    if (helpButton != nullptr) {
        helpButton->addTouchEventListener(
            [this](kumo::Ref* sender, kumo::ui::Widget::TouchEventType type) { onHelpTouched(sender, type); });
    }
    if (doorButton != nullptr) {
        doorButton->addTouchEventListener(
            [this](kumo::Ref* sender, kumo::ui::Widget::TouchEventType type) { onDoorTouched(sender, type); });
    }
    GameState* state = GameState::getInstance();
    if (state->endingReturn) {
        createTutorialDialog(10);
        state->endingReturn = false;
        trackEvent("RESULT", "END", "エンディング", 0);
    }
}

kumo::ui::Widget* MainScene::getClassLine(int n) const {
    kumo::Node* line = screenList != nullptr ? screenList->getChildByName(SaveData::numberedKey("imgClass%02d", n)) : nullptr;
    return line != nullptr ? dynamic_cast<kumo::ui::Widget*>(line->getChildByName("imgClass")) : nullptr;
}

void MainScene::showDoorLevel(int level) {
    if (doorButton == nullptr) {
        return;
    }
    const std::string frame = level > kHighestTapLevel ? SaveData::numberedKey("mein_upitem%02d_a.png", level - 4)
                                                        : SaveData::numberedKey("mein_upitem%02d.png", level);
    doorButton->loadTextureNormal(frame, kumo::ui::Widget::TextureResType::PLIST);
}

void MainScene::onDoorTouched(kumo::Ref* /*sender*/, kumo::ui::Widget::TouchEventType type) {
    // Any touch on the door brings the square back into view.
    if (screenList != nullptr) {
        screenList->jumpToTop();
    }
    if (type != kumo::ui::Widget::TouchEventType::ENDED) {
        return;
    }
    const bool tutorialEnd = userDefault->getBoolForKey("tutorial_end", false);
    if (!tutorialEnd && tutorialStep < 3) {
        return;
    }
    Sound::playSe(kDoorSound);
    const int level = userDefault->getIntegerForKey("fecundity_level", 1);
    const long long yield = GameTables::decimal(settings, {"production", std::to_string(level), "value"});
    for (const char* key : {"current_count", "tap_fecundity_count", "total_count"}) {
        SaveData::writeDecimalInteger(key, Economy::addSaturating(SaveData::readDecimalInteger(key), yield));
    }
    const long long taps = Economy::addSaturating(SaveData::readDecimalInteger("tap_count"), 1);
    SaveData::writeDecimalInteger("tap_count", taps);
    userDefault->flush();

    if (taps == kTutorialRaidTaps && !tutorialEnd) {
        createTutorialDialog(4);
        if (square != nullptr) {
            square->removeChildByTag(kArrowTag, true);
        }
        addItem(0);
    }
    raiseProductionLevel(taps);
    floatYield(yield);
    addSquareChara();
}

void MainScene::standButtonsInSquare() {
    if (square == nullptr) {
        return;
    }
    // In the square's picture both would lie under every cat. Among the cats, the door is
    // drawn at the depth of its foot: cats further back pass behind it, cats in front
    // before it. The help button is in front of them all.
    auto moveIn = [this](kumo::ui::Button* button, int order) {
        kumo::Node* parent = button != nullptr ? button->getParent() : nullptr;
        if (parent == nullptr || parent == square) {
            return;
        }
        const kumo::Vec2 at = square->convertToNodeSpace(parent->convertToWorldSpace(button->getPosition()));
        button->retain();
        button->removeFromParentAndCleanup(false);
        button->setPosition(at);
        square->addChild(button, order);
        button->release();
    };
    moveIn(helpButton, kHelpOrder);
    if (doorButton != nullptr) {
        moveIn(doorButton, 0);
        const int foot = static_cast<int>(doorButton->getBoundingBox().getMinY());
        doorButton->setLocalZOrder(kFrontCatOrder - foot);
    }
}

void MainScene::raiseProductionLevel(long long taps) {
    // Taps reach levels 2 to 4; the higher ones are bought on the class screen.
    if (userDefault->getIntegerForKey("fecundity_level", 0) > 3) {
        return;
    }
    for (int level = 2; level <= kHighestTapLevel; ++level) {
        if (taps == GameTables::integer(settings, {"production", std::to_string(level), "unlock"})) {
            setProductionLevel(level);
            showDoorLevel(level);
            return;
        }
    }
}

void MainScene::floatYield(long long yield) {
    if (doorButton == nullptr || square == nullptr) {
        return;
    }
    kumo::Label* label = createLabel("+" + formatNumber(yield, ""), kFont, 30);
    if (label == nullptr) {
        return;
    }
    label->setHorizontalAlignment(kumo::TextHAlignment::CENTER);
    // The font's own light glyphs with their dark edge, thickened by a dark shadow: read
    // over dark cats and light ones alike (a dark tint would merge glyphs and edge into one).
    label->setColor(kumo::Color3B::WHITE);
    label->enableShadow(kYieldEdge, kumo::Size(2, -2));
    // The new cat comes out of the door's middle: the label rises over the square's cats,
    // not inside the door under them.
    const kumo::Vec2 start = square->convertToNodeSpace(
        doorButton->convertToWorldSpace(kumo::Vec2(doorButton->getContentSize().width * 0.5f + 10, 80)));
    label->setPosition(start);
    // Quick taps would pile their labels into one smear: the labels still rising close
    // above the new one are pushed up, each one line clear of the one below it.
    const float line = label->getBoundingBox().size.height;
    float clear = start.y + line;
    const auto& children = square->getChildren();
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        kumo::Node* risen = *it;
        if (risen->getTag() != kYieldLabelTag) {
            continue;
        }
        if (risen->getPositionY() < clear) {
            risen->setPositionY(clear);
        }
        clear = risen->getPositionY() + line;
    }
    square->addChild(label, kYieldLabelOrder, kYieldLabelTag);
    kumo::Node* place = square;
    // Labels share the tag: each finished one removes the oldest, so they go in order.
    auto rise = kumo::Sequence::create(kumo::MoveBy::create(3.0f, kumo::Vec2(0, 80)), kumo::CallFunc::create([place] {
                                           place->removeChildByTag(kYieldLabelTag, true);
                                       }),
                                       nullptr);
    label->runAction(kumo::Spawn::createWithTwoActions(rise, kumo::FadeOut::create(3.0f)));
}

void MainScene::onHelpTouched(kumo::Ref* /*sender*/, kumo::ui::Widget::TouchEventType type) {
    if (type != kumo::ui::Widget::TouchEventType::ENDED || !userDefault->getBoolForKey("tutorial_end", false)) {
        return;
    }
    Sound::playSe(kTapSound);
    createHelpDialog();
}

void MainScene::armRaidOnEntry() {
    if (userDefault->getBoolForKey("enemy_delete", false)) {
        return;
    }
    if (SaveData::readTime("raid_schedule") == 0) {
        Raids::scheduleAfterReturn();
        scheduleOnce(selector(&MainScene::addItem), Raids::kInterval);
        kumo::log("初回！敵襲撃まで:%d秒", Raids::kInterval);
    } else if (userDefault->getBoolForKey("raid_now", false)) {
        addItem(0);
        kumo::log("敵襲撃中");
    } else {
        const double remaining = Raids::armNext();
        scheduleOnce(selector(&MainScene::addItem), static_cast<float>(remaining));
        kumo::log("敵襲撃まで:%d秒", static_cast<int>(remaining));
    }
}

void MainScene::takeUpReturn(float /*dt*/) {
    if (!userDefault->getBoolForKey("will_enter_foreground", false)) {
        return;
    }
    // The time away has settled the raids meanwhile: what this screen had armed or shown
    // before is void, and the schedule as it now stands is taken up as on entering.
    unschedule(selector(&MainScene::addItem));
    unschedule(selector(&MainScene::loseRaid));
    if (square != nullptr) {
        square->removeChildByTag(kTreasureBoxTag, true);
    }
    armRaidOnEntry();
    userDefault->setBoolForKey("will_enter_foreground", false);
    userDefault->flush();
}
