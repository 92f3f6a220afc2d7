// Every layout the game loads, from the generated bundle through the layout loader: it
// builds its widget tree, has the widgets the game looks up where the game looks for them,
// places children of pictures and buttons where the layout description puts them, shows
// its texts in the bundled font, and a dialog's root takes the touches beneath it.
#include "ui/UITestSupport.h"

#include "kumo/studio/reader/GUIReader.h"
#include "kumo/studio/timeline/ActionManagerEx.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/ImageView.h"
#include "kumo/ui/TextBMFont.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

class GameLayoutTest : public kumo::test::UITest {
protected:
    void SetUp() override {
        kumo::test::UITest::SetUp();
        // The root changes before the FileUtils instance is dropped, so the instance made at the
        // next use works on the bundle. Both steps follow the base set-up, so they have the last
        // word on where files come from.
        host::Paths::setResourceRoot(KUMO_BUNDLE_DIR);
        kumo::FileUtils::destroyInstance();
    }
    void TearDown() override {
        // The action manager is a singleton that outlives a test, so it is dropped here to keep
        // one layout's animations away from the next test.
        studio::ActionManagerEx::destroyInstance();
        kumo::test::UITest::TearDown();
    }

    // The file is named relative to the bundle's root, as in "studio/Footer.json". The tests
    // assert that the result is not null before they use it.
    static kumo::ui::Widget* load(const std::string& file) {
        return studio::GUIReader::getInstance()->widgetFromJsonFile(file.c_str());
    }

    /// The widget at a path of names ("imgDialog/btnClose"), each a direct child of the one
    /// before, as the game finds them with getChildByName; null when a step is missing.
    static kumo::Node* find(kumo::Node* root, const std::string& path) {
        std::stringstream steps(path);
        kumo::Node* node = root;
        // The null check comes before the next name is read, so the walk ends at the first missing
        // step. "imgDialog/btnYes/txtYes" takes three steps, and an empty path gives back the
        // root.
        for (std::string name; node != nullptr && std::getline(steps, name, '/');) {
            node = node->getChildByName(name);
        }
        return node;
    }
};

struct LayoutCase {
    const char* file;
    // Turns on the extra checks for a root that must take touches and fill 640 by 1136 units.
    bool dialog;
    std::vector<std::string> paths;  // the widgets the game looks up
};

class GameLayoutNamesTest : public GameLayoutTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(GameLayoutNamesTest, BuildsWithTheWidgetsTheGameLooksUp) {
    const LayoutCase& c = GetParam();
    kumo::ui::Widget* root = load(std::string("studio/") + c.file + ".json");
    ASSERT_NE(root, nullptr);
    // For a case with no paths, such as ShopItem, this is the only check that the layout holds
    // anything.
    EXPECT_GT(root->getChildrenCount(), 0);
    for (const std::string& path : c.paths) {
        // The cast gives null both for a missing node and for a node that is no widget, so one
        // expectation covers the two. A failure names the path, and the remaining paths are still
        // tried.
        EXPECT_NE(dynamic_cast<kumo::ui::Widget*>(find(root, path)), nullptr) << path;
    }
    if (c.dialog) {
        EXPECT_TRUE(root->isTouchEnabled());
        EXPECT_EQ(root->getContentSize().width, 640.0f);
        EXPECT_EQ(root->getContentSize().height, 1136.0f);
    }
}

// Dialog and DialogStill share this row. DialogShare has its buttons directly in imgDialog, so it
// lists its own paths.
const std::vector<std::string> kShareRow = {"layoutShare/btnLine", "layoutShare/btnTwitter", "layoutShare/btnFacebook"};

