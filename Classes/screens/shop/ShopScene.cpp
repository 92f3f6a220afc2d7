/*
 * Builds the shop tab as one scrolling page: a reward-video button, a panel with the number of
 * defender items held, and a grid of item boxes. init hangs all of them from one top height,
 * setBtnEvent dresses each box by its saved found flag, and a tap leads through createItemDialog
 * to setLabelItemDialog. The found flags and the count are not cached in the scene but read from
 * the saved data whenever something is drawn. The constructor subscribes to notifications, and
 * updateDefenseCount uses one of them to rewrite the count without rebuilding the page.
 */
#include "Classes/screens/shop/ShopScene.h"

#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/screens/SceneFactory.h"
#include "Classes/screens/ScreenParts.h"
#include "Classes/services/OutsideServices.h"
#include "Classes/services/Sound.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/NotificationCenter.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/text/Label.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/ScrollView.h"

namespace {

constexpr int kTapSound = 21;
constexpr int kCloseSound = 22;
constexpr int kFoundSound = 28;
constexpr int kUnknownSound = 29;
constexpr int kPictureTag = 2010;
constexpr int kMainTextTag = 2011;
// Same number as kDefenseCountTag. The two labels have different parents, the dialog's name card
// and shopHead, so they must not be moved under one node.
constexpr int kNameTag = 2020;
const kumo::Color3B kTitleColour(237, 60, 25);
// The page, and how far below its top the reward-video button's top, the defender panel's
// and the item panel's tops hang: the button 10 below the header's foot.
constexpr float kPageHeight = 1386;
constexpr float kMovieDrop = 150;
constexpr float kHeadDrop = 270;
constexpr float kItemsDrop = 520;

// The saved flag's name, with the item padded to two digits: item 7 reads "class07_item".
std::string itemKey(int item) { return SaveData::numberedKey("class%02d_item", item); }

// A flag that was never saved reads as false, so an item counts as not found until its key is
// written.
bool itemFound(int item) { return kumo::UserDefault::getInstance()->getBoolForKey(itemKey(item).c_str(), false); }

}  // namespace

kumo::Scene* ShopScene::createScene() { return SceneFactory::createScene<ShopScene>(); }

ShopScene* ShopScene::create() { return SceneFactory::createLayer<ShopScene>(); }

ShopScene::ShopScene() {
    using Handler = void (ShopScene::*)(kumo::Ref*);
    // Left is the notification's name, right the handler. The two differ for "point_update" and
    // "updateChargesLabel", so a rename of a method does not carry over to the posted name. At
    // this point init has not run, and shopHead and itemPanel are still null.
    const std::pair<const char*, Handler> observers[] = {
        {"updateDefenseCount", &ShopScene::updateDefenseCount}, {"point_update", &ShopScene::pointUpdate},
        {"updateChargesLabel", &ShopScene::chargesLabelUpdate}, {"updateChargesDialog", &ShopScene::updateChargesDialog},
        {"adDelete", &ShopScene::adDelete},                     {"enemyDelete", &ShopScene::enemyDelete},
        {"getItem", &ShopScene::getItem},                       {"getBoost", &ShopScene::getBoost},
        {"defenseHeart", &ShopScene::defenseHeart},             {"useCharges", &ShopScene::useCharges}};
    for (const auto& [name, handler] : observers) {
        // The cast turns a pointer to a ShopScene method into the centre's general handler type.
        // It holds because the observer passed with it is this very ShopScene.
        kumo::__NotificationCenter::getInstance()->addObserver(this, static_cast<kumo::SEL_CallFuncO>(handler), name,
                                                               nullptr);
    }
}

