/*
 * Scales a node to absolute factors given as one value or as an X and Y pair, and reads the three
 * axes at half time or at the end.
 */
#include "kumo/scene/actions/ScaleTo.h"

#include "scene/PropertyActionSupport.h"

#include <gtest/gtest.h>

namespace kumo::test {
namespace {

using ScaleToTest = PropertyActionFixture;

TEST_F(ScaleToTest, OneFactorScalesAllThreeAxes) {
    node->setScaleX(1.0f);
    node->setScaleY(2.0f);
    node->setScaleZ(3.0f);
    ScaleTo* scale = ScaleTo::create(1.0f, 5.0f);
    scale->startWithTarget(node);
    // Each axis starts from its own scale: halfway to 5 is 3 from 1, 3.5 from 2 and 4 from 3.
    scale->update(0.5f);
    EXPECT_FLOAT_EQ(node->getScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(node->getScaleY(), 3.5f);
    EXPECT_FLOAT_EQ(node->getScaleZ(), 4.0f);
    scale->update(1.0f);
    EXPECT_EQ(node->getScaleX(), 5.0f);
    EXPECT_EQ(node->getScaleY(), 5.0f);
    EXPECT_EQ(node->getScaleZ(), 5.0f);
}

TEST_F(ScaleToTest, TwoFactorsScaleZBackToOne) {
    node->setScaleZ(2.0f);
    // Without a Z factor the target for Z is 1, not the current 2.
    runToEnd(ScaleTo::create(0.5f, 0.5f, 3.0f));
    EXPECT_EQ(node->getScaleX(), 0.5f);
    EXPECT_EQ(node->getScaleY(), 3.0f);
    EXPECT_EQ(node->getScaleZ(), 1.0f);
}

TEST_F(ScaleToTest, CloneScalesAlikeAndThereIsNoReverse) {
    ScaleTo* scale = ScaleTo::create(0.5f, 2.0f, 4.0f);
    EXPECT_EQ(scale->reverse(), nullptr);
    // A Z of 7 shows that the clone, too, brings Z back to 1.
    node->setScaleZ(7.0f);
    runToEnd(scale->clone());
    EXPECT_EQ(node->getScaleX(), 2.0f);
    EXPECT_EQ(node->getScaleY(), 4.0f);
    EXPECT_EQ(node->getScaleZ(), 1.0f);
}

}  // namespace
}  // namespace kumo::test
