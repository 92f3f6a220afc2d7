#pragma once

#include "Classes/screens/Held.h"
#include "kumo/extension/EditBoxDelegate.h"
#include "kumo/foundation/EventListenerTouchOneByOne.h"
#include "kumo/foundation/Value.h"
#include "kumo/scene/nodes/Layer.h"
#include "kumo/ui/Button.h"

#include <functional>
#include <string>

namespace studio {
class Armature;
}

namespace kumo {
class AnimationCache;
class Event;
class EventListenerTouchOneByOne;
class Label;
class ProgressTimer;
class Scene;
class Touch;
class UserDefault;
namespace ui {
class Button;
class Layout;
class ScrollView;
class Widget;
}  // namespace ui
}  // namespace kumo

/// The layer every scene of the game derives from. It carries what all screens share: the
/// game tables, the header with the cat counts and the status tick that grows them, the
/// boost timers, the raid timers of the class, shop and record screens, the interstitial
/// on entering a screen, the music, the footer tab bar and the dialogs' state.
///
/// The constructor does the shared work, reading the current tab from the game state:
/// the tab screens (1 to 4) get the header and its timers; the loading and story scenes
/// (0 and 5) do not.
class Common : public kumo::Layer, public kumo::extension::EditBoxDelegate {
public:
    // Node tags and orders the screens share.
    static constexpr int kHeaderTag = 2001;
    static constexpr int kFooterTag = 2002;
    static constexpr int kCountLabelTag = 2003;
    static constexpr int kRateLabelTag = 2004;
    static constexpr int kDialogTag = 2005;
    static constexpr int kFooterBackdropTag = 3000;
    static constexpr int kPageTag = 1001;
    static constexpr int kPageOrder = 5;
    static constexpr int kHeaderOrder = 10;
    static constexpr int kDialogOrder = 15;
    static constexpr int kClassStatusTag = 2013;
    static constexpr int kTreasureBoxTag = 7001;

    // The tabs as the game state counts them.
    static constexpr int kTabLoading = 0;
    static constexpr int kTabHome = 1;
    static constexpr int kTabClass = 2;
    static constexpr int kTabShop = 3;
    static constexpr int kTabRecord = 4;
    static constexpr int kTabStory = 5;

    static constexpr const char* kFont = "fonts/pawdle_70.fnt";
    /// The size the bitmap font is drawn at; labels scale by size / 70.
    static constexpr float kFontBaseSize = 70;

    Common();
    ~Common() override;

    /// The game tables: "settings_server.plist" of the writable directory when it is sound,
    /// else the bundle's "settings.plist".
    static void loadSettings(kumo::ValueMap& out);

    // Labels and placement.
    static kumo::Label* createLabel(const std::string& text, const std::string& fontFile, float size);
    /// Anchor (0, 1) at the top left of the window.
    static void alignTopLeft(kumo::Node* node);

    // Number texts.
    static std::string formatNumber(long long n, const std::string& unit);
    static std::string formatDecimal(double x, const std::string& unit);
    static std::string formatMyriad(long long n, const std::string& unit);
    /// The local date and time as "MM/DD hh:mm".
    static std::string getDateTimeText();

    // The economy.
    void updateFecundity();
    /// A new production level, which enters the rate at once.
    void setProductionLevel(int level);
    bool spendCount(long long amount);
    bool spendDefense(int n);
    /// The price of the next cat of class n.
    long long getReleasePrice(int n);
    /// A new run with one cat of class 1 and 10 % more for good; fades into the home screen.
    void reincarnate();
    bool isItemBoosting();
    int countReleasedClasses();

    // The header and its timers.
    void createHeader();
    void tickStatus(float dt);
    void updateBoostTime(float dt);
    void updateItemBoostTime(float dt);
    void pulseBoostLabel(float dt);
    void pulseItemBoostLabels(float dt);
    void startItemBoost(int n);
    /// "class%02d_walk" of every class, two frames at 0.5 s.
    void createWalkAnimations();

