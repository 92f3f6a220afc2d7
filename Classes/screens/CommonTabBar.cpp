/*
 * Builds the footer with its four tab buttons, moves between the tab screens and keeps the badges
 * that call attention to a tab. initTabScreen is the way in: it builds the footer, then the page
 * above it. A tap goes through switchToTab, which writes the new tab to the game state before the
 * scene is made, because Common's constructor reads it there. Badge flags live in the user
 * defaults, so a badge set on one screen is drawn again by the next.
 */
#include "Classes/screens/Common.h"

#include "Classes/rules/GameState.h"
#include "Classes/screens/LoadingScene.h"
#include "Classes/screens/classes/ClassScene.h"
#include "Classes/screens/home/MainScene.h"
#include "Classes/screens/record/RecordScene.h"
#include "Classes/screens/shop/ShopScene.h"
#include "Classes/services/OutsideServices.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/GLView.h"
#include "kumo/scene/nodes/Scene.h"
#include "kumo/scene/nodes/TransitionFade.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/ImageView.h"
#include "kumo/ui/Layout.h"
#include "kumo/ui/ScrollView.h"

#include <string>

namespace {

// This table and the three below are indexed by tab - 1, so they must keep the order of the tab
// constants: the shop, tab 3, is entry 2.
constexpr const char* kBadgeKeys[] = {"tab_batch_home", "tab_batch_class", "tab_batch_shop", "tab_batch_record"};
constexpr const char* kButtonNames[] = {"btnHome", "btnChara", "btnShop", "btnRecord"};
// Each tab's picture (a child of its button) and its frame; the greyed frame is the same
// name with "_disabled".
constexpr const char* kPictureNames[] = {"imgHome", "imgChara", "imgShop", "imgRecord"};
constexpr const char* kPictureFrames[] = {"tab_icon_home", "tab_icon_class", "tab_icon_shop", "tab_icon_record"};
// Badges carry a tag of their own so that removing one leaves the button's other children.
constexpr int kBadgeTag = 2030;
constexpr float kFooterHeight = 150;
constexpr float kBannerHeight = 100;
constexpr int kTapSound = 21;

// Guards the tables above: the loading scene (0) and the story (5) would index entries -1 and 4,
// both outside them.
bool isTab(int tab) { return tab >= Common::kTabHome && tab <= Common::kTabRecord; }

kumo::Sprite* createBadge() {
    kumo::Sprite* badge = kumo::Sprite::createWithSpriteFrameName("batch.png");
    if (badge != nullptr) {
        // The position is in the button's own coordinates, as the badge becomes its child.
        badge->setAnchorPoint(kumo::Vec2(0.5f, 0.5f));
        badge->setPosition(92, 65);
    }
    return badge;
}

kumo::Scene* createTabScene(int tab) {
    switch (tab) {
        case Common::kTabClass: return ClassScene::createScene();
        case Common::kTabShop: return ShopScene::createScene();
        case Common::kTabRecord: return RecordScene::createScene();
        // Home arrives here as well, since it is entered through the loading scene.
        default: return LoadingScene::createScene();
    }
}

}  // namespace

kumo::ui::Button* Common::getTabButton(int tab) const {
    switch (tab) {
        case kTabHome: return homeButton;
        case kTabClass: return classButton;
        case kTabShop: return shopButton;
        case kTabRecord: return recordButton;
        default: return nullptr;
    }
}

bool Common::isBannerShown() {
    // As the banner itself decides (see showBanner): ads on, a network for it, and a client
    // that can show it. A banner that cannot show keeps no strip free under the footer.
    return !kumo::UserDefault::getInstance()->getBoolForKey("ad_delete", false) && canShowBanner();
}

// Reads the height that createTabBar saved, so the footer has to be built first.
float Common::bannerAllowance() {
    return isBannerShown() ? static_cast<float>(kumo::UserDefault::getInstance()->getIntegerForKey("banner_height", 0))
                           : 0.0f;
}

