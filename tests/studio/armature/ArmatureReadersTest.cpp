// The three export readers: the same armature read from JSON, XML and binary gives the same
// data and the same poses; then what each reader does with the keys it is given.

#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/studio/armature/ArmatureDisplayData.h"
#include "kumo/studio/armature/DataReaderHelper.h"
#include "kumo/studio/armature/ParticleDisplayData.h"
#include "kumo/studio/armature/SpriteDisplayData.h"
#include "studio/armature/ArmatureTestSupport.h"
#include "studio/support/KsbWriter.h"

#include <cmath>
#include <deque>

namespace studio::test {
namespace {

// Used for values that the formats write differently. XML, for one, gives skews in degrees, which
// the reader turns into radians, so exact equality cannot be expected.
constexpr float kTolerance = 1e-4f;
constexpr double kPi = 3.141592653589793;

// Shared by bones, skins and key frames, which all carry these values. Transforms are compared
// with a tolerance, while order, flags and colour channels are whole values and must match
// exactly.
void expectSameBase(const BaseData& a, const BaseData& b) {
    EXPECT_NEAR(a.x, b.x, kTolerance);
    EXPECT_NEAR(a.y, b.y, kTolerance);
    EXPECT_NEAR(a.skewX, b.skewX, kTolerance);
    EXPECT_NEAR(a.skewY, b.skewY, kTolerance);
    EXPECT_NEAR(a.scaleX, b.scaleX, kTolerance);
    EXPECT_NEAR(a.scaleY, b.scaleY, kTolerance);
    EXPECT_EQ(a.zOrder, b.zOrder);
    EXPECT_EQ(a.tweenRotate, b.tweenRotate);
    EXPECT_EQ(a.isUseColorInfo, b.isUseColorInfo);
    EXPECT_EQ(a.a, b.a);
    EXPECT_EQ(a.r, b.r);
    EXPECT_EQ(a.g, b.g);
    EXPECT_EQ(a.b, b.b);
}

// The easing parameters are compared exactly, and the count is checked beside the list because the
// two are separate fields that a reader could set inconsistently.
void expectSameFrame(const FrameData& a, const FrameData& b) {
    expectSameBase(a, b);
    EXPECT_EQ(a.frameID, b.frameID);
    EXPECT_EQ(a.duration, b.duration);
    EXPECT_EQ(a.tweenEasing, b.tweenEasing);
    EXPECT_EQ(a.easingParamNumber, b.easingParamNumber);
    EXPECT_EQ(a.easingParams, b.easingParams);
    EXPECT_EQ(a.isTween, b.isTween);
    EXPECT_EQ(a.displayIndex, b.displayIndex);
    EXPECT_EQ(a.blendFunc.src, b.blendFunc.src);
    EXPECT_EQ(a.blendFunc.dst, b.blendFunc.dst);
    EXPECT_EQ(a.strEvent, b.strEvent);
    EXPECT_EQ(a.strMovement, b.strMovement);
}

void expectSameArmature(const ArmatureData& a, const ArmatureData& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_FLOAT_EQ(a.dataVersion, b.dataVersion);
    // The lists must agree in order too, not just in content. A failed ASSERT leaves only this
    // function; the caller goes on with its next comparison.
    ASSERT_EQ(a.boneNames, b.boneNames);
    for (const std::string& name : a.boneNames) {
        SCOPED_TRACE("bone " + name);
        const BoneData* x = a.getBoneData(name);
        const BoneData* y = b.getBoneData(name);
        ASSERT_NE(x, nullptr);
        ASSERT_NE(y, nullptr);
        expectSameBase(*x, *y);
        EXPECT_EQ(x->parentName, y->parentName);
        ASSERT_EQ(x->displayDataList.size(), y->displayDataList.size());
        for (int i = 0; i < x->displayDataList.size(); ++i) {
            const DisplayData* dx = x->getDisplayData(i);
            const DisplayData* dy = y->getDisplayData(i);
            EXPECT_EQ(dx->displayType, dy->displayType);
            EXPECT_EQ(dx->displayName, dy->displayName);
            const auto* sx = dynamic_cast<const SpriteDisplayData*>(dx);
            const auto* sy = dynamic_cast<const SpriteDisplayData*>(dy);
            // Either both displays are sprites or neither is. After this check, testing sx alone
            // is enough to dereference both pointers.
            ASSERT_EQ(sx == nullptr, sy == nullptr);
            if (sx != nullptr) {
                expectSameBase(sx->skinData, sy->skinData);
            }
        }
    }
}

void expectSameAnimation(const AnimationData& a, const AnimationData& b) {
    EXPECT_EQ(a.name, b.name);
    // Everything below looks movements up by these names and does not check the results for null,
    // so differing lists have to stop the comparison here.
    ASSERT_EQ(a.movementNames, b.movementNames);
    for (const std::string& name : a.movementNames) {
        SCOPED_TRACE("movement " + name);
        const MovementData* x = a.getMovement(name);
        const MovementData* y = b.getMovement(name);
        EXPECT_EQ(x->duration, y->duration);
        EXPECT_FLOAT_EQ(x->scale, y->scale);
        EXPECT_EQ(x->durationTo, y->durationTo);
        EXPECT_EQ(x->durationTween, y->durationTween);
        EXPECT_EQ(x->loop, y->loop);
        EXPECT_EQ(x->tweenEasing, y->tweenEasing);
        // The loop visits only the timelines of the first animation. Equal sizes together with
        // every name being found in the second prove that the second has no extra ones.
        ASSERT_EQ(x->movBoneDataDic.size(), y->movBoneDataDic.size());
        for (const auto& [boneName, tx] : x->movBoneDataDic) {
            SCOPED_TRACE("timeline " + boneName);
            const MovementBoneData* ty = y->getMovementBoneData(boneName);
            ASSERT_NE(ty, nullptr);
            EXPECT_FLOAT_EQ(tx->delay, ty->delay);
            EXPECT_FLOAT_EQ(tx->scale, ty->scale);
            EXPECT_FLOAT_EQ(tx->duration, ty->duration);
            ASSERT_EQ(tx->frameList.size(), ty->frameList.size());
            for (int i = 0; i < tx->frameList.size(); ++i) {
                SCOPED_TRACE("frame " + std::to_string(i));
                expectSameFrame(*tx->getFrameData(i), *ty->getFrameData(i));
            }
        }
    }
}

void expectSameTexture(const TextureData& a, const TextureData& b) {
    EXPECT_EQ(a.name, b.name);
    EXPECT_FLOAT_EQ(a.width, b.width);
    EXPECT_FLOAT_EQ(a.height, b.height);
    EXPECT_FLOAT_EQ(a.pivotX, b.pivotX);
    EXPECT_FLOAT_EQ(a.pivotY, b.pivotY);
    ASSERT_EQ(a.contourDataList.size(), b.contourDataList.size());
    // Contours and their vertices are compared position by position, so a reader that kept the
    // written vertex order instead of reversing it would fail here.
    for (int i = 0; i < a.contourDataList.size(); ++i) {
        const auto& va = a.getContourData(i)->vertexList;
        const auto& vb = b.getContourData(i)->vertexList;
        ASSERT_EQ(va.size(), vb.size());
        for (std::size_t v = 0; v < va.size(); ++v) {
            EXPECT_NEAR(va[v].x, vb[v].x, kTolerance);
            EXPECT_NEAR(va[v].y, vb[v].y, kTolerance);
        }
    }
}

// Reads one export after another into a fresh manager and compares what they left behind. read()
// keeps each result as a Snapshot, and expectSame() then compares two of them, data first and
// poses after.
class ReaderTest : public ArmatureTest {
protected:
    // What one export registered, kept alive after the manager is emptied, and the poses
    // its crane takes at a few frames.
    struct Snapshot {
        // These pointers are plain but owned: read() retains each object it stores, and the
        // destructor gives up that reference.
        ArmatureData* armature = nullptr;
        AnimationData* animation = nullptr;
        std::vector<TextureData*> textures;
        std::vector<kumo::Mat4> poses;
    };