    // Raids (the class, shop and record screens; the home screen shows them itself).
    void startRaid(float dt);
    void endRaid(float dt);
    /// A raid already running when the screen was entered: the same raid goes on.
    void resumeRaid(float dt);

    // The footer and scene changes.
    void createTabBar(int currentTab);
    void initTabBadges(int tab);
    void drawTabBadges();
    void setTabBadge(int tab);
    void clearTabBadge(int tab);
    void goHome(float duration);
    void replaceSceneWithFade(kumo::Scene* scene, float duration);
    /// Whether a banner shows under the footer, so that its height is kept free.
    static bool isBannerShown();
    /// The height kept free under the footer for the banner (0 without one).
    static float bannerAllowance();
    /// The screen's scroll view: window-wide, as tall as the window less the banner
    /// allowance, on a blue backdrop; added at order 5 with tag 1001 and kept as the
    /// screen list.
    kumo::ui::ScrollView* createPage();

    // Outside services.
    void showInterstitial(int entry);
    void movieCallBack(kumo::Ref* sender);
    void showMovieReward(float dt);
    void shareCallback();

    // Dialogs: the framework (CommonDialogs.cpp).
    void showDialog();
    void hideDialog();
    /// Fades the dialog out, then shows the message in the message dialog.
    void hideDialog(const std::string& message);
    /// The tap-to-close message dialog.
    void createNormalDialog(const std::string& title, const std::string& message);
    void addTapListener();
    void removeTapListener();
    /// The refusal shake of the open dialog's panel, its main text red meanwhile.
    void canNotReleased();
    int getLineHeight(float fontSize);
    static kumo::ui::Button* createBoxButton();

    // The tutorial (CommonTutorial.cpp).
    studio::Armature* getArrowAnimation(float rotation);
    void createTutorialDialog(int step);
    void updateTutorialDialog();

    // Share and review (CommonShareDialogs.cpp).
    void createShareDialog();
    void createReviewDialog();

    // The class list and power-ups (CommonClassDialogs.cpp).
    void createFelkListDialog();
    void createPowerUpDialog(int n);
    void createNotReleaseDialog();

    // Milestones and the class evolution (CommonReleaseDialogs.cpp).
    void createTwentyDialog(int n);
    void createLastReleaseDialog();
    void classEvolution(kumo::Label* newNameLabel);
    int getClassCount(int n);
    bool hasTenOfClass(int n);
    bool allClassesHaveTwenty();

    // Reincarnation, the reward video and the how-to (CommonInfoDialogs.cpp).
    void createReincarnationDialog();
    void createMovieDialog(float unused);
    void createHelpDialog();

    // The tap listener's touches (the tutorial and the tap-to-close dialogs).
    bool onTouchBegan(kumo::Touch* touch, kumo::Event* event) override;
    void onTouchMoved(kumo::Touch* touch, kumo::Event* event) override;
    void onTouchEnded(kumo::Touch* touch, kumo::Event* event) override;
    void onTouchCancelled(kumo::Touch* touch, kumo::Event* event) override;

    // Edit boxes: no screen makes one; a box given this layer as its delegate is logged.
    void editBoxEditingDidBegin(kumo::extension::EditBox* editBox) override;
    void editBoxEditingDidEnd(kumo::extension::EditBox* editBox) override;
    void editBoxTextChanged(kumo::extension::EditBox* editBox, const std::string& text) override;
    /// Also keeps the box's text.
    void editBoxReturn(kumo::extension::EditBox* editBox) override;
    const std::string& getLastEditBoxText() const { return lastEditBoxText; }

    int getReleasingClass() const { return releasingClass; }
    void setReleasingClass(int n) { releasingClass = n; }
    kumo::ui::ScrollView* getScreenList() const { return screenList; }
    kumo::ui::Button* getTabButton(int tab) const;

protected:
    /// A tab screen's init: the layer, the footer with `tab` current and an empty page.
    bool initTabScreen(int tab);

