#pragma once

#include "Classes/screens/Common.h"

namespace kumo {
class Scene;
}

/// The record screen (tab 4): the new-game and ranking buttons with the last four raids,
/// how much of the game is complete, the status figures of the whole play, and the replay
/// of the prologue and the ending.
class RecordScene : public Common {
public:
    static constexpr int kStatusRows = 8;
    static constexpr int kTitleTag = 2100;
    static constexpr int kRaidIconTag = 2014;
    static constexpr int kLidTag = 7002;
    static constexpr int kBadgeTag = 7003;
    /// Status row i's value has the tag 9999 − i; the raid figures have their own rows.
    static constexpr int kFirstValueTag = 9999;
    static constexpr int kRaidCountRow = 7;
    static constexpr int kRaidLostRow = 8;
    static constexpr int kRaidSlots = 4;

    static kumo::Scene* createScene();
    static RecordScene* create();

    RecordScene();

    bool init() override;
    void onEnterTransitionDidFinish() override;

    void createRaidHistory();
    void createCompleteList();
    void createStatusList();

    // Observers: each refreshes the value of one status row.
    void updateStatus(kumo::Ref* sender);
    void updateHighestStatus(kumo::Ref* sender);
    void updateAttackStatus(kumo::Ref* sender);
    void updateLostStatus(kumo::Ref* sender);

    kumo::ui::Widget* getSharePanel() const { return sharePanel; }
    kumo::ui::Widget* getCompletePanel() const { return completePanel; }
    kumo::ui::Widget* getStatusLayout() const { return statusLayout; }
    kumo::ui::Button* getNewGameButton() const { return newGameButton; }
    kumo::ui::Button* getRankingButton() const { return rankingButton; }
    kumo::ui::Button* getPrologueButton() const { return prologueButton; }
    kumo::ui::Button* getEndingButton() const { return endingButton; }

private:
    /// Rankings are open to a player with every class or a reincarnation.
    bool rankingsOpen();
    /// The value text of status row 1 to 8 as the saved state gives it now.
    std::string statusValue(int row);
    void replayStory(kumo::Scene* (*createStory)());

    kumo::ui::Widget* sharePanel = nullptr;
    kumo::ui::Widget* completePanel = nullptr;
    kumo::ui::Widget* statusPanel = nullptr;
    kumo::ui::Widget* memoryPanel = nullptr;
    kumo::ui::Widget* statusLayout = nullptr;
    kumo::ui::Button* newGameButton = nullptr;
    kumo::ui::Button* rankingButton = nullptr;
    kumo::ui::Button* prologueButton = nullptr;
    kumo::ui::Button* endingButton = nullptr;
};
