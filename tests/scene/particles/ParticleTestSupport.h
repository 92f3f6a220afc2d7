#pragma once
// What the particle tests share: emitter property lists written as a particle editor
// writes them, images packed the way editors embed them (gzip, then base64), and a
// resource root with the GL context current and a director on a virtual clock.

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/platform/host/Clock.h"
#include "scene/SpriteTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace kumo::test {

using Bytes = std::vector<unsigned char>;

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

inline Bytes readBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/// windowBits 15 makes a zlib stream, 31 a gzip stream.
inline Bytes deflated(const Bytes& input, int windowBits = 31) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes output(deflateBound(&stream, static_cast<uLong>(input.size())) + 64);
    stream.next_in = const_cast<unsigned char*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

/// Standard base64 with padding, as editors write it.
inline std::string base64(const Bytes& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t b0 = bytes[i];
        const std::uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
        out += alphabet[(triple >> 18) & 63];
        out += alphabet[(triple >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(triple >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[triple & 63] : '=';
    }
    return out;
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
