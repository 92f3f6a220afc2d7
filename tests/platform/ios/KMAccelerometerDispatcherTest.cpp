/*
 * Feeds accelerometer samples through the shared dispatcher and checks what an acceleration
 * listener receives. A sample enters either through the motion manager's deliver, which passes it
 * on only while updates run, or straight through accelerometer. It is then turned to match the
 * interface orientation and sent to the event dispatcher, where the fixture's listener records it.
 * The event dispatcher's enabled flag and the orientation outlive a test, so the fixture puts both
 * back.
 */
#include "kumo/platform/ios/KMAccelerometerDispatcher.h"

#include "kumo/foundation/Acceleration.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/EventDispatcher.h"
#include "kumo/foundation/EventListenerAcceleration.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/platform/Device.h"
#include "kumo/platform/host/InterfaceOrientation.h"
#include "kumo/platform/host/MotionManager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

namespace kumo {
namespace {

class KMAccelerometerDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The sample is copied because it is reached only through a pointer during the callback,
        // while the tests look at it later.
        listener = EventListenerAcceleration::create([this](Acceleration* sample, Event*) { received.push_back(*sample); });
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        wasEnabled = dispatcher->isEnabled();
        // A disabled event dispatcher would not pass events on, so it is switched on here and
        // TearDown restores the earlier state.
        dispatcher->setEnabled(true);
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
    }
    void TearDown() override {
        // The listener captures this fixture, so it has to be unregistered before the fixture is
        // destroyed.
        Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
        Director::getInstance()->getEventDispatcher()->setEnabled(wasEnabled);
        Device::setAccelerometerEnabled(false);
        host::InterfaceOrientation::setStatusBarOrientation(host::InterfaceOrientation::kPortrait);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    host::MotionManager* motion() {
        return KMAccelerometerDispatcher::sharedAccelerometerDispather()->getMotionManager();
    }

    EventListenerAcceleration* listener = nullptr;
    bool wasEnabled = false;
    std::vector<Acceleration> received;
};

TEST_F(KMAccelerometerDispatcherTest, TheSwitchStartsAndStopsTheUpdates) {
    Device::setAccelerometerInterval(0.25f);
    EXPECT_DOUBLE_EQ(motion()->accelerometerUpdateInterval(), 0.25);
    // The motion manager outlives a single test, so starts are counted from here and not from
    // zero.
    const int starts = motion()->startCount();
    Device::setAccelerometerEnabled(true);
    Device::setAccelerometerEnabled(true);  // starts them again
    EXPECT_TRUE(motion()->isAccelerometerActive());
    EXPECT_EQ(motion()->startCount(), starts + 2);

    const host::AccelerometerData sample{0.1, 0.2, -1.0, 3.5};
    EXPECT_TRUE(motion()->deliver(&sample));
    ASSERT_EQ(received.size(), 1u);
    EXPECT_DOUBLE_EQ(received[0].timestamp, 3.5);

    Device::setAccelerometerEnabled(false);
    EXPECT_FALSE(motion()->isAccelerometerActive());
    EXPECT_FALSE(motion()->deliver(&sample));
    EXPECT_EQ(received.size(), 1u);
}

struct OrientationCase {
    int orientation;
    double x;
    double y;
};

class KMAccelerometerOrientation : public KMAccelerometerDispatcherTest,
                                   public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(KMAccelerometerOrientation, TurnsTheAxesWithTheInterface) {
    host::InterfaceOrientation::setStatusBarOrientation(GetParam().orientation);
    const host::AccelerometerData sample{0.1, 0.2, -1.0, 7.0};
    KMAccelerometerDispatcher::sharedAccelerometerDispather()->accelerometer(&sample);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_DOUBLE_EQ(received[0].x, GetParam().x);
    EXPECT_DOUBLE_EQ(received[0].y, GetParam().y);
    EXPECT_DOUBLE_EQ(received[0].z, -1.0);
    EXPECT_DOUBLE_EQ(received[0].timestamp, 7.0);
}

INSTANTIATE_TEST_SUITE_P(AllFour, KMAccelerometerOrientation,
                         ::testing::Values(OrientationCase{1, 0.1, 0.2}, OrientationCase{2, -0.2, -0.1},
                                           OrientationCase{3, -0.2, 0.1}, OrientationCase{4, 0.2, -0.1}));

TEST_F(KMAccelerometerDispatcherTest, AMissingSampleIsZero) {
    const host::AccelerometerData sample{0.5, 0.5, 0.5, 1.0};
    KMAccelerometerDispatcher::sharedAccelerometerDispather()->accelerometer(&sample);
    // The first sample is non-zero so that values kept from it would show up in this one.
    KMAccelerometerDispatcher::sharedAccelerometerDispather()->accelerometer(nullptr);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1].x, 0.0);
    EXPECT_EQ(received[1].y, 0.0);
    EXPECT_EQ(received[1].z, 0.0);
    EXPECT_EQ(received[1].timestamp, 0.0);
}

TEST(KMAccelerometerDispatcherDeathTest, AnUnknownOrientationIsAnInternalFailure) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A death test matches what the child process writes to standard error, hence the redirection
    // inside. Orientation 9 is set only in that child, so nothing has to be put back here.
    EXPECT_DEATH(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);  // the engine logs to standard output
            host::InterfaceOrientation::setStatusBarOrientation(9);
            KMAccelerometerDispatcher::sharedAccelerometerDispather()->accelerometer(nullptr);
        },
        "unknow orientation");
}

}  // namespace
}  // namespace kumo
