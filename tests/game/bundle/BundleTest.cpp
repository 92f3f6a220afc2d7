// The generated bundle, loaded through the engine: every sheet the loading screen preloads
// with every frame name the game uses, every sound decoding, every character the game can
// show in the bitmap fonts, every format text of the tables taking the code's arguments.
#include "game/GameFixture.h"

#include "Classes/rules/GameTables.h"
#include "Classes/services/Sound.h"
#include "support/GLTestContext.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/graphics/TextureCache.h"
#include "kumo/platform/Configuration.h"
#include "kumo/platform/host/AudioFile.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/scene/text/BMFontConfiguration.h"

#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace {

using gametest::GameFixture;

// The sheets the loading screen preloads, in its order.
const char* const kPreloadedSheets[] = {
    "studio/classes/class_dialog.plist", "studio/classes/class_icon.plist", "studio/classes/classes.plist",
    "studio/item/item_dialog.plist",     "studio/item/item_icon.plist",     "studio/common/common.plist",
    "studio/common/dialog.plist",        "studio/common/head_foot.plist",   "studio/common/howto.plist",
    "studio/common/reward_dialog.plist", "studio/stage/stage.plist",        "studio/stage/shop.plist",
    "studio/stage/record.plist"};

// The pattern must hold exactly one integer conversion, since `n` is the only argument passed. The
// result is cut at 63 characters, far above the names made here. With "%02d_on.png" and 3 it gives
// "03_on.png".
std::string numbered(const char* pattern, int n) {
    char text[64];
    std::snprintf(text, sizeof(text), pattern, n);
    return text;
}

// Every frame name the game's screens and dialogs look up.
std::vector<std::string> framesTheGameUses() {
    // The list comes to 170 names: these 19 fixed ones, then 96, 13, 24 and 18 from the loops
    // below. A name that a screen looks up but this list lacks goes unchecked, so a new frame has
    // to be added here by hand.
    std::vector<std::string> names = {
        "box_on.png", "box_off.png", "hatena.png", "lock.png", "batch.png", "ok_batch.png", "attack_batch.png",
        "sakura.png", "dialog_sakura.png", "dialog_name_not.png", "lifegauge.png", "lifegauge_waku.png",
        "hako.png", "hako_huta.png", "boss.png", "back_img.jpg", "back_sakura.png", "koukoku_button.png",
        "tousou.png"};
    for (int n = 1; n <= 12; ++n) {
        for (const char* pattern : {"%02d_on.png", "%02d_off.png", "%02d_on_icon.png", "%02dchara_a.png",
                                    "%02dchara_b.png", "%02ditem.png", "%02d_item_on.png", "dialog_name%02d.png"}) {
            names.push_back(numbered(pattern, n));
        }
    }
    // This row alone starts at zero, so it runs from item_00.png to item_12.png.
    for (int k = 0; k <= 12; ++k) {
        names.push_back(numbered("item_%02d.png", k));
    }
    for (int k = 1; k <= 4; ++k) {
        for (const char* pattern : {"%02dupitem.png", "%02dupitem_a.png", "upitem%02d_on.png", "upitem%02d_a_on.png",
                                    "mein_upitem%02d.png", "mein_upitem%02d_a.png"}) {
            names.push_back(numbered(pattern, k));
        }
    }
    // The underscore differs between the patterns: 1 gives img01_on.png but img_01.png and
    // img_01_off.png.
    for (int n = 1; n <= 6; ++n) {
        for (const char* pattern : {"img%02d_on.png", "img_%02d.png", "img_%02d_off.png"}) {
            names.push_back(numbered(pattern, n));
        }
    }
    return names;
}

class BundleTest : public GameFixture {
protected:
    // Teardown goes from users to resources: the autoreleased objects first, then the frames, then
    // the textures the frames point to, and the base fixture last. Nothing loaded by one test is
    // then left in the caches for the next.
    void TearDown() override {
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        kumo::SpriteFrameCache::destroyInstance();
        kumo::Director::getInstance()->getTextureCache()->removeAllTextures();
        GameFixture::TearDown();
    }
};

