/*
 * Loads sprite sheets into the frame cache and checks the frames, textures, aliases and log lines
 * that result. Small string builders nest into the text of a property list, the fixture writes
 * that text among the test's resources, usually with a PNG beside it, and the cache then loads it
 * by name. The cache is a singleton that remembers both its frames and the sheets it has read, so
 * loops that reuse a sheet or frame name destroy the instance before each round. Where a log line
 * is expected, stdout is captured around the load.
 */
#include "kumo/scene/sprites/SpriteFrameCache.h"

#include "scene/SpriteTestSupport.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/scene/sprites/SpriteFrame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kumo::Director;
using kumo::Rect;
using kumo::Size;
using kumo::SpriteFrame;
using kumo::SpriteFrameCache;
using kumo::Vec2;
using kumo::test::plistText;
using kumo::test::writeSolidPng;

// A cache of its own, with its tables in view.
class InspectableCache : public SpriteFrameCache {
public:
    // Built with plain new and not through getInstance(), so it runs init() itself before its
    // first use.
    InspectableCache() { init(); }
    // Signed, so that it compares with a plain int such as 2; aliasCount is unsigned and is
    // compared with 2u.
    std::ptrdiff_t frameCount() const { return _spriteFrames.size(); }
    std::size_t aliasCount() const { return _spriteFramesAliases.size(); }
};

// One key with its dictionary, ready to stand in a frames dictionary. Results are joined by plain
// concatenation to give a sheet several frames. The name is not escaped, so it must not hold & or
// <.
std::string entry(const std::string& name, const std::string& body) {
    return "<key>" + name + "</key><dict>" + body + "</dict>";
}

// Empty metadata leaves the metadata key out altogether instead of writing an empty dictionary.
// That is how the format 0 case gets a sheet that states no format.
std::string sheet(const std::string& frames, const std::string& metadata = "") {
    std::string body = "<key>frames</key><dict>" + frames + "</dict>";
    if (!metadata.empty()) {
        body += "<key>metadata</key><dict>" + metadata + "</dict>";
    }
    return plistText(body);
}

// The number is not checked, so a test can pass 7 or -1 to get a sheet of an unknown format.
std::string format(int number) { return "<key>format</key><integer>" + std::to_string(number) + "</integer>"; }

// A format-2 frame of rect (x, 0, 8, 8), not rotated, untrimmed.
std::string simpleFrame(int x) {
    // simpleFrame(3) gives {{3,0},{8,8}}. Nothing but x varies, so a test can tell by it which
    // entry a frame was read from.
    return "<key>frame</key><string>{{" + std::to_string(x) +
           ",0},{8,8}}</string><key>offset</key><string>{0,0}</string>"
           "<key>sourceSize</key><string>{8,8}</string>";
}

class SpriteFrameCacheTest : public kumo::test::SceneResources {
protected:
    // Asks for the instance on each call and keeps no pointer, so it stays right after a test has
    // called destroyInstance().
    SpriteFrameCache* cache() const { return SpriteFrameCache::getInstance(); }

    // Writes a sheet and a 64 x 64 texture beside it (the sheet's name with ".png").
    void writeSheetWithTexture(const std::string& plist, const std::string& text) {
        writeResource(plist, text);
        // Cuts at the last dot: "s.plist" gives "s.png". A failed assertion returns from this
        // helper alone, and the calling test goes on.
        ASSERT_TRUE(writeSolidPng(resource(plist.substr(0, plist.rfind('.')) + ".png"), 64, 64));
    }
};

// One sheet format: the metadata and the body of the frame's dictionary that go in, and the values
// that must come out. The enclosing entry and sheet are added by the test.
struct FormatCase {
    const char* label;
    std::string metadata;
    std::string frame;
    Rect rect;
    bool rotated;
    Vec2 offset;
    Size untrimmedSize;
};

