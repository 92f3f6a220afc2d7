/*
 * Builds the class screen as one scrolling page with three panels hung from its top: production
 * upgrades, classes and stills. init creates the boxes under numbered names, and the event methods
 * look them up by those names to set icon, image and tap. What a box shows comes from counters in
 * UserDefault, and the texts come from the settings. Tapping a class opens a dialog whose widgets
 * are kept in members, which the label, show and hide steps then share with the upgrade dialogs.
 */
#include "Classes/screens/classes/ClassScene.h"

#include "Classes/rules/Boosts.h"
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

// The page's full height before the banner's allowance is taken off.
constexpr float kPageHeight = 1711;
constexpr int kTapSound = 21;
constexpr int kCloseSound = 22;
constexpr int kKnownSound = 28;
constexpr int kUnknownSound = 29;
constexpr int kPictureTag = 2010;
constexpr int kMainTextTag = 2011;
constexpr int kNameTag = 2020;
const kumo::Color3B kTitleColour(237, 60, 25);

// How often a class has been counted in the save; a missing key gives 0, which the screen treats
// as not yet known.
int classCount(int n) {
    return kumo::UserDefault::getInstance()->getIntegerForKey(SaveData::numberedKey("class%02d_count", n).c_str(), 0);
}

int reincarnations() { return kumo::UserDefault::getInstance()->getIntegerForKey("reincarnation", 0); }

// A class beyond the twelve waits behind a lock until enough reincarnations.
bool locked(int n) { return n > ClassScene::kClassCount && reincarnations() < n - ClassScene::kClassCount; }

}  // namespace

kumo::Scene* ClassScene::createScene() { return SceneFactory::createScene<ClassScene>(); }

ClassScene* ClassScene::create() { return SceneFactory::createLayer<ClassScene>(); }

ClassScene::ClassScene() {
    kumo::__NotificationCenter* centre = kumo::__NotificationCenter::getInstance();
    // The names are plain strings and must match those the senders post. Each method must keep the
    // signature SEL_CallFuncO expects, taking one Ref pointer.
    centre->addObserver(this, static_cast<kumo::SEL_CallFuncO>(&ClassScene::startShareBoost), "startShareBoost", nullptr);
    centre->addObserver(this, static_cast<kumo::SEL_CallFuncO>(&ClassScene::updateBoostLabel), "updateBoostLabel", nullptr);
}