TEST_F(BundleTest, EveryFrameTheGameUsesIsInAPreloadedSheet) {
    // Loading a sheet creates textures, which needs a current GL context, so the test stops here
    // when there is none.
    ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
    kumo::Configuration::getInstance()->gatherGPUInfo();
    // The cache starts anew so that a frame can only come from the sheets added below. A frame
    // left from earlier loading would hide a name that the preloaded sheets lack.
    kumo::SpriteFrameCache::destroyInstance();
    kumo::SpriteFrameCache* cache = kumo::SpriteFrameCache::getInstance();
    for (const char* sheet : kPreloadedSheets) {
        cache->addSpriteFramesWithFile(sheet);
    }
    for (const std::string& name : framesTheGameUses()) {
        kumo::SpriteFrame* frame = cache->getSpriteFrameByName(name);
        // A missing frame ends the test at once because the next line dereferences it, so a run
        // reports only the first missing name. A frame without a texture is reported and the loop
        // goes on.
        ASSERT_NE(frame, nullptr) << name;
        EXPECT_NE(frame->getTexture(), nullptr) << name;
    }
}

TEST_F(BundleTest, EverySoundDecodes) {
    const kumo::ValueMap table = kumo::FileUtils::getInstance()->getValueMapFromFile(
        kumo::FileUtils::getInstance()->fullPathForFilename(Sound::kTableFile));
    // Effects and music go into one list, so both pass through the same checks; the length limits
    // below go by the number itself, not by the list it came from.
    std::vector<int> numbers(std::begin(Sound::kEffectNumbers), std::end(Sound::kEffectNumbers));
    numbers.insert(numbers.end(), std::begin(Sound::kMusicNumbers), std::end(Sound::kMusicNumbers));
    for (int id : numbers) {
        const std::string file = Sound::fileOf(id);
        ASSERT_FALSE(file.empty()) << id;
        auto audio = host::AudioFile::open(kumo::FileUtils::getInstance()->fullPathForFilename(file));
        ASSERT_NE(audio, nullptr) << file;
        // The cast keeps the fraction that an integer division would drop: 66150 frames at 44100
        // Hz are 1.5 seconds, not 1.
        const double seconds = static_cast<double>(audio->frames()) / audio->sampleRate();
        // Numbers up to 3 must last from 20 to 60 seconds; the others must stay under 3 seconds.
        if (id <= 3) {
            EXPECT_GE(seconds, 20.0) << file;
            EXPECT_LE(seconds, 60.0) << file;
        } else {
            EXPECT_LT(seconds, 3.0) << file;
        }
        // The buffer has room for 4096 frames with one sample per channel, so 8192 samples for a
        // stereo file. Reading a block shows that the data itself decodes, which a plausible
        // length does not prove.
        std::vector<int16_t> samples(static_cast<std::size_t>(audio->channels()) * 4096);
        EXPECT_GT(audio->readFrames16(samples.data(), 4096), 0) << file;
    }
}

// Code points of UTF-8 text (the bundle's texts are well formed; this is no validator).
std::u32string decode(const std::string& utf8) {
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        // The lead byte gives the length of the sequence, and the mask on the next line keeps its
        // payload bits. For 秒 the bytes are E7 A7 92: E7 means three bytes and leaves 7, A7 turns
        // that into 1E7, and 92 into 79D2, which is U+79D2.
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? c : c & (0x3F >> (length - 1));
        // The second condition keeps a sequence cut off at the end of the text from reading past
        // it.
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            point = (point << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        out += point;
        i += static_cast<std::size_t>(length);
    }
    return out;
}

// Every character the tables and the game's own texts hold.
std::set<char32_t> charactersOf(const kumo::Value& value) {
    std::set<char32_t> out;
    // Maps are walked down to their strings, and only values count, not keys. Values of other
    // kinds add nothing; the digits that numbers need are added by the test itself.
    if (value.getType() == kumo::Value::Type::MAP) {
        for (const auto& entry : value.asValueMap()) {
            const std::set<char32_t> inner = charactersOf(entry.second);
            out.insert(inner.begin(), inner.end());
        }
    } else if (value.getType() == kumo::Value::Type::STRING) {
        const std::u32string text = decode(value.asString());
        out.insert(text.begin(), text.end());
    }
    return out;
}