// Fails only when the base layer does. A button or panel that cannot be loaded is left out, and
// the rest of the page is still built.
bool ShopScene::init() {
    if (!Layer::init()) {
        return false;
    }
    createTabBar(kTabShop);
    const float width = kumo::Director::getInstance()->getWinSize().width;
    kumo::ui::ScrollView* page = createPage();
    // The container loses the banner's height at its top; the panels hang from that top (as
    // on the record screen), so that the reward-video button keeps clear of the header and
    // the last boxes of the footer whether or not the banner shows.
    const float top = kPageHeight - bannerAllowance();
    // The inner height and the drops below share this top. With an allowance of 100 it is 1286, so
    // the button's top lies at 1136, the defender panel's at 1016 and the item panel's at 766.
    page->setInnerContainerSize(kumo::Size(width, top));
    page->addChild(ScreenParts::frame("back_img.jpg", {0, 1}, {0, top - 25}), 5);

    auto* movie = kumo::ui::Button::create("koukoku_button.png", "", "", kumo::ui::Widget::TextureResType::PLIST);
    if (movie != nullptr) {
        movie->setAnchorPoint(kumo::Vec2(0.5f, 1.0f));
        movie->setPosition(kumo::Vec2(width * 0.5f, top - kMovieDrop));
        page->addChild(movie, 10);
        ScreenParts::onTap(movie, [this] {
            Sound::playSe(kTapSound);
            createMovieDialog(0);
        });
    }

    shopHead = ScreenParts::loadPanel(page, "studio/ShopHead.json", top - kHeadDrop);
    if (shopHead != nullptr) {
        const kumo::Size size = shopHead->getContentSize();
        ScreenParts::addText(shopHead, GameTables::text(settings, {"shop", "heading01"}),
                             {20, size.width, {0.5f, 1}, {size.width * 0.5f, 200}});
        ScreenParts::addText(shopHead, GameTables::text(settings, {"shop", "head01"}),
                             {28, size.width, {0.5f, 1}, {size.width * 0.5f - 20, 150}});
        // The count is as wide as its digits, centred under "もっている かず" and low enough
        // for its tall digits to keep clear of it.
        ScreenParts::addText(shopHead, std::to_string(userDefault->getIntegerForKey("defense_count", 0)),
                             {60, 0, {0.5f, 0}, {size.width * 0.5f - 20, 36}, kumo::Color3B::BLACK,
                              ScreenParts::Text::Left},
                             2, kDefenseCountTag);
        // A layout without "layoutItem" or "btnItem01" ends as a null widget here, because
        // dynamic_cast of null gives null.
        kumo::Node* items = shopHead->getChildByName("layoutItem");
        ScreenParts::onTap(items != nullptr ? dynamic_cast<kumo::ui::Widget*>(items->getChildByName("btnItem01")) : nullptr,
                           [this] {
                               Sound::playSe(kTapSound);
                               createFelkListDialog();
                           });
    }

    itemPanel = ScreenParts::loadPanel(page, "studio/ShopItem.json", top - kItemsDrop);
    if (itemPanel != nullptr) {
        const float panelWidth = itemPanel->getContentSize().width;
        ScreenParts::addText(itemPanel, GameTables::text(settings, {"shop", "heading02"}),
                             {20, panelWidth, {0.5f, 1}, {panelWidth * 0.5f, 40}});
        for (int i = 1; i <= kItemCount; ++i) {
            // Four boxes to a row, 130 apart, the rows 135 apart downwards. Item 6 gives column 1
            // and row 1, so (256, -145); item 12 gives column 3 and row 2, so (516, -280). The
            // division by 4 has to stay an integer one, done before the cast, or the rows would
            // slant.
            const kumo::Vec2 at(static_cast<float>(((i - 1) % 4) * 130 + 126), static_cast<float>(((i - 1) / 4) * -135 - 10));
            ScreenParts::addBox(itemPanel, SaveData::numberedKey("btnItem%02d", i), at);
            // Finds the box by name among the panel's children, so it has to follow addBox.
            setBtnEvent(i);
        }
    }
    return true;
}

void ShopScene::onEnterTransitionDidFinish() { Common::onEnterTransitionDidFinish(); }

// Looks the box up again by its name instead of taking a pointer, and does nothing when the panel
// or the box is missing. The tap is attached for found and unfound items alike, since the dialog
// has a text for both.
void ShopScene::setBtnEvent(int item) {
    auto* box = itemPanel != nullptr
                    ? dynamic_cast<kumo::ui::Button*>(itemPanel->getChildByName(SaveData::numberedKey("btnItem%02d", item)))
                    : nullptr;
    if (box == nullptr) {
        return;
    }
    if (itemFound(item)) {
        ScreenParts::setIcon(box, SaveData::numberedKey("%02ditem.png", item), true);
        ScreenParts::setBoxImage(box, "box_on.png");
    }
    ScreenParts::onTap(box, [this, item] {
        Sound::playSe(kTapSound);
        createItemDialog(item);
    });
}

