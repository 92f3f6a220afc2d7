#pragma once

#include "Classes/screens/Common.h"

namespace kumo {
class Scene;
}

/// The class screen (tab 2): the production upgrades with the share and review buttons,
/// the book of the twelve cat classes and the album of stills. Every box opens a dialog
/// about its upgrade, class or still; the share boost starts and shows its time here.
class ClassScene : public Common {
public:
    static constexpr int kProductionCount = 8;
    static constexpr int kClassCount = 12;
    static constexpr int kStillCount = 6;
    static constexpr int kStillDialogTag = 25;
    static constexpr int kBoostTimeTag = 2200;

    static kumo::Scene* createScene();
    static ClassScene* create();

    ClassScene();

    bool init() override;
    void onEnterTransitionDidFinish() override;

    // The class book.
    void setBtnEvent(int n);
    void createClassListDialog(int n);
    void setLabelClassListDialog(int n);

    // Production upgrades (ClassProduction.cpp).
    void setBtnEvent();
    void createProductionDialog(int i);
    void setLabelProductionDialog(int i);
    void updateProductionIcon(int i);

    // Stills (ClassStills.cpp).
    void setStillBtnEvent(int n);
    void createStillDialog(int n);

    // The share boost (ClassShareBoost.cpp).
    void startShareBoost(kumo::Ref* sender);
    void updateBoostLabel(kumo::Ref* sender);

    kumo::ui::Widget* getHeaderPanel() const { return classHeader; }
    kumo::ui::Widget* getClassLine() const { return classLine; }
    kumo::ui::Widget* getStillPanel() const { return stillPanel; }
    kumo::ui::Button* getShareButton() const { return shareButton; }
    kumo::ui::Button* getReviewButton() const { return reviewButton; }

private:
    kumo::ui::Button* productionBox(int i) const;
    kumo::ui::Button* stillBox(int n) const;
    /// Closing the class or production dialog: sound 22, the button off, then the fade.
    void closeDialogOnTap(kumo::ui::Button* button);
    /// The still dialog goes: the tap listener's state cleared, the root faded out.
    void closeStillDialog(kumo::ui::Button* pressed);
    /// The still bought in its open dialog: the offer turns into the picture.
    void showBoughtStill(int n, kumo::ui::Widget* root, kumo::ui::Widget* panel);
    /// The share buttons of a dialog's "layoutShare" send `text` with `image`; `closes`
    /// (the still dialog) makes them close the dialog and hold it open while pressed.
    void attachShareButtons(kumo::ui::Widget* shareRow, const std::string& text, const std::string& image, bool closes);

    kumo::ui::Widget* classHeader = nullptr;
    kumo::ui::Widget* classLine = nullptr;
    kumo::ui::Widget* stillPanel = nullptr;
    kumo::ui::Button* shareButton = nullptr;
    kumo::ui::Button* reviewButton = nullptr;
    /// The table entry of the class or still whose dialog is open.
    kumo::ValueMap openEntry;
};