    // Armature and animation need no null check here, because read() returns before storing a
    // snapshot that lacks either. Textures that were not found are never added to the list.
    ~ReaderTest() override {
        for (Snapshot& snapshot : _snapshots) {
            snapshot.armature->release();
            snapshot.animation->release();
            for (TextureData* texture : snapshot.textures) {
                texture->release();
            }
        }
    }

    // Loads the export into an empty manager and keeps what it registered, with the bones'
    // armature-space transforms at frames 0, 5, 10 and 16 of "swing".
    const Snapshot& read(const std::string& path, const std::string& bytes) {
        // Both singletons go, so nothing from the previous export can stand in for something this
        // one failed to register. All exports here use the same armature, movement and image
        // names, so leftovers would go unnoticed.
        ArmatureDataManager::destroyInstance();
        kumo::SpriteFrameCache::destroyInstance();
        loadExport(path, bytes);
        ArmatureDataManager* manager = ArmatureDataManager::getInstance();
        Snapshot snapshot;
        snapshot.armature = manager->getArmatureData("Crane");
        snapshot.animation = manager->getAnimationData("Crane");
        EXPECT_NE(snapshot.armature, nullptr) << path;
        EXPECT_NE(snapshot.animation, nullptr) << path;
        if (snapshot.armature == nullptr || snapshot.animation == nullptr) {
            // The function returns a reference, so the fallback has to outlive the call. Its null
            // armature makes expectSame() stop at its first assertion.
            static const Snapshot empty;
            return empty;
        }
        // Has to happen before the next read() destroys the manager; the earlier snapshot is
        // compared only after that.
        snapshot.armature->retain();
        snapshot.animation->retain();
        // Texture data is registered under the name without ".png", unlike the displays and sprite
        // frames.
        for (const char* name : {"base", "arm"}) {
            TextureData* texture = manager->getTextureData(name);
            EXPECT_NE(texture, nullptr) << name;
            if (texture != nullptr) {
                texture->retain();
                snapshot.textures.push_back(texture);
            }
        }
        Armature* crane = Armature::create("Crane");
        EXPECT_NE(crane, nullptr);
        if (crane != nullptr) {
            crane->getAnimation()->play("swing");
            // Steps to add, not positions: the poses are taken after 0, 5, 10 and 16 steps in
            // total. With three bones each time that makes twelve poses.
            for (int frames : {0, 5, 5, 6}) {
                step(crane, frames);
                for (const char* bone : {"base", "arm", "tip"}) {
                    snapshot.poses.push_back(crane->getBone(bone)->getNodeToArmatureTransform());
                }
            }
        }
        _snapshots.push_back(snapshot);
        return _snapshots.back();
    }

    void expectSame(const Snapshot& a, const Snapshot& b) {
        ASSERT_NE(a.armature, nullptr);
        ASSERT_NE(b.armature, nullptr);
        expectSameArmature(*a.armature, *b.armature);
        expectSameAnimation(*a.animation, *b.animation);
        ASSERT_EQ(a.textures.size(), b.textures.size());
        for (std::size_t i = 0; i < a.textures.size(); ++i) {
            expectSameTexture(*a.textures[i], *b.textures[i]);
        }
        ASSERT_EQ(a.poses.size(), b.poses.size());
        for (std::size_t i = 0; i < a.poses.size(); ++i) {
            // The number tells which pose differs: divided by 3 it gives the moment, and the
            // remainder gives the bone. Pose 7 is the arm (remainder 1) after 10 steps (quotient
            // 2).
            EXPECT_TRUE(matrixNear(a.poses[i], b.poses[i])) << "pose " << i;
        }
    }