// The first list is taken by value, so the caller's list stays as it was. For Dialog, two paths
// and the share row make five.
std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The layout's file name becomes the name of its test. GoogleTest wants such names unique and made
// of letters, digits and underscores, so a file can have only one entry here; further widgets go
// into its existing list.
INSTANTIATE_TEST_SUITE_P(
    Layouts, GameLayoutNamesTest,
    ::testing::Values(
        LayoutCase{"Header", false, {"layoutHeader"}},
        LayoutCase{"Footer", false,
                   {"layoutFooter/btnHome", "layoutFooter/btnChara", "layoutFooter/btnShop", "layoutFooter/btnRecord"}},
        LayoutCase{"MainSquare", false, {"imgSquare/btnDoor", "imgSquare/btnHelp"}},
        LayoutCase{"MainClassLine", false,
                   {"imgClass/imgStatus", "imgClass/btnLvUp", "imgClass/imgLockLeft", "imgClass/imgLockRight",
                    "imgClass/imgLock"}},
        LayoutCase{"Dialog", true, plus({"imgDialog/imgLabel", "imgDialog/btnClose"}, kShareRow)},
        LayoutCase{"DialogClass", true, {"imgDialog/imgLabel", "imgDialog/btnClose", "imgDialog/btnYes"}},
        LayoutCase{"DialogTutorial", true, {"imgDialog"}},
        LayoutCase{"DialogStill", true, plus({"imgDialog/btnYes", "imgDialog/btnNo"}, kShareRow)},
        LayoutCase{"DialogShare", true,
                   {"imgDialog/btnClose", "imgDialog/btnLine", "imgDialog/btnTwitter", "imgDialog/btnFacebook",
                    "imgDialog/imgShare"}},
        LayoutCase{"DialogReview", true, {"imgDialog/btnClose", "imgDialog/btnReview", "imgDialog/imgLabel"}},
        LayoutCase{"DialogFelkList", true, {"imgDialog/btnNo"}},
        LayoutCase{"DialogPowerUp", true, {"imgDialog/imgLabel", "imgDialog/btnYes", "imgDialog/btnNo"}},
        LayoutCase{"DialogMovie", true, {"imgDialog/btnClose", "imgDialog/btnPlay"}},
        LayoutCase{"DialogHowTo", true,
                   {"imgDialog/btnClose", "imgDialog/img01", "imgDialog/img02", "imgDialog/img03",
                    "imgDialog/imgNext/btnNext", "imgDialog/imgPrev/btnPrev"}},
        LayoutCase{"Prologue", false, {"imgText"}}, LayoutCase{"Ending", false, {"imgText"}},
        LayoutCase{"ShopHead", false, {"layoutItem/btnItem01"}}, LayoutCase{"ShopItem", false, {}},
        LayoutCase{"ClassHeader", false, {"btnShare", "btnReview"}}, LayoutCase{"ClassLine", false, {}},
        LayoutCase{"ClassStill", false, {}}, LayoutCase{"RecordShare", false, {"btnNewGame", "btnRanking"}},
        LayoutCase{"RecordComplete", false, {}}, LayoutCase{"RecordStatus", false, {"layoutStatus"}},
        LayoutCase{"RecordMemory", false, {"btnPrologue", "btnEnding"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.file); });

// This text is looked up by tag, not by name, so the path cases above cannot cover it. The lookup
// sees direct children only, so the text has to sit right under the root.
TEST_F(GameLayoutTest, TheBoostTimeOfTheClassHeaderIsTagged2200) {
    kumo::ui::Widget* header = load("studio/ClassHeader.json");
    ASSERT_NE(header, nullptr);
    EXPECT_NE(header->getChildByTag(2200), nullptr);
}

// The coordinates are those of the node within its parent, not on the screen: txtHome at 75, 30 is
// measured inside btnHome, which itself stands at 80, 76 in layoutFooter.
struct PlacedCase {
    const char* file;
    const char* path;
    float x;
    float y;
};

class GameLayoutPlacementTest : public GameLayoutTest, public ::testing::WithParamInterface<PlacedCase> {};

// The loader places a child of a picture or a button from its parent's anchor point: the
// generator writes positions so that they land where the description says.
TEST_P(GameLayoutPlacementTest, ChildrenLandWhereTheDescriptionPutsThem) {
    const PlacedCase& c = GetParam();
    kumo::ui::Widget* root = load(std::string("studio/") + c.file + ".json");
    ASSERT_NE(root, nullptr);
    kumo::Node* node = find(root, c.path);
    ASSERT_NE(node, nullptr) << c.path;
    // The position is read straight after loading, with no layout pass or frame in between, so it
    // is the one the loader set. The comparison allows for float rounding only.
    EXPECT_FLOAT_EQ(node->getPositionX(), c.x) << c.path;
    EXPECT_FLOAT_EQ(node->getPositionY(), c.y) << c.path;
}

INSTANTIATE_TEST_SUITE_P(Children, GameLayoutPlacementTest,
                         ::testing::Values(PlacedCase{"Footer", "layoutFooter/btnHome", 80, 76},
                                           PlacedCase{"Footer", "layoutFooter/btnHome/txtHome", 75, 30},
                                           PlacedCase{"Dialog", "imgDialog/btnClose", 526, 666},
                                           PlacedCase{"DialogStill", "imgDialog/btnYes", 150, 64},
                                           PlacedCase{"DialogStill", "imgDialog/btnYes/txtYes", 145, 44}),
                         [](const ::testing::TestParamInfo<PlacedCase>& info) {
                             // Several cases may share a file, so the path joins the name to keep
                             // it unique. Slashes are not allowed in test names and become
                             // underscores: Footer_layoutFooter_btnHome_txtHome.
                             std::string name = std::string(info.param.file) + "_" + info.param.path;
                             for (char& ch : name) {
                                 // The cast matters because std::isalnum is undefined for negative
                                 // values, which a plain char can hold.
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

// Every text shows in the bundled bitmap font and every picture has its frame.
TEST_F(GameLayoutTest, EveryTextHasItsFontAndEveryPictureItsFrame) {
    // The counters guard the test itself: if the walk below visited nothing, none of its
    // expectations would run and the test would pass without having looked at anything.
    int texts = 0;
    int pictures = 0;
    for (const char* file : {"Footer", "DialogStill", "DialogPowerUp", "DialogMovie", "DialogReview", "RecordShare",
                             "RecordMemory", "DialogHowTo", "ClassHeader", "Dialog", "MainSquare", "ShopHead"}) {
        kumo::ui::Widget* root = load(std::string("studio/") + file + ".json");
        ASSERT_NE(root, nullptr) << file;
        // The pattern matches every name at any depth below the root. The callback returns false
        // to go on; true would end the walk at that node.
        root->enumerateChildren("//.*", [&](kumo::Node* node) {
            if (auto* text = dynamic_cast<kumo::ui::TextBMFont*>(node)) {
                // A text the game fills in later (the boost time) starts empty.
                texts += text->getString().empty() ? 0 : 1;
                // A text that is not empty must have a width, which it gets from the glyphs of its
                // font. Empty texts pass here and stay out of the count.
                EXPECT_TRUE(text->getString().empty() || text->getContentSize().width > 0.0f)
                    << file << " " << node->getName();
            } else if (dynamic_cast<kumo::ui::ImageView*>(node) != nullptr || dynamic_cast<kumo::ui::Button*>(node) != nullptr) {
                ++pictures;
                // A width above zero stands for having a frame; which frame it is does not get
                // checked.
                EXPECT_GT(node->getContentSize().width, 0.0f) << file << " " << node->getName();
            }
            return false;
        });
    }
    // The limits hold for the twelve layouts together, not for each one. They are lower bounds, so
    // adding texts or pictures to a layout needs no change here.
    EXPECT_GT(texts, 10);
    EXPECT_GT(pictures, 40);
}

}  // namespace