TEST_F(SpriteFrameCacheTest, ReadsEachFormatsKeys) {
    const std::vector<FormatCase> cases = {
        // Without metadata the format is 0. Numbers may come as text; negative original
        // sizes are made positive.
        {"format 0", "",
         "<key>x</key><real>2</real><key>y</key><integer>4</integer>"
         "<key>width</key><real>30</real><key>height</key><string>40</string>"
         "<key>offsetX</key><real>1.5</real><key>offsetY</key><real>-2</real>"
         "<key>originalWidth</key><integer>-64</integer><key>originalHeight</key><integer>48</integer>",
         Rect(2, 4, 30, 40), false, Vec2(1.5f, -2), Size(64, 48)},
        // Format 1 knows no rotation.
        {"format 1", format(1),
         "<key>frame</key><string>{{2,4},{30,40}}</string><key>rotated</key><true/>"
         "<key>offset</key><string>{1,-2}</string><key>sourceSize</key><string>{32,44}</string>",
         Rect(2, 4, 30, 40), false, Vec2(1, -2), Size(32, 44)},
        {"format 2", format(2),
         "<key>frame</key><string>{{2,4},{30,40}}</string><key>rotated</key><true/>"
         "<key>offset</key><string>{1,-2}</string><key>sourceSize</key><string>{32,44}</string>",
         Rect(2, 4, 30, 40), true, Vec2(1, -2), Size(32, 44)},
        // The origin of textureRect with the size of spriteSize.
        {"format 3", format(3),
         "<key>textureRect</key><string>{{2,4},{99,99}}</string><key>spriteSize</key><string>{30,40}</string>"
         "<key>textureRotated</key><true/><key>spriteOffset</key><string>{1,-2}</string>"
         "<key>spriteSourceSize</key><string>{32,44}</string><key>aliases</key><array/>",
         Rect(2, 4, 30, 40), true, Vec2(1, -2), Size(32, 44)},
        // Missing keys read as zeros.
        {"format 2, empty", format(2), "", Rect(0, 0, 0, 0), false, Vec2(0, 0), Size(0, 0)},
    };
    int number = 0;
    for (const FormatCase& formatCase : cases) {
        SCOPED_TRACE(formatCase.label);
        // Sheet number and frame name both differ from case to case, so one cache can serve the
        // whole loop and no case can pass on a frame left by an earlier one.
        const std::string plist = "sheet" + std::to_string(number++) + ".plist";
        const std::string name = std::string(formatCase.label) + ".png";
        writeSheetWithTexture(plist, sheet(entry(name, formatCase.frame), formatCase.metadata));
        cache()->addSpriteFramesWithFile(plist);

        SpriteFrame* frame = cache()->getSpriteFrameByName(name);
        ASSERT_NE(frame, nullptr);
        EXPECT_TRUE(frame->getRectInPixels().equals(formatCase.rect));
        // Points equal pixels only at a content scale factor of 1, which this test takes as given.
        // The next test uses a factor at which the two differ.
        EXPECT_TRUE(frame->getRect().equals(formatCase.rect));
        EXPECT_EQ(frame->isRotated(), formatCase.rotated);
        EXPECT_TRUE(frame->getOffsetInPixels().equals(formatCase.offset));
        EXPECT_TRUE(frame->getUntrimmedSizeInPixels().equals(formatCase.untrimmedSize));
        ASSERT_NE(frame->getTexture(), nullptr);
        // None of these sheets names a texture file, so the texture is found by swapping the
        // extension: sheet0.plist leads to sheet0.png.
        EXPECT_EQ(frame->getTexture(), textures()->getTextureForKey(plist.substr(0, plist.rfind('.')) + ".png"));
    }
}

TEST_F(SpriteFrameCacheTest, PointValuesArePixelsOverTheContentScaleFactor) {
    Director* director = Director::getInstance();
    director->setContentScaleFactor(2);
    writeSheetWithTexture("hd.plist",
                          sheet(entry("a.png",
                                      "<key>frame</key><string>{{8,16},{64,64}}</string>"
                                      "<key>offset</key><string>{4,-6}</string>"
                                      "<key>sourceSize</key><string>{80,70}</string>"),
                                format(2)));
    cache()->addSpriteFramesWithFile("hd.plist");
    SpriteFrame* frame = cache()->getSpriteFrameByName("a.png");
    // Put back before the assertions, so that a failing one cannot leave the factor at 2. The
    // point values expected below are still the halved ones: they have to be settled while the
    // factor is 2, not when a getter is called.
    director->setContentScaleFactor(1);
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(8, 16, 64, 64)));
    // Each pixel value over 2: (8, 16, 64, 64) becomes (4, 8, 32, 32), the offset (4, -6) becomes
    // (2, -3) and 80 x 70 becomes 40 x 35.
    EXPECT_TRUE(frame->getRect().equals(Rect(4, 8, 32, 32)));
    EXPECT_TRUE(frame->getOffset().equals(Vec2(2, -3)));
    EXPECT_TRUE(frame->getUntrimmedSize().equals(Size(40, 35)));
}