    // A deque, because read() hands out references to its elements and the tests hold several at
    // once. Adding at the end of a deque leaves references valid, while a growing vector would
    // move its elements.
    std::deque<Snapshot> _snapshots;
};

TEST_F(ReaderTest, JsonXmlAndBinaryExportsGiveTheSameArmature) {
    const Snapshot& json = read("old/Crane.json", kCraneOldJson);
    const Snapshot& xml = read("old/Crane.xml", kCraneOldXml);
    // The binary export is made from the same JSON text, so the two inputs cannot drift apart when
    // the crane is edited.
    const std::vector<unsigned char> binary = writeKsbFromJson(kCraneOldJson);
    // Built from a pair of iterators, so zero bytes inside the binary data are kept; a C string
    // would end at the first one.
    const Snapshot& ksb = read("old/Crane.ksb", std::string(binary.begin(), binary.end()));
    {
        SCOPED_TRACE("JSON and XML");
        expectSame(json, xml);
    }
    {
        SCOPED_TRACE("JSON and binary");
        expectSame(json, ksb);
    }
    // What the old layout means, checked once: frames by length, each timeline closed by a
    // copy of its last frame, the delay and the XML's blend mode 8.
    const MovementBoneData* arm = json.animation->getMovement("swing")->getMovementBoneData("arm");
    // Two written frames of length 10 give key frames at 0 and 10, and the closing copy at 20
    // makes three.
    ASSERT_EQ(arm->frameList.size(), 3);
    EXPECT_EQ(arm->getFrameData(1)->frameID, 10);
    EXPECT_EQ(arm->getFrameData(2)->frameID, 20);
    EXPECT_NEAR(arm->getFrameData(2)->skewX, kQuarterTurn, 1e-6f);
    EXPECT_FLOAT_EQ(arm->delay, -0.75f);
    EXPECT_EQ(arm->getFrameData(1)->blendFunc.dst, GLenum{GL_ONE});
}

// The crane with a value other than the default in every transform key of a bone, a skin
// and a key frame: a reader that skipped one of them would still agree on the plain crane.
std::string craneWithEveryTransformKey() {
    // Works on a copy of the plain crane and changes it by text replacement, so the two exports
    // differ only in the keys named below.
    std::string text = kCraneJson;
    const auto replace = [&text](const std::string& from, const std::string& to) {
        const std::size_t at = text.find(from);
        // Guards against an edit of kCraneJson: a pattern that no longer matches fails the test
        // instead of quietly leaving default values in place. The ASSERT leaves only the lambda,
        // and find() takes the first match only.
        ASSERT_NE(at, std::string::npos) << from;
        text.replace(at, from.size(), to);
    };
    // In each replacement the x and y values of a pair differ, as 1.5 and 0.75 do for the scale
    // here, so a reader that swapped the two would be caught too.
    replace(R"("x": 10, "y": 20, "z": 0, "kX": 0, "kY": 0, "cX": 1, "cY": 1,)",
            R"("x": 10.5, "y": 20.25, "z": 3, "kX": 0.25, "kY": -0.25, "cX": 1.5, "cY": 0.75,)");
    replace(R"("skin_data": [{"x": 0, "y": 0, "cX": 1, "cY": 1, "kX": 0, "kY": 0}])",
            R"("skin_data": [{"x": 1.5, "y": -2, "cX": 1.25, "cY": 0.8, "kX": 0.1, "kY": -0.1}])");
    replace(R"({"fi": 0, "dI": 0, "kX": 0, "kY": 0},)",
            R"({"fi": 0, "dI": 0, "x": 3, "y": -4, "z": 2, "cX": 1.2, "cY": 0.9, "kX": 0.05, "kY": -0.05},)");
    return text;
}

TEST_F(ReaderTest, JsonAndBinaryExportsOfTheCurrentLayoutAgree) {
    const std::string crane = craneWithEveryTransformKey();
    const Snapshot& json = read("crane/Crane.ArmatureJson", crane);
    // Converted from the changed text, so both readers are given the same non-default values.
    const std::vector<unsigned char> binary = writeKsbFromJson(crane, true);
    const Snapshot& ksb = read("crane/Crane.ksb", std::string(binary.begin(), binary.end()));
    expectSame(json, ksb);
    // And the JSON export's sheet was loaded from its folder and recorded.
    const ArmatureFileRecord* record = ArmatureDataManager::getInstance()->getRelativeData("crane/Crane.ksb");
    ASSERT_NE(record, nullptr);
    // The sheet is recorded with the export's folder in front. The second read() emptied the
    // manager and the sprite frame cache, so this record and the frame checked below come from the
    // .ksb file.
    EXPECT_EQ(record->plistFiles, std::vector<std::string>{"crane/crane0.plist"});
    EXPECT_NE(kumo::SpriteFrameCache::getInstance()->getSpriteFrameByName("tipAlt.png"), nullptr);
}

// --- JSON ---

class JsonReaderTest : public ArmatureTest {
protected:
    // A path is read only once, so a test that loads two exports has to give the second one a path
    // of its own.
    void readJson(const std::string& text, const std::string& path = "j/J.json") {
        writeResource(path, text);
        ArmatureDataManager::getInstance()->addArmatureFileInfo(path);
    }
    ArmatureDataManager* manager() const { return ArmatureDataManager::getInstance(); }
};

TEST_F(JsonReaderTest, APathIsReadOnceUntilItIsForgotten) {
    readJson(R"({"armature_data": [{"name": "A"}]})");
    // The file now holds other data, but adding the same path again must not open it: "B" stays
    // unknown.
    writeResource("j/J.json", R"({"armature_data": [{"name": "B"}]})");
    manager()->addArmatureFileInfo("j/J.json");
    EXPECT_EQ(manager()->getArmatureData("B"), nullptr);
    // The same file by another text is another path.
    manager()->addArmatureFileInfo("j//J.json");
    EXPECT_NE(manager()->getArmatureData("B"), nullptr);

    // Removing the path takes the data it registered with it and lets the path be read again,
    // which the load of "C" below relies on.
    manager()->removeArmatureFileInfo("j/J.json");
    EXPECT_EQ(manager()->getArmatureData("A"), nullptr);
    writeResource("j/J.json", R"({"armature_data": [{"name": "C"}]})");
    manager()->addArmatureFileInfo("j/J.json");
    EXPECT_NE(manager()->getArmatureData("C"), nullptr);
}

TEST_F(JsonReaderTest, AByteOrderMarkIsSkipped) {
    // An ordinary string literal is needed here, as a raw one would keep the \x escapes as text.
    // The last escape ends at the brace because that is not a hexadecimal digit.
    readJson("\xEF\xBB\xBF{\"armature_data\": [{\"name\": \"Marked\"}]}");
    EXPECT_NE(manager()->getArmatureData("Marked"), nullptr);
}

TEST_F(JsonReaderTest, MovementKeysAndTheirDefaults) {
    readJson(R"({"armature_data": [{"name": "M", "version": 1.6}],
                 "animation_data": [{"name": "M", "mov_data": [
                   {"name": "noDr", "sc": 3},
                   {"name": "full", "dr": 30, "sc": 2, "to": 6, "drTW": 40, "lp": false, "twE": 5},
                   {"name": "noDr"}]}]})");
    const AnimationData* animation = manager()->getAnimationData("M");
    ASSERT_NE(animation, nullptr);
    // "sc" counts only beside "dr".
    const MovementData* noDr = animation->getMovement("noDr");
    // The first "noDr" gives a scale of 3 but no length, so the scale stays at 1. A missing "lp"
    // means that the movement loops.
    EXPECT_FLOAT_EQ(noDr->scale, 1.0f);
    EXPECT_TRUE(noDr->loop);
    const MovementData* full = animation->getMovement("full");
    EXPECT_FLOAT_EQ(full->scale, 2.0f);
    EXPECT_EQ(full->duration, 30);
    EXPECT_EQ(full->durationTo, 6);
    EXPECT_EQ(full->durationTween, 40);
    EXPECT_FALSE(full->loop);
    EXPECT_EQ(full->tweenEasing, 5);
    // A repeated name: one entry, listed twice.
    EXPECT_EQ(animation->getMovementCount(), 2);
    // The list of names is longer than the number of movements here, so neither can be used as the
    // size of the other, and a loop over the names visits "noDr" twice.
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"noDr", "full", "noDr"}));
}

