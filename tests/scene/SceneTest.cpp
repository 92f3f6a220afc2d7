/*
 * Checks a scene's size and anchor against the director's window, its place as the root that nodes
 * find through getScene, and its description text. The tests share one director, so the test that
 * changes the window size keeps the old one and puts it back at the end.
 */
#include "kumo/scene/Scene.h"

#include "kumo/foundation/Director.h"

#include <gtest/gtest.h>

namespace {

TEST(Scene, CoversTheWindowFromItsOrigin) {
    kumo::Director* director = kumo::Director::getInstance();
    const kumo::Size previous = director->getWinSize();
    director->updateWinSizeInPoints(kumo::Size(640, 1136));

    kumo::Scene* scene = kumo::Scene::create();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getContentSize().width, 640.0f);
    EXPECT_EQ(scene->getContentSize().height, 1136.0f);
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(scene->getAnchorPoint().x, 0.5f);
    // 568 is half of the window height of 1136, the anchor in points.
    EXPECT_EQ(scene->getAnchorPointInPoints().y, 568.0f);
    EXPECT_FALSE(scene->isTransitionScene());

    director->updateWinSizeInPoints(previous);
}

TEST(Scene, IsTheSceneOfItsWholeTree) {
    kumo::Scene* scene = kumo::Scene::create();
    kumo::Node* child = kumo::Node::create();
    kumo::Node* grandchild = kumo::Node::create();
    scene->addChild(child);
    child->addChild(grandchild);
    EXPECT_EQ(scene->getScene(), scene);
    EXPECT_EQ(grandchild->getScene(), scene);
    // A node with no scene above it gets null.
    EXPECT_EQ(kumo::Node::create()->getScene(), nullptr);
}

TEST(Scene, DescriptionUsesLowerCaseTag) {
    kumo::Scene* scene = kumo::Scene::create();
    scene->setTag(5);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 5>");
}

}  // namespace
