// Bone transforms, blending, displays, colliders and drawing of the test crane.

#include "graphics/RenderTarget.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/scene/nodes/Scene.h"
#include "kumo/studio/armature/ColliderDetector.h"
#include "kumo/studio/armature/Skin.h"
#include "studio/armature/ArmatureTestSupport.h"

#include <cmath>
#include <memory>

namespace studio::test {
namespace {

using kumo::Mat4;
using kumo::Vec2;

std::string shownImage(Bone* bone) {
    auto* skin = dynamic_cast<Skin*>(bone->getDisplayRenderNode());
    return skin != nullptr ? skin->getDisplayName() : "";
}

TEST_F(ArmatureTest, BoneTransformsComposeRestPoseKeyFramesAndParents) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    crane->getAnimation()->play("swing");
    Bone* base = crane->getBone("base");
    Bone* arm = crane->getBone("arm");
    Bone* tip = crane->getBone("tip");

    // Frame 0: every bone at its rest place along the x axis.
    EXPECT_TRUE(matrixNear(base->getNodeToArmatureTransform(), turnAndMove(0, 10, 20)));
    EXPECT_TRUE(matrixNear(arm->getNodeToArmatureTransform(), turnAndMove(0, 40, 20)));
    EXPECT_TRUE(matrixNear(tip->getNodeToArmatureTransform(), turnAndMove(0, 60, 20)));

    // Ten steps of a 20-frame pass play 19 x 10/20 = 9.5 frames: 0.95 of the linear quarter
    // turn. The tip turns with the arm, 20 points out along it.
    step(crane, 10);
    float angle = 0.95f * kQuarterTurn;
    EXPECT_TRUE(matrixNear(base->getNodeToArmatureTransform(), turnAndMove(0, 10, 20)));
    EXPECT_TRUE(matrixNear(arm->getNodeToArmatureTransform(), turnAndMove(angle, 40, 20)));
    EXPECT_TRUE(matrixNear(tip->getNodeToArmatureTransform(),
                           turnAndMove(angle, 40 + 20 * std::cos(angle), 20 - 20 * std::sin(angle))));

    // Fifteen steps: 14.25 frames, 0.425 of the way back, eased in quadratically.
    step(crane, 5);
    angle = kQuarterTurn * (1 - 0.425f * 0.425f);
    EXPECT_TRUE(matrixNear(arm->getNodeToArmatureTransform(), turnAndMove(angle, 40, 20)));
    EXPECT_TRUE(matrixNear(tip->getNodeToArmatureTransform(),
                           turnAndMove(angle, 40 + 20 * std::cos(angle), 20 - 20 * std::sin(angle))));

    // In the world the armature's own place comes first.
    crane->setPosition(Vec2(100, 50));
    EXPECT_TRUE(matrixNear(tip->getNodeToWorldTransform(),
                           turnAndMove(angle, 140 + 20 * std::cos(angle), 70 - 20 * std::sin(angle))));
}

TEST_F(ArmatureTest, ANewMovementBlendsInFromThePoseReached) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    crane->getAnimation()->play("swing");
    step(crane, 10);
    const float start = 0.95f * kQuarterTurn;

    // "rest" blends in over its 10 frames, easing out along a quarter sine.
    crane->getAnimation()->play("rest");
    Bone* arm = crane->getBone("arm");
    EXPECT_TRUE(matrixNear(arm->getNodeToArmatureTransform(), turnAndMove(start, 40, 20)));
    step(crane, 5);
    const float halfway = start + (0.5f - start) * std::sin(0.5f * kQuarterTurn);
    EXPECT_TRUE(matrixNear(arm->getNodeToArmatureTransform(), turnAndMove(halfway, 40, 20)));
    step(crane, 5);
    EXPECT_TRUE(matrixNear(arm->getNodeToArmatureTransform(), turnAndMove(0.5f, 40, 20)));
}

TEST_F(ArmatureTest, ABoneWithoutKeyFramesInTheMovementIsHiddenUnlessItIgnoresThem) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    crane->getAnimation()->play("swing");
    Bone* tip = crane->getBone("tip");
    EXPECT_EQ(shownImage(tip), "tip.png");
    crane->getAnimation()->play("rest");
    EXPECT_EQ(tip->getDisplayRenderNode(), nullptr);

    crane->getAnimation()->play("swing");
    tip->setIgnoreMovementBoneData(true);
    crane->getAnimation()->play("rest");
    EXPECT_EQ(shownImage(tip), "tip.png");
    // It follows its parent without drifting: the rest pose is not added twice.
    step(crane, 10);
    const Mat4 arm = crane->getBone("arm")->getNodeToArmatureTransform();
    const Vec2 expected = kumo::PointApplyTransform(Vec2(20, 0), arm);
    const Mat4 tipTransform = tip->getNodeToArmatureTransform();
    EXPECT_NEAR(tipTransform.m[12], expected.x, 1e-3f);
    EXPECT_NEAR(tipTransform.m[13], expected.y, 1e-3f);
}