TEST_F(SpriteFrameCacheTest, TextureFileNameIsTakenFromTheSheetsDirectory) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"atlas.png", "sheets/atlas.png"},
        {"../textures/atlas.png", "textures/atlas.png"},
    };
    // The name is joined to the sheet's directory and its dots are worked out: sheets/ with
    // ../textures/atlas.png gives textures/atlas.png. The texture must be cached under that
    // shortened path, as the lookup at the end uses it as the key.
    for (const auto& [textureFileName, expectedTexture] : cases) {
        SCOPED_TRACE(textureFileName);
        // Both rounds use the same sheet and frame names. A cache kept from the first round would
        // still hold a.png with the first texture and would not read the sheet again.
        SpriteFrameCache::destroyInstance();
        writeResource("sheets/s.plist",
                      sheet(entry("a.png", simpleFrame(0)),
                            format(2) + "<key>textureFileName</key><string>" + textureFileName + "</string>"));
        ASSERT_TRUE(writeSolidPng(resource(expectedTexture), 16, 16));
        cache()->addSpriteFramesWithFile("sheets/s.plist");
        SpriteFrame* frame = cache()->getSpriteFrameByName("a.png");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->getTexture(), textures()->getTextureForKey(expectedTexture));
    }
}

TEST_F(SpriteFrameCacheTest, TexturesOutsideTheResourcesAreRefused) {
    const std::string outside = _scratch / "outside.png";
    ASSERT_TRUE(writeSolidPng(outside, 16, 16));
    ASSERT_TRUE(writeSolidPng(resource("inside.png"), 16, 16));
    // A sibling whose name begins with the resources' own name is not inside them.
    const std::string sibling = _root + "X/outside.png";
    // The path starts with the same characters as the resources' path, so a plain comparison of
    // leading characters would let it in. The check has to go by whole directory names.
    std::filesystem::create_directories(_root + "X");
    ASSERT_TRUE(writeSolidPng(sibling, 16, 16));
    struct RefusalCase {
        std::string plist;  // as passed to the cache
        std::string textureFileName;
    };
    // What counts is where a path ends up, not how it begins. From sheets,
    // ./../x/../../outside.png goes to the resources, into x, back to the resources and then one
    // level above them, though its first steps stay inside.
    const std::vector<RefusalCase> cases = {
        {"s.plist", outside},
        {"s.plist", "../outside.png"},
        {"sheets/s.plist", "../../outside.png"},
        {"sheets/s.plist", "./../x/../../outside.png"},
        // A sheet named by its full path reaches no further than its own directory and the
        // resources.
        {resource("sheets/s.plist"), "../../outside.png"},
        {resource("s.plist"), "../ResourcesX/outside.png"},
    };
    for (const RefusalCase& refusal : cases) {
        SCOPED_TRACE(refusal.plist + " -> " + refusal.textureFileName);
        SpriteFrameCache::destroyInstance();
        // Full paths are cut back to names relative to the resources, because writeResource is
        // given relative names here. The extra 1 drops the slash after the root, which relies on
        // _root having none at its end.
        const std::string plistName = refusal.plist.front() == '/' ? refusal.plist.substr(_root.size() + 1)
                                                                    : refusal.plist;
        writeResource(plistName, sheet(entry("a.png", simpleFrame(0)),
                                       format(2) + "<key>textureFileName</key><string>" +
                                           refusal.textureFileName + "</string>"));
        testing::internal::CaptureStdout();
        cache()->addSpriteFramesWithFile(refusal.plist);
        const std::string output = testing::internal::GetCapturedStdout();
        // The wording matters. A texture that simply could not be found would leave no frame
        // either, so the log line is what shows that the path itself was refused.
        EXPECT_NE(output.find("outside the resources"), std::string::npos) << output;
        EXPECT_EQ(cache()->getSpriteFrameByName("a.png"), nullptr);
        // Refusing the frame is not enough: neither picture may have been loaded into the texture
        // cache on the way.
        EXPECT_EQ(textures()->getTextureForKey(outside), nullptr);
        EXPECT_EQ(textures()->getTextureForKey(sibling), nullptr);
    }

    // The same sheet by full path may use its resources and its own directory.
    SpriteFrameCache::destroyInstance();
    ASSERT_TRUE(writeSolidPng(resource("sheets/beside.png"), 16, 16));
    // The counterpart to the refusals, against a check that refuses too much: ../inside.png climbs
    // from sheets to the resources and stops there, and beside.png stays in the sheet's own
    // directory.
    for (const char* textureFileName : {"../inside.png", "beside.png"}) {
        SpriteFrameCache::destroyInstance();
        writeResource("sheets/s.plist",
                      sheet(entry("a.png", simpleFrame(0)),
                            format(2) + "<key>textureFileName</key><string>" + textureFileName + "</string>"));
        cache()->addSpriteFramesWithFile(resource("sheets/s.plist"));
        EXPECT_NE(cache()->getSpriteFrameByName("a.png"), nullptr) << textureFileName;
    }
}