bool ClassScene::init() {
    if (!Layer::init()) {
        return false;
    }
    createTabBar(kTabClass);
    const float width = kumo::Director::getInstance()->getWinSize().width;
    kumo::ui::ScrollView* page = createPage();
    // The container loses the banner's height at its top; the panels hang from that top, the
    // first one low enough that the screen's header never covers its share and review buttons.
    const float top = kPageHeight - bannerAllowance();
    // The background and the three panels count down from `top`: with an allowance of 100 it is
    // 1611, which puts the background's upper edge at 1586 and the panels' at 1481, 991 and 481.
    // By order the background (5) lies under the blossoms (7), and the panels (10) over both.
    page->addChild(ScreenParts::frame("back_img.jpg", {0, 1}, {0, top - 25}), 5);

    classHeader = ScreenParts::loadPanel(page, "studio/ClassHeader.json", top - 130);
    if (classHeader != nullptr) {
        shareButton = dynamic_cast<kumo::ui::Button*>(classHeader->getChildByName("btnShare"));
        reviewButton = dynamic_cast<kumo::ui::Button*>(classHeader->getChildByName("btnReview"));
        const float headerWidth = classHeader->getContentSize().width;
        ScreenParts::addText(classHeader, GameTables::text(settings, {"classes", "heading01"}),
                             {20, headerWidth, {0.5f, 1}, {headerWidth * 0.5f, 70}});
        // Four boxes to a row, 130 apart, with rows 135 apart. The sixth box has k = 5, so it is
        // named btnProduction06 and sits at x = 126 + 130 = 256, y = 5 - 135 = -130.
        for (int k = 0; k < kProductionCount; ++k) {
            ScreenParts::addBox(classHeader, SaveData::numberedKey("btnProduction%02d", k + 1),
                                kumo::Vec2(static_cast<float>(126 + 130 * (k % 4)), static_cast<float>(5 - 135 * (k / 4))));
        }
        // Must follow the loop, since it finds the boxes by the names just given.
        setBtnEvent();
    }

    classLine = ScreenParts::loadPanel(page, "studio/ClassLine.json", top - 620);
    // Falls back to the window's width when the panel is missing, because the still panel's
    // heading below uses this width too.
    const float lineWidth = classLine != nullptr ? classLine->getContentSize().width : width;
    if (classLine != nullptr) {
        ScreenParts::addText(classLine, GameTables::text(settings, {"classes", "heading02"}),
                             {20, lineWidth, {0.5f, 1}, {lineWidth * 0.5f, 40}});
        for (int n = 1; n <= kClassCount; ++n) {
            // Numbering starts at 1, so n - 1 gives column and row: class 7 is in column 2, row 1,
            // at x = 386, y = -135.
            ScreenParts::addBox(classLine, SaveData::numberedKey("btnClass%02d", n),
                                kumo::Vec2(static_cast<float>(126 + 130 * ((n - 1) % 4)), static_cast<float>(-135 * ((n - 1) / 4))));
            setBtnEvent(n);
        }
    }

    stillPanel = ScreenParts::loadPanel(page, "studio/ClassStill.json", top - 1130);
    if (stillPanel != nullptr) {
        ScreenParts::addText(stillPanel, GameTables::text(settings, {"classes", "heading03"}),
                             {20, lineWidth, {0.5f, 1}, {lineWidth * 0.5f, 40}});
        for (int n = 1; n <= kStillCount; ++n) {
            // Three to a row here: still 5 is in column 1, row 1, at x = 320, y = -135.
            ScreenParts::addBox(stillPanel, SaveData::numberedKey("btnStill%02d", n),
                                kumo::Vec2(static_cast<float>(190 + 130 * ((n - 1) % 3)), static_cast<float>(-135 * ((n - 1) / 3))),
                                10);
            setStillBtnEvent(n);
        }
    }

    if (kumo::Sprite* blossoms = ScreenParts::frame("back_sakura.png", {0, 0}, {0, 191})) {
        page->addChild(blossoms, 7);
    }
    // The height must stay the same `top` the panels were placed from, or they would no longer
    // start at the page's upper end.
    page->setInnerContainerSize(kumo::Size(width, top));
    return true;
}

void ClassScene::onEnterTransitionDidFinish() {
    Common::onEnterTransitionDidFinish();
    // While the share boost is running, sharing again is barred. The state is read on each entry,
    // so it follows what is stored at that moment.
    if (shareButton != nullptr && userDefault->getIntegerForKey("is_boost", 0) == Boosts::kShareBoost) {
        shareButton->setEnabled(false);
        shareButton->setBright(false);
    }
    // Wired once the transition has finished rather than in init, so a touch during the fade opens
    // no dialog.
    ScreenParts::onTap(shareButton, [this] {
        Sound::playSe(kTapSound);
        createShareDialog();
    });
    ScreenParts::onTap(reviewButton, [this] {
        Sound::playSe(kTapSound);
        createReviewDialog();
    });
}

// The counterpart for one class box of the overload without arguments, which serves the upgrade
// boxes. It may run again for the same box, since both branches clear the old icon before setting
// a new one.
void ClassScene::setBtnEvent(int n) {
    auto* box = classLine != nullptr
                    ? dynamic_cast<kumo::ui::Button*>(classLine->getChildByName(SaveData::numberedKey("btnClass%02d", n)))
                    : nullptr;
    if (box == nullptr) {
        return;
    }
    if (classCount(n) >= 1) {
        ScreenParts::setIcon(box, SaveData::numberedKey("%02d_on_icon.png", n), true);
        ScreenParts::setBoxImage(box, "box_on.png");
    } else {
        ScreenParts::setIcon(box, locked(n) ? "lock.png" : "hatena.png", true);
    }
    ScreenParts::onTap(box, [this, n] {
        Sound::playSe(kTapSound);
        createClassListDialog(n);
    });
}

