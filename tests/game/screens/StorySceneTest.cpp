/*
 * Plays the prologue and the ending and checks how each is left, by a tap or by the end of its
 * scroll. The tab to return to is put into the game state before the story is entered, and the way
 * of leaving decides whether it counts: the end of the scroll goes to the home screen, while a tap
 * goes back to the records when the story was replayed from there. Leaving also writes the save
 * flags, and the tests then run the fade out to see which screen follows.
 */
#include "game/HomeTestSupport.h"

#include "Classes/screens/record/RecordScene.h"
#include "Classes/screens/story/Ending.h"
#include "Classes/screens/story/Prologue.h"
#include "kumo/scene/nodes/TransitionScene.h"

namespace gametest {
namespace {

// The prologue and the ending: shown, then left by a tap or by the end of the scroll.
class StoryTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        store()->setBoolForKey("enemy_delete", true);
    }

    template <typename Story>
    Story* enterStory(int returnTab) {
        // Set before the scene is built, so that the story finds the right tab whenever it reads
        // it.
        GameState::getInstance()->storyReturnTab = returnTab;
        return enter<Story>(Common::kTabStory);
    }

    // A running transition scene is the sign that the story is being left, since the director runs
    // it in place of the story during the fade.
    bool fading() { return dynamic_cast<kumo::TransitionScene*>(director->getRunningScene()) != nullptr; }

    void tapScreen() { tap(320, 600); }
};

TEST_F(StoryTest, ThePrologueLeavesForTheHomeScreenByItselfAfter29Seconds) {
    Prologue* prologue = enterStory<Prologue>(1);
    ASSERT_NE(prologue, nullptr);
    kumo::Node* text = prologue->getChildren().front()->getChildByName("imgText");
    ASSERT_NE(text, nullptr);
    const float startY = text->getPositionY();
    pass(0.9, 0.1f);
    EXPECT_FLOAT_EQ(text->getPositionY(), startY) << "the text waits a second";
    // The clock now stands at 28.7 s, just short of the end. The next 0.4 s carry it to 29.1 s,
    // past the 29 s at which the story finishes.
    pass(27.8, 0.1f);
    EXPECT_FALSE(prologue->isStoryFinished());
    EXPECT_FALSE(store()->getBoolForKey("show_prologue", false));
    pass(0.4, 0.1f);
    EXPECT_TRUE(prologue->isStoryFinished());
    EXPECT_FLOAT_EQ(text->getPositionY(), startY + 1200);
    EXPECT_TRUE(store()->getBoolForKey("show_prologue", false));
    // At 60 frames a second this is 2.1 s, which covers the fade to the home screen.
    frames(126);
    EXPECT_NE(runningLayer<MainScene>(), nullptr);
    EXPECT_EQ(GameState::getInstance()->currentTab, Common::kTabHome);
}

// Even when it was replayed from the record screen, the end of the scroll goes home.
TEST_F(StoryTest, TheEndOfTheScrollGoesHomeAlsoFromTheRecords) {
    // The return tab is the records, yet it is not followed here, because it matters only when a
    // tap ends the story.
    ASSERT_NE(enterStory<Prologue>(Common::kTabRecord), nullptr);
    pass(29.2, 0.1f);
    frames(126);
    EXPECT_NE(runningLayer<MainScene>(), nullptr);
}

TEST_F(StoryTest, ATapInTheFirstSecondLeavesAtOnceAndASecondTapStartsNoSecondFade) {
    Prologue* prologue = enterStory<Prologue>(1);
    ASSERT_NE(prologue, nullptr);
    tapScreen();
    EXPECT_TRUE(prologue->isStoryFinished());
    EXPECT_TRUE(store()->getBoolForKey("show_prologue", false));
    // Kept for comparison: a second fade would be a different running scene.
    kumo::Scene* fade = director->getRunningScene();
    ASSERT_TRUE(fading());
    tapScreen();
    EXPECT_EQ(director->getRunningScene(), fade);
    frames(125);
    ASSERT_NE(runningLayer<MainScene>(), nullptr);
    // The scroll's end of the scene that was left changes nothing any more.
    frames(2);
    EXPECT_NE(runningLayer<MainScene>(), nullptr);
}