TEST_F(ArmatureTest, DisplaysSwitchByKeyFrameIndexAndName) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    crane->getAnimation()->play("swing");
    Bone* tip = crane->getBone("tip");
    EXPECT_EQ(shownImage(tip), "tip.png");
    // Played frame 15.2: the key frame at 15 shows the second image.
    step(crane, 16);
    EXPECT_EQ(shownImage(tip), "tipAlt.png");

    // Chosen by hand and forced: key frames leave it alone.
    tip->changeDisplayWithIndex(0, true);
    EXPECT_EQ(shownImage(tip), "tip.png");
    step(crane, 20);
    EXPECT_EQ(shownImage(tip), "tip.png");
    tip->changeDisplayWithName("tipAlt.png", true);
    EXPECT_EQ(shownImage(tip), "tipAlt.png");
    EXPECT_EQ(tip->getDisplayManager()->getCurrentDisplayIndex(), 1);

    // Both images were built once and are reused.
    Skin* second = dynamic_cast<Skin*>(tip->getDisplayRenderNode());
    tip->changeDisplayWithIndex(0, true);
    tip->changeDisplayWithIndex(1, true);
    EXPECT_EQ(tip->getDisplayRenderNode(), second);

    // An unknown name changes nothing; hiding leaves no node.
    tip->changeDisplayWithName("nothing.png", true);
    EXPECT_EQ(shownImage(tip), "tipAlt.png");
    tip->changeDisplayWithIndex(-1, true);
    EXPECT_EQ(tip->getDisplayRenderNode(), nullptr);
    EXPECT_EQ(tip->getDisplayRenderNodeType(), static_cast<int>(DisplayType::NONE));
}

TEST_F(ArmatureTest, CollidersFollowTheImageIntoTheArmaturesParentSpace) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    crane->setPosition(Vec2(100, 50));
    crane->getAnimation()->play("swing");
    step(crane, 10);
    const float angle = 0.95f * kQuarterTurn;

    ColliderDetector* detector = crane->getBone("arm")->getColliderDetector();
    ASSERT_NE(detector, nullptr);
    ASSERT_EQ(detector->getColliderBodyList().size(), 1);
    const std::vector<Vec2>& vertices = detector->getColliderBodyList().at(0)->getCalculatedVertexList();
    // The contour, stored in reverse, hangs from the image's anchor at the arm's place
    // (40, 20), turned with the arm, then moved with the armature.
    const Vec2 contour[] = {{0, 2}, {8, 2}, {8, -2}, {0, -2}};
    ASSERT_EQ(vertices.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        const Vec2 v = contour[i];
        const float x = 140 + v.x * std::cos(angle) + v.y * std::sin(angle);
        const float y = 70 - v.x * std::sin(angle) + v.y * std::cos(angle);
        EXPECT_NEAR(vertices[static_cast<std::size_t>(i)].x, x, 1e-3f) << i;
        EXPECT_NEAR(vertices[static_cast<std::size_t>(i)].y, y, 1e-3f) << i;
    }
    // Bones without contours have none.
    EXPECT_EQ(crane->getBone("base")->getColliderDetector(), nullptr);
}

TEST_F(ArmatureTest, AColliderStopsFollowingWhenItsImageIsNoLongerShown) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    crane->getAnimation()->play("swing");
    Bone* arm = crane->getBone("arm");
    ColliderDetector* detector = arm->getColliderDetector();
    ASSERT_NE(detector, nullptr);
    step(crane, 2);
    const std::vector<Vec2> before = detector->getColliderBodyList().at(0)->getCalculatedVertexList();
    arm->changeDisplayWithIndex(-1, true);
    EXPECT_FALSE(detector->getActive());
    step(crane, 8);
    EXPECT_EQ(detector->getColliderBodyList().at(0)->getCalculatedVertexList()[1].x, before[1].x);
}

TEST_F(ArmatureTest, EqualZOrdersDrawInTheFilesOrder) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    crane->sortAllChildren();
    std::vector<std::string> order;
    for (kumo::Node* child : crane->getChildren()) {
        order.push_back(child->getName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"base", "arm", "tip"}));

    // A z order that changes and comes back keeps the bone's place among its equals.
    Bone* arm = crane->getBone("arm");
    arm->setLocalZOrder(5);
    arm->setLocalZOrder(1);
    crane->sortAllChildren();
    order.clear();
    for (kumo::Node* child : crane->getChildren()) {
        order.push_back(child->getName());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"base", "arm", "tip"}));
}

