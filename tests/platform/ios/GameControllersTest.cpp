// Controllers through SDL's game-controller subsystem, with SDL's own virtual devices: no
// real device is needed, and no window.

#include "kumo/platform/host/GameControllers.h"
#include "kumo/platform/ios/GCController.h"
#include "kumo/platform/ios/GCControllerConnectionEventHandler.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kumo {
namespace {

class GameControllersTest : public ::testing::Test {
protected:
    // If the start fails, GoogleTest skips the test body but still runs TearDown.
    void SetUp() override { ASSERT_TRUE(host::GameControllers::shared().start()) << host::GameControllers::shared().lastError(); }
    void TearDown() override {
        // The handler goes first: its blocks capture locals of a test body that has already ended,
        // so an event raised while the controllers stop must not reach them.
        GCControllerConnectionEventHandler::destroyInstance();
        host::GameControllers::shared().stop();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

// Logs arrivals as "+name" and departures as "-name" in one list, so a single comparison checks
// both the names and their order.
class Recorder : public host::GameControllerObserver {
public:
    void controllerConnected(const host::GameController& c) override { log.push_back("+" + c.name); }
    void controllerDisconnected(const host::GameController& c) override { log.push_back("-" + c.name); }
    std::vector<std::string> log;
};

TEST_F(GameControllersTest, AVirtualControllerIsAnnouncedWhenItComesAndGoes) {
    host::GameControllers& controllers = host::GameControllers::shared();
    Recorder recorder;
    controllers.addObserver(&recorder);
    const int id = controllers.attachVirtualController("Kumo Pad");
    // A negative id means that the device could not be attached.
    ASSERT_GE(id, 0) << controllers.lastError();
    ASSERT_EQ(controllers.connected().size(), 1u);
    EXPECT_EQ(controllers.connected()[0].id, id);
    EXPECT_TRUE(controllers.detachVirtualController(id));
    EXPECT_TRUE(controllers.connected().empty());
    // The log is complete with no event loop run by the test: both calls must have told the
    // observer before they returned.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"+Kumo Pad", "-Kumo Pad"}));
    // The id is spent after the first detach, so a second one reports false.
    EXPECT_FALSE(controllers.detachVirtualController(id));
    // The recorder is a local registered by its address, so it is taken off before it goes out of
    // scope.
    controllers.removeObserver(&recorder);
}

TEST_F(GameControllersTest, TheHandlerHandsEachControllerToItsBlock) {
    std::vector<std::string> events;
    // The first block is for connections, the second for disconnections.
    GCControllerConnectionEventHandler::getInstance()->observerConnection(
        [&](GCController* c) { events.push_back("connected " + c->vendorName()); },
        [&](GCController* c) { events.push_back("disconnected " + c->vendorName()); });
    host::GameControllers& controllers = host::GameControllers::shared();
    const int id = controllers.attachVirtualController("Pad A");
    ASSERT_GE(id, 0);
    controllers.detachVirtualController(id);
    EXPECT_EQ(events, (std::vector<std::string>{"connected Pad A", "disconnected Pad A"}));
}

TEST_F(GameControllersTest, ObservingTwiceDeliversEveryEventTwiceWithTheNewBlocks) {
    std::vector<std::string> events;
    GCControllerConnectionEventHandler* handler = GCControllerConnectionEventHandler::getInstance();
    // The second call replaces the blocks but adds to the registrations. With two registrations
    // sharing the newest blocks, one attach gives "new" twice, one detach gives "gone" twice, and
    // "old" is never heard.
    handler->observerConnection([&](GCController*) { events.push_back("old"); }, nullptr);
    handler->observerConnection([&](GCController*) { events.push_back("new"); },
                                [&](GCController*) { events.push_back("gone"); });
    host::GameControllers& controllers = host::GameControllers::shared();
    const int id = controllers.attachVirtualController("Pad B");
    controllers.detachVirtualController(id);
    EXPECT_EQ(events, (std::vector<std::string>{"new", "new", "gone", "gone"}));
}

TEST_F(GameControllersTest, EventsBeforeTheBlocksAreSetAndAfterTheHandlerWentReachNobody) {
    GCControllerConnectionEventHandler* handler = GCControllerConnectionEventHandler::getInstance();
    // Registers the handler with empty blocks, so the attach below reaches a handler that has
    // nothing to call.
    handler->observerConnection(nullptr, nullptr);
    host::GameControllers& controllers = host::GameControllers::shared();
    const int first = controllers.attachVirtualController("Pad C");  // no block: dropped, no crash
    // Destroyed between attach and detach on purpose: the handler must have taken itself off the
    // observers, or the detach would call a dead object.
    GCControllerConnectionEventHandler::destroyInstance();
    controllers.detachVirtualController(first);  // the handler is gone: not called
    EXPECT_TRUE(controllers.connected().empty());
}

}  // namespace
}  // namespace kumo
