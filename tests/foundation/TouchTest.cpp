/*
 * Checks how Touch turns successive setTouchInfo calls into start, previous and current points,
 * and that Acceleration copies its sample values without the reference count or ID of the source.
 */
#include "kumo/foundation/Acceleration.h"
#include "kumo/foundation/Touch.h"

#include <gtest/gtest.h>

namespace {

void expectPoint(const kumo::Vec2& actual, float x, float y) {
    EXPECT_EQ(actual.x, x);
    EXPECT_EQ(actual.y, y);
}

TEST(Touch, NewTouchIsAtTheOriginInSlotZero) {
    const kumo::Touch touch;
    EXPECT_EQ(touch.getID(), 0);
    EXPECT_FALSE(touch.isStartPointCaptured());
    expectPoint(touch.getLocationInView(), 0, 0);
    expectPoint(touch.getPreviousLocationInView(), 0, 0);
    expectPoint(touch.getStartLocationInView(), 0, 0);
}

TEST(Touch, FirstReportSetsStartAndCurrentAndLeavesPreviousAtOrigin) {
    kumo::Touch touch;
    touch.setTouchInfo(3, 10, 20);
    EXPECT_EQ(touch.getID(), 3);
    EXPECT_TRUE(touch.isStartPointCaptured());
    expectPoint(touch.getStartLocationInView(), 10, 20);
    expectPoint(touch.getLocationInView(), 10, 20);
    // The first report shifts the untouched origin into previous, so current minus previous would
    // be (10, 20) here although the finger has not moved.
    expectPoint(touch.getPreviousLocationInView(), 0, 0);
}

TEST(Touch, LaterReportsShiftCurrentToPreviousAndKeepTheStart) {
    kumo::Touch touch;
    touch.setTouchInfo(1, 10, 20);
    touch.setTouchInfo(1, 15, 25);
    // Previous goes back one report only: (10, 20) was there after the second call and is replaced
    // by (15, 25) now, while the start stays.
    touch.setTouchInfo(1, 30, -5);
    expectPoint(touch.getStartLocationInView(), 10, 20);
    expectPoint(touch.getPreviousLocationInView(), 15, 25);
    expectPoint(touch.getLocationInView(), 30, -5);
}

TEST(Touch, DispatchModeNumbersAreFixed) {
    EXPECT_EQ(static_cast<int>(kumo::Touch::DispatchMode::ALL_AT_ONCE), 0);
    EXPECT_EQ(static_cast<int>(kumo::Touch::DispatchMode::ONE_BY_ONE), 1);
}

TEST(Acceleration, StartsAtZeroAndCopiesOnlyTheSample) {
    kumo::Acceleration sample;
    EXPECT_EQ(sample.x, 0.0);
    EXPECT_EQ(sample.y, 0.0);
    EXPECT_EQ(sample.z, 0.0);
    EXPECT_EQ(sample.timestamp, 0.0);

    sample.x = 1.5;
    sample.timestamp = 3.0;
    // Raises the source's count to 2, so a count copied by mistake would differ from the 1 that a
    // new object starts with.
    sample.retain();
    kumo::Acceleration copy(sample);
    EXPECT_EQ(copy.x, 1.5);
    EXPECT_EQ(copy.timestamp, 3.0);
    // The copy is an object of its own: it does not inherit the source's owners.
    EXPECT_EQ(copy.getReferenceCount(), 1u);
    EXPECT_NE(copy.getID(), sample.getID());

    kumo::Acceleration assigned;
    assigned = sample;
    EXPECT_EQ(assigned.x, 1.5);
    EXPECT_EQ(assigned.getReferenceCount(), 1u);
    // Balances the retain above. The object lives on the stack, so its count must not be released
    // any further.
    sample.release();
}

}  // namespace
