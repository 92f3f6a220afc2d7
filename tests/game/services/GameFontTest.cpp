// A newer bitmap font in the writable directory replaces the bundled one only when it loads.
#include "game/GameFixture.h"

#include "Classes/services/GameFont.h"

#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

using gametest::GameFixture;

class GameFontTest : public GameFixture {
protected:
    void TearDown() override {
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        GameFixture::TearDown();
    }

    std::string bundled(const std::string& name) { return hosttest::readText(std::string(KUMO_BUNDLE_DIR) + "/fonts/" + name); }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(writable() + name, std::ios::binary) << bytes;
    }
    // The bundled font under the newer name, its page line naming `page`.
    void writeNewestFont(const std::string& page) {
        std::string description = bundled("pawdle_70.fnt");
        const std::string from = "file=\"pawdle_70.png\"";
        description.replace(description.find(from), from.size(), "file=\"" + page + "\"");
        write(GameFont::kNewestFont, description);
    }
    std::string newest() { return writable() + GameFont::kNewestFont; }
};

TEST_F(GameFontTest, WithoutANewerFontTheBundledOneIsUsed) {
    EXPECT_EQ(GameFont::bitmapFontFile(GameFont::kBundledFont), GameFont::kBundledFont);
    // A description without its page is not enough.
    writeNewestFont(GameFont::kNewestPage);
    EXPECT_EQ(GameFont::bitmapFontFile(GameFont::kBundledFont), GameFont::kBundledFont);
}

TEST_F(GameFontTest, ANewerFontThatLoadsIsUsed) {
    writeNewestFont(GameFont::kNewestPage);
    write(GameFont::kNewestPage, bundled("pawdle_70.png"));
    EXPECT_EQ(GameFont::bitmapFontFile(GameFont::kBundledFont), newest());
}

struct BrokenCase {
    const char* name;
    bool goodDescription;
    const char* page;  // the page the description names
    bool goodPage;
};

class BrokenFontTest : public GameFontTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenFontTest, IsLoggedAndTheBundledFontIsUsed) {
    const BrokenCase& c = GetParam();
    if (c.goodDescription) {
        writeNewestFont(c.page);
    } else {
        write(GameFont::kNewestFont, "info face=\"x\"\nthis is no font\n");
    }
    write(GameFont::kNewestPage, c.goodPage ? bundled("pawdle_70.png") : std::string("\x89PNG\r\n\x1a\nshort", 13));
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(GameFont::bitmapFontFile(GameFont::kBundledFont), GameFont::kBundledFont);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("the bundled font is used"), std::string::npos) << log;
    // Mended files are taken up at once.
    writeNewestFont(GameFont::kNewestPage);
    write(GameFont::kNewestPage, bundled("pawdle_70.png"));
    EXPECT_EQ(GameFont::bitmapFontFile(GameFont::kBundledFont), newest());
}

INSTANTIATE_TEST_SUITE_P(Fonts, BrokenFontTest,
                         ::testing::Values(BrokenCase{"DescriptionDoesNotParse", false, "", true},
                                           BrokenCase{"PageDoesNotDecode", true, GameFont::kNewestPage, false},
                                           BrokenCase{"PageOutsideItsFolder", true, "../newest_font.png", true}),
                         [](const ::testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

}  // namespace