TEST_F(JsonReaderTest, DisplaysOfEachKind) {
    readJson(R"({"content_scale": 2, "armature_data": [{"name": "D", "version": 1.6, "bone_data": [{"name": "b",
                 "display_data": [
                   {"name": "a.png", "displayType": 0, "skin_data": [{"x": 3, "y": 4, "cX": 2}]},
                   {"name": "Other", "displayType": 1},
                   {"displayType": 2, "plist": "fx/spark.plist"},
                   {"name": "odd", "displayType": 7}]}]}]})",
             "parts/D.json");
    const BoneData* bone = manager()->getArmatureData("D")->getBoneData("b");
    // All four entries are kept, in the order of the file, whatever their kind: key frames choose
    // a display by its position in this list.
    ASSERT_EQ(bone->displayDataList.size(), 4);
    const auto* sprite = dynamic_cast<const SpriteDisplayData*>(bone->getDisplayData(0));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->displayName, "a.png");
    // The content scale of 2 applies to positions only: x 3 becomes 6 and y 4 becomes 8. The scale
    // factor 2 from "cX" stays 2, and the missing "cY" falls back to 1.
    EXPECT_FLOAT_EQ(sprite->skinData.x, 6);
    EXPECT_FLOAT_EQ(sprite->skinData.y, 8);
    EXPECT_FLOAT_EQ(sprite->skinData.scaleX, 2);
    EXPECT_FLOAT_EQ(sprite->skinData.scaleY, 1);
    // Without skew keys the image is not skewed.
    EXPECT_FLOAT_EQ(sprite->skinData.skewX, 0);
    EXPECT_FLOAT_EQ(sprite->skinData.skewY, 0);
    EXPECT_NE(dynamic_cast<const ArmatureDisplayData*>(bone->getDisplayData(1)), nullptr);
    EXPECT_EQ(bone->getDisplayData(1)->displayName, "Other");
    EXPECT_NE(dynamic_cast<const ParticleDisplayData*>(bone->getDisplayData(2)), nullptr);
    // The particle file is named relative to the export, so the reader puts the export's folder in
    // front of it.
    EXPECT_EQ(bone->getDisplayData(2)->displayName, "parts/fx/spark.plist");
    // An unknown kind still gets sprite data, and so keeps its place in the list. Its number is
    // stored as written, but its name is left empty although the file gives one.
    EXPECT_NE(dynamic_cast<const SpriteDisplayData*>(bone->getDisplayData(3)), nullptr);
    EXPECT_EQ(bone->getDisplayData(3)->displayType, 7);
    EXPECT_EQ(bone->getDisplayData(3)->displayName, "");
}

