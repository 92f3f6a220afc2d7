// The shop's handlers of its offers: ad removal, raids off, a class item, a boost, a
// defender and a charge. Their notifications have no poster in the game and the shop's
// layouts carry no offer rows, so every handler finds its widgets before touching them.
#include "Classes/screens/shop/ShopScene.h"

#include "Classes/rules/Economy.h"
#include "Classes/rules/GameTables.h"
#include "Classes/rules/SaveData.h"
#include "Classes/rules/TextFormat.h"
#include "Classes/screens/ScreenParts.h"
#include "Classes/services/OutsideServices.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/text/Label.h"
#include "kumo/ui/ScrollView.h"
#include "kumo/ui/Widget.h"

namespace {

// An offer's main text and its held count are separate labels, told apart by these two tags. The
// first is also used for the text in the charge dialog.
constexpr int kOfferTextTag = 2020;
constexpr int kCountTextTag = 2021;
// Seconds between a notification and the label refresh it schedules.
constexpr float kRefreshDelay = 0.1f;
// The class list box of a class whose item was found carries this mark at its top right.
const char* const kItemMarkName = "okBatch";
constexpr int kItemMarkOrder = 3;

std::string heldText(int count) { return TextFormat::format("held", "所持数：%d", {static_cast<long long>(count)}); }

}  // namespace

// Looks in the scroll view's inner container, where the list's content lives. Gives null when
// there is no list, no child of that name, or the child is not a widget.
kumo::ui::Widget* ShopScene::findOffer(const std::string& name) const {
    kumo::Node* container = screenList != nullptr ? screenList->getInnerContainer() : nullptr;
    return container != nullptr ? dynamic_cast<kumo::ui::Widget*>(container->getChildByName(name)) : nullptr;
}

void ShopScene::markSoldOut(const std::string& name) {
    if (kumo::ui::Widget* offer = findOffer(name)) {
        // Disabling stops the touches, and setBright(false) switches to the disabled look; the
        // offer stays in the list.
        offer->setEnabled(false);
        offer->setBright(false);
    }
}

// Puts the refresh off by a tenth of a second; the count is read when the timer fires, so a value
// saved in between is the one shown.
void ShopScene::pointUpdate(kumo::Ref* /*sender*/) {
    scheduleOnce(static_cast<kumo::SEL_SCHEDULE>(&ShopScene::updatePointLabel), kRefreshDelay);
}

// The time argument is unused. It is there to fit the scheduler's signature, which is why adDelete
// can call this directly with 0.
void ShopScene::updatePointLabel(float /*dt*/) {
    ScreenParts::setText(findOffer("layoutPoint"), kOfferTextTag,
                         formatNumber(SaveData::readDecimalInteger("current_count"),
                                      GameTables::text(settings, {"common", "unit"})));
}

void ShopScene::chargesLabelUpdate(kumo::Ref* /*sender*/) {
    scheduleOnce(static_cast<kumo::SEL_SCHEDULE>(&ShopScene::updateChargesLabel), kRefreshDelay);
}

void ShopScene::updateChargesLabel(float /*dt*/) {
    // Zero means no charge is selected. The test runs when the timer fires, not when it was
    // scheduled. Charge 3 reads "charges03_count" and writes to the row "layoutCharges03".
    if (selectedChargeId != 0) {
        const int held = userDefault->getIntegerForKey(SaveData::numberedKey("charges%02d_count", selectedChargeId).c_str(), 0);
        ScreenParts::setText(findOffer(SaveData::numberedKey("layoutCharges%02d", selectedChargeId)), kCountTextTag,
                             heldText(held));
    }
}

void ShopScene::updateChargesDialog(kumo::Ref* /*sender*/) {
    // Needs both a selected charge and an open dialog, since the text goes into the dialog's
    // image.
    if (selectedChargeId == 0 || !dialogImage) {
        return;
    }
    const std::string id = std::to_string(selectedChargeId);
    const int value = GameTables::integer(settings, {"item", "charges", id, "value"});
    // The same product that useCharges adds to the totals, so the dialog previews the gain. With a
    // fecundity of 2.5 and a value of 300 it is 750.
    const long long production = Economy::toCount(SaveData::readDecimal("fecundity") * value);
    ScreenParts::setText(dialogImage, kOfferTextTag,
                         GameTables::formatted(settings, {"item", "charges", "dialog_text"},
                                               {static_cast<long long>(value), static_cast<long long>(value / 60),
                                                formatNumber(production, GameTables::text(settings, {"common", "unit"}))}));
}

// Saves the flag and flushes it before touching the screen, so the purchase is on record whatever
// the widgets do.
void ShopScene::adDelete(kumo::Ref* /*sender*/) {
    userDefault->setBoolForKey("ad_delete", true);
    userDefault->flush();
    hideBanner();
    markSoldOut("btnAdDelete");
    updatePointLabel(0);
    trackEvent("RESULT", "ITEM", "広告削除", 0);
}

void ShopScene::enemyDelete(kumo::Ref* /*sender*/) {
    // Ends a raid in progress and clears the planned one along with setting the flag; otherwise a
    // raid already scheduled would remain in the save. One flush covers all four values.
    userDefault->setBoolForKey("raid_now", false);
    SaveData::writeTime("raid_schedule", 0);
    userDefault->setIntegerForKey("raid_schedule_time", 0);
    userDefault->setBoolForKey("enemy_delete", true);
    userDefault->flush();
    markSoldOut("btnEnemyDelete");
    trackEvent("RESULT", "ITEM", "敵削除", 0);
}

