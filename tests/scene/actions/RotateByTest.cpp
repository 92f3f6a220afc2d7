/*
 * Turns a node by relative angles in three forms: one angle for the plane, a pair of skews, and a
 * Vec3 for the three axes. Actions are either updated at chosen progress values or run to their
 * end by the fixture, and the node's angles are then read back. The node keeps its state between
 * runs inside a test, so later expectations build on earlier ones.
 */
#include "kumo/scene/actions/RotateBy.h"

#include "scene/PropertyActionSupport.h"
#include "kumo/scene/actions/Sequence.h"

#include <gtest/gtest.h>

namespace kumo::test {
namespace {

using RotateByTest = PropertyActionFixture;

// A quarter of 400 added to 10 gives 110. The end stays at 410, as the angle isn't wrapped into
// one turn.
TEST_F(RotateByTest, TurnsByTheAngleFromWhereTheNodeStands) {
    node->setRotation(10.0f);
    RotateBy* rotate = RotateBy::create(1.0f, 400.0f);
    rotate->startWithTarget(node);
    rotate->update(0.25f);
    EXPECT_FLOAT_EQ(node->getRotation(), 110.0f);
    rotate->update(1.0f);
    EXPECT_FLOAT_EQ(node->getRotation(), 410.0f);
}

TEST_F(RotateByTest, ReverseTurnsBackExactly) {
    const struct {
        const char* name;
        RotateBy* (*make)();
    } cases[] = {
        {"plane", [] { return RotateBy::create(0.5f, 90.0f); }},
        {"skews", [] { return RotateBy::create(0.5f, 30.0f, -60.0f); }},
        {"3D", [] { return RotateBy::create(0.5f, Vec3(10.0f, 20.0f, 30.0f)); }},
    };
    for (const auto& c : cases) {
        node->setRotation3D(Vec3(5.0f, 6.0f, 7.0f));
        RotateBy* rotate = c.make();
        // The reverse starts from where the forward turn left the node, so the two must cancel out
        // in one sequence.
        runToEnd(Sequence::create(rotate, rotate->reverse(), nullptr));
        const Vec3 angles = node->getRotation3D();
        EXPECT_FLOAT_EQ(angles.x, 5.0f) << c.name;
        EXPECT_FLOAT_EQ(angles.y, 6.0f) << c.name;
        // Rotation about z shows up as both skews, so a z of 7 is read back from each.
        EXPECT_FLOAT_EQ(node->getRotationSkewX(), 7.0f) << c.name;
        EXPECT_FLOAT_EQ(node->getRotationSkewY(), 7.0f) << c.name;
    }
}

TEST_F(RotateByTest, SkewsAndAxesTurnByTheirOwnAngles) {
    runToEnd(RotateBy::create(0.5f, 30.0f, -60.0f));
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 30.0f);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), -60.0f);

    node->setRotation3D(Vec3(1.0f, 2.0f, 3.0f));
    RotateBy* rotate = RotateBy::create(0.5f, Vec3(10.0f, 20.0f, 30.0f));
    rotate->startWithTarget(node);
    // Half of each angle is added to its own axis: 1 + 5, 2 + 10 and 3 + 15.
    rotate->update(0.5f);
    const Vec3 angles = node->getRotation3D();
    EXPECT_FLOAT_EQ(angles.x, 6.0f);
    EXPECT_FLOAT_EQ(angles.y, 12.0f);
    EXPECT_FLOAT_EQ(angles.z, 18.0f);
}

TEST_F(RotateByTest, CloneTurnsByTheSameAngles) {
    runToEnd(RotateBy::create(0.5f, Vec3(0.0f, 0.0f, 45.0f))->clone());
    EXPECT_FLOAT_EQ(node->getRotation(), 45.0f);
    // The node still stands at 45 from the first run, hence 45 + 10 and 45 + 20.
    runToEnd(RotateBy::create(0.5f, 10.0f, 20.0f)->clone());
    EXPECT_FLOAT_EQ(node->getRotationSkewX(), 55.0f);
    EXPECT_FLOAT_EQ(node->getRotationSkewY(), 65.0f);
}

}  // namespace
}  // namespace kumo::test