// Closing as shared by the class and upgrade dialogs.
void ClassScene::closeDialogOnTap(kumo::ui::Button* button) {
    ScreenParts::onTap(button, [this, button] {
        Sound::playSe(kCloseSound);
        // Disabled first, so a second tap while the dialog is going away does not close it twice.
        button->setEnabled(false);
        dialogOpen = false;
        hideDialog();
    });
}

// Opens the dialog of class n. A class counted at least once shows its picture, name and share
// row; an uncounted one shows a hint and hides the name card.
void ClassScene::createClassListDialog(int n) {
    const ScreenParts::Dialog dialog = ScreenParts::openDialog(this, "studio/Dialog.json");
    if (dialog.root == nullptr) {
        return;
    }
    const int count = classCount(n);
    // The panel and name card must be in the members before setLabelClassListDialog runs, as it
    // takes them from there and does nothing without a panel.
    dialogRoot = dialog.root;
    dialogImage = dialog.panel;
    dialogLabelImage = dialog.nameCard;
    auto* shareRow = dynamic_cast<kumo::ui::Widget*>(dialog.root->getChildByName("layoutShare"));
    const std::string number = std::to_string(n);
    openEntry = GameTables::map(settings, {"classes", number});
    setLabelClassListDialog(n);
    const kumo::Size size = dialog.panel != nullptr ? dialog.panel->getContentSize() : kumo::Size();
    if (count >= 1) {
        Sound::playSe(kKnownSound);
        if (dialog.panel != nullptr) {
            dialog.panel->addChild(ScreenParts::frame(SaveData::numberedKey("%02d_on.png", n), {0.5f, 0},
                                                      {size.width * 0.5f, size.height * 0.5f - 50}),
                                   2, kPictureTag);
        }
        // The row is made visible only for a known class, though its buttons are wired below in
        // either case.
        if (shareRow != nullptr) {
            shareRow->setVisible(true);
        }
    } else {
        Sound::playSe(kUnknownSound);
        // With 2 reincarnations the "off" picture starts at class 16; a lower uncounted class gets
        // only the text.
        if (n > reincarnations() + 13 && dialog.panel != nullptr) {
            dialog.panel->addChild(ScreenParts::frame(SaveData::numberedKey("%02d_off.png", n), {0.5f, 0},
                                                      {size.width * 0.5f, size.height * 0.5f - 120}),
                                   2, kPictureTag);
        }
        if (dialog.nameCard != nullptr) {
            dialog.nameCard->setVisible(false);
        }
    }
    dialogCloseButton = dialog.close;
    closeDialogOnTap(dialog.close);

    // The share text is built in two steps: the class name goes into the "chara" phrase, and that
    // phrase into the "base_ios" frame.
    const std::string phrase =
        GameTables::formatted(settings, {"share", "chara"}, {GameTables::text(settings, {"classes", number, "name"})});
    // Class 3 shares "share/sharechara_03.jpg". The final false leaves this dialog open after
    // sharing.
    attachShareButtons(shareRow, GameTables::formatted(settings, {"share", "base_ios"}, {phrase}),
                       SaveData::numberedKey("share/sharechara_%02d.jpg", n), false);
    addChild(dialog.root, kDialogOrder, kDialogTag);
    showDialog();
}