TEST_F(JsonReaderTest, OldExportsAddUpFrameLengthsAndCloseTheirTimelines) {
    readJson(R"({"armature_data": [{"name": "O", "version": 0.2}],
                 "animation_data": [{"name": "O", "mov_data": [{"name": "m", "mov_bone_data": [{"name": "b",
                   "frame_data": [{"dr": 3, "x": 1}, {"dr": 2, "x": 2}, {"dr": 5, "x": 3, "twEP": [0.5]}]}]}]}]})");
    const MovementBoneData* timeline = manager()->getAnimationData("O")->getMovement("m")->getMovementBoneData("b");
    ASSERT_EQ(timeline->frameList.size(), 4);
    EXPECT_EQ(timeline->getFrameData(0)->frameID, 0);
    // At this version a key frame's number is the sum of the lengths before it: 0, then 3, then 3
    // + 2 = 5. The whole timeline is 3 + 2 + 5 = 10 long.
    EXPECT_EQ(timeline->getFrameData(1)->frameID, 3);
    EXPECT_EQ(timeline->getFrameData(2)->frameID, 5);
    EXPECT_FLOAT_EQ(timeline->duration, 10);
    const FrameData* closing = timeline->getFrameData(3);
    // The closing key frame stands at the timeline's end. The position, length and easing
    // parameters checked below are those of the last written frame; only the number differs.
    EXPECT_EQ(closing->frameID, 10);
    EXPECT_FLOAT_EQ(closing->x, 3);
    EXPECT_EQ(closing->duration, 5);
    EXPECT_EQ(closing->easingParams, std::vector<float>{0.5f});
}

TEST_F(JsonReaderTest, SkewsOfOldExportsAreUnwrappedAndNewOnesKept) {
    // Both exports share this text, so the version is the only thing that can make their skews
    // differ.
    const std::string frames = R"("frame_data": [{"fi": 0, "kX": 3.0}, {"fi": 5, "kX": -3.0}])";
    readJson(R"({"armature_data": [{"name": "Old", "version": 0.5}], "animation_data": [{"name": "Old",
                 "mov_data": [{"name": "m", "mov_bone_data": [{"name": "b", )" +
             frames + "}]}]}]}");
    readJson(R"({"armature_data": [{"name": "New", "version": 1.0}], "animation_data": [{"name": "New",
                 "mov_data": [{"name": "m", "mov_bone_data": [{"name": "b", )" +
                 frames + "}]}]}]}",
             "j/New.json");
    const MovementBoneData* old = manager()->getAnimationData("Old")->getMovement("m")->getMovementBoneData("b");
    // From 3.0 to -3.0 is a change of 6, more than half a turn. The earlier frame is moved by a
    // full turn to 3.0 - 6.2832 = -3.2832, so the bone turns 0.2832 the short way. The later frame
    // keeps its value.
    EXPECT_NEAR(old->getFrameData(0)->skewX, 3.0 - 2 * kPi, 1e-6);
    EXPECT_FLOAT_EQ(old->getFrameData(1)->skewX, -3.0f);
    // Version 0.5 already numbers its frames with "fi"; nothing is added up here, unlike at
    // version 0.2.
    EXPECT_EQ(old->getFrameData(1)->frameID, 5);
    const MovementBoneData* kept = manager()->getAnimationData("New")->getMovement("m")->getMovementBoneData("b");
    // From version 1.0 on this layout's skew stays as written, even where neighbouring frames are
    // more than half a turn apart.
    EXPECT_FLOAT_EQ(kept->getFrameData(0)->skewX, 3.0f);
}

TEST_F(JsonReaderTest, ColourIsReadWhereTheVersionKeepsIt) {
    // The colour sits directly on the bone. Version 1.1 reads it there, while version 1.0 ignores
    // it in that place and leaves the bone at the default of 255 without colour information.
    const std::string bone = R"("bone_data": [{"name": "b", "color": {"a": 10, "r": 20, "g": 30, "b": 40}}])";
    readJson(R"({"armature_data": [{"name": "New", "version": 1.1, )" + bone + "}]}");
    readJson(R"({"armature_data": [{"name": "Old", "version": 1.0, )" + bone + "}]}", "j/Old.json");
    const BoneData* coloured = manager()->getArmatureData("New")->getBoneData("b");
    EXPECT_TRUE(coloured->isUseColorInfo);
    EXPECT_EQ(coloured->a, 10);
    EXPECT_EQ(coloured->b, 40);
    const BoneData* plain = manager()->getArmatureData("Old")->getBoneData("b");
    EXPECT_FALSE(plain->isUseColorInfo);
    EXPECT_EQ(plain->r, 255);
}

TEST_F(JsonReaderTest, TexturePivotsDefaultToZeroAndContoursRunBackwards) {
    readJson(R"({"texture_data": [{"name": "t", "width": 10, "height": 20,
                 "contour_data": [{"vertex": [{"x": 1, "y": 2}, {"x": 3, "y": 4}, {"x": 5}]}]}]})");
    const TextureData* texture = manager()->getTextureData("t");
    ASSERT_NE(texture, nullptr);
    // Zero is the JSON reader's own default; the binary and XML tests further down expect 0.5
    // where no pivot can be had.
    EXPECT_FLOAT_EQ(texture->pivotX, 0);
    EXPECT_FLOAT_EQ(texture->pivotY, 0);
    ASSERT_EQ(texture->contourDataList.size(), 1);
    const auto& vertices = texture->getContourData(0)->vertexList;
    ASSERT_EQ(vertices.size(), 3u);
    // The last written vertex comes first, and its missing "y" counts as 0. The first written one,
    // (1, 2), ends up last.
    EXPECT_TRUE(vertices[0].equals(kumo::Vec2(5, 0)));
    EXPECT_TRUE(vertices[2].equals(kumo::Vec2(1, 2)));
}

TEST_F(JsonReaderTest, ExtensionsCompareCaseSensitively) {
    // The capture has to start before the export is added, since the message is written during
    // that call.
    testing::internal::CaptureStdout();
    readJson(R"({"armature_data": [{"name": "Upper"}]})", "j/U.ARMATUREJSON");
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(manager()->getArmatureData("Upper"), nullptr);
    EXPECT_NE(output.find("no reader for the armature file j/U.ARMATUREJSON"), std::string::npos) << output;
    // A refused file must not count as loaded, or the path would be marked as read without having
    // given any data.
    EXPECT_FALSE(DataReaderHelper::getInstance()->isConfigFileLoaded("j/U.ARMATUREJSON"));
}

TEST_F(JsonReaderTest, AnExportWithoutSheetsRecordsNone) {
    readJson(R"({"armature_data": [{"name": "Bare"}]})");
    const ArmatureFileRecord* record = manager()->getRelativeData("j/J.json");
    // The record exists even without sheets: it also lists the armatures that came from the path.
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->plistFiles.empty());
    EXPECT_EQ(record->armatures, std::vector<std::string>{"Bare"});
}

// The smallest export of the game's kind: one armature, two bones, one movement, its sheet
// named by its image beside it.
const char* const kExampleExport = R"({
  "content_scale": 1.0,
  "armature_data": [{
    "strVersion": "1.6.0.0",
    "version": 1.6,
    "name": "Example",
    "bone_data": [
      {"name": "body", "parent": "", "x": 0, "y": 0, "z": 0, "kX": 0, "kY": 0, "cX": 1, "cY": 1,
       "display_data": [{"name": "body.png", "displayType": 0,
                         "skin_data": [{"x": 0, "y": 0, "cX": 1, "cY": 1, "kX": 0, "kY": 0}]}]},
      {"name": "arm", "parent": "body", "x": 20, "y": 10, "z": 1, "kX": 0, "kY": 0, "cX": 1, "cY": 1,
       "display_data": [{"name": "arm.png", "displayType": 0,
                         "skin_data": [{"x": 0, "y": 0, "cX": 1, "cY": 1, "kX": 0, "kY": 0}]}]}
    ]
  }],
  "animation_data": [{
    "name": "Example",
    "mov_data": [{
      "name": "wave", "dr": 30, "to": 6, "drTW": 30, "lp": true, "twE": 0, "sc": 1,
      "mov_bone_data": [
        {"name": "body", "dl": 0, "frame_data": [{"fi": 0, "dI": 0}, {"fi": 30, "dI": 0}]},
        {"name": "arm", "dl": 0, "frame_data": [
          {"fi": 0, "dI": 0, "kX": 0, "kY": 0, "twE": 3},
          {"fi": 15, "dI": 0, "kX": 0.8, "kY": -0.8, "evt": "up"},
          {"fi": 30, "dI": 0, "kX": 0, "kY": 0}]}
      ]}]
  }],
  "texture_data": [
    {"name": "body", "width": 8, "height": 4, "pX": 0.5, "pY": 0.5},
    {"name": "arm", "width": 8, "height": 4, "pX": 0, "pY": 0.5}
  ],
  "config_file_path": ["Example0.png"]
})";