TEST_F(BundleTest, EveryCharacterTheGameCanShowHasAGlyph) {
    kumo::BMFontConfiguration* font = kumo::BMFontConfiguration::create("fonts/pawdle_70.fnt");
    ASSERT_NE(font, nullptr);
    const std::set<unsigned int>* glyphs = font->getCharacterSet();
    // Three sources merge into one set: the tables, the gathered glyph list and the characters of
    // number texts. A character found in several of them is checked once.
    std::set<char32_t> shown = charactersOf(kumo::Value(GameTables::loadBundled()));
    // The glyph list the build gathered from the layouts and the game's sources.
    std::ifstream list(kumo::FileUtils::getInstance()->fullPathForFilename("fonts/glyphs.txt"));
    std::string line;
    // Only the first line of the list is read, so the whole list has to stand on one line.
    std::getline(list, line);
    const std::u32string listed = decode(line);
    shown.insert(listed.begin(), listed.end());
    // Number texts: digits, separators and the myriad units.
    const std::u32string numbers = decode("0123456789,.-+/秒回倍万億兆京垓𥝱穣溝澗正載極恒河沙阿僧祇那由他不可思議無量大数");
    shown.insert(numbers.begin(), numbers.end());
    for (char32_t c : shown) {
        // A newline breaks the line instead of being drawn, so the font needs no glyph for it.
        if (c == U'\n') {
            continue;
        }
        // The character set counts a code point as 0 or 1. A failure prints it in hex, such as
        // U+79d2, which stays readable where the console cannot show the character.
        EXPECT_EQ(glyphs->count(static_cast<unsigned int>(c)), 1u) << "U+" << std::hex << static_cast<unsigned int>(c);
    }
    // The second font is held to eleven characters only, the ten digits and the multiplication
    // sign, so other text must not be set in it on the strength of this test.
    kumo::BMFontConfiguration* counters = kumo::BMFontConfiguration::create("fonts/pawdle_toso.fnt");
    ASSERT_NE(counters, nullptr);
    for (char32_t c : std::u32string(U"0123456789×")) {
        EXPECT_EQ(counters->getCharacterSet()->count(static_cast<unsigned int>(c)), 1u);
    }
}

TEST_F(BundleTest, EveryFormatTextTakesTheCodesArguments) {
    const kumo::ValueMap tables = GameTables::loadBundled();
    for (const char* path : {"classes/head_left", "classes/head_right", "dialog/share", "dialog/review",
                             "item/boost/common_text", "still/dialog_text1", "share/base_ios"}) {
        // Each path must have its entry of expected arguments before the tables are checked as a
        // whole; an empty result from the check means that it had nothing to report.
        ASSERT_NE(GameTables::formatArguments(path), nullptr) << path;
    }
    EXPECT_TRUE(GameTables::check(tables).empty());
}

TEST_F(BundleTest, ImagesAndArmatureExportsArePresent) {
    kumo::FileUtils* files = kumo::FileUtils::getInstance();
    std::vector<std::string> paths = {"studio/jpg/loading.jpg", "studio/white.png", "share/650x317.jpg",
                                      "studio/story/prologue_text.png", "studio/story/ending_text.png"};
    for (int n = 1; n <= 12; ++n) {
        paths.push_back(numbered("share/sharechara_%02d.jpg", n));
    }
    for (int n = 1; n <= 6; ++n) {
        paths.push_back(numbered("share/shareimg_%02d.jpg", n));
    }
    // Each armature needs three files with its name in both folder and file, as in
    // studio/animation/Cutin/Cutin.ArmatureJson, Cutin0.plist and Cutin0.png.
    for (const char* name : {"ArrowAnimation", "KiraAnimation", "Cutin"}) {
        const std::string folder = std::string("studio/animation/") + name + "/" + name;
        paths.push_back(folder + ".ArmatureJson");
        paths.push_back(folder + "0.plist");
        paths.push_back(folder + "0.png");
    }
    for (const std::string& path : paths) {
        // Only presence is tested, the contents are not opened. One run names every missing file,
        // since a failure does not end the loop.
        EXPECT_TRUE(files->isFileExist(files->fullPathForFilename(path))) << path;
    }
}

}  // namespace