void Common::createTabBar(int currentTab) {
    kumo::Director* director = kumo::Director::getInstance();
    const kumo::Size window = director->getWinSize();
    kumo::ui::Layout* backdrop = kumo::ui::Layout::create();
    backdrop->setBackGroundColorType(kumo::ui::Layout::BackGroundColorType::SOLID);
    backdrop->setBackGroundColor(kumo::Color3B::BLACK);
    // The backdrop lies at order 9, above the page at 5 and under the footer at 10. Being
    // touchable, it catches taps that miss the buttons before they reach the page.
    backdrop->setTouchEnabled(true);
    backdrop->setContentSize(kumo::Size(window.width, kFooterHeight));
    backdrop->setAnchorPoint(kumo::Vec2(0, 0));
    backdrop->setPosition(0, 0);
    addChild(backdrop, 9, kFooterBackdropTag);

    footer = studio::GUIReader::getInstance()->widgetFromJsonFile("studio/Footer.json");
    // With no footer the tab buttons stay null, and the code that uses them skips null buttons.
    if (footer == nullptr) {
        return;
    }
    addChild(footer, kHeaderOrder, kFooterTag);
    footer->setAnchorPoint(kumo::Vec2(0, 0));

    const float scale = director->getOpenGLView() != nullptr ? director->getOpenGLView()->getScaleY() : 1.0f;
    kumo::log("Android!!scale:%f", scale);
    float y = 0;
    if (!isBannerShown()) {
        kumo::log("1tabbarPosY:%f", y);
    } else {
        // A view scale of 1.25 lifts the footer by 100 / 1.25 = 80.
        if (scale > 1 && scale <= 1.3f) {
            y = 1 / scale * kBannerHeight;
            kumo::log("2tabbarPosY:%f", y);
        } else if (window.height == 960 || window.height == 1136) {
            y = kBannerHeight;
            kumo::log("4tabbarPosY:%f", y);
        } else {
            // For other window heights the lift shrinks as the window grows: 1280 gives 1136 /
            // 1280 * 100 = 88.75.
            y = 1136 / window.height * kBannerHeight;
            kumo::log("3tabbarPosY:%f", y);
        }
        // Saved as a whole number, so 88.75 is kept as 88 while the footer itself stands at 88.75.
        userDefault->setIntegerForKey("banner_height", static_cast<int>(y));
        userDefault->flush();
    }
    footer->setPositionY(y);

    if (kumo::Node* buttons = footer->getChildByName("layoutFooter")) {
        homeButton = dynamic_cast<kumo::ui::Button*>(buttons->getChildByName(kButtonNames[0]));
        classButton = dynamic_cast<kumo::ui::Button*>(buttons->getChildByName(kButtonNames[1]));
        shopButton = dynamic_cast<kumo::ui::Button*>(buttons->getChildByName(kButtonNames[2]));
        recordButton = dynamic_cast<kumo::ui::Button*>(buttons->getChildByName(kButtonNames[3]));
    }
    // Must follow the lookup above: callbacks, badges and greying all reach the buttons through
    // getTabButton and would skip them while they are null.
    attachTabCallbacks();
    initTabBadges(currentTab);
    if (!userDefault->getBoolForKey("tutorial_end", false)) {
        openTabs(false);  // greyed: the tabs wait for the tutorial
    }
}

void Common::openTabs(bool open) {
    for (int tab = kTabHome; tab <= kTabRecord; ++tab) {
        kumo::ui::Button* button = getTabButton(tab);
        if (button == nullptr) {
            continue;
        }
        button->setEnabled(open);
        button->setBright(open);
        // The button greys only its own panel: its picture changes with it.
        if (auto* picture = dynamic_cast<kumo::ui::ImageView*>(button->getChildByName(kPictureNames[tab - 1]))) {
            // The picture comes from the loaded sprite frames, for example "tab_icon_shop.png"
            // when open and "tab_icon_shop_disabled.png" when greyed.
            picture->loadTexture(std::string(kPictureFrames[tab - 1]) + (open ? ".png" : "_disabled.png"),
                                 kumo::ui::Widget::TextureResType::PLIST);
        }
    }
}

void Common::attachTabCallbacks() {
    for (int tab = kTabHome; tab <= kTabRecord; ++tab) {
        if (kumo::ui::Button* button = getTabButton(tab)) {
            // The tab is captured by value, because the loop variable is gone by the time a tap
            // arrives.
            button->addTouchEventListener([this, tab](kumo::Ref*, kumo::ui::Widget::TouchEventType type) {
                if (type == kumo::ui::Widget::TouchEventType::ENDED) {
                    switchToTab(tab);
                }
            });
        }
    }
}

