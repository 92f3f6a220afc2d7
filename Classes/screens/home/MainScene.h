#pragma once

#include "Classes/screens/Common.h"
#include "kumo/ui/Widget.h"

namespace kumo {
class Scene;
class Sprite;
}  // namespace kumo

/// The home screen (tab 1): one scrolling field with the square at its top (the door that
/// yields cats per tap, the help button, a crowd of walking cats, the treasure box of a
/// raid or the boss) and below it twelve class lines, each with its own walking cats, its
/// status texts, its locks and the button that opens the class dialog.
///
/// Its state lives in the fields of `Common` and in the saved state; its timers and
/// delayed steps run on this layer, so they end with the scene.
class MainScene : public Common {
public:
    // The field and its parts.
    static constexpr float kFieldHeight = 3306;
    static constexpr int kClassCount = 12;
    /// Walking cats per class line; a ninth makes one of them leave.
    static constexpr int kLineWalkers = 8;

    // Tags and orders (the rest are the scene base's).
    static constexpr int kCutinOverlayTag = 1005;
    static constexpr int kCutinTag = 1006;
    static constexpr int kArrowTag = 1500;
    static constexpr int kBossTag = 1503;
    static constexpr int kYieldLabelTag = 4160;
    /// The door's yield labels float over everything on the square (cats, raid box, boss).
    static constexpr int kYieldLabelOrder = 1400;
    /// Square cats are drawn at this order less their height: the frontmost, at y 0, here.
    static constexpr int kFrontCatOrder = 550;
    /// The help button is drawn in front of every cat of the square and of the boss.
    static constexpr int kHelpOrder = 560;
    static constexpr int kFirstCatTag = 6001;
    static constexpr int kGaugeFrameTag = 7000;
    static constexpr int kBoxLidTag = 7002;
    static constexpr int kLeftStatusTag = 2012;
    static constexpr int kRightStatusTag = 2013;
    static constexpr int kWalkActionTag = 2016;
    // In the class dialog's panel.
    static constexpr int kDialogPictureTag = 2010;
    static constexpr int kDialogPriceTag = 2011;
    static constexpr int kDialogCountTag = 2020;
    static constexpr int kDialogOutputTag = 2004;

    static kumo::Scene* createScene();
    static MainScene* create();

    bool init() override;
    void onEnterTransitionDidFinish() override;

    // Class lines and walking cats.
    void setClassBtnEvent();
    void setClassStatus(int n);
    void updateClassStatus(int n);
    void addClassChara(int n, int tag);
    void moveAnimation(int n, int tag);
    void moveOutAnimation(int n, int tag);
    void setSquareChara();
    void addSquareChara();
    void moveSquareAnimation(int n, int tag);
    void moveOutSquareAnimation(int n, int tag);
    void updateCharaOrder(float dt);

    // Raids, the treasure box and the boss.
    void addItem(float dt);
    void itemBoxOpen();
    void showBossChara();

    // The class dialog and the release of a class.
    void createClassesDialog(int n);
    void setLabelClassesDialog(int n, int count);
    void updateLabelClassesDialog(int n);
    void releaseAnimation();

    /// The line image ("imgClass") of class n, or null.
    kumo::ui::Widget* getClassLine(int n) const;
    kumo::ui::Widget* getSquare() const { return square; }
    kumo::ui::Button* getDoorButton() const { return doorButton; }
    kumo::ui::Button* getHelpButton() const { return helpButton; }
    kumo::ui::Button* getClassDialogYesButton() const { return classDialogYesButton; }
    /// Whether a node's tag is one of the walking cats'.
    static bool isCatTag(int tag) { return tag >= kFirstCatTag && tag != kTreasureBoxTag; }

private:
    void onDoorTouched(kumo::Ref* sender, kumo::ui::Widget::TouchEventType type);
    void onHelpTouched(kumo::Ref* sender, kumo::ui::Widget::TouchEventType type);
    void showDoorLevel(int level);
    void raiseProductionLevel(long long taps);
    void floatYield(long long yield);
    /// The door and the help button stand among the square's cats, in their depth order.
    void standButtonsInSquare();

    void armRaidOnEntry();
    /// The return from the background while this screen shows: raids are armed afresh.
    void takeUpReturn(float dt);
    /// A raid not repelled in time: recorded as lost, and the next one comes with a box.
    void loseRaid(float dt);
    void onBoxTouched(kumo::ProgressTimer* gauge, kumo::ui::Widget::TouchEventType type);
    void repelRaid();
    void awardItem(int item);
    void onBossTouched(kumo::ui::Button* button, kumo::ui::Widget::TouchEventType type);
    void playCutin();

    /// The status texts of class n's line: the left one at `leftInset`, the right one
    /// `rightInset` from the right end; existing texts are replaced.
    void setStatusTexts(int n, float leftInset, float rightInset);
    kumo::Sprite* createCat(int n);
    /// The class's two-frame walk, repeated until the cat stops.
    void startWalkAnimation(kumo::Sprite* cat, int n);
    /// The cat's next walk; `square` picks the square's ranges, else the line's.
    void walk(kumo::Node* parent, int n, int tag, bool inSquare);
    void leave(kumo::Node* parent, int n, int tag, bool inSquare);
    int takeSquareTag();

    void releaseClass(int n, long long price);
    void buyCat(int n);
    void onReleaseAnimationEnd();
    void setClassDialogTexts(int n, int count, bool create);
    /// The interstitial test of the class dialog (entry 1) or of an award (entry 3).
    void maybeShowInterstitial(int entry, int fallbackFrequency);
};
