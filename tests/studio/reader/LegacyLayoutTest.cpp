// Layouts older than version 250: the fixed class list and per-class keys.

#include "kumo/foundation/Director.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/CheckBox.h"
#include "kumo/ui/ImageView.h"
#include "kumo/ui/Layout.h"
#include "kumo/ui/LoadingBar.h"
#include "kumo/ui/ScrollView.h"
#include "kumo/ui/Text.h"
#include "kumo/ui/TextAtlas.h"
#include "kumo/ui/TextField.h"
#include "studio/reader/LayoutTestSupport.h"

#include <string>

namespace studio::test {
namespace {

using namespace kumo::ui;
using kumo::test::sameColor;

// Without "version": the legacy rules.
std::string legacy(const std::string& tree) { return R"({"designWidth": 200, "designHeight": 300, "widgetTree": )" + tree + "}"; }

// Draws its textures under "old/", each with a size of its own, so a size check also tells which
// image a widget took. The digit strip is 480 x 64 pixels: ten cells of 48 x 64 in one row, which
// the atlas below counts from "0".
class LegacyLayoutTest : public LayoutTest {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        solidImage("old/normal.png", 30, 12, 0xFF0000FF);
        solidImage("old/bar.png", 50, 8, 0x00FF00FF);
        solidImage("old/digits.png", 480, 64, 0xFFFFFFFF);
    }
};

TEST_F(LegacyLayoutTest, ReadsTheKnownClassesWithTheirKeys) {
    // One tree holds a node of each class to be read, plus a ListView and a PageView that must be
    // left out. The keys are the flat legacy ones, and texture names are given without "old/", so
    // they resolve only through the directory of the layout's own path.
    const std::string tree = node(
        "Panel", R"("name": "root", "width": 200, "height": 300, "tag": 4, "actiontag": 40)",
        node("TextButton", R"("name": "button", "normal": "normal.png", "text": "Go", "textColorR": 1,
                              "fontSize": 17, "x": 20, "y": 30, "opacity": 300)") +
            ", " + node("TextArea", R"("name": "text", "text": "old", "fontSize": 12, "areaWidth": 50,
                                        "areaHeight": 20, "scaleX": 2)") +
            ", " + node("DragPanel", R"("name": "drag", "innerWidth": 400, "innerHeight": 600, "direction": 2)",
                        node("ImageView", R"("name": "inner", "fileName": "normal.png", "x": 5, "y": 6)")) +
            ", " + node("LoadingBar", R"("name": "bar", "texture": "bar.png")") + ", " +
            node("LabelAtlas", R"("name": "digits", "stringValue": "42", "charMapFile": "digits.png",
                                  "itemWidth": 48, "itemHeight": 64, "startCharMap": "0")") +
            ", " + node("TextField", R"("name": "field", "placeHolder": "who", "text": "cat", "maxLengthEnable": true,
                                        "maxLength": 5, "touchSizeWidth": 80, "touchSizeHeight": 20)") +
            ", " + node("ListView", R"("name": "list")") + ", " + node("PageView", R"("name": "pages")"));
    // The factor has to be in place while loading, as the texture and item sizes are expected in
    // points. It goes back to 1 before the first ASSERT, because a failing ASSERT leaves the test
    // at once and would skip a later reset.
    kumo::Director::getInstance()->setContentScaleFactor(2.0f);
    std::string log;
    Widget* root = logged(&log, [&] { return loadJson("old/screen.json", legacy(tree)); });
    kumo::Director::getInstance()->setContentScaleFactor(1.0f);
    // A dynamic_cast of null gives null, so the ASSERT covers a failed load as well as a root of
    // another class.
    auto* panel = dynamic_cast<Layout*>(root);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTag(), 4);
    EXPECT_EQ(panel->getActionTag(), 40);
    // A Panel without colour keys: black backgrounds and no colour layer.
    EXPECT_TRUE(sameColor(panel->getBackGroundColor(), kumo::Color3B::BLACK));
    EXPECT_EQ(panel->getBackGroundColorType(), Layout::BackGroundColorType::NONE);