void ShopScene::getItem(kumo::Ref* /*sender*/) {
    // The class number becomes part of a save key and a table path, so one outside 1 to kItemCount
    // is dropped before anything is written.
    if (shopItemClass < 1 || shopItemClass > kItemCount) {
        return;
    }
    userDefault->setBoolForKey(SaveData::numberedKey("class%02d_item", shopItemClass).c_str(), true);
    userDefault->flush();
    // Comes after the item flag is stored, so a recalculation that reads the save finds the new
    // item there.
    updateFecundity();
    const std::string name = GameTables::text(settings, {"item", "class", std::to_string(shopItemClass), "name"});
    classEvolution(createLabel(name, kFont, 32));
    setBtnEvent(shopItemClass);
    markClassListItem(shopItemClass);
}

void ShopScene::markClassListItem(int n) {
    // The class list is a dialog of its own (root tag 2005) opened from the header; a power-up
    // dialog may lie over it, so every open dialog root is searched for the class's box.
    const std::string boxName = SaveData::numberedKey("btnClass%02d", n);
    // Loops over the children because several dialog roots can carry the same tag, and a lookup by
    // tag would give just one. The mark is added to a box deeper down, so the list being walked
    // does not change.
    for (kumo::Node* root : getChildren()) {
        if (root->getTag() != kDialogTag) {
            continue;
        }
        kumo::Node* panel = root->getChildByName("imgDialog");
        kumo::Node* box = panel != nullptr ? panel->getChildByName(boxName) : nullptr;
        // Skips a dialog without this class's box, and a box already marked, so calling this twice
        // for one class adds no second mark.
        if (box == nullptr || box->getChildByName(kItemMarkName) != nullptr) {
            continue;
        }
        const kumo::Size size = box->getContentSize();
        // The mark's own top right corner is its anchor, so it sits flush in the box's corner: on
        // a box of 90 by 90 it is placed at (90, 90).
        if (kumo::Sprite* mark = ScreenParts::frame("ok_batch.png", {1.0f, 1.0f}, {size.width, size.height})) {
            // This name is what the check above looks for; without it each call would stack
            // another mark.
            mark->setName(kItemMarkName);
            box->addChild(mark, kItemMarkOrder);
        }
    }
}

void ShopScene::getBoost(kumo::Ref* /*sender*/) {
    if (selectedBoostId == 0) {
        return;
    }
    // The count is kept per boost, so boost 2 uses "boost02_count", while all boosts share the one
    // row "layoutBoost", which shows the selected one.
    const std::string key = SaveData::numberedKey("boost%02d_count", selectedBoostId);
    const int count = SaveData::nextCount(userDefault->getIntegerForKey(key.c_str(), 0));
    userDefault->setIntegerForKey(key.c_str(), count);
    userDefault->flush();
    kumo::ui::Widget* row = findOffer("layoutBoost");
    ScreenParts::setText(row, kCountTextTag, heldText(count));
    const std::string id = std::to_string(selectedBoostId);
    // The row's text takes the selected boost's effect time and then its magnitude; the order must
    // match the slots in the table's text.
    ScreenParts::setText(row, kOfferTextTag,
                         GameTables::formatted(settings, {"item", "boost", "dialog_text"},
                                               {GameTables::real(settings, {"item", "boost", id, "effect_time"}),
                                                GameTables::real(settings, {"item", "boost", id, "effect_mag"})}));
}

void ShopScene::defenseHeart(kumo::Ref* /*sender*/) {
    // Offer 1 raises defense_count and offer 2 raises defense_max; any other number leaves the key
    // null and nothing is saved.
    const char* key = selectedDefenseOffer == 1 ? "defense_count" : selectedDefenseOffer == 2 ? "defense_max" : nullptr;
    if (key == nullptr) {
        return;
    }
    userDefault->setIntegerForKey(key, SaveData::nextCount(userDefault->getIntegerForKey(key, 0)));
    userDefault->flush();
}

void ShopScene::useCharges(kumo::Ref* /*sender*/) {
    if (selectedChargeId == 0) {
        return;
    }
    // Keeps the number for the event name at the end, whatever hideDialog does to the selection.
    const int charge = selectedChargeId;
    const int value = GameTables::integer(settings, {"item", "charges", std::to_string(charge), "value"});
    const double gain = SaveData::readDecimal("fecundity") * value;
    // The gain goes to the lifetime total and to the spendable count alike. With a gain of 750, a
    // total of 1000 becomes 1750 and a current count of 200 becomes 950.
    SaveData::writeDecimal("total_count", SaveData::readDecimal("total_count") + gain);
    SaveData::writeDecimal("current_count", SaveData::readDecimal("current_count") + gain);
    // Both counts are written before this single flush, so they are saved together before the
    // dialog closes.
    userDefault->flush();
    hideDialog(GameTables::text(settings, {"dialog", "charges_res_text"}));
    scheduleOnce(static_cast<kumo::SEL_SCHEDULE>(&ShopScene::updateChargesLabel), kRefreshDelay);
    trackEvent("RESULT", "ITEM", SaveData::numberedKey("増殖%02d", charge).c_str(), 0);
}
