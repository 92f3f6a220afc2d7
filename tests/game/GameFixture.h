#pragma once

#include "platform/host/ScratchDirectory.h"

#include "Classes/services/ServiceSettings.h"

#include "kumo/foundation/UserDefault.h"
#include "kumo/foundation/Value.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/store/Defaults.h"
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

/// Sets the banner client up (its key and spot id in "services.plist"), so that the banner
/// stand-in shows one and the screens keep its strip free under the footer. Without it no
/// banner can show and the screens use the whole height.
inline void setUpBannerStandIn() {
    kumo::ValueMap settings;
    settings[ServiceSettings::kBannerApiKey] = kumo::Value(std::string(40, 'b'));
    settings[ServiceSettings::kBannerSpotId] = kumo::Value("654321");
    kumo::FileUtils* files = kumo::FileUtils::getInstance();
    files->writeToFile(settings, files->getWritablePath() + ServiceSettings::kFileName);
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