void Common::switchToTab(int tab) {
    GameState* state = GameState::getInstance();
    // While a release animation runs, home is the one tab that can still be chosen.
    if (tab != kTabHome && releasingClass != 0) {
        return;
    }
    Sound::playSe(kTapSound);
    // A tap on the tab already open scrolls its list back to the top instead of building the
    // screen again.
    if (state->currentTab == tab) {
        if (screenList != nullptr) {
            screenList->jumpToTop();
        }
        return;
    }
    if (kumo::ui::Button* button = getTabButton(tab)) {
        // Keeps a second tap on the same button from starting the change twice.
        button->setEnabled(false);
    }
    if (tab == kTabHome) {
        // Home goes through the loading scene, which fades into it.
        state->storyReturnTab = kTabHome;
        state->currentTab = kTabLoading;
    } else {
        state->currentTab = tab;
    }
    if (kumo::Scene* scene = createTabScene(tab)) {
        kumo::Director::getInstance()->replaceScene(scene);
    }
}

void Common::initTabBadges(int tab) {
    if (isTab(tab)) {
        // Entering a tab counts as having seen its badge. The flag is cleared before the drawing,
        // so the badge is not put up again.
        userDefault->setBoolForKey(kBadgeKeys[tab - 1], false);
    }
    userDefault->flush();
    drawTabBadges();
}

// Adds badges without looking for existing ones, so it is meant for a freshly built footer.
void Common::drawTabBadges() {
    for (int tab = kTabHome; tab <= kTabRecord; ++tab) {
        kumo::ui::Button* button = getTabButton(tab);
        if (button == nullptr || !userDefault->getBoolForKey(kBadgeKeys[tab - 1], false)) {
            continue;
        }
        if (kumo::Sprite* badge = createBadge()) {
            button->addChild(badge, 0, kBadgeTag);
        }
    }
}

void Common::setTabBadge(int tab) {
    if (!isTab(tab)) {
        return;
    }
    // The flag is saved even when this screen has no such button, so the next footer built still
    // shows the badge.
    userDefault->setBoolForKey(kBadgeKeys[tab - 1], true);
    kumo::Sprite* badge = createBadge();
    if (kumo::ui::Button* button = getTabButton(tab); button != nullptr && badge != nullptr) {
        button->addChild(badge, 0, kBadgeTag);
    }
    userDefault->flush();
}

void Common::clearTabBadge(int tab) {
    if (!isTab(tab)) {
        return;
    }
    userDefault->setBoolForKey(kBadgeKeys[tab - 1], false);
    if (kumo::ui::Button* button = getTabButton(tab)) {
        // setTabBadge may have put several badges on one button, so they are removed until none is
        // left.
        while (button->getChildByTag(kBadgeTag) != nullptr) {
            button->removeChildByTag(kBadgeTag, true);
        }
    }
    userDefault->flush();
}

void Common::goHome(float duration) {
    // The home screen reads the tab while it is built.
    GameState::getInstance()->currentTab = kTabHome;
    replaceSceneWithFade(MainScene::createScene(), duration);
}

void Common::replaceSceneWithFade(kumo::Scene* scene, float duration) {
    // The tab becomes home whatever scene is passed, so the scene is taken to be the home screen.
    GameState::getInstance()->currentTab = kTabHome;
    if (scene == nullptr) {
        return;
    }
    if (kumo::Scene* fade = kumo::TransitionFade::create(duration, scene, kumo::Color3B::BLACK)) {
        kumo::Director::getInstance()->replaceScene(fade);
    }
}

// The footer comes before the page because createTabBar saves the banner height that createPage
// subtracts. In the other order the page would be sized with the height left from an earlier
// screen, or with 0.
bool Common::initTabScreen(int tab) {
    if (!Layer::init()) {
        return false;
    }
    createTabBar(tab);
    createPage();
    return true;
}

kumo::ui::ScrollView* Common::createPage() {
    const kumo::Size window = kumo::Director::getInstance()->getWinSize();
    kumo::ui::ScrollView* page = kumo::ui::ScrollView::create();
    page->setTouchEnabled(true);
    page->setBackGroundColorType(kumo::ui::Layout::BackGroundColorType::SOLID);
    page->setBackGroundColor(kumo::Color3B(0, 0, 255));
    page->setBackGroundColorOpacity(150);
    // In a window 1136 high with a banner allowance of 100, the page is 1036 high. Aligned to the
    // top, it leaves the free strip at the bottom.
    const kumo::Size size(window.width, window.height - bannerAllowance());
    page->setContentSize(size);
    // The inner container starts as large as the view, so there is nothing to scroll until a
    // screen makes it taller.
    page->setInnerContainerSize(size);
    alignTopLeft(page);
    addChild(page, kPageOrder, kPageTag);
    // switchToTab scrolls this list and classStatusLabel searches it, so both do nothing useful
    // before the page exists.
    screenList = page;
    return page;
}