TEST_F(JsonReaderTest, TheExampleExportLoadsAndPlays) {
    const std::string folder = "studio/animation/Example/";
    writeResource(folder + "Example.ArmatureJson", kExampleExport);
    // The export names its sheet by the image, "Example0.png"; the frames are looked up in the
    // .plist of the same name in the same folder. Both images are 8 by 4 and lie side by side in
    // the 16 by 16 sheet.
    writeResource(folder + "Example0.plist",
                  kumo::test::plistText("<key>frames</key><dict>" + frameEntry("body.png", 0, 0, 8, 4) +
                                        frameEntry("arm.png", 8, 0, 8, 4) +
                                        "</dict><key>metadata</key><dict><key>format</key><integer>2</integer>"
                                        "</dict>"));
    ASSERT_TRUE(kumo::test::writePng(resource(folder + "Example0.png"), 16, 16, cranePixels()));
    manager()->addArmatureFileInfo(folder + "Example.ArmatureJson");
    Armature* example = Armature::create("Example");
    ASSERT_NE(example, nullptr);
    EXPECT_EQ(example->getBoneMap().size(), 2);
    EventLog log;
    log.listen(example->getAnimation());
    example->getAnimation()->playWithIndex(0, -1, -1);
    // Six steps blend in, after which START is raised. Sixteen more play 16 * 29/30 = 15.47
    // frames, just past the event at frame 15; fifteen would reach only 14.5.
    step(example, 6 + 16);
    EXPECT_EQ(log.events, (std::vector<std::string>{"START wave", "frame arm up 15"}));
    EXPECT_NE(example->getBone("arm")->getDisplayRenderNode(), nullptr);
}

// --- Binary ---

class BinaryReaderTest : public JsonReaderTest {
protected:
    // The tests state their input as JSON for legibility, and it is converted to the binary form
    // before loading. The order of the keys matters, because the binary reader finds some members
    // by position.
    void readBinary(const std::string& json, const std::string& path = "k/K.ksb") {
        const std::vector<unsigned char> bytes = writeKsbFromJson(json);
        writeBytes(path, bytes);
        manager()->addArmatureFileInfo(path);
    }
};