void ShopScene::createItemDialog(int item) {
    Sound::playSe(kFoundSound);
    const ScreenParts::Dialog dialog = ScreenParts::openDialog(this, "studio/Dialog.json");
    if (dialog.root == nullptr) {
        return;
    }
    const bool found = itemFound(item);
    // These inherited fields have to be set before setLabelItemDialog, which writes into
    // dialogImage and dialogLabelImage and takes only the item's number.
    shopItemClass = item;
    dialogRoot = dialog.root;
    dialogImage = dialog.panel;
    dialogLabelImage = dialog.nameCard;
    dialogCloseButton = dialog.close;
    setLabelItemDialog(item);
    // A found item gets its picture, standing with its foot 50 below the panel's middle. An
    // unfound one loses its name card, which would otherwise show without a name. A found item
    // whose panel is missing gets neither.
    if (dialog.panel != nullptr && found) {
        const kumo::Size size = dialog.panel->getContentSize();
        dialog.panel->addChild(ScreenParts::frame(SaveData::numberedKey("%02d_item_on.png", item), {0.5f, 0},
                                                  {size.width * 0.5f, size.height * 0.5f - 50}),
                               2, kPictureTag);
    } else if (dialog.nameCard != nullptr && !found) {
        dialog.nameCard->setVisible(false);
    }
    // A copy of the pointer, so that the tap handler captures the button and not the whole dialog
    // record.
    kumo::ui::Button* close = dialog.close;
    ScreenParts::onTap(close, [this, close] {
        Sound::playSe(kCloseSound);
        // Disabled first, so that a second tap while the dialog is being hidden does not run this
        // handler again.
        close->setEnabled(false);
        dialogOpen = false;
        hideDialog();
    });
    addChild(dialog.root, kDialogOrder, kDialogTag);
    showDialog();
}

// Works on the dialog fields createItemDialog has just set and returns without a panel. It checks
// the found flag itself, so the caller does not pass it.
void ShopScene::setLabelItemDialog(int item) {
    if (!dialogImage) {
        return;
    }
    const kumo::Size size = dialogImage->getContentSize();
    // Taken for size 28, the size of the body texts below; change them together.
    const float lineHeight = static_cast<float>(getLineHeight(28));
    if (itemFound(item)) {
        Sound::playSe(kFoundSound);
        const std::string number = std::to_string(item);
        if (dialogLabelImage) {
            const kumo::Size card = dialogLabelImage->getContentSize();
            ScreenParts::addText(dialogLabelImage, GameTables::text(settings, {"item", "class", number, "name"}),
                                 {32, card.width, {0.5f, 0.5f}, {card.width * 0.5f, card.height * 0.5f + 3}, kTitleColour},
                                 2, kNameTag);
        }
        // The text's top is 140 below the panel's middle, which is 90 below the picture's foot. In
        // a panel 600 high the picture stands at 250 and the text starts at 160.
        ScreenParts::addText(dialogImage, GameTables::text(settings, {"item", "class", number, "text"}),
                             {28, size.width, {0.5f, 1}, {size.width * 0.5f, size.height * 0.5f - 140},
                              kumo::Color3B::BLACK, ScreenParts::Text::Centre, lineHeight},
                             2, kMainTextTag);
        return;
    }
    Sound::playSe(kUnknownSound);
    ScreenParts::addText(dialogImage, GameTables::text(settings, {"item", "class", "dialog_text1"}),
                         {28, size.width, {0.5f, 1}, {size.width * 0.5f, size.height * 0.5f}, kumo::Color3B::BLACK,
                          ScreenParts::Text::Centre, lineHeight},
                         2, kMainTextTag);
    // Although added second, this text stands above the first: its top is 150 higher.
    ScreenParts::addText(dialogImage, GameTables::text(settings, {"item", "class", "dialog_text2"}),
                         {28, size.width, {0.5f, 1}, {size.width * 0.5f, size.height * 0.5f + 150}, kumo::Color3B::BLACK,
                          ScreenParts::Text::Centre, lineHeight},
                         2, kMainTextTag);
}

void ShopScene::updateDefenseCount(kumo::Ref* /*sender*/) {
    // The sender is ignored and the number comes from the saved data, so "defense_count" has to be
    // stored before the notification is posted.
    ScreenParts::setText(shopHead, kDefenseCountTag, std::to_string(userDefault->getIntegerForKey("defense_count", 0)));
}