TEST_F(SpriteFrameCacheTest, TheFirstSheetToNameAFrameKeepsIt) {
    writeSheetWithTexture("first.plist", sheet(entry("a.png", simpleFrame(1)), format(2)));
    writeSheetWithTexture("second.plist",
                          sheet(entry("a.png", simpleFrame(2)) + entry("b.png", simpleFrame(3)), format(2)));
    cache()->addSpriteFramesWithFile("first.plist");
    // The second a.png is passed over without giving up the rest of its sheet: b.png still loads,
    // with the second sheet's texture. The x values 1, 2 and 3 mark the three entries, so an x of
    // 1 below proves that the first a.png was kept.
    cache()->addSpriteFramesWithFile("second.plist");
    ASSERT_NE(cache()->getSpriteFrameByName("a.png"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("a.png")->getRectInPixels().origin.x, 1);
    EXPECT_EQ(cache()->getSpriteFrameByName("a.png")->getTexture(), textures()->getTextureForKey("first.png"));
    ASSERT_NE(cache()->getSpriteFrameByName("b.png"), nullptr);
    EXPECT_EQ(cache()->getSpriteFrameByName("b.png")->getTexture(), textures()->getTextureForKey("second.png"));
}

TEST_F(SpriteFrameCacheTest, ASheetIsReadOnceUntilItIsRemoved) {
    writeSheetWithTexture("s.plist", sheet(entry("a.png", simpleFrame(0)), format(2)));
    cache()->addSpriteFramesWithFile("s.plist");
    // Changes the file behind the cache's back. new.png exists in this text alone, so finding it
    // later means that the file was read again.
    writeResource("s.plist", sheet(entry("a.png", simpleFrame(0)) + entry("new.png", simpleFrame(8)), format(2)));

    cache()->addSpriteFramesWithFile("s.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("new.png"), nullptr);

    // Takes away the record that the sheet was loaded along with its frames. Without that, the
    // next add would do nothing and a.png would stay lost.
    cache()->removeSpriteFramesFromFile("s.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("a.png"), nullptr);
    cache()->addSpriteFramesWithFile("s.plist");
    EXPECT_NE(cache()->getSpriteFrameByName("a.png"), nullptr);
    EXPECT_NE(cache()->getSpriteFrameByName("new.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, RemovingASheetRemovesOnlyItsFramesAndLeavesAliasesDangling) {
    // This frame has aliases but no rectangle. Missing keys read as zeros, so an empty frame is
    // enough for testing names.
    writeSheetWithTexture("one.plist",
                          sheet(entry("a.png", "<key>aliases</key><array><string>hero</string></array>"), format(3)));
    writeSheetWithTexture("two.plist", sheet(entry("b.png", simpleFrame(0)), format(2)));
    cache()->addSpriteFramesWithFile("one.plist");
    cache()->addSpriteFramesWithFile("two.plist");
    // The alias must work before the removal, or finding null for it afterwards would prove
    // nothing.
    ASSERT_NE(cache()->getSpriteFrameByName("hero"), nullptr);

    cache()->removeSpriteFramesFromFile("one.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("a.png"), nullptr);
    // An alias leads to a frame by name, so it finds nothing once that frame has gone.
    EXPECT_EQ(cache()->getSpriteFrameByName("hero"), nullptr);
    EXPECT_NE(cache()->getSpriteFrameByName("b.png"), nullptr);

    // A file that cannot be read removes nothing.
    cache()->removeSpriteFramesFromFile("missing.plist");
    EXPECT_NE(cache()->getSpriteFrameByName("b.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, AliasesFindTheirFrameAndUnknownNamesAddNothing) {
    // Separate from the singleton, so its tables hold this one sheet and the counts below are
    // exact. It is made with new and belongs to this test, which gives it up with the release() at
    // the end.
    auto* inspectable = new InspectableCache();
    writeSheetWithTexture("s.plist",
                          sheet(entry("hero_walk_0.png",
                                      "<key>textureRect</key><string>{{4,4},{8,8}}</string>"
                                      "<key>spriteSize</key><string>{8,8}</string>"
                                      "<key>aliases</key><array><string>hero</string><string>walk</string></array>") +
                                    // Wrong kinds read as empty: no aliases.
                                    entry("other.png", "<key>aliases</key><string>nope</string>"),
                                format(3)));
    inspectable->addSpriteFramesWithFile("s.plist");
    SpriteFrame* frame = inspectable->getSpriteFrameByName("hero_walk_0.png");
    ASSERT_NE(frame, nullptr);
    // An alias gives the very same object, not a copy with equal values.
    EXPECT_EQ(inspectable->getSpriteFrameByName("hero"), frame);
    EXPECT_EQ(inspectable->getSpriteFrameByName("walk"), frame);
    EXPECT_NE(inspectable->getSpriteFrameByName("other.png"), nullptr);
    // Two and not three: the string that other.png has in place of an array adds no alias, and the
    // frame itself still loads.
    EXPECT_EQ(inspectable->aliasCount(), 2u);

    // "nope" is the text that stood where other.png's array belongs, so this also shows that it
    // was not taken for an alias.
    for (const char* unknown : {"nobody", "", "nope"}) {
        EXPECT_EQ(inspectable->getSpriteFrameByName(unknown), nullptr) << unknown;
    }
    // Counted again after the failed lookups. A lookup that inserts what it does not find, as
    // operator[] of the standard maps does, would have raised this from 2 to 5.
    EXPECT_EQ(inspectable->aliasCount(), 2u);
    EXPECT_EQ(inspectable->frameCount(), 2);
    inspectable->release();
}

TEST_F(SpriteFrameCacheTest, DamagedSheetsAreSkippedWholeWithALogLine) {
    // Three of the cases put this valid frame into a damaged sheet. Its absence afterwards shows
    // that one bad part discards the whole sheet.
    const std::string good = entry("good.png", simpleFrame(0));
    struct DamageCase {
        const char* label;
        std::string text;
    };
    const std::vector<DamageCase> cases = {
        {"no frames", plistText("<key>metadata</key><dict>" + format(2) + "</dict>")},
        {"frames of the wrong kind", plistText("<key>frames</key><string>a.png</string>")},
        {"unknown format", sheet(good, format(7))},
        {"negative format", sheet(good, format(-1))},
        {"a frame that is no dictionary", sheet(good + "<key>bad.png</key><string>{{0,0},{8,8}}</string>", format(2))},
        {"not a property list", "frames = {}"},
    };
    for (const DamageCase& damage : cases) {
        SCOPED_TRACE(damage.label);
        // Each round ends with a good s.plist loaded, so without this the next round would find
        // the sheet on record and never read the damaged text.
        SpriteFrameCache::destroyInstance();
        // The texture is written as well, so that a skipped sheet can be put down to its text and
        // not to a missing picture.
        writeSheetWithTexture("s.plist", damage.text);
        testing::internal::CaptureStdout();
        cache()->addSpriteFramesWithFile("s.plist");
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("skipped the sheet s.plist"), std::string::npos) << output;
        EXPECT_EQ(cache()->getSpriteFrameByName("good.png"), nullptr);

        // Not recorded as loaded: the mended sheet loads.
        writeResource("s.plist", sheet(good, format(2)));
        cache()->addSpriteFramesWithFile("s.plist");
        EXPECT_NE(cache()->getSpriteFrameByName("good.png"), nullptr);
    }
}

TEST_F(SpriteFrameCacheTest, AMissingSheetIsLoggedAsMissing) {
    testing::internal::CaptureStdout();
    cache()->addSpriteFramesWithFile("nothing.plist");
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("skipped the sheet nothing.plist: there is no such file"), std::string::npos) << output;
    // A file that is not there must not be reported as a sheet without frames, so that word may
    // not appear.
    EXPECT_EQ(output.find("frames"), std::string::npos) << output;
}

TEST_F(SpriteFrameCacheTest, ADictionaryWithoutFramesAddsNothing) {
    kumo::ValueMap dict;
    dict["frames"] = kumo::Value("text");
    testing::internal::CaptureStdout();
    // A bare dictionary comes with no file name, so the log speaks of "a sheet" where the file
    // tests look for the sheet's name.
    cache()->addSpriteFramesWithDictionary(dict, nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("skipped a sheet"), std::string::npos);
}

TEST_F(SpriteFrameCacheTest, ASheetWhoseTextureCannotBeLoadedIsNotRecorded) {
    // Written without its texture: s.png does not exist at the first load.
    writeResource("s.plist", sheet(entry("a.png", simpleFrame(0)), format(2)));
    cache()->addSpriteFramesWithFile("s.plist");
    EXPECT_EQ(cache()->getSpriteFrameByName("a.png"), nullptr);

    ASSERT_TRUE(writeSolidPng(resource("s.png"), 16, 16));
    // Same cache, same sheet name. This call does its work only if the failed one left no record
    // of the sheet.
    cache()->addSpriteFramesWithFile("s.plist");
    EXPECT_NE(cache()->getSpriteFrameByName("a.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, ASheetNameWithoutExtensionNeedsATextureFileName) {
    writeResource("sheets.v2/s", sheet(entry("a.png", simpleFrame(0)), format(2)));
    // The one dot in the path belongs to the directory. Cutting at it would turn sheets.v2/s into
    // sheets.png, and that picture is put here so that such a mistake would load a frame and fail
    // the test.
    ASSERT_TRUE(writeSolidPng(resource("sheets.png"), 16, 16));
    testing::internal::CaptureStdout();
    cache()->addSpriteFramesWithFile("sheets.v2/s");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("skipped the sheet sheets.v2/s"), std::string::npos);
    EXPECT_EQ(cache()->getSpriteFrameByName("a.png"), nullptr);
}

TEST_F(SpriteFrameCacheTest, TheTwoArgumentFormsUseTheGivenTexture) {
    writeResource("s.plist", sheet(entry("a.png", simpleFrame(0)), format(2)));
    ASSERT_TRUE(writeSolidPng(resource("other.png"), 16, 16));

    // The failure must leave the sheet unrecorded, as the next call names the same sheet and has
    // to load it.
    cache()->addSpriteFramesWithFile("s.plist", "missing.png");
    EXPECT_EQ(cache()->getSpriteFrameByName("a.png"), nullptr);

    cache()->addSpriteFramesWithFile("s.plist", "other.png");
    ASSERT_NE(cache()->getSpriteFrameByName("a.png"), nullptr);
    // There is no s.png, so the texture can have come only from the second argument.
    EXPECT_EQ(cache()->getSpriteFrameByName("a.png")->getTexture(), textures()->getTextureForKey("other.png"));
}

}  // namespace
