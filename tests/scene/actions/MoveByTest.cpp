/*
 * Checks moves by a distance and to a position: exact end points, positions in between, several
 * moves on one node, reversal and cloning. Tests either run an action to its end, step whole
 * frames, or call update with a chosen fraction. Moves that run alone are compared exactly, while
 * those that share a node are allowed a rounding error.
 */
#include "kumo/scene/actions/MoveBy.h"

#include "scene/PropertyActionSupport.h"
#include "kumo/scene/actions/MoveTo.h"
#include "kumo/scene/actions/Sequence.h"

#include <gtest/gtest.h>

namespace kumo::test {
namespace {

class MoveByTest : public PropertyActionFixture {
protected:
    // Compares without tolerance, so it suits positions that a move must hit exactly.
    void expectAt(float x, float y) const {
        EXPECT_EQ(node->getPosition().x, x);
        EXPECT_EQ(node->getPosition().y, y);
    }
};

TEST_F(MoveByTest, MovesLandExactlyOnTheirEnd) {
    // The move by a distance ends at 10 + 100 = 110 and 20 - 50.25 = -30.25. These values are
    // exact in binary floating point, so the comparison can be exact too.
    const struct {
        const char* name;
        FiniteTimeAction* (*make)();
        Vec2 end;
    } cases[] = {
        {"by", [] { return static_cast<FiniteTimeAction*>(MoveBy::create(1.0f, Vec2(100.0f, -50.25f))); },
         Vec2(110.0f, -30.25f)},
        {"to", [] { return static_cast<FiniteTimeAction*>(MoveTo::create(0.7f, Vec2(-40.0f, 75.5f))); },
         Vec2(-40.0f, 75.5f)},
    };
    for (const auto& c : cases) {
        node->setPosition(Vec2(10.0f, 20.0f));
        runToEnd(c.make());
        EXPECT_EQ(node->getPosition().x, c.end.x) << c.name;
        EXPECT_EQ(node->getPosition().y, c.end.y) << c.name;
    }
}

TEST_F(MoveByTest, PositionFollowsTheTimeFraction) {
    node->setPosition(Vec2(10.0f, 20.0f));
    MoveTo* move = MoveTo::create(2.0f, Vec2(50.0f, -20.0f));
    move->startWithTarget(node);
    // update takes a fraction of the duration, not seconds. The way is (40, -40), so a quarter of
    // it gives (20, 10) and half gives (30, 0).
    move->update(0.25f);
    expectAt(20.0f, 10.0f);
    move->update(0.5f);
    expectAt(30.0f, 0.0f);
}

TEST_F(MoveByTest, MovesRunningTogetherAddUp) {
    node->setPosition(Vec2(5.0f, 5.0f));
    add(MoveBy::create(1.0f, Vec2(100.0f, 0.0f)));
    add(MoveBy::create(0.5f, Vec2(0.0f, 100.0f)));
    frames(61);
    // Each move carries the other's steps, so the sum is exact only to rounding.
    EXPECT_FLOAT_EQ(node->getPosition().x, 105.0f);
    EXPECT_FLOAT_EQ(node->getPosition().y, 105.0f);
}

TEST_F(MoveByTest, MoveToCarriesWhatOtherMovesAddOnTheWay) {
    node->setPosition(Vec2(0.0f, 0.0f));
    add(MoveTo::create(1.0f, Vec2(60.0f, 0.0f)));
    // The move-to starts with no distance in y, yet it must not pull y back to 0 while this move
    // raises it.
    add(MoveBy::create(1.0f, Vec2(0.0f, 30.0f)));
    frames(61);
    EXPECT_NEAR(node->getPosition().x, 60.0f, 1e-4f);
    EXPECT_NEAR(node->getPosition().y, 30.0f, 1e-4f);
}

TEST_F(MoveByTest, ReverseMovesBackToTheStart) {
    node->setPosition(Vec2(1.0f, 2.0f));
    MoveBy* move = MoveBy::create(0.5f, Vec2(30.0f, -40.0f));
    // Goes out to (31, -38) and back by the opposite distance.
    runToEnd(Sequence::create(move, move->reverse(), nullptr));
    expectAt(1.0f, 2.0f);

    // A move-to goes back by the distance of its last start.
    MoveTo* to = MoveTo::create(0.5f, Vec2(9.0f, 9.0f));
    runToEnd(to);
    expectAt(9.0f, 9.0f);
    // Taken after the run, when the distance from (1, 2) to (9, 9) is known to be (8, 7); the
    // reverse moves by (-8, -7).
    runToEnd(to->reverse());
    expectAt(1.0f, 2.0f);
}

TEST_F(MoveByTest, ReverseOfAMoveToThatNeverStartedStaysPut) {
    node->setPosition(Vec2(3.0f, 4.0f));
    // The distance is worked out at the start, so before any start it is zero and the reverse has
    // nowhere to go.
    runToEnd(MoveTo::create(0.5f, Vec2(100.0f, 100.0f))->reverse());
    expectAt(3.0f, 4.0f);
}

TEST_F(MoveByTest, ClonesMoveTheSameWay) {
    Node* other = Node::create();
    other->setPosition(Vec2(10.0f, 10.0f));
    node->setPosition(Vec2(10.0f, 10.0f));
    MoveBy* by = MoveBy::create(0.5f, Vec2(5.0f, 6.0f));
    runToEnd(by->clone());
    expectAt(15.0f, 16.0f);
    MoveTo* to = MoveTo::create(0.5f, Vec2(-1.0f, -2.0f));
    MoveTo* copy = to->clone();
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.5f);
    // Runs on a second node, and the move it was cloned from has never started, so the clone has
    // to work out its own distance.
    runToEnd(copy, other);
    EXPECT_EQ(other->getPosition().x, -1.0f);
    EXPECT_EQ(other->getPosition().y, -2.0f);
}

TEST_F(MoveByTest, WithoutATargetNothingIsWritten) {
    MoveBy* move = MoveBy::create(1.0f, Vec2(5.0f, 5.0f));
    move->startWithTarget(node);
    move->stop();
    // stop() has let go of the node, so this late update must neither move it nor fail for want of
    // a target.
    move->update(1.0f);
    expectAt(0.0f, 0.0f);
}

}  // namespace
}  // namespace kumo::test
