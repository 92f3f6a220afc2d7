#pragma once

#include "platform/host/ScratchDirectory.h"

#include "kumo/foundation/UserDefault.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/Defaults.h"
#include "kumo/platform/host/Paths.h"

#include <gtest/gtest.h>

#include <string>

namespace gametest {

/// Opens the key-value store again from its file, as the next launch would: whatever was
/// set and not flushed is gone. Called right after a save point that ends with a flush, it
/// shows that the point reached the disk (a later tick would flush it anyway).
inline void reopenStoreFromDisk() {
    host::Defaults& defaults = host::Defaults::standard();
    defaults.open(defaults.path());
}

/// The generated bundle as the resources, and a fresh data directory and key-value store.
class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        host::Paths::setResourceRoot(KUMO_BUNDLE_DIR);
        host::Paths::setDataDirectory(scratch / "data");
        host::Defaults::setStandardPath(scratch / "Defaults.plist");
        kumo::UserDefault::destroyInstance();
        kumo::FileUtils::destroyInstance();
    }
    void TearDown() override {
        kumo::UserDefault::destroyInstance();
        kumo::FileUtils::destroyInstance();
        host::Defaults::setStandardPath("");
        host::Paths::reset();
    }

    kumo::UserDefault* store() { return kumo::UserDefault::getInstance(); }
    std::string writable() { return kumo::FileUtils::getInstance()->getWritablePath(); }

    hosttest::ScratchDirectory scratch;
};

}  // namespace gametest
