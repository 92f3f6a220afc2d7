#pragma once
// What the armature tests share: a fixture with a fresh director on a virtual clock, a
// temporary resource root, the GL context and empty armature and sprite-frame caches; the
// crane's sprite sheet; exports written to files; and a recorder of animation events.

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/graphics/GLProgramStateCache.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/Clock.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/studio/armature/Armature.h"
#include "kumo/studio/armature/ArmatureAnimation.h"
#include "kumo/studio/armature/ArmatureDataManager.h"
#include "platform/host/ScratchDirectory.h"
#include "scene/SpriteTestSupport.h"
#include "studio/armature/CraneExports.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace studio::test {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kQuarterTurn = 1.5707964f;

/// The 16 x 16 sheet image of the crane: base.png red (0, 0, 8, 4), arm.png green (8, 0,
/// 8, 4), tip.png blue (0, 8, 4, 4) and tipAlt.png white (8, 8, 4, 4), rows from the top;
/// the rest transparent.
inline std::vector<std::uint8_t> cranePixels() {
    std::vector<std::uint8_t> pixels(16 * 16 * 4, 0);
    const auto fill = [&pixels](int x0, int y0, int w, int h, std::uint32_t rgba) {
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                std::uint8_t* p = &pixels[static_cast<std::size_t>((y * 16 + x) * 4)];
                p[0] = static_cast<std::uint8_t>(rgba >> 24);
                p[1] = static_cast<std::uint8_t>(rgba >> 16);
                p[2] = static_cast<std::uint8_t>(rgba >> 8);
                p[3] = static_cast<std::uint8_t>(rgba);
            }
        }
    };
    fill(0, 0, 8, 4, 0xFF0000FF);
    fill(8, 0, 8, 4, 0x00FF00FF);
    fill(0, 8, 4, 4, 0x0000FFFF);
    fill(8, 8, 4, 4, 0xFFFFFFFF);
    return pixels;
}

inline std::string frameEntry(const std::string& name, int x, int y, int w, int h) {
    const std::string rect = "{{" + std::to_string(x) + "," + std::to_string(y) + "},{" + std::to_string(w) + "," +
                             std::to_string(h) + "}}";
    const std::string size = "{" + std::to_string(w) + "," + std::to_string(h) + "}";
    return "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
           "</string><key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
           "<key>sourceSize</key><string>" +
           size + "</string></dict>";
}

/// The crane's sheet property list.
inline std::string craneSheet() {
    return kumo::test::plistText("<key>frames</key><dict>" + frameEntry("base.png", 0, 0, 8, 4) +
                                 frameEntry("arm.png", 8, 0, 8, 4) + frameEntry("tip.png", 0, 8, 4, 4) +
                                 frameEntry("tipAlt.png", 8, 8, 4, 4) +
                                 "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict>");
}

/// Movement and frame events as text, in the order they arrive: "START swing",
/// "frame arm clang 10", ...; with `step` set, each prefixed by it: "11: frame arm clang 10".
class EventLog {
public:
    void listen(ArmatureAnimation* animation) {
        animation->setMovementEventCallFunc([this](Armature*, MovementEventType type, const std::string& movement) {
            static const char* const kNames[] = {"START", "COMPLETE", "LOOP_COMPLETE"};
            note(std::string(kNames[static_cast<int>(type)]) + " " + movement);
        });
        animation->setFrameEventCallFunc([this](Bone* bone, const std::string& name, int origin, int) {
            note("frame " + bone->getName() + " " + name + " " + std::to_string(origin));
        });
    }

    void note(const std::string& text) { events.push_back(step < 0 ? text : std::to_string(step) + ": " + text); }

    std::vector<std::string> events;
    int step = -1;
};

/// A one-bone armature "name" showing base.png, with the movements given (JSON objects whose
/// key frames are for the bone "b"), in data version 1.6.
inline std::string oneBoneExport(const std::string& name, const std::string& movements) {
    return R"({"armature_data": [{"strVersion": "1.6", "version": 1.6, "name": ")" + name +
           R"(", "bone_data": [{"name": "b", "display_data": [{"name": "base.png", "displayType": 0}]}]}],
  "animation_data": [{"name": ")" +
           name + R"(", "mov_data": [)" + movements + R"(]}],
  "config_file_path": ["crane0.png"]})";
}

