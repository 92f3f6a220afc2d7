// Damaged and hostile exports: each fails cleanly (logged, nothing registered, nothing made)
// or, where the damage is local, the armature still builds and plays.

#include "kumo/studio/armature/DataReaderHelper.h"
#include "studio/armature/ArmatureTestSupport.h"
#include "studio/support/KsbWriter.h"

#include <functional>

namespace studio::test {
namespace {

enum class Outcome {
    // The file is logged, registers nothing and does not count as loaded.
    NotLoaded,
    // The file loads; making the armature "Bad" fails with a log line.
    CreateFails,
    // The armature "Bad" is made and plays its first movement without harm.
    Plays,
};

// One row of the table: the file to write, how far the export should get, and the log text that
// proves it stopped or recovered for the expected reason.
struct BadInput {
    const char* label;
    std::string path;
    std::string content;
    Outcome outcome;
    // Searched for as a substring of the captured output. An empty text is found in any output, so
    // such a row checks the outcome alone.
    const char* logged;
};

// Copies by range, not as a C string, so zero bytes inside a binary file do not cut it short.
std::string bytes(const std::vector<unsigned char>& data) { return std::string(data.begin(), data.end()); }

// An armature "Bad" of the given bones, with one movement "m" of the given timelines.
std::string badExport(const std::string& bones, const std::string& timelines, const std::string& movement = "",
                      const std::string& extra = "") {
    // The movement text lands inside the movement object right after "lp", and extra lands in the
    // armature list right after "Bad", so each must bring its own leading comma. A "dr" in the
    // movement text comes on top of the 10 already written there.
    return R"({"armature_data": [{"strVersion": "1.6", "version": 1.6, "name": "Bad", "bone_data": [)" + bones +
           R"(]})" + extra + R"(], "animation_data": [{"name": "Bad", "mov_data": [{"name": "m", "dr": 10, "lp": true)" +
           movement + R"(, "mov_bone_data": [)" + timelines + "]}]}]}";
}

const char* const kBone = R"({"name": "b", "display_data": [{"name": "base.png", "displayType": 0}]})";
// The timeline names the same bone as kBone, and its key frames at 0 and 10 span the movement's
// length of 10.
const char* const kTimeline = R"({"name": "b", "frame_data": [{"fi": 0}, {"fi": 10}]})";

std::vector<BadInput> badInputs() {
    // A sound export is the base of the cut, the patched and the wrong-extension rows, so the one
    // change made to it is what has to cause the failure.
    const std::string good = badExport(kBone, kTimeline);
    std::vector<unsigned char> shortKsb = writeKsbFromJson(good);
    // Keeps the first 50 bytes and drops the rest of the export.
    shortKsb.resize(50);
    std::vector<unsigned char> outOfRange = writeKsbFromJson(good);
    // Overwrites one header field in place and leaves the file's length as it was. The value is 15
    // below the largest signed 32-bit number, so adding even 16 to it would overflow a signed sum.
    writeU32(outOfRange, KsbHeader::kNodeArea, 0x7FFFFFF0u);
    std::string garbage;
    for (int i = 0; i < 200; ++i) {
        // A fixed pattern, so a failure repeats: the bytes start 11, 48, 85, and at i = 7 the
        // value 270 wraps to 14.
        garbage.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
    }
    // The brackets balance, so this is well-formed JSON. The strain is the depth: a parser that
    // recurses for each level would go 300 calls down.
    const std::string deep = std::string(300, '[') + std::string(300, ']');

    // Rows are grouped by outcome, and many share a path, so they rely on the loop to clear what
    // the row before registered. The extreme numbers are chosen to leave the range of their type:
    // 3000000000 does not fit a 32-bit int, 1e39 does not fit a float, and in the XML row the
    // first two frame lengths add up to 4294967294.
    return {
        {"a missing file", "bad/Missing.json", "", Outcome::NotLoaded, "cannot read"},
        {"an empty file", "bad/Bad.ksb", "", Outcome::NotLoaded, "cannot read"},
        {"JSON that does not parse", "bad/Bad.json", "{\"armature_data\": [", Outcome::NotLoaded, "does not parse"},
        {"JSON whose root is a list", "bad/Bad.json", "[1, 2]", Outcome::NotLoaded, "does not parse"},
        {"JSON nested too deep", "bad/Bad.ArmatureJson", deep, Outcome::NotLoaded, "does not parse"},
        {"XML that does not parse", "bad/Bad.xml", "<skeleton><armatures>", Outcome::NotLoaded, "does not parse"},
        {"XML without an element", "bad/Bad.xml", "<?xml version=\"1.0\"?>", Outcome::NotLoaded, "does not parse"},
        {"binary garbage", "bad/Bad.ksb", garbage, Outcome::NotLoaded, "does not parse"},
        {"a binary file cut short", "bad/Bad.ksb", bytes(shortKsb), Outcome::NotLoaded, "does not parse"},
        {"a binary file with its nodes out of range", "bad/Bad.ksb", bytes(outOfRange), Outcome::NotLoaded,
         "does not parse"},
        {"a binary file whose root is a list", "bad/Bad.ksb", bytes(writeKsbFromJson("[1]")), Outcome::NotLoaded,
         "does not parse"},
        {"an unknown extension", "bad/Bad.txt", good, Outcome::NotLoaded, "no reader"},

        {"no armature of the name",
         "bad/Bad.json", R"({"armature_data": [{"name": "Other"}], "animation_data": [{"name": "Bad"}]})",
         Outcome::CreateFails, "no armature data named \"Bad\""},
        {"no animation", "bad/Bad.json", R"({"armature_data": [{"name": "Bad"}]})", Outcome::CreateFails,
         "no animation data named \"Bad\""},
        {"no movement", "bad/Bad.json",
         R"({"armature_data": [{"name": "Bad"}], "animation_data": [{"name": "Bad", "mov_data": []}]})",
         Outcome::CreateFails, "has no movement"},
        {"bones whose parents form a cycle", "bad/Bad.json",
         badExport(R"({"name": "a", "parent": "c"}, {"name": "c", "parent": "a"})", kTimeline), Outcome::CreateFails,
         "form a cycle"},
        {"a bone that is its own parent", "bad/Bad.json", badExport(R"({"name": "a", "parent": "a"})", kTimeline),
         Outcome::CreateFails, "form a cycle"},
        {"a binary armature of too few members", "bad/Bad.ksb",
         bytes(writeKsbFromJson(R"({"armature_data": [{"strVersion": "1.6"}], "animation_data": [{"name": "Bad"}]})")),
         Outcome::CreateFails, "no armature data named \"Bad\""},

        {"a bone whose parent is missing", "bad/Bad.json",
         badExport(R"({"name": "b", "parent": "ghost"})", kTimeline), Outcome::Plays, "missing parent \"ghost\""},
        {"a display that nests its own armature", "bad/Bad.json",
         badExport(R"({"name": "b", "display_data": [{"name": "Bad", "displayType": 1}]})", kTimeline),
         Outcome::Plays, "\"Bad\" would contain itself"},
        {"two armatures that nest each other", "bad/Bad.json",
         R"({"armature_data": [
              {"name": "Bad", "version": 1.6, "bone_data": [{"name": "b", "display_data": [{"name": "Twin", "displayType": 1}]}]},
              {"name": "Twin", "version": 1.6, "bone_data": [{"name": "t", "display_data": [{"name": "Bad", "displayType": 1}]}]}],
            "animation_data": [{"name": "Bad", "mov_data": [{"name": "m", "dr": 10}]},
                               {"name": "Twin", "mov_data": [{"name": "n", "dr": 10}]}]})",
         Outcome::Plays, "\"Bad\" would contain itself"},
        {"key frames out of order", "bad/Bad.json",
         badExport(kBone, R"({"name": "b", "frame_data": [{"fi": 10, "evt": "e"}, {"fi": 0}, {"fi": 5}, {"fi": 2}]})"),
         Outcome::Plays, ""},
        {"numbers out of every range", "bad/Bad.json",
         badExport(R"({"name": "b", "x": 1e300, "z": 1e20, "color": {"a": 1e12, "r": -1e12},
                       "display_data": [{"name": "base.png", "displayType": 0, "skin_data": [{"cX": 1e39}]}]})",
                   R"({"name": "b", "dl": 1e30, "frame_data": [
                       {"fi": -3000000000, "x": -1e300, "twE": 99999, "twEP": [1e300], "dI": 2147483647,
                        "color": {"a": 2147483647, "r": -2147483648}, "bd_src": 1e20},
                       {"fi": 3000000000, "twE": -1, "color": {"a": -2147483648}}]})",
                   R"(, "dr": 1e30, "to": -1e30, "drTW": 1e12, "sc": 1e38)"),
         Outcome::Plays, ""},
        {"negative lengths", "bad/Bad.json", badExport(kBone, kTimeline, R"(, "dr": -5, "to": -3, "drTW": -7, "sc": -1)"),
         Outcome::Plays, ""},
        {"a timeline without key frames", "bad/Bad.json", badExport(kBone, R"({"name": "b", "frame_data": []})"),
         Outcome::Plays, ""},
        {"XML lengths that would overflow", "bad/Bad.xml",
         R"(<skeleton version="1"><armatures><armature name="Bad"><b name="b"><d name="base.png"/></b>
            <b name="c" parent="b"/></armature></armatures>
            <animations><animation name="Bad"><mov name="m" dr="2147483647">
              <b name="b"><f dr="2147483647" kX="1e30"/><f dr="2147483647"/><f dr="-2147483647"/></b>
              <b name="c"><f dr="5"/><f dr="1"><colorTransform a="2147483647" aM="2147483647"/></f></b>
            </mov></animation></animations></skeleton>)",
         Outcome::Plays, ""},
        {"binary displays of too few members", "bad/Bad.ksb",
         bytes(writeKsbFromJson(badExport(
             R"({"name": "b", "display_data": [{"name": "base.png"}, {"name": "base.png", "displayType": 0}]})",
             kTimeline))),
         Outcome::Plays, ""},
        {"a particle display without a file", "bad/Bad.json",
         badExport(R"({"name": "b", "display_data": [{"displayType": 2}]})", kTimeline), Outcome::Plays, ""},
    };
}