TEST_F(StoryTest, AReplayedPrologueLeftByATapReturnsToTheRecords) {
    ASSERT_NE(enterStory<Prologue>(Common::kTabRecord), nullptr);
    pass(3, 0.1f);
    tapScreen();
    frames(95);
    EXPECT_NE(runningLayer<RecordScene>(), nullptr);
    EXPECT_EQ(GameState::getInstance()->currentTab, Common::kTabRecord);
}

TEST_F(StoryTest, TheEndingsScrollEndsTheRunAndTheHomeScreenGreetsThePlayer) {
    store()->setBoolForKey("boss_battle", true);
    store()->setBoolForKey("tutorial_end", true);
    ASSERT_NE(enterStory<Ending>(Common::kTabRecord), nullptr);
    pass(29.2, 0.1f);
    // The default is the opposite of the expected value, so a missing key fails the check instead
    // of passing for a finished run. The two flags below are read in the same way.
    EXPECT_FALSE(store()->getBoolForKey("boss_battle", true));
    EXPECT_TRUE(store()->getBoolForKey("reincarnation_possible", false));
    EXPECT_TRUE(store()->getBoolForKey("show_ending", false));
    EXPECT_TRUE(GameState::getInstance()->endingReturn);
    frames(126);
    ASSERT_NE(runningLayer<MainScene>(), nullptr);
    // The home screen clears the flag when it takes it up, so a later visit does not greet the
    // player again.
    EXPECT_FALSE(GameState::getInstance()->endingReturn) << "the home screen took it up";
    EXPECT_TRUE(sceneShows(table({"tutorial", "dialog_text10_00"})));
}

struct EndingTapCase {
    const char* name;
    int returnTab;
    bool finishes;  // the run is ended (boss battle over, reincarnation on offer)
};

class EndingTap : public StoryTest, public ::testing::WithParamInterface<EndingTapCase> {};

TEST_P(EndingTap, EndsTheRunUnlessReplayedFromTheRecords) {
    const EndingTapCase& c = GetParam();
    // The run starts with the boss battle on in both cases, so a replay has something it could
    // wrongly end.
    store()->setBoolForKey("boss_battle", true);
    store()->setBoolForKey("tutorial_end", true);
    Ending* ending = enterStory<Ending>(c.returnTab);
    ASSERT_NE(ending, nullptr);
    tapScreen();
    EXPECT_TRUE(ending->isStoryFinished());
    EXPECT_TRUE(store()->getBoolForKey("show_ending", false));
    // A tap after the boss battle turns boss_battle off and offers the reincarnation. In a replay
    // both keep their values, although show_ending is set either way.
    EXPECT_EQ(store()->getBoolForKey("boss_battle", true), !c.finishes);
    EXPECT_EQ(store()->getBoolForKey("reincarnation_possible", false), c.finishes);
    // The story is already finished, so this tap must change neither the target screen nor the
    // tab.
    tapScreen();
    frames(125);
    if (c.finishes) {
        EXPECT_NE(runningLayer<MainScene>(), nullptr);
        EXPECT_EQ(GameState::getInstance()->currentTab, Common::kTabHome);
    } else {
        EXPECT_NE(runningLayer<RecordScene>(), nullptr);
        EXPECT_EQ(GameState::getInstance()->currentTab, Common::kTabRecord);
        EXPECT_FALSE(GameState::getInstance()->endingReturn);
    }
}

INSTANTIATE_TEST_SUITE_P(Returns, EndingTap,
                         ::testing::Values(EndingTapCase{"AfterTheBoss", 1, true},
                                           EndingTapCase{"Replayed", Common::kTabRecord, false}),
                         [](const ::testing::TestParamInfo<EndingTapCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gametest