/// A movement of the bone "b": its name, length, blend-in, loop and key frames.
inline std::string movementOfB(const std::string& name, int duration, int durationTo, bool loop,
                               const std::string& frames, const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", "dr": )" + std::to_string(duration) + R"(, "to": )" +
           std::to_string(durationTo) + R"(, "lp": )" + (loop ? "true" : "false") + extra +
           R"(, "mov_bone_data": [{"name": "b", "frame_data": [)" + frames + "]}]}";
}

/// A fresh director on a virtual clock, the GL context current, a temporary resource root
/// and empty caches; everything is forgotten again afterwards.
class ArmatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
        purgeDirector();
        kumo::Configuration::getInstance()->gatherGPUInfo();
        _root = _scratch.path() + "/Resources";
        std::filesystem::create_directories(_root);
        host::Paths::setResourceRoot(_root);
        kumo::FileUtils::destroyInstance();
        kumo::SpriteFrameCache::destroyInstance();
        ArmatureDataManager::destroyInstance();
    }

    void TearDown() override {
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        ArmatureDataManager::destroyInstance();
        kumo::SpriteFrameCache::destroyInstance();
        kumo::Director::getInstance()->getTextureCache()->removeAllTextures();
        purgeDirector();
        kumo::GLProgramStateCache::destroyInstance();
        kumo::FileUtils::destroyInstance();
        host::Paths::reset();
    }

    static void purgeDirector() {
        if (kumo::Director* existing = kumo::Director::getInstanceIfCreated()) {
            existing->end();
            existing->mainLoop();
        }
    }

    std::string resource(const std::string& name) const { return _root + "/" + name; }

    void writeResource(const std::string& name, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(resource(name)).parent_path());
        hosttest::writeText(resource(name), text);
    }

    void writeBytes(const std::string& name, const std::vector<unsigned char>& bytes) const {
        writeResource(name, std::string(bytes.begin(), bytes.end()));
    }

    /// The crane's sheet beside an export in `folder`.
    void writeCraneSheet(const std::string& folder) const {
        writeResource(folder + "/crane0.plist", craneSheet());
        ASSERT_TRUE(kumo::test::writePng(resource(folder + "/crane0.png"), 16, 16, cranePixels()));
    }

    /// Writes the export with the sheet beside it and registers it.
    void loadExport(const std::string& path, const std::string& text) {
        writeResource(path, text);
        writeCraneSheet(std::filesystem::path(path).parent_path().string());
        ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
    }

    /// The crane of the JSON export, registered with its sheet.
    Armature* createCrane() {
        loadExport("crane/Crane.ArmatureJson", kCraneJson);
        return Armature::create("Crane");
    }

    /// `frames` steps of the 1/60 s clock.
    static void step(Armature* armature, int frames) {
        for (int i = 0; i < frames; ++i) {
            armature->update(kFrame);
        }
    }

    /// One display-link tick of the director, 1/60 s after the previous one.
    void tick() {
        _clock.clock().advanceFraction(1, 60);
        kumo::Director::getInstance()->mainLoop();
    }

    host::VirtualClockScope _clock{1'704'067'200'000'000'000};
    hosttest::ScratchDirectory _scratch;
    std::string _root;
};

/// Element-wise within `tolerance`.
inline ::testing::AssertionResult matrixNear(const kumo::Mat4& actual, const kumo::Mat4& expected,
                                             float tolerance = 1e-4f) {
    for (int i = 0; i < 16; ++i) {
        if (std::fabs(actual.m[i] - expected.m[i]) > tolerance) {
            return ::testing::AssertionFailure() << "element " << i << " is " << actual.m[i] << ", expected "
                                                 << expected.m[i];
        }
    }
    return ::testing::AssertionSuccess();
}

/// A clockwise turn by `angle` and a translation, as the armature writes its matrices.
inline kumo::Mat4 turnAndMove(float angle, float x, float y) {
    kumo::Mat4 m;
    m.m[0] = std::cos(angle);
    m.m[1] = -std::sin(angle);
    m.m[4] = std::sin(angle);
    m.m[5] = std::cos(angle);
    m.m[12] = x;
    m.m[13] = y;
    return m;
}

}  // namespace studio::test
