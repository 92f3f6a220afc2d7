// The data records and the data manager: copies, steps between poses, the keyed stores, and
// who keeps data alive.

#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/studio/armature/ArmatureTransformMath.h"
#include "kumo/studio/armature/DataReaderHelper.h"
#include "studio/armature/ArmatureTestSupport.h"

#include <climits>
#include <cmath>

namespace studio::test {
namespace {

constexpr double kPi = 3.141592653589793;

TEST(FrameDataTest, CopyTakesOnlyTheParametersInUse) {
    FrameData source;
    source.x = 4;
    source.frameID = 9;
    source.strEvent = "e";
    source.duration = 3;
    source.displayIndex = 2;
    source.tweenEasing = 4;
    source.isTween = false;
    source.blendFunc = kumo::BlendFunc::ADDITIVE;
    source.easingParams = {1, 2, 3};
    // The count, not the length of the list, says how many parameters are in use, so none of the
    // three values may be copied.
    source.easingParamNumber = 0;

    FrameData copy;
    // The copy starts with a parameter of its own, so the null and the zero below prove that old
    // parameters are cleared and not just left alone.
    copy.easingParams = {7};
    copy.easingParamNumber = 1;
    copy.copy(&source);
    EXPECT_FLOAT_EQ(copy.x, 4);
    EXPECT_EQ(copy.duration, 3);
    EXPECT_EQ(copy.displayIndex, 2);
    EXPECT_EQ(copy.tweenEasing, 4);
    EXPECT_FALSE(copy.isTween);
    EXPECT_EQ(copy.blendFunc.dst, GLenum{GL_ONE});
    EXPECT_EQ(copy.getEasingParams(), nullptr);
    EXPECT_EQ(copy.getEasingParamCount(), 0);
    // The start and the texts stay the copy's own.
    EXPECT_EQ(copy.frameID, 0);
    EXPECT_EQ(copy.strEvent, "");

    // A count beyond the array never reads past it.
    source.easingParamNumber = 5;
    // The count claims five but the list holds three, so the copy ends up with three.
    copy.copy(&source);
    EXPECT_EQ(copy.getEasingParamCount(), 3);
    EXPECT_EQ(copy.easingParams, (std::vector<float>{1, 2, 3}));
}

TEST(BaseDataTest, SubtractBringsSkewStepsWithinHalfATurnWhenLimited) {
    BaseData from;
    BaseData to;
    // Both angles lie just beyond half a turn (3.1416), so the limit shifts each by a full turn:
    // 3.5 becomes about -2.783 and -3.5 becomes about 2.783.
    to.skewX = 3.5f;
    to.skewY = -3.5f;
    to.x = 2;
    // A scale starts at 1, so the step is 3 - 1 = 2.
    to.scaleX = 3;
    BaseData step;
    step.subtract(&from, &to, true);
    EXPECT_NEAR(step.skewX, 3.5 - 2 * kPi, 1e-6);
    EXPECT_NEAR(step.skewY, -3.5 + 2 * kPi, 1e-6);
    EXPECT_FLOAT_EQ(step.x, 2);
    EXPECT_FLOAT_EQ(step.scaleX, 2);
    step.subtract(&from, &to, false);
    EXPECT_FLOAT_EQ(step.skewX, 3.5f);

    // Extra turns of the target.
    to.skewX = 0;
    to.skewY = 0;
    // One extra turn is added to skewX and taken from skewY, giving about 6.283 and -6.283. The
    // limit is on, yet it must not fold the turn away, so the turn has to come in after it.
    to.tweenRotate = 1;
    step.subtract(&from, &to, true);
    EXPECT_NEAR(step.skewX, 2 * kPi, 1e-5);
    EXPECT_NEAR(step.skewY, -2 * kPi, 1e-5);
}

TEST(BaseDataTest, SubtractWithoutColourZeroesTheColourStep) {
    BaseData from;
    BaseData to;
    BaseData step;
    // A leftover from earlier use of the step, which has to be overwritten with 0 even though no
    // colour is in play.
    step.a = 9;
    step.subtract(&from, &to, false);
    EXPECT_FALSE(step.isUseColorInfo);
    EXPECT_EQ(step.a, 0);
    EXPECT_EQ(step.r, 0);

    // A step that carried colour keeps doing so: a bone tinted by one pair of key frames
    // goes back to the plain colour of the next pair instead of keeping the tint.
    step.isUseColorInfo = true;
    // The target's alpha is 255 by default, so the step is 255 - 0, and it is worked out only
    // because the step itself carries the colour flag.
    from.a = 0;
    step.subtract(&from, &to, false);
    EXPECT_TRUE(step.isUseColorInfo);
    EXPECT_EQ(step.a, 255);

    from.a = 255;
    to.isUseColorInfo = true;
    to.r = 55;
    // Gives a red step of 55 - 255 = -200. Steps are signed and may lie outside the byte range.
    from.r = 255;
    step.subtract(&from, &to, false);
    EXPECT_TRUE(step.isUseColorInfo);
    EXPECT_EQ(step.r, -200);
    EXPECT_EQ(step.a, 0);

    // Channels from a damaged file do not overflow.
    to.r = INT_MIN;
    // The true difference, -4294967295, does not fit an int, so the result stops at INT_MIN
    // instead of wrapping round to 1.
    from.r = INT_MAX;
    step.subtract(&from, &to, false);
    EXPECT_EQ(step.r, INT_MIN);
}

TEST(BaseDataTest, ColourRoundTripsThroughBytes) {
    BaseData data;
    data.setColor(kumo::Color4B(1, 2, 3, 4));
    EXPECT_EQ(data.r, 1);
    EXPECT_EQ(data.a, 4);
    // A channel is an int and may pass 255; turning it into a byte keeps the low eight bits, so
    // 258 becomes 2.
    data.g = 258;
    const kumo::Color4B color = data.getColor();
    EXPECT_EQ(color.g, 2);
    EXPECT_EQ(color.b, 3);
}

TEST(AnimationDataTest, ARepeatedMovementNameKeepsTheLaterMovementAndListsBoth) {
    AnimationData animation;
    MovementData* first = MovementData::create();
    first->name = "walk";
    MovementData* second = MovementData::create();
    second->name = "walk";
    second->duration = 7;
    // The test's own reference keeps the first movement alive after it is replaced, so that its
    // count can be read.
    first->retain();
    animation.addMovement(first);
    animation.addMovement(second);
    EXPECT_EQ(animation.getMovement("walk"), second);
    EXPECT_EQ(animation.movementNames, (std::vector<std::string>{"walk", "walk"}));
    // The replaced movement was let go.
    EXPECT_EQ(first->getReferenceCount(), 2u);
    first->release();
    EXPECT_EQ(animation.getMovement("run"), nullptr);
    kumo::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(ArmatureTransformMathTest, PosesRoundTripThroughMatrices) {
    BaseData pose;
    pose.x = 3;
    pose.y = -4;
    pose.skewX = 0.3f;
    pose.skewY = 0.7f;
    pose.scaleX = 2;
    pose.scaleY = 0.5f;
    kumo::Mat4 matrix;
    // skewY turns the x axis (elements 0 and 1, scaled by scaleX) and skewX turns the y axis
    // (elements 4 and 5, scaled by scaleY). Here that gives about 1.530 and 1.288, then 0.148 and
    // 0.478. The two skews differ on purpose, so swapping them would show.
    ArmatureTransformMath::baseDataToMatrix(pose, matrix);
    EXPECT_NEAR(matrix.m[0], 2 * std::cos(0.7), 1e-6);
    EXPECT_NEAR(matrix.m[1], 2 * std::sin(0.7), 1e-6);
    EXPECT_NEAR(matrix.m[4], 0.5 * std::sin(0.3), 1e-6);
    EXPECT_NEAR(matrix.m[5], 0.5 * std::cos(0.3), 1e-6);
    BaseData back;
    ArmatureTransformMath::matrixToBaseData(matrix, back);
    EXPECT_NEAR(back.skewX, 0.3f, 1e-5f);
    EXPECT_NEAR(back.skewY, 0.7f, 1e-5f);
    EXPECT_NEAR(back.scaleX, 2, 1e-5f);
    EXPECT_NEAR(back.scaleY, 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(back.x, 3);

    // Made relative to itself, a pose is the identity.
    BaseData self;
    self.copy(&pose);
    // The result overwrites the first argument, so a copy goes in and pose stays intact as the
    // parent.
    ArmatureTransformMath::relativeToParent(self, pose);
    EXPECT_NEAR(self.x, 0, 1e-5f);
    EXPECT_NEAR(self.skewX, 0, 1e-5f);
    EXPECT_NEAR(self.scaleX, 1, 1e-5f);
}

// --- The data manager ---

class DataManagerTest : public ArmatureTest {
protected:
    // Looks the instance up at each call, so no test holds a pointer to a manager that has been
    // destroyed.
    ArmatureDataManager* manager() const { return ArmatureDataManager::getInstance(); }
};

TEST_F(DataManagerTest, NamesAreGlobalAndRemovingAFileTakesItsNamesWhoeverHoldsThem) {
    // The movement names "m" and "n" are what tell the two files apart, as both call their
    // armature "Shared".
    writeResource("a/A.json", oneBoneExport("Shared", movementOfB("m", 10, 0, true, R"({"fi": 0})")));
    writeResource("b/B.json", oneBoneExport("Shared", movementOfB("n", 10, 0, true, R"({"fi": 0})")));
    manager()->addArmatureFileInfo("a/A.json");
    ArmatureData* fromA = manager()->getArmatureData("Shared");
    manager()->addArmatureFileInfo("b/B.json");
    ArmatureData* fromB = manager()->getArmatureData("Shared");
    EXPECT_NE(fromA, fromB);
    EXPECT_NE(manager()->getAnimationData("Shared")->getMovement("n"), nullptr);

    // By now "Shared" holds the data from the second file, but the first file registered that name
    // too. Removal goes by name, so the second file's armature and animation disappear although
    // that file was not removed.
    manager()->removeArmatureFileInfo("a/A.json");
    EXPECT_EQ(manager()->getArmatureData("Shared"), nullptr);
    EXPECT_EQ(manager()->getAnimationData("Shared"), nullptr);
    EXPECT_EQ(manager()->getRelativeData("a/A.json"), nullptr);
    EXPECT_FALSE(DataReaderHelper::getInstance()->isConfigFileLoaded("a/A.json"));
    EXPECT_EQ(manager()->getArmatureData("Never"), nullptr);
}

TEST_F(DataManagerTest, RemovingAFileUnloadsItsSheetAndLetsItLoadAgain) {
    loadExport("crane/Crane.ArmatureJson", kCraneJson);
    EXPECT_NE(kumo::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png"), nullptr);
    manager()->removeArmatureFileInfo("crane/Crane.ArmatureJson");
    EXPECT_EQ(kumo::SpriteFrameCache::getInstance()->getSpriteFrameByName("arm.png"), nullptr);
    EXPECT_EQ(manager()->getTextureData("arm"), nullptr);
    // The texture data has to come back, so the removal must also have forgotten that this file
    // was loaded.
    manager()->addArmatureFileInfo("crane/Crane.ArmatureJson");
    EXPECT_NE(manager()->getTextureData("arm"), nullptr);
    EXPECT_NE(Armature::create("Crane"), nullptr);
}

TEST_F(DataManagerTest, ARunningArmatureKeepsTheDataItWasBuiltFrom) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    crane->getAnimation()->play("swing");
    // A plain pointer without a reference of its own. Reading it after the removal below is sound
    // only while the armature holds the data.
    ArmatureData* data = crane->getArmatureData();
    // Replaced by another file's armature of the same name, then the file removed.
    writeResource("other/Crane.json", oneBoneExport("Crane", movementOfB("m", 10, 0, true, R"({"fi": 0})")));
    manager()->addArmatureFileInfo("other/Crane.json");
    manager()->removeArmatureFileInfo("crane/Crane.ArmatureJson");
    EXPECT_EQ(manager()->getArmatureData("Crane"), nullptr);
    EXPECT_EQ(data->getBoneData("arm")->name, "arm");
    // Playing on, and then switching to "rest", needs the animation data as well: the new movement
    // is looked up there after the manager has dropped its entry.
    step(crane, 25);
    crane->getAnimation()->play("rest");
    step(crane, 5);
    EXPECT_EQ(crane->getAnimation()->getCurrentMovementID(), "rest");
}

TEST_F(DataManagerTest, DefaultArmaturesAreEmptyAndKeepTheirOwnData) {
    Armature* first = Armature::create();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getName(), "new_armature");
    EXPECT_TRUE(first->getBoneMap().empty());
    // The default armature is registered like a loaded one, under the name it was given, and
    // shares that record with the manager.
    EXPECT_EQ(manager()->getArmatureData("new_armature"), first->getArmatureData());
    ASSERT_NE(manager()->getAnimationData("new_armature"), nullptr);
    EXPECT_EQ(first->getAnimation()->getAnimationData(), manager()->getAnimationData("new_armature"));

    // A second one replaces the registered data; the first keeps its own.
    AnimationData* firstAnimation = first->getAnimation()->getAnimationData();
    Armature* second = Armature::create("");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(manager()->getAnimationData("new_armature"), firstAnimation);
    // The manager now holds another record under this name, so this read depends on the reference
    // the first armature's animation keeps.
    EXPECT_EQ(firstAnimation->name, "new_armature");
    // An armature without bones or a chosen movement must still take an update.
    first->update(kFrame);
}

// Three attempts on one path: no file, a broken file, then a sound one. A failure must not mark
// the path as loaded, or the last attempt would find nothing to do.
TEST_F(DataManagerTest, AFailedLoadIsLoggedAndTriedAgainLater) {
    testing::internal::CaptureStdout();
    manager()->addArmatureFileInfo("late/Late.json");
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("cannot read the armature file late/Late.json"), std::string::npos) << output;
    EXPECT_FALSE(DataReaderHelper::getInstance()->isConfigFileLoaded("late/Late.json"));

    writeResource("late/Late.json", "{\"armature_data\": [");
    // A separate capture for the second attempt, so the message of the first cannot satisfy the
    // check.
    testing::internal::CaptureStdout();
    manager()->addArmatureFileInfo("late/Late.json");
    output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("the armature file late/Late.json does not parse"), std::string::npos) << output;

    writeResource("late/Late.json", oneBoneExport("Late", movementOfB("m", 10, 0, true, R"({"fi": 0})")));
    manager()->addArmatureFileInfo("late/Late.json");
    EXPECT_TRUE(DataReaderHelper::getInstance()->isConfigFileLoaded("late/Late.json"));
    EXPECT_NE(manager()->getArmatureData("Late"), nullptr);
}

}  // namespace
}  // namespace studio::test