    /// Music to restore after a reward video.
    int savedBgmId = 0;
    kumo::UserDefault* userDefault = nullptr;
    kumo::ValueMap settings;
    /// The class whose release animation runs (0: none); the class, shop and record tabs
    /// wait while it is not 0.
    int releasingClass = 0;
    kumo::AnimationCache* animationCache = nullptr;
    /// The screen's main scrolling widget.
    kumo::ui::ScrollView* screenList = nullptr;
    /// The home screen's square and its widgets.
    kumo::ui::Widget* square = nullptr;
    kumo::ui::Button* doorButton = nullptr;
    kumo::ui::Button* helpButton = nullptr;
    kumo::ProgressTimer* raidBoxGauge = nullptr;
    kumo::ProgressTimer* bossGauge = nullptr;
    kumo::ui::Widget* header = nullptr;
    kumo::ui::Widget* headerLayout = nullptr;
    kumo::ui::Widget* footer = nullptr;
    kumo::ui::Button* homeButton = nullptr;
    kumo::ui::Button* classButton = nullptr;
    kumo::ui::Button* shopButton = nullptr;
    kumo::ui::Button* recordButton = nullptr;
    /// The item class of the open shop dialog.
    int shopItemClass = 0;
    std::string lastEditBoxText;

    // The dialogs' state. Each is held, so a call after its dialog has gone (a share
    // finishing, a shake ending, a second close) reaches a live object; removing a dialog
    // forgets what pointed into it.
    Held<kumo::EventListenerTouchOneByOne> tapListener;
    Held<kumo::ui::Widget> dialogRoot;
    Held<kumo::ui::Widget> tapDialogRoot;
    bool tapDialogShown = false;
    Held<kumo::ui::Widget> dialogImage;
    Held<kumo::ui::Widget> dialogLabelImage;
    Held<kumo::ui::Button> dialogCloseButton;
    Held<kumo::ui::Button> dialogYesButton;
    Held<kumo::ui::Button> dialogNoButton;
    /// The open tutorial panel (also in `dialogRoot` while it is the newest dialog).
    Held<kumo::ui::Widget> tutorialDialogRoot;
    /// The class dialog's yes button on the home screen.
    kumo::ui::Button* classDialogYesButton = nullptr;
    bool dialogOpen = false;
    int selectedChargeId = 0;
    int tutorialStep = 0;
    bool tapCloseBlocked = false;
    bool sharePending = false;

private:
    // The dialogs' own steps.
    bool holds(kumo::Node* node) const;
    void enterDialog(kumo::ui::Widget* root, int tag);
    void removeDialog(kumo::Node* root);
    void fadeOutAndRemove(kumo::Node* root, const std::function<void()>& then);
    void replaceDialogRoot(kumo::ui::Widget* root);
    kumo::ui::Widget* openTapDialog(const std::string& file);
    void presentTapDialog(int tag);
    kumo::ui::Widget* openButtonDialog(const std::string& file, bool closes);
    void presentButtonDialog();
    kumo::ui::Widget* openLocalDialog(const std::string& file, kumo::ui::Widget** panel);
    void closeLocalDialogOnTap(kumo::ui::Widget* root, kumo::ui::Button* button, bool resetCharge);
    void createMilestoneDialog(const std::string& title, float titleSize, const kumo::Color3B& titleColour,
                               const std::string& message);
    void addSparkle();
    long long movieReward() const;
    void closeTapDialog();
    void closeTutorialDialog();
    void endTutorial();
    kumo::Node* firstClassButton() const;
    void pointArrowAt(kumo::Node* target, const kumo::Vec2& fallback);
    void addTutorialLines(kumo::Node* panel, int step);

    void armRaid();
    void showEntryInterstitial();
    void startMusic();
    void rearmAfterReturn(int tab);
    kumo::Label* headerLabel(int tag) const;
    /// The status text of class n's line on the home screen, or null.
    kumo::Label* classStatusLabel(int n) const;
    /// Class n's status text showing its output, with the item boost's factor or without.
    void showClassOutput(int n, bool boosted);
    void attachTabCallbacks();
    /// The four tabs on and in their colours, or off and greyed (their pictures too).
    void openTabs(bool open);
    void switchToTab(int tab);
};
