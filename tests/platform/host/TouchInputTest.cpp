/*
 * Follows touch reports from the shared input to a recording target. A report is passed on as one
 * call for its phase, and the input also keeps, with or without a target, which fingers are down
 * and where they last were; that record answers isDown() and supplies the touches when everything
 * is cancelled.
 */
#include "kumo/platform/host/TouchInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records each call as "began:1,2".
class RecordingTarget : public host::TouchTarget {
public:
    void touchesBegan(const std::vector<host::TouchEvent>& t) override { record("began", t); }
    void touchesMoved(const std::vector<host::TouchEvent>& t) override { record("moved", t); }
    void touchesEnded(const std::vector<host::TouchEvent>& t) override { record("ended", t); }
    void touchesCancelled(const std::vector<host::TouchEvent>& t) override { record("cancelled", t); }

    std::vector<std::string> calls;

private:
    // Builds entries such as "began:1@10,2@20,": id and x, with x cut to a whole number, y left
    // out and a comma after the last touch too.
    void record(const char* phase, const std::vector<host::TouchEvent>& touches) {
        std::string call = std::string(phase) + ":";
        for (const auto& touch : touches) {
            call += std::to_string(touch.id) + "@" + std::to_string(static_cast<int>(touch.x)) + ",";
        }
        calls.push_back(call);
    }
};

class TouchInputTest : public ::testing::Test {
protected:
    void SetUp() override { input.reset(); }
    // The target is a member of the fixture and dies after this, so the shared input has to let go
    // of it here.
    void TearDown() override { input.reset(); }
    host::TouchInput& input = host::TouchInput::shared();
    RecordingTarget target;
};

TEST_F(TouchInputTest, DeliversEachReportWholeToTheTarget) {
    input.setTarget(&target);
    EXPECT_TRUE(input.deliver(host::TouchPhase::Began, {{1, 10, 0}, {2, 20, 0}}));
    EXPECT_TRUE(input.deliver(host::TouchPhase::Moved, {{2, 25, 0}}));
    EXPECT_TRUE(input.deliver(host::TouchPhase::Ended, {{1, 10, 0}}));
    EXPECT_EQ(target.calls, (std::vector<std::string>{"began:1@10,2@20,", "moved:2@25,", "ended:1@10,"}));
    EXPECT_TRUE(input.isDown(2));
    EXPECT_FALSE(input.isDown(1));
}

TEST_F(TouchInputTest, WithoutATargetTouchesAreDroppedButFingersAreStillTracked) {
    EXPECT_FALSE(input.deliver(host::TouchPhase::Began, {{7, 1, 1}}));
    EXPECT_TRUE(input.isDown(7));
    input.setTarget(&target);
    input.removeTarget(&target);
    EXPECT_EQ(input.target(), nullptr);
    EXPECT_FALSE(input.deliver(host::TouchPhase::Moved, {}));
    EXPECT_TRUE(target.calls.empty());
}

TEST_F(TouchInputTest, CancelAllCancelsTheFingersStillDownAtTheirLastPositions) {
    input.setTarget(&target);
    input.deliver(host::TouchPhase::Began, {{1, 10, 0}, {2, 20, 0}});
    input.deliver(host::TouchPhase::Moved, {{2, 30, 0}});
    EXPECT_TRUE(input.cancelAll());
    // Finger 1 never moved and keeps its x of 10 from the start; finger 2 was last reported at 30,
    // not 20.
    EXPECT_EQ(target.calls.back(), "cancelled:1@10,2@30,");
    EXPECT_EQ(input.fingersDown(), 0u);
    EXPECT_FALSE(input.cancelAll());
}

}  // namespace