TEST_F(BinaryReaderTest, ValuesAreTextsReadTheBinaryWay) {
    readBinary(R"({"armature_data": [{"strVersion": "1.6", "version": 1.6, "name": "K", "bone_data": [
                   {"name": "b", "x": 2, "display_data": [
                     {"name": "a.png", "displayType": 0, "skin_data": [{"x": 1}]},
                     {"name": "skipped", "kind": 0}]}]}],
                   "animation_data": [{"name": "K", "mov_data": [
                     {"name": "m", "sc": 2, "lp": "true"}, {"name": "n", "lp": 1}]}],
                   "texture_data": [{"name": "t", "width": 4}]})");
    const AnimationData* animation = manager()->getAnimationData("K");
    ASSERT_NE(animation, nullptr);
    // "sc" counts without "dr"; only "1" loops.
    EXPECT_FLOAT_EQ(animation->getMovement("m")->scale, 2);
    // The value is compared as text: "true" is not "1", so this movement does not loop, while the
    // number 1 given for "n" does. The JSON reader's default for a missing "lp" plays no part
    // here.
    EXPECT_FALSE(animation->getMovement("m")->loop);
    EXPECT_TRUE(animation->getMovement("n")->loop);
    // Pivots keep their middle default; without "content_scale" nothing is scaled.
    EXPECT_FLOAT_EQ(manager()->getTextureData("t")->pivotX, 0.5f);
    const BoneData* bone = manager()->getArmatureData("K")->getBoneData("b");
    ASSERT_NE(bone, nullptr);
    EXPECT_FLOAT_EQ(bone->x, 2);
    // A display without "displayType" in second place is skipped.
    ASSERT_EQ(bone->displayDataList.size(), 1);
    EXPECT_FLOAT_EQ(static_cast<const SpriteDisplayData*>(bone->getDisplayData(0))->skinData.x, 1);
}

TEST_F(BinaryReaderTest, ContentScaleMultipliesPositions) {
    readBinary(R"({"content_scale": 0.5, "armature_data": [{"strVersion": "1.6", "version": 1.6, "name": "S",
                   "bone_data": [{"name": "b", "x": 8, "y": 6,
                     "display_data": [{"name": "a.png", "displayType": 0, "skin_data": [{"x": 4}]}]}]}]})");
    const BoneData* bone = manager()->getArmatureData("S")->getBoneData("b");
    // With a content scale of 0.5 the bone goes from (8, 6) to (4, 3), and the image's own offset
    // goes from 4 to 2.
    EXPECT_FLOAT_EQ(bone->x, 4);
    EXPECT_FLOAT_EQ(bone->y, 3);
    EXPECT_FLOAT_EQ(static_cast<const SpriteDisplayData*>(bone->getDisplayData(0))->skinData.x, 2);
}

TEST_F(BinaryReaderTest, PositionalMembersThatAreMissingAreSkipped) {
    // The first armature ends after its version and the second has a single member, so reading
    // name and bones by position without checking the count would run past the members that exist.
    readBinary(R"({"armature_data": [{"strVersion": "1.6", "version": 1.6}, {"only": 1}],
                   "animation_data": [{"name": "P", "mov_data": [{"name": "m", "mov_bone_data": [{"name": "b",
                     "frame_data": [{"fi": 0}]}]}]}]})");
    // Both armatures lack names and bones: one entry under the empty name.
    const ArmatureData* armature = manager()->getArmatureData("");
    ASSERT_NE(armature, nullptr);
    EXPECT_TRUE(armature->boneDataDic.empty());
    // The incomplete armatures must not stop the reader: the animations that follow them are still
    // registered, even though their frame has nothing but its number.
    EXPECT_NE(manager()->getAnimationData("P"), nullptr);
}

// --- XML ---

class XmlReaderTest : public JsonReaderTest {
protected:
    // The body is wrapped in a root element of version 1.0. A test that needs another version has
    // to write the whole file itself.
    void readXml(const std::string& body, const std::string& path = "x/X.xml") {
        writeResource(path, "<skeleton version=\"1.0\">" + body + "</skeleton>");
        manager()->addArmatureFileInfo(path);
    }
    // Looks only into a movement called "m", which the animation must have, since that lookup is
    // not checked. The result is null when the animation itself was not read.
    const MovementBoneData* timeline(const std::string& animation, const std::string& bone) {
        const AnimationData* data = manager()->getAnimationData(animation);
        return data != nullptr ? data->getMovement("m")->getMovementBoneData(bone) : nullptr;
    }
};

