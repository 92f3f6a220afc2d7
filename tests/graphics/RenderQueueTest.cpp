/*
 * Checks the order in which a render queue hands out its commands and how it counts runs of staged
 * quads that can be drawn together. Commands are made by the fixture, pushed plain or with a
 * staged quad range, and read back by index: negative orders first, then zero, then positive. Only
 * sort() puts the signed orders in sequence; runs are counted as commands arrive. The queue holds
 * plain pointers, so the fixture keeps every command alive for the whole test.
 */
#include "kumo/graphics/RenderQueue.h"

#include "kumo/graphics/CustomCommand.h"

#include <gtest/gtest.h>

#include <cstdint>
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

    // A deque, because emplace_back leaves earlier elements where they are; a growing vector would
    // move them and leave the queue with dangling pointers.
    std::deque<CustomCommand> commands;
    RenderQueue queue;
};

TEST_F(RenderQueueTest, IndexRunsThroughNegativeZeroAndPositiveCommands) {
    RenderCommand* positive = command(2);
    RenderCommand* zero = command(0);
    RenderCommand* negative = command(-2);
    RenderCommand* negativeZero = command(-0.0f);
    // NaN is neither below nor above zero, so it lands in the zero run, as does -0.0f, which
    // compares equal to 0.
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
    // Twenty equal orders give an unstable sort room to shuffle them; the expected list wants them
    // exactly as they arrived.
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
    // Three commands fill indices 0 to 2, so -1 and 3 are the nearest indices outside on either
    // side.
    EXPECT_EQ(queue[-1], nullptr);
    EXPECT_EQ(queue[3], nullptr);
    EXPECT_NE(queue[2], nullptr);

    queue.clear();
    EXPECT_EQ(queue.size(), 0);
    EXPECT_EQ(queue[0], nullptr);
}

// --- Runs of staged one-quad commands ---

struct Push {
    float order;
    ssize_t first;  // -1: a command queued as it is
    // Not read when first is -1.
    ssize_t count;
    std::uint32_t material;
};

struct RunCase {
    const char* name;
    std::vector<Push> pushes;
    // The entry that starts a run holds its length and the later ones hold 1, so three joined
    // quads read {3, 1, 1}. Plain commands add nothing to the list.
    std::vector<std::int32_t> runs;  // each staged entry's run, in index order
};

TEST_F(RenderQueueTest, OneQuadCommandsOfOneMaterialInARowFormARunInTheZeroOrderOnly) {
    // To join, an entry needs order zero, one quad, the same non-zero material as the entry before
    // and a first quad right after that entry's. Materials 7, 8, 8 on quads 0, 1, 2 thus give {1,
    // 2, 1}: the second entry starts a run that the third joins.
    const std::vector<RunCase> cases = {
        {"three in a row", {{0, 0, 1, 7}, {0, 1, 1, 7}, {0, 2, 1, 7}}, {3, 1, 1}},
        {"quads not next to each other", {{0, 0, 1, 7}, {0, 2, 1, 7}}, {1, 1}},
        {"another material starts a run", {{0, 0, 1, 7}, {0, 1, 1, 8}, {0, 2, 1, 8}}, {1, 2, 1}},
        {"material 0 never joins", {{0, 0, 1, 0}, {0, 1, 1, 0}}, {1, 1}},
        {"several quads never join", {{0, 0, 2, 7}, {0, 2, 1, 7}, {0, 3, 1, 7}, {0, 4, 2, 7}}, {1, 2, 1, 1}},
        {"a command queued as it is ends a run", {{0, 0, 1, 7}, {0, -1, 0, 0}, {0, 1, 1, 7}}, {1, 1}},
        {"sorted orders keep one entry each", {{2, 0, 1, 7}, {2, 1, 1, 7}, {-1, 2, 1, 7}, {-1, 3, 1, 7}}, {1, 1, 1, 1}},
        // The other orders' entries stand apart: the zero run's run goes on past them.
        {"a signed order's command between", {{0, 0, 1, 7}, {0, 1, 1, 7}, {3, -1, 0, 0}, {0, 2, 1, 7}}, {3, 1, 1}},
    };
    for (const RunCase& runCase : cases) {
        SCOPED_TRACE(runCase.name);
        // One queue serves all cases, so it must be emptied or a case could continue the run of
        // the one before.
        queue.clear();
        for (const Push& push : runCase.pushes) {
            if (push.first < 0) {
                queue.push_back(command(push.order));
            } else {
                queue.pushStaged(command(push.order), RenderQueue::StagedQuads{push.first, push.count, push.material});
            }
        }
        std::vector<std::int32_t> runs;
        for (ssize_t i = 0; i < queue.size(); ++i) {
            // Null for a command that came in through push_back.
            if (const RenderQueue::StagedQuads* staged = queue.stagedAt(i)) {
                runs.push_back(staged->run);
            }
        }
        EXPECT_EQ(runs, runCase.runs);
    }
}

TEST_F(RenderQueueTest, ARunNeverReachesBackPastAClear) {
    queue.push_back(command(0));
    queue.pushStaged(command(0), RenderQueue::StagedQuads{0, 1, 7});
    queue.clear();
    // Quad 1 follows the cleared quad 0 and has its material, so a run start remembered across
    // clear() would wrongly take it in. It has to start a run of its own, which quad 2 brings to
    // 2.
    queue.pushStaged(command(0), RenderQueue::StagedQuads{1, 1, 7});
    queue.pushStaged(command(0), RenderQueue::StagedQuads{2, 1, 7});
    ASSERT_EQ(queue.size(), 2);
    EXPECT_EQ(queue.stagedAt(0)->run, 2);
    EXPECT_EQ(queue.stagedAt(1)->run, 1);
}

}  // namespace
