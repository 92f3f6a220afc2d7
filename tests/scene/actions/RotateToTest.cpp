/*
 * Turns a node to an absolute angle and checks which way round it goes, through the angle at half
 * time and at the end. The end can differ from the requested number by a whole turn, because the
 * shorter difference is added to the start.
 */
#include "kumo/scene/actions/RotateTo.h"

#include "scene/PropertyActionSupport.h"

#include <gtest/gtest.h>

namespace kumo::test {
namespace {

using RotateToTest = PropertyActionFixture;

TEST_F(RotateToTest, TurnsTheShorterWayRound) {
    const struct {
        float from;
        float to;
        float half;
        float end;
    } cases[] = {
        {350.0f, 10.0f, 360.0f, 370.0f},   // +20 through 360
        {-350.0f, 10.0f, -350.0f, -350.0f},  // a difference of 360 wraps to nothing
        {0.0f, 90.0f, 45.0f, 90.0f},
        {765.0f, 0.0f, 22.5f, 0.0f},        // the start is taken within one turn
        {10.0f, -170.0f, -80.0f, -170.0f},  // exactly half a turn goes the given way
        {-30.0f, 200.0f, -95.0f, -160.0f},  // 230 is shorter as -130
    };
    // From 350 to 10 the difference of -340 becomes +20, so the node passes 360 and ends at 370. A
    // start of 765 is first brought to 45, which gives 22.5 at half time.
    for (const auto& c : cases) {
        node->setRotation(c.from);
        RotateTo* rotate = RotateTo::create(1.0f, c.to);
        rotate->startWithTarget(node);
        rotate->update(0.5f);
        EXPECT_FLOAT_EQ(node->getRotation(), c.half) << c.from << " -> " << c.to;
        rotate->update(1.0f);
        EXPECT_FLOAT_EQ(node->getRotationSkewX(), c.end) << c.from << " -> " << c.to;
        EXPECT_FLOAT_EQ(node->getRotationSkewY(), c.end) << c.from << " -> " << c.to;
    }
}

TEST_F(RotateToTest, DifferentSkewsTurnSeparately) {
    node->setRotationSkewX(0.0f);
    node->setRotationSkewY(60.0f);
    // One target angle serves both skews, but each covers its own distance: 90 for X and 30 for Y.
    runToEnd(RotateTo::create(0.5f, 90.0f));
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 90.0f);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 90.0f);
}

TEST_F(RotateToTest, CloneTurnsToTheSameAngleAndThereIsNoReverse) {
    RotateTo* rotate = RotateTo::create(0.5f, 45.0f);
    EXPECT_EQ(rotate->reverse(), nullptr);
    RotateTo* copy = rotate->clone();
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.5f);
    runToEnd(copy);
    EXPECT_FLOAT_EQ(node->getRotation(), 45.0f);
}

}  // namespace
}  // namespace kumo::test
