#include "kumo/graphics/RenderQueue.h"

#include "kumo/graphics/CustomCommand.h"

#include <gtest/gtest.h>

#include <deque>
#include <limits>
#include <vector>

namespace {

using kumo::CustomCommand;
using kumo::RenderCommand;
using kumo::RenderQueue;

class RenderQueueTest : public ::testing::Test {
protected:
    RenderCommand* command(float globalOrder) {
        auto& made = commands.emplace_back();
        made.init(globalOrder);
        return &made;
    }

    std::vector<RenderCommand*> contents() const {
        std::vector<RenderCommand*> all;
        for (ssize_t i = 0; i < queue.size(); ++i) {
            all.push_back(queue[i]);
        }
        return all;
    }

    std::deque<CustomCommand> commands;
    RenderQueue queue;
};

TEST_F(RenderQueueTest, IndexRunsThroughNegativeZeroAndPositiveCommands) {
    RenderCommand* positive = command(2);
    RenderCommand* zero = command(0);
    RenderCommand* negative = command(-2);
    RenderCommand* negativeZero = command(-0.0f);
    RenderCommand* notANumber = command(std::numeric_limits<float>::quiet_NaN());
    for (RenderCommand* each : {positive, zero, negative, negativeZero, notANumber}) {
        queue.push_back(each);
    }
    // Before sorting too: the runs are kept apart on arrival.
    const std::vector<RenderCommand*> expected = {negative, zero, negativeZero, notANumber,
                                                  positive};
    EXPECT_EQ(contents(), expected);
    EXPECT_EQ(queue.size(), 5);
}

TEST_F(RenderQueueTest, SortOrdersTheSignedRunsAndKeepsZerosInArrivalOrder) {
    std::vector<RenderCommand*> zeros;
    RenderCommand* p3 = command(3);
    RenderCommand* n1 = command(-1);
    RenderCommand* p1 = command(1);
    RenderCommand* n7 = command(-7);
    queue.push_back(p3);
    queue.push_back(n1);
    for (int i = 0; i < 20; ++i) {
        zeros.push_back(command(0));
        queue.push_back(zeros.back());
    }
    queue.push_back(p1);
    queue.push_back(n7);

    queue.sort();
    std::vector<RenderCommand*> expected = {n7, n1};
    expected.insert(expected.end(), zeros.begin(), zeros.end());
    expected.push_back(p1);
    expected.push_back(p3);
    EXPECT_EQ(contents(), expected);
}

TEST_F(RenderQueueTest, IndexOutsideTheQueueIsNullAndClearEmptiesEveryRun) {
    queue.push_back(command(-1));
    queue.push_back(command(0));
    queue.push_back(command(1));
    EXPECT_EQ(queue[-1], nullptr);
    EXPECT_EQ(queue[3], nullptr);
    EXPECT_NE(queue[2], nullptr);

    queue.clear();
    EXPECT_EQ(queue.size(), 0);
    EXPECT_EQ(queue[0], nullptr);
}

}  // namespace
