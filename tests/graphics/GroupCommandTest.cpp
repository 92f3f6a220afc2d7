#include "kumo/graphics/GroupCommand.h"

#include "kumo/graphics/GroupCommandManager.h"
#include "kumo/graphics/Renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

using kumo::GroupCommand;
using kumo::Renderer;

class GroupCommandTest : public ::testing::Test {
protected:
    std::unique_ptr<Renderer> renderer = std::make_unique<Renderer>();
};

TEST_F(GroupCommandTest, LiveGroupsHoldDistinctQueuesThatAreNotTheMainQueue) {
    GroupCommand a(renderer->getGroupCommandManager());
    GroupCommand b(renderer->getGroupCommandManager());
    GroupCommand c(renderer->getGroupCommandManager());
    const std::set<int> ids = {a.getRenderQueueID(), b.getRenderQueueID(), c.getRenderQueueID()};
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_EQ(ids.count(0), 0u);
    EXPECT_GT(*ids.begin(), 0);
}

TEST_F(GroupCommandTest, FreedIdIsReusedBeforeANewQueueIsMade) {
    GroupCommand kept(renderer->getGroupCommandManager());
    int freedID = 0;
    {
        GroupCommand gone(renderer->getGroupCommandManager());
        freedID = gone.getRenderQueueID();
    }
    GroupCommand reuser(renderer->getGroupCommandManager());
    EXPECT_EQ(reuser.getRenderQueueID(), freedID);
    // Main queue 0 and the two groups' queues: the reuse made no fourth.
    EXPECT_EQ(renderer->createRenderQueue(), 3);
}

// As many live groups as a large screen of layouts has: each holds a queue of its own, and
// once they are gone every queue is handed out again before a new one is made.
TEST_F(GroupCommandTest, ManyGroupsReuseEveryFreedQueue) {
    kumo::GroupCommandManager* manager = renderer->getGroupCommandManager();
    constexpr int kGroups = 20000;
    std::set<int> ids;
    for (int i = 0; i < kGroups; ++i) {
        ids.insert(manager->getGroupID());
    }
    ASSERT_EQ(ids.size(), std::size_t{kGroups});
    for (const int id : ids) {
        manager->releaseGroupID(id);
    }
    manager->releaseGroupID(*ids.begin());  // given back twice: still one free id

    std::set<int> again;
    for (int i = 0; i < kGroups; ++i) {
        again.insert(manager->getGroupID());
    }
    EXPECT_EQ(again, ids);
    EXPECT_EQ(renderer->createRenderQueue(), kGroups + 1);
}

TEST_F(GroupCommandTest, InitGivesBackItsIdAndTakesAFreeOne) {
    GroupCommand group(renderer->getGroupCommandManager());
    const int first = group.getRenderQueueID();
    group.init(3);
    EXPECT_EQ(group.getGlobalOrder(), 3);
    // Its own id was the only free one.
    EXPECT_EQ(group.getRenderQueueID(), first);

    GroupCommand other(renderer->getGroupCommandManager());
    EXPECT_NE(other.getRenderQueueID(), group.getRenderQueueID());
    other.init(0);
    EXPECT_NE(other.getRenderQueueID(), group.getRenderQueueID());
}

TEST_F(GroupCommandTest, GroupMayOutliveItsRenderer) {
    auto group = std::make_unique<GroupCommand>(renderer->getGroupCommandManager());
    const int id = group->getRenderQueueID();
    renderer.reset();
    // The manager lives on with the command: init takes back the id it just freed.
    group->init(0);
    EXPECT_EQ(group->getRenderQueueID(), id);
    group.reset();
}

}  // namespace