// Writes the texts for one of three cases: counted, locked, or open but not yet counted. The count
// is tested first, so a class already counted shows its own text whatever the lock says.
void ClassScene::setLabelClassListDialog(int n) {
    if (!dialogImage) {
        return;
    }
    const kumo::Size size = dialogImage->getContentSize();
    const std::string number = std::to_string(n);
    if (classCount(n) >= 1) {
        if (dialogLabelImage) {
            const kumo::Size card = dialogLabelImage->getContentSize();
            ScreenParts::addText(dialogLabelImage, GameTables::text(settings, {"classes", number, "name"}),
                                 {32, card.width, {0.5f, 0.5f}, {card.width * 0.5f, card.height * 0.5f + 3}, kTitleColour},
                                 2, kNameTag);
        }
        // The same tag as the name, which does not clash because the two labels have different
        // parents: the panel and the name card.
        ScreenParts::addText(dialogImage, GameTables::text(settings, {"classes", number, "dialog_text"}),
                             {28, size.width, {0.5f, 0.5f}, {size.width * 0.5f, size.height * 0.5f - 170}}, 2, kNameTag);
    } else if (locked(n)) {
        ScreenParts::addText(dialogImage,
                             GameTables::formatted(settings, {"classes", "dialog_text_hide03"}, {static_cast<long long>(n - 11)}),
                             {28, size.width, {0.5f, 0.5f}, {size.width * 0.5f, size.height * 0.5f - 170}}, 2, kMainTextTag);
    } else {
        ScreenParts::addText(dialogImage, GameTables::text(settings, {"classes", "dialog_text_hide01"}),
                             {33, size.width, {0.5f, 0.5f}, {size.width * 0.5f, size.height * 0.5f + 50}}, 2, kMainTextTag);
        ScreenParts::addText(dialogImage, GameTables::text(settings, {"classes", "dialog_text_hide02"}),
                             {28, size.width, {0.5f, 0.5f}, {size.width * 0.5f, size.height * 0.5f - 35}}, 2, kNameTag);
    }
}

// Wires the buttons of a share row. `closes` is for the dialog that a tap elsewhere dismisses: it
// holds that dismissal off during the press and removes the dialog after sharing.
void ClassScene::attachShareButtons(kumo::ui::Widget* shareRow, const std::string& text, const std::string& image,
                                    bool closes) {
    if (shareRow == nullptr) {
        return;
    }
    const std::pair<const char*, int> services[] = {{"btnLine", kShareLine}, {"btnTwitter", kShareTwitter}, {"btnFacebook", kShareFacebook}};
    for (const auto& [name, service] : services) {
        auto* button = dynamic_cast<kumo::ui::Widget*>(shareRow->getChildByName(name));
        // A layout may lack a service's button; the others are still wired.
        if (button == nullptr) {
            continue;
        }
        // The strings are captured as copies because the listener runs long after this call has
        // returned. `service = service` is needed because C++17 does not let a lambda capture a
        // structured binding directly.
        button->addTouchEventListener([this, text, image, closes, service = service](kumo::Ref*, kumo::ui::Widget::TouchEventType type) {
            using Type = kumo::ui::Widget::TouchEventType;
            if (closes && type == Type::BEGAN) {
                tapCloseBlocked = true;  // the tap listener sees this touch first: it must not close the dialog
            } else if (closes && type == Type::CANCELED) {
                // A touch that slides off must lift the block again, or later taps could no longer
                // close the dialog.
                tapCloseBlocked = false;
            } else if (type == Type::ENDED) {
                Sound::playSe(kTapSound);
                shareToService(text.c_str(), service, image.c_str());
                if (closes) {
                    tapCloseBlocked = false;
                    // The tap listener goes before the dialog does, so it is not left waiting for
                    // touches on a dialog already removed.
                    removeTapListener();
                    tapDialogShown = false;
                    if (tapDialogRoot) {
                        // The pressed button is inside: it lives to the end of the frame.
                        kumo::ui::Widget* root = tapDialogRoot;
                        // This listener belongs to a button under the root, so removing the root
                        // without the extra reference could destroy the running lambda and its
                        // captures. autorelease gives that reference back later.
                        root->retain();
                        root->autorelease();
                        // Cleared before the removal, so the member never points at a dialog that
                        // has left the scene; the local pointer carries on from here.
                        tapDialogRoot = nullptr;
                        root->removeFromParentAndCleanup(true);
                    }
                }
            }
        });
    }
}
