#pragma once

#include "Classes/screens/Common.h"

namespace kumo {
class Scene;
}

/// The shop screen (tab 3): the reward-video offer, the defender items held with the way to
/// the class list (where they power classes up), and the collection of the twelve class
/// items, each box opening a dialog about its item.
class ShopScene : public Common {
public:
    static constexpr int kItemCount = 12;
    static constexpr int kDefenseCountTag = 2020;

    static kumo::Scene* createScene();
    static ShopScene* create();

    ShopScene();

    bool init() override;
    void onEnterTransitionDidFinish() override;

    /// Item box i shows whether its item has been found; a tap opens its dialog.
    void setBtnEvent(int item);
    void createItemDialog(int item);
    void setLabelItemDialog(int item);

    // Observers.
    void updateDefenseCount(kumo::Ref* sender);
    void pointUpdate(kumo::Ref* sender);
    void chargesLabelUpdate(kumo::Ref* sender);
    void updateChargesDialog(kumo::Ref* sender);
    void adDelete(kumo::Ref* sender);
    void enemyDelete(kumo::Ref* sender);
    void getItem(kumo::Ref* sender);
    /// Puts "ok_batch.png" on the class's box of an open class list.
    void markClassListItem(int n);
    void getBoost(kumo::Ref* sender);
    void defenseHeart(kumo::Ref* sender);
    void useCharges(kumo::Ref* sender);
    void updatePointLabel(float dt);
    void updateChargesLabel(float dt);

    kumo::ui::Widget* getShopHead() const { return shopHead; }
    kumo::ui::Widget* getItemPanel() const { return itemPanel; }

private:
    /// The offer row of a boost, charge or the ad and raid switches, when the page has one.
    kumo::ui::Widget* findOffer(const std::string& name) const;
    void markSoldOut(const std::string& name);

    /// The boost and defender offers a purchase refers to (0: none chosen).
    int selectedBoostId = 0;
    int selectedDefenseOffer = 0;
    kumo::ui::Widget* shopHead = nullptr;
    kumo::ui::Widget* itemPanel = nullptr;
};
