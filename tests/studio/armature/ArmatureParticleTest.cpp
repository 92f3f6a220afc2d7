// A bone that shows a particle system: built from the property list the export names, kept
// beside (not among) the armature's children, moved with its bone, restarted when shown.

#include "kumo/scene/particles/ParticleSystemQuad.h"
#include "scene/particles/ParticleTestSupport.h"
#include "studio/armature/ArmatureTestSupport.h"

namespace studio::test {
namespace {

using kumo::test::gravityEmitter;
using kumo::test::integer;
using kumo::test::particleList;
using kumo::test::text;

class ArmatureParticleTest : public ArmatureTest {
protected:
    // "Sparks": a bone "b" at (30, 40) showing "fx/spark.plist" (relative to the export's
    // folder; 60 particles a second), then an image, then the particles again.
    Armature* createSparks() {
        writeResource("sparks/fx/spark.plist", particleList(gravityEmitter({{"textureFileName", text("fire.png")},
                                                                            {"maxParticles", integer(60)}})));
        EXPECT_TRUE(kumo::test::writeSolidPng(resource("sparks/fx/fire.png"), 4, 4));
        loadExport("sparks/Sparks.json",
                   R"({"armature_data": [{"name": "Sparks", "version": 1.6, "bone_data": [
                         {"name": "b", "x": 30, "y": 40, "display_data": [
                           {"displayType": 2, "plist": "fx/spark.plist"}, {"name": "base.png", "displayType": 0}]}]}],
                       "animation_data": [{"name": "Sparks", "mov_data": [{"name": "m", "dr": 30, "lp": true,
                         "mov_bone_data": [{"name": "b", "frame_data": [
                           {"fi": 0, "dI": 0}, {"fi": 10, "dI": 1}, {"fi": 20, "dI": 0, "x": 5}, {"fi": 30, "dI": 0}]}]}]}],
                       "config_file_path": ["crane0.png"]})");
        return Armature::create("Sparks");
    }
};

TEST_F(ArmatureParticleTest, AParticleDisplayEmitsWhereItsBoneIs) {
    Armature* armature = createSparks();
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("m");
    Bone* bone = armature->getBone("b");
    auto* system = dynamic_cast<kumo::ParticleSystemQuad*>(bone->getDisplayRenderNode());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(bone->getDisplayRenderNodeType(), static_cast<int>(DisplayType::PARTICLE));
    EXPECT_EQ(system->getParent(), armature);
    EXPECT_FALSE(armature->getChildren().contains(system));

    step(armature, 5);
    EXPECT_NEAR(system->getPositionX(), 30, 1e-4f);
    EXPECT_NEAR(system->getPositionY(), 40, 1e-4f);
    EXPECT_GT(system->getParticleCount(), 0);

    // The image for a while, then the particles again, restarted, at the moved bone.
    step(armature, 7);
    EXPECT_EQ(bone->getDisplayRenderNodeType(), static_cast<int>(DisplayType::SPRITE));
    step(armature, 10);
    EXPECT_EQ(bone->getDisplayRenderNode(), system);
    EXPECT_GT(system->getPositionX(), 30);

    // Kept beyond its armature, it no longer points at it.
    system->retain();
    armature->removeFromParentAndCleanup(true);
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(system->getParent(), nullptr);
    system->release();
}

TEST_F(ArmatureParticleTest, AMissingParticleFileShowsNothing) {
    loadExport("none/None.json",
               R"({"armature_data": [{"name": "None", "version": 1.6, "bone_data": [
                     {"name": "b", "display_data": [{"displayType": 2, "plist": "missing.plist"}]}]}],
                   "animation_data": [{"name": "None", "mov_data": [{"name": "m", "dr": 10,
                     "mov_bone_data": [{"name": "b", "frame_data": [{"fi": 0}, {"fi": 10}]}]}]}]})");
    Armature* armature = Armature::create("None");
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("m");
    step(armature, 3);
    EXPECT_EQ(armature->getBone("b")->getDisplayRenderNode(), nullptr);
}

}  // namespace
}  // namespace studio::test