TEST_F(XmlReaderTest, MovementsAndFramesInTheXmlTerms) {
    readXml(R"(<armatures><armature name="X"><b name="b"/><b name="c"/></armature></armatures>
               <animations><animation name="X">
                 <mov name="m" dr="6" twE="NaN"><b name="b" dl="0.25">
                   <f dr="2" kY="90" bd="5"/><f dr="3" twE="2"/><f dr="1" bd="3"/></b>
                   <b name="c"/></mov>
                 <mov name="n" twE="2"/>
               </animation></animations>)");
    const AnimationData* animation = manager()->getAnimationData("X");
    ASSERT_NE(animation, nullptr);
    // In XML "NaN" stands for no easing and reads as 0, while a number is raised by one: "2"
    // becomes 3, for movements and for key frames alike.
    EXPECT_EQ(animation->getMovement("m")->tweenEasing, 0);
    EXPECT_EQ(animation->getMovement("n")->tweenEasing, 3);
    const MovementBoneData* b = timeline("X", "b");
    ASSERT_NE(b, nullptr);
    // The written delay is lowered by one: 0.25 - 1 = -0.75.
    EXPECT_FLOAT_EQ(b->delay, -0.75f);
    EXPECT_FLOAT_EQ(b->duration, 6);
    // The three frames have the lengths 2, 3 and 1, so they start at 0, 2 and 5, and the closing
    // copy stands at 6.
    ASSERT_EQ(b->frameList.size(), 4);
    EXPECT_EQ(b->getFrameData(1)->frameID, 2);
    EXPECT_EQ(b->getFrameData(2)->frameID, 5);
    EXPECT_EQ(b->getFrameData(3)->frameID, 6);
    // The closing copy takes over the last frame's blend mode 3. Mode 5, on the first frame, gives
    // the pair checked below.
    EXPECT_EQ(b->getFrameData(3)->blendFunc.src, GLenum{GL_DST_COLOR});
    // Degrees become radians and the sign of this axis is turned: 90 is read as minus a quarter
    // turn.
    EXPECT_NEAR(b->getFrameData(0)->skewY, -1.5707963f, 1e-6f);
    EXPECT_EQ(b->getFrameData(0)->blendFunc.src, GLenum{GL_ONE});
    EXPECT_EQ(b->getFrameData(0)->blendFunc.dst, GLenum{GL_ONE_MINUS_SRC_COLOR});
    EXPECT_EQ(b->getFrameData(1)->tweenEasing, 3);
    // A bone without frames gets none, not a closing copy of nothing.
    const MovementBoneData* c = timeline("X", "c");
    // The timeline itself must exist although it is empty, so that "no frames" can be told apart
    // from a bone the movement does not mention.
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->frameList.empty());
}

TEST_F(XmlReaderTest, ColourTransformsDefaultToNoChange) {
    readXml(R"(<armatures><armature name="C"><b name="b"/></armature></armatures>
               <animations><animation name="C"><mov name="m"><b name="b">
                 <f dr="1"><colorTransform aM="50"/></f>
                 <f dr="1"><colorTransform a="0" r="-10" g="0" b="0" aM="100" rM="100" gM="0" bM="100"/></f>
               </b></mov></animation></animations>)");
    const MovementBoneData* b = timeline("C", "b");
    ASSERT_NE(b, nullptr);
    // Channel = 2.55 x multiplier + offset, truncated: 100 % of no offset is 254 (2.55 x 100
    // falls just short of 255 in double precision).
    const FrameData* half = b->getFrameData(0);
    EXPECT_TRUE(half->isUseColorInfo);
    // 2.55 * 50 = 127.5 is cut to 127, not rounded. The channels without a multiplier count as 100
    // %.
    EXPECT_EQ(half->a, 127);
    EXPECT_EQ(half->r, 254);
    EXPECT_EQ(half->g, 254);
    EXPECT_EQ(half->b, 254);
    const FrameData* full = b->getFrameData(1);
    // The offset is added before the fraction is cut off: just under 255, minus 10, is just under
    // 245 and gives 244. Green has multiplier 0 and no offset, which leaves 0.
    EXPECT_EQ(full->r, 244);
    EXPECT_EQ(full->g, 0);
}

TEST_F(XmlReaderTest, TexturePivotsAreGivenInPixelsFromTheTop) {
    readXml(R"(<TextureAtlas><SubTexture name="t" width="100" height="50" pX="25" pY="10"/>
               <SubTexture name="flat" width="0" height="0" pX="3" pY="4"/></TextureAtlas>)");
    const TextureData* texture = manager()->getTextureData("t");
    ASSERT_NE(texture, nullptr);
    // The pixel pivot is divided by the size, with y turned to count from the bottom: 25 / 100 =
    // 0.25 and (50 - 10) / 50 = 0.8.
    EXPECT_FLOAT_EQ(texture->pivotX, 0.25f);
    EXPECT_FLOAT_EQ(texture->pivotY, 0.8f);
    // Over no size the pivot stays in the middle.
    const TextureData* flat = manager()->getTextureData("flat");
    // The size is the divisor, so a width or height of 0 must not reach the division; the given
    // pivot is ignored.
    EXPECT_FLOAT_EQ(flat->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(flat->pivotY, 0.5f);
}

TEST_F(XmlReaderTest, ToolVersionTwoReadsItsOwnPositionNames) {
    // Written without readXml(), whose root element would say version 1.0. The plain "x", "y" and
    // "pX" carry different values, so reading the wrong names shows in the results.
    writeResource("x/V.xml", R"(<skeleton version="2.0">
        <armatures><armature name="V"><b name="b"/></armature></armatures>
        <animations><animation name="V"><mov name="m"><b name="b"><f dr="1" x="9" y="9" kumo_x="4" kumo_y="5"/></b>
        </mov></animation></animations>
        <TextureAtlas><SubTexture name="v" width="10" height="10" pX="1" kumo_pX="5" kumo_pY="2"/></TextureAtlas>
        </skeleton>)");
    manager()->addArmatureFileInfo("x/V.xml");
    const FrameData* frame = timeline("V", "b")->getFrameData(0);
    EXPECT_FLOAT_EQ(frame->x, 4);
    // The y position changes sign on the way in, from 5 to -5, as the XML counts downwards.
    EXPECT_FLOAT_EQ(frame->y, -5);
    // 5 / 10 = 0.5 comes from "kumo_pX"; the plain "pX" of 1 would give 0.1. The y pivot is again
    // taken from the top: (10 - 2) / 10 = 0.8.
    EXPECT_FLOAT_EQ(manager()->getTextureData("v")->pivotX, 0.5f);
    EXPECT_FLOAT_EQ(manager()->getTextureData("v")->pivotY, 0.8f);
}

}  // namespace
}  // namespace studio::test