    auto* button = dynamic_cast<Button*>(panel->getChildByName("button"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitleText(), "Go");
    // Only "textColorR" is given; the missing green and blue count as 255, not 0.
    EXPECT_TRUE(sameColor(button->getTitleColor(), kumo::Color3B(1, 255, 255)));
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 17.0f);
    // Textures are measured in points: 30 x 12 pixels at a content scale factor of 2.
    EXPECT_TRUE(button->getContentSize().equals(kumo::Size(15, 6)));
    // Plain children: no offset from a parent's anchor in these files.
    EXPECT_TRUE(button->getPosition().equals(kumo::Vec2(20, 30)));
    // The layout asks for 300, which is held at 255; cut to a byte it would be 44.
    EXPECT_EQ(button->getOpacity(), 255);

    auto* text = dynamic_cast<Text*>(panel->getChildByName("text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getString(), "old");
    EXPECT_EQ(text->getFontSize(), 12);
    EXPECT_TRUE(text->getTextAreaSize().equals(kumo::Size(50, 20)));
    EXPECT_FLOAT_EQ(text->getScaleX(), 2.0f);

    auto* drag = dynamic_cast<ScrollView*>(panel->getChildByName("drag"));
    ASSERT_NE(drag, nullptr);
    // Direction 2 of the file must come out as HORIZONTAL.
    EXPECT_EQ(drag->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_FLOAT_EQ(drag->getInnerContainerSize().height, 600.0f);
    // The nested node has to be a child of the inner container, not of the scroll view itself.
    // Checking the count first stops the test before the next line follows the pointer found
    // there.
    ASSERT_EQ(drag->getInnerContainer()->getChildrenCount(), 1);
    // The nested image is "normal.png" again: 30 x 12 pixels at factor 2 give 15 x 6 points, so
    // nested nodes load under the same rules as direct children.
    EXPECT_TRUE(drag->getInnerContainer()->getChildByName("inner")->getContentSize().equals(kumo::Size(15, 6)));

    // Without "percent" the legacy bar shows 0.
    EXPECT_FLOAT_EQ(dynamic_cast<LoadingBar*>(panel->getChildByName("bar"))->getPercent(), 0.0f);
    // The text "42" has two digits of 24 points each, which makes the width of 48 expected below.
    auto* digits = dynamic_cast<TextAtlas*>(panel->getChildByName("digits"));
    ASSERT_NE(digits, nullptr);
    EXPECT_EQ(digits->getString(), "42");
    // Item sizes are divided by the content scale factor: 48 becomes 24 points.
    EXPECT_FLOAT_EQ(digits->getVirtualRendererSize().width, 48.0f);

    auto* field = dynamic_cast<TextField*>(panel->getChildByName("field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getPlaceHolder(), "who");
    EXPECT_EQ(field->getStringValue(), "cat");
    EXPECT_EQ(field->getMaxLength(), 5);
    EXPECT_TRUE(field->getTouchSize().equals(kumo::Size(80, 20)));

    // List and page views are unknown to these files.
    EXPECT_EQ(panel->getChildByName("list"), nullptr);
    EXPECT_EQ(panel->getChildByName("pages"), nullptr);
    // An unknown class costs only its own node: the siblings checked above are there, and the log
    // names the class that was skipped.
    EXPECT_NE(log.find("unknown widget class \"ListView\""), std::string::npos) << log;
}

TEST_F(LegacyLayoutTest, MergedTexturesAreSpriteFramesAndOtherNamesFilesOfTheDirectory) {
    // The name is the full path of an image that does exist as a file. An empty button therefore
    // shows that the flag sends the name to the sprite frames, with no fallback to the file.
    const std::string merged = node("Button", R"("name": "b", "useMergedTexture": true, "normal": "old/normal.png")");
    std::string log;
    Widget* root = logged(&log, [&] { return loadJson("old/merged.json", legacy(merged)); });
    // A missing texture does not fail the load; the widget is still made, with size zero.
    ASSERT_NE(root, nullptr);
    // Used as a sprite-frame name, which no sheet provides.
    EXPECT_TRUE(root->getContentSize().equals(kumo::Size::ZERO));
    EXPECT_NE(log.find("no sprite frame named \"old/normal.png\""), std::string::npos) << log;
    // Without the flag, "normal.png" is looked up beside "old/file.json". No scale factor is set
    // in this test, so the 30 x 12 pixels stay 30 x 12 points.
    Widget* file = loadJson("old/file.json", legacy(node("Button", R"("name": "b", "normal": "normal.png")")));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->getContentSize().equals(kumo::Size(30, 12)));
}

}  // namespace
}  // namespace studio::test
