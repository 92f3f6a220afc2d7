// The three armatures as the game plays them: sheet and export registered, the armature
// created, movement 0 played with the export's blend and loop, and the movement callback
// attached only then. The cut-in's screen cover is taken away at the first event that
// callback receives, so that event must be the cut-in's end.
#include "studio/armature/ArmatureTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using studio::Armature;
using studio::ArmatureDataManager;
using studio::MovementEventType;

class GameArmatureTest : public studio::test::ArmatureTest {
protected:
    void SetUp() override {
        ArmatureTest::SetUp();
        host::Paths::setResourceRoot(KUMO_BUNDLE_DIR);
        kumo::FileUtils::destroyInstance();
    }

    struct Event {
        MovementEventType type;
        int frame;
    };

    /// The armature played as the game does, stepped `frames` frames; the events its
    /// callback received, with the frame of each.
    std::vector<Event> play(const std::string& name, int frames) {
        const std::string folder = "studio/animation/" + name + "/" + name;
        kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(folder + "0.plist");
        ArmatureDataManager::getInstance()->addArmatureFileInfo(folder + ".ArmatureJson");
        Armature* armature = Armature::create(name);
        EXPECT_NE(armature, nullptr) << name;
        if (armature == nullptr) {
            return {};
        }
        armature->getAnimation()->playWithIndex(0, -1, -1);
        std::vector<Event> events;
        int frame = 0;
        armature->getAnimation()->setMovementEventCallFunc(
            [&](Armature*, MovementEventType type, const std::string&) { events.push_back({type, frame}); });
        for (frame = 1; frame <= frames; ++frame) {
            step(armature, 1);
        }
        return events;
    }
};

TEST_F(GameArmatureTest, TheCutInsFirstEventIsItsEndAfterItHasPlayed) {
    const std::vector<Event> events = play("Cutin", 300);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, MovementEventType::COMPLETE);
    // It slides in, holds and slides out first: 130 frames of 1/60 s.
    EXPECT_GE(events[0].frame, 129);
    EXPECT_LE(events[0].frame, 132);
}

TEST_F(GameArmatureTest, TheArrowAndTheSparkleLoop) {
    for (const char* name : {"ArrowAnimation", "KiraAnimation"}) {
        const std::vector<Event> events = play(name, 200);
        ASSERT_GE(events.size(), 2u) << name;
        for (const Event& event : events) {
            EXPECT_EQ(event.type, MovementEventType::LOOP_COMPLETE) << name;
        }
    }
}

}  // namespace
