// The three armature exports the game ships, from the bundle the build makes: each loads
// with its sheet, builds every bone with an image and plays its movement to its end.

#include "studio/armature/ArmatureTestSupport.h"

namespace studio::test {
namespace {

class GameArmaturesTest : public ArmatureTest {
protected:
    void SetUp() override {
        ArmatureTest::SetUp();
        host::Paths::setResourceRoot(KUMO_BUNDLE_DIR);
        kumo::FileUtils::destroyInstance();
    }
};

struct GameExport {
    const char* name;
    const char* lastEvent;
};

TEST_F(GameArmaturesTest, EachExportLoadsBuildsAndPlays) {
    for (const GameExport& game : {GameExport{"ArrowAnimation", "LOOP_COMPLETE"},
                                   GameExport{"KiraAnimation", "LOOP_COMPLETE"}, GameExport{"Cutin", "COMPLETE"}}) {
        SCOPED_TRACE(game.name);
        const std::string path = std::string("studio/animation/") + game.name + "/" + game.name + ".ArmatureJson";
        ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
        Armature* armature = Armature::create(game.name);
        ASSERT_NE(armature, nullptr);
        ASSERT_FALSE(armature->getBoneList().empty());
        EventLog log;
        log.listen(armature->getAnimation());
        armature->getAnimation()->playWithIndex(0, -1, -1);
        for (Bone* bone : armature->getBoneList()) {
            EXPECT_NE(bone->getDisplayRenderNode(), nullptr) << bone->getName();
        }
        const int duration = armature->getAnimation()->getRawDuration();
        EXPECT_GT(duration, 0);
        step(armature, duration + 2);
        ASSERT_FALSE(log.events.empty());
        EXPECT_EQ(log.events.back().rfind(game.lastEvent, 0), 0u) << log.events.back();
        EXPECT_GT(armature->getContentSize().width, 0);
    }
}

}  // namespace
}  // namespace studio::test