// Takes each row through loading, creating and playing, then compares the log and the outcome. The
// checks are expectations, not assertions, so one failing row does not hide the rows after it.
TEST_F(ArmatureTest, DamagedExportsFailCleanly) {
    for (const BadInput& input : badInputs()) {
        SCOPED_TRACE(input.label);
        // Rows reuse paths and the name "Bad". Without a new manager a row could find the armature
        // an earlier one registered.
        ArmatureDataManager::destroyInstance();
        // Empty content covers two cases, told apart by the label: the missing file is not written
        // at all, while another row gets a file of zero bytes. Rewording that label in the table
        // would turn its row into the second case. Its path is used by no other row, so no earlier
        // file can stand in for it.
        if (!input.content.empty()) {
            writeResource(input.path, input.content);
        } else if (input.label != std::string("a missing file")) {
            writeResource(input.path, "");
        }
        writeCraneSheet("bad");
        // The capture spans loading, creating and playing, so a message from any of these stages
        // counts. No expectation may stand before the capture ends, because its failure text goes
        // to stdout too and would be swallowed.
        testing::internal::CaptureStdout();
        ArmatureDataManager::getInstance()->addArmatureFileInfo(input.path);
        // Tried even when loading failed: the name must then be unknown and give null.
        Armature* armature = Armature::create("Bad");
        if (armature != nullptr) {
            // No pose is compared here. Thirty steps go well past a movement of 10 frames, the
            // jump moves the play position back, and the bounding box reads the pose that results;
            // getting through without a crash or an endless loop is the check.
            armature->getAnimation()->playWithIndex(0);
            step(armature, 30);
            armature->getAnimation()->gotoAndPlay(1);
            step(armature, 3);
            armature->getBoundingBox();
        }
        const std::string output = testing::internal::GetCapturedStdout();
        // The whole output is printed on a mismatch, since the row may have failed with a
        // different message.
        EXPECT_NE(output.find(input.logged), std::string::npos) << output;

        const bool loaded = DataReaderHelper::getInstance()->isConfigFileLoaded(input.path);
        switch (input.outcome) {
            case Outcome::NotLoaded:
                EXPECT_FALSE(loaded);
                // The manager was new at the start of the row, so an entry here could only come
                // from the damaged file or from the failed create.
                EXPECT_TRUE(ArmatureDataManager::getInstance()->getArmatureDatas().empty());
                EXPECT_EQ(armature, nullptr);
                break;
            case Outcome::CreateFails:
                // Loading and creating are judged apart: the file was read and counts as loaded,
                // although its contents cannot make an armature.
                EXPECT_TRUE(loaded);
                EXPECT_EQ(armature, nullptr);
                break;
            case Outcome::Plays:
                EXPECT_TRUE(loaded);
                EXPECT_NE(armature, nullptr);
                break;
        }
        // Lets go of this row's pooled objects before the next row destroys the manager. The
        // armature must not be used after this point.
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(ArmatureTest, ANestedArmatureIsShownByItsBoneAndPlaysTheMovementAKeyFrameNames) {
    // The inner armature, and an outer one in XML (whose key frames can name a movement of
    // the armature their bone shows).
    loadExport("nest/Inner.json",
               oneBoneExport("Inner", movementOfB("idle", 10, 0, true, R"({"fi": 0}, {"fi": 10})") + ", " +
                                          movementOfB("spin", 10, 0, true, R"({"fi": 0}, {"fi": 10, "x": 8})")));
    // The XML key frames give lengths, not start frames: the first covers frames 0 to 4 and the
    // second, which names "spin", starts at 5. Both hold x at 3, so the outer bone stays put and
    // movement can only come from the inner armature.
    writeResource("nest/Outer.xml", R"(<skeleton version="1.0">
        <armatures><armature name="Outer"><b name="b"><d isArmature="1" name="Inner"/></b></armature></armatures>
        <animations><animation name="Outer"><mov name="m" dr="10" lp="1">
          <b name="b"><f dr="5" x="3"/><f dr="5" x="3" mov="spin"/></b></mov></animation></animations>
        </skeleton>)");
    ArmatureDataManager::getInstance()->addArmatureFileInfo("nest/Outer.xml");
    // Both files have to be loaded by now, because the inner armature is found by name while the
    // outer one is made.
    Armature* outer = Armature::create("Outer");
    ASSERT_NE(outer, nullptr);
    Bone* bone = outer->getBone("b");
    Armature* inner = bone->getChildArmature();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->getParentBone(), bone);
    // Both armatures have a bone "b". This makes sure the inner one belongs to the inner armature
    // and was not mixed up with its namesake.
    EXPECT_EQ(inner->getBone("b")->getArmature(), inner);
    outer->getAnimation()->play("m");
    // One step stays in the first key frame, which names no movement, so the inner armature is
    // still idle. Five more make six, past the start of the second key frame at 5.
    step(outer, 1);
    EXPECT_EQ(inner->getAnimation()->getCurrentMovementID(), "");
    step(outer, 5);
    EXPECT_EQ(inner->getAnimation()->getCurrentMovementID(), "spin");
    // The inner bone hangs from the outer one, three points along, and moves on from there.
    Bone* innerBone = inner->getBone("b");
    // Without this the next check would also pass for an inner bone that never moved, with 3 + 0.
    EXPECT_GT(innerBone->getTweenData()->x, 0);
    // Element 12 of the column-major matrix is the x translation. It has to hold the outer bone's
    // 3 plus the inner bone's own offset, which "spin" takes from 0 towards 8.
    EXPECT_NEAR(innerBone->getNodeToArmatureTransform().m[12], 3 + innerBone->getTweenData()->x, 1e-4f);
}

}  // namespace
}  // namespace studio::test
