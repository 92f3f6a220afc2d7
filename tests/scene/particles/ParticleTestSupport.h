#pragma once
// What the particle tests share: emitter property lists written as a particle editor
// writes them, images packed the way editors embed them (gzip, then base64), and a
// resource root with the GL context current and a director on a virtual clock.

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/scene/particles/ParticleSystemQuad.h"
#include "scene/SpriteTestSupport.h"
#include "support/Packing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kumo::test {

/// The keys of a particle list; each value is already in property-list form
/// ("<real>1</real>", "<string>a</string>"...).
using ParticleKeys = std::map<std::string, std::string>;

inline std::string real(double value) { return "<real>" + std::to_string(value) + "</real>"; }
inline std::string integer(long long value) { return "<integer>" + std::to_string(value) + "</integer>"; }
inline std::string text(const std::string& value) { return "<string>" + value + "</string>"; }

/// A plain gravity emitter: 10 particles living 1 s each, white, 10 points wide, standing
/// still at (0, 0), emitting for ever, with the given keys replacing or adding to these.
inline ParticleKeys gravityEmitter(const ParticleKeys& changes = {}) {
    ParticleKeys keys = {
        {"maxParticles", integer(10)},
        {"angle", real(0)},
        {"duration", real(-1)},
        {"blendFuncSource", integer(770)},
        {"blendFuncDestination", integer(771)},
        {"startColorRed", real(1)},
        {"startColorGreen", real(1)},
        {"startColorBlue", real(1)},
        {"startColorAlpha", real(1)},
        {"finishColorRed", real(1)},
        {"finishColorGreen", real(1)},
        {"finishColorBlue", real(1)},
        {"finishColorAlpha", real(1)},
        {"startParticleSize", real(10)},
        {"finishParticleSize", real(-1)},
        {"emitterType", integer(0)},
        {"particleLifespan", real(1)},
    };
    for (const auto& [key, value] : changes) {
        keys[key] = value;
    }
    return keys;
}

inline std::string particleList(const ParticleKeys& keys) {
    std::string body;
    for (const auto& [key, value] : keys) {
        body += "<key>" + key + "</key>" + value + "\n";
    }
    return plistText(body);
}

/// A resource root with the GL context current, and a director whose clock is virtual, so
/// that frames advance by exactly the time a test chooses.
class ParticleResources : public SceneResources {
protected:
    void SetUp() override {
        purgeDirector();
        SceneResources::SetUp();
        director = Director::getInstance();
    }

    void TearDown() override {
        SceneResources::TearDown();
        purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The emitter of the keys, saved as `name` in the resources.
    ParticleSystemQuad* load(const ParticleKeys& keys, const std::string& name = "fx.plist") {
        writeResource(name, particleList(keys));
        return ParticleSystemQuad::create(name);
    }

    static void purgeDirector() {
        if (Director* existing = Director::getInstanceIfCreated()) {
            existing->end();
            existing->mainLoop();
        }
    }

    /// One display-link tick, `numerator`/`denominator` s after the previous one.
    void tick(int numerator = 1, int denominator = 60) {
        clockScope.clock().advanceFraction(numerator, denominator);
        director->mainLoop();
    }

    host::VirtualClockScope clockScope{1'704'067'200'000'000'000};
    Director* director = nullptr;
};

}  // namespace kumo::test
