#pragma once
// A fresh director on a virtual clock, the default screen, and the host's input and run loop
// as a new program has them; everything is put back after the test.

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/RunLoop.h"
#include "kumo/platform/host/Screen.h"
#include "kumo/platform/host/TextInput.h"
#include "kumo/platform/host/TouchInput.h"
#include "kumo/platform/ios/KMDirectorCaller.h"

#include <gtest/gtest.h>

namespace kumo::test {

class PlatformFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resetAll();
        director = Director::getInstance();
    }

    void TearDown() override {
        resetAll();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static void resetAll() {
        if (Director* existing = Director::getInstanceIfCreated()) {
            existing->end();
            existing->mainLoop();
        }
        KMDirectorCaller::destroy();
        host::RunLoop::main().reset();
        host::Screen::main().reset();
        host::TouchInput::shared().reset();
        host::TextInput::shared().reset();
    }

    host::VirtualClockScope clockScope{1'700'000'000LL * 1'000'000'000LL};
    Director* director = nullptr;
};

}  // namespace kumo::test