TEST_F(ArmatureTest, ArmatureSizesItselfToItsImages) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    // Before any movement the first movement's first key frames pose it: base.png centred
    // on (10, 20), arm.png from (40, 18), tip.png centred on (60, 20).
    EXPECT_NEAR(crane->getContentSize().width, 56, 1e-3f);
    EXPECT_NEAR(crane->getContentSize().height, 4, 1e-3f);
    EXPECT_NEAR(crane->getAnchorPoint().x, -6.0f / 56, 1e-5f);
    EXPECT_NEAR(crane->getAnchorPoint().y, -18.0f / 4, 1e-5f);
    // The anchor sits at the armature's own origin, so its position places that origin.
    EXPECT_TRUE(matrixNear(crane->getNodeToParentTransform(), Mat4::IDENTITY));
}

// Drawn for real: the crane's images, read back from a small target whose pixels are points.
class ArmatureDrawingTest : public ArmatureTest {
protected:
    void SetUp() override {
        ArmatureTest::SetUp();
        kumo::test::useVertexArrayObjects(true);
        target = std::make_unique<kumo::test::RenderTarget>(64, 32);
        kumo::test::projectPointsToPixels(64, 32);
        renderer = std::make_unique<kumo::Renderer>();
        renderer->initGLView();
    }

    void TearDown() override {
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        renderer.reset();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        target.reset();
        ArmatureTest::TearDown();
    }

    void drawFrame(kumo::Node* node) {
        glClear(GL_COLOR_BUFFER_BIT);
        node->visit(renderer.get(), Mat4::IDENTITY, kumo::Node::FLAGS_TRANSFORM_DIRTY);
        renderer->render();
    }

    std::unique_ptr<kumo::test::RenderTarget> target;
    std::unique_ptr<kumo::Renderer> renderer;
};

TEST_F(ArmatureDrawingTest, SkinsAreDrawnWhereTheirBonesAre) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    crane->getAnimation()->play("swing");
    drawFrame(crane);
    EXPECT_EQ(target->pixel(10, 20), kumo::test::kRed);
    EXPECT_EQ(target->pixel(44, 20), kumo::test::kGreen);
    EXPECT_EQ(target->pixel(60, 20), kumo::test::kBlue);
    EXPECT_EQ(target->pixel(25, 20), kumo::test::kClear);
    EXPECT_EQ(target->pixel(44, 26), kumo::test::kClear);

    // One sheet for every image: one draw call.
    EXPECT_EQ(renderer->getDrawnBatches(), 1);

    // Frame 10: the arm points down from (40, 20); the tip shows below it.
    step(crane, 10);
    crane->getAnimation()->gotoAndPause(10);
    drawFrame(crane);
    EXPECT_EQ(target->pixel(40, 15), kumo::test::kGreen);
    EXPECT_EQ(target->pixel(44, 20), kumo::test::kClear);
    EXPECT_EQ(target->pixel(40, 1), kumo::test::kBlue);

    // Frame 16: the arm is 0.36 of the way back (eased), so the tip, now its second image
    // (white), is centred near (50.7, 3.1).
    crane->getAnimation()->gotoAndPause(16);
    drawFrame(crane);
    EXPECT_EQ(target->pixel(51, 3), 0xFFFFFFFFu);
    EXPECT_EQ(target->pixel(40, 1), kumo::test::kClear);

    // The armature's colour reaches its images.
    crane->getAnimation()->gotoAndPause(0);
    crane->setColor(kumo::Color3B(0, 0, 0));
    drawFrame(crane);
    EXPECT_EQ(target->pixel(10, 20), 0x000000FFu);
}

TEST_F(ArmatureTest, ARunningArmatureStepsWithTheDirectorsClock) {
    Armature* crane = createCrane();
    ASSERT_NE(crane, nullptr);
    EventLog log;
    log.listen(crane->getAnimation());
    crane->getAnimation()->play("rest");
    kumo::Scene* scene = kumo::Scene::create();
    scene->addChild(crane);
    kumo::Director::getInstance()->runWithScene(scene);
    // The first tick starts the scene; the armature steps from the next one.
    for (int i = 0; i < 30 && log.events.size() < 2; ++i) {
        tick();
    }
    EXPECT_EQ(log.events, (std::vector<std::string>{"START rest", "COMPLETE rest"}));
}

}  // namespace
}  // namespace studio::test
