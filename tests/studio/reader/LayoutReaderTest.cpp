// The layout loader and the property readers: rules, defaults and the edge cases of each form.

#include "kumo/foundation/Director.h"
#include "kumo/scene/sprites/SpriteFrameCache.h"
#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/GUIReader.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/ImageView.h"
#include "kumo/ui/Layout.h"
#include "kumo/ui/ListView.h"
#include "kumo/ui/LoadingBar.h"
#include "kumo/ui/PageView.h"
#include "kumo/ui/RelativeLayoutParameter.h"
#include "kumo/ui/ScrollView.h"
#include "kumo/ui/Slider.h"
#include "kumo/ui/Text.h"
#include "kumo/ui/TextAtlas.h"
#include "kumo/ui/TextField.h"
#include "studio/reader/LayoutTestSupport.h"

#include <string>

namespace studio::test {
namespace {

using namespace kumo::ui;
using kumo::test::sameColor;

GUIReader* reader() { return GUIReader::getInstance(); }

struct VersionRow {
    const char* text;
    int expected;
};

class VersionTest : public ::testing::TestWithParam<VersionRow> {};

TEST_P(VersionTest, ReadsFourDottedNumbers) {
    EXPECT_EQ(reader()->getVersionInteger(GetParam().text), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, VersionTest,
                         ::testing::Values(VersionRow{"1.5.0.0", 1500}, VersionRow{"0.2.4.9", 249},
                                           VersionRow{"0.2.5.0", 250}, VersionRow{"1.2.3.4.5", 1234},
                                           VersionRow{"1.0", 0}, VersionRow{"", 0}, VersionRow{"a.b.c.d.e", 0},
                                           VersionRow{"99999999999999999999.0.0.0", 2147483647}));

class LayoutReaderTest : public LayoutTest {
protected:
    Widget* child(Widget* parent, const char* name) { return dynamic_cast<Widget*>(parent->getChildByName(name)); }
};

TEST_F(LayoutReaderTest, TheFilePathIsTheLayoutsDirectory) {
    const std::string tree = node("Panel", R"("name": "root")");
    ASSERT_NE(loadJson("studio/Header.json", layout(tree)), nullptr);
    EXPECT_EQ(reader()->getFilePath(), "studio/");
    ASSERT_NE(loadJson("Header.json", layout(tree)), nullptr);
    EXPECT_EQ(reader()->getFilePath(), "");
    // Binary layouts keep the directory of their full path.
    ASSERT_NE(loadBinary("studio/Header.ksb", layout(tree)), nullptr);
    EXPECT_EQ(reader()->getFilePath(), resource("studio/"));
}

struct RulesRow {
    const char* version;  // null: no "version" member
    bool current;
};

class RulesTest : public LayoutTest, public ::testing::WithParamInterface<RulesRow> {};

// A PageView exists only for the current rules; legacy files know no such class.
TEST_P(RulesTest, TheVersionPicksTheRules) {
    const std::string tree = node("Panel", R"("name": "root")", node("PageView", R"("name": "pages")"));
    std::string json = R"({"widgetTree": )" + tree + "}";
    if (GetParam().version != nullptr) {
        json = R"({"version": ")" + std::string(GetParam().version) + R"(", "widgetTree": )" + tree + "}";
    }
    std::string log;
    Widget* root = logged(&log, [&] { return loadJson("studio/rules.json", json); });
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildByName("pages") != nullptr, GetParam().current) << log;
}

INSTANTIATE_TEST_SUITE_P(Rows, RulesTest,
                         ::testing::Values(RulesRow{nullptr, false}, RulesRow{"0.2.4.9", false},
                                           RulesRow{"1.0", false}, RulesRow{"0.2.5.0", true},
                                           RulesRow{"1.5.0.0", true}));

TEST_F(LayoutReaderTest, AnIncompleteDesignSizeStoresTheWindowSize) {
    Widget* root = loadJson("studio/design.json", layout(node("Panel", R"("name": "root")"), R"("designWidth": 640)"));
    ASSERT_NE(root, nullptr);
    const kumo::Size window = kumo::Director::getInstance()->getWinSize();
    EXPECT_TRUE(reader()->getFileDesignSize("studio/design.json").equals(window));
    EXPECT_TRUE(root->getContentSize().equals(kumo::Size(640, 0)));
    // A design size placed after the tree in a binary file does not count.
    const std::string late = R"({"version": "1.5.0.0", "designHeight": 100, "widgetTree": )" +
                             node("Panel", R"("name": "root")") + R"(, "designWidth": 300})";
    ASSERT_NE(loadBinary("studio/late.ksb", late), nullptr);
    EXPECT_TRUE(reader()->getFileDesignSize("studio/late.ksb").equals(window));
}

TEST_F(LayoutReaderTest, ChildrenOfLeafWidgetsCountFromTheParentsAnchor) {
    const std::string leafChild = node("ImageView", R"("name": "a", "x": 10, "y": 20)");
    const std::string percentChild =
        node("ImageView", R"("name": "b", "positionType": 1, "positionPercentX": 0.1, "positionPercentY": 0.2)");
    const std::string tree =
        node("Panel", R"("name": "root")",
             node("TextButton", R"("name": "button", "ignoreSize": false, "width": 100, "height": 40)",
                  leafChild + ", " + percentChild) +
                 ", " + node("Panel", R"("name": "panel", "width": 100, "height": 40)", leafChild));
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        Widget* root = binary ? loadBinary("studio/anchor.ksb", layout(tree)) : loadJson("studio/anchor.json", layout(tree));
        ASSERT_NE(root, nullptr);
        auto* button = dynamic_cast<Button*>(child(root, "button"));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->getChildByName("a")->getPosition().equals(kumo::Vec2(60, 40)));
        EXPECT_TRUE(child(button, "b")->getPositionPercent().equals(kumo::Vec2(0.6f, 0.7f)));
        EXPECT_TRUE(child(root, "panel")->getChildByName("a")->getPosition().equals(kumo::Vec2(10, 20)));
    }
}

TEST_F(LayoutReaderTest, JsonDefaultsOfTheCommonAndColourKeys) {
    const std::string tree = node(
        "Panel", R"("name": "root")",
        node("ImageView", R"("colorR": 10, "anchorPointY": 1)") + ", " +
            node("ImageView", R"("name": "plain", "scaleX": 3)") + ", " +
            node("Panel", R"("name": "screen", "adaptScreen": true, "width": 5, "height": 5)"));
    Widget* root = loadJson("studio/defaults.json", layout(tree));
    ASSERT_NE(root, nullptr);
    Widget* unnamed = child(root, "default");
    ASSERT_NE(unnamed, nullptr);
    EXPECT_TRUE(sameColor(unnamed->getColor(), kumo::Color3B(10, 255, 255)));
    EXPECT_TRUE(unnamed->getAnchorPoint().equals(kumo::Vec2(0.5f, 1.0f)));
    EXPECT_FLOAT_EQ(unnamed->getScaleX(), 1.0f);
    Widget* plain = child(root, "plain");
    EXPECT_TRUE(sameColor(plain->getColor(), kumo::Color3B::WHITE));
    EXPECT_TRUE(plain->getAnchorPoint().equals(kumo::Vec2(0.5f, 0.5f)));
    EXPECT_TRUE(child(root, "screen")->getContentSize().equals(kumo::Director::getInstance()->getWinSize()));
}

struct VisibleRow {
    const char* text;
    bool visible;
};

class BinaryVisibleTest : public LayoutTest, public ::testing::WithParamInterface<VisibleRow> {};

// Binary values are texts: only a text that reads as 1 is true.
TEST_P(BinaryVisibleTest, OnlyTheTextOneIsTrue) {
    const std::string tree = node("Panel", R"("name": "", "visible": ")" + std::string(GetParam().text) + "\"");
    Widget* root = loadBinary("studio/visible.ksb", layout(tree));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->isVisible(), GetParam().visible);
    EXPECT_EQ(root->getName(), "default");
}

INSTANTIATE_TEST_SUITE_P(Rows, BinaryVisibleTest,
                         ::testing::Values(VisibleRow{"1", true}, VisibleRow{"0", false}, VisibleRow{"2", false},
                                           VisibleRow{"true", false}));

TEST_F(LayoutReaderTest, BinaryOptionsWithoutScaleLeaveTheScale) {
    Widget* root = loadBinary("studio/scale.ksb", layout(node("Panel", R"("name": "root")")));
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(root->getScaleX(), 1.0f);
    EXPECT_TRUE(sameColor(root->getColor(), kumo::Color3B::WHITE));
}

TEST_F(LayoutReaderTest, LayoutParametersOfBothKinds) {
    const std::string relative =
        R"("name": "r", "layoutParameter": {"type": 2, "relativeToName": "other", "align": 13, "marginLeft": 1,
           "marginTop": 2, "marginRight": 3, "marginDown": 4})";
    const std::string none = R"("name": "n", "layoutParameter": {"type": 0, "gravity": 2})";
    const std::string tree = node("Panel", R"("name": "root")", node("ImageView", relative) + ", " + node("ImageView", none));
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        Widget* root = binary ? loadBinary("studio/param.ksb", layout(tree)) : loadJson("studio/param.json", layout(tree));
        ASSERT_NE(root, nullptr);
        auto* parameter = dynamic_cast<RelativeLayoutParameter*>(child(root, "r")->getLayoutParameter());
        ASSERT_NE(parameter, nullptr);
        EXPECT_EQ(parameter->getRelativeToWidgetName(), "other");
        EXPECT_EQ(parameter->getRelativeName(), "");
        EXPECT_EQ(static_cast<int>(parameter->getAlign()), 13);
        EXPECT_TRUE(parameter->getMargin().equals(Margin(1, 2, 3, 4)));
        EXPECT_EQ(child(root, "n")->getLayoutParameter(), nullptr);
    }
}

TEST_F(LayoutReaderTest, ImagesResolveByTheirType) {
    solidImage("studio/img.png", 12, 8, 0xFF0000FF);
    solidImage("frames.png", 16, 16, 0x00FF00FF);
    writeFile("frames.plist", kumo::test::plistText(
                                  "<key>frames</key><dict><key>cell</key><dict><key>frame</key><string>{{0,0},{6,4}}"
                                  "</string><key>offset</key><string>{0,0}</string><key>sourceSize</key><string>{6,4}"
                                  "</string></dict></dict><key>metadata</key><dict><key>format</key><integer>2"
                                  "</integer><key>textureFileName</key><string>frames.png</string></dict>"));
    kumo::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("frames.plist");
    const std::string tree =
        node("Panel", R"("name": "root")",
             node("ImageView", R"("name": "file", )" + image("fileNameData", "img.png")) + ", " +
                 node("ImageView", R"("name": "frame", )" + image("fileNameData", "cell", 1)) + ", " +
                 node("ImageView", R"("name": "short", )" + image("fileNameData", "ab")));
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        std::string log;
        Widget* root = logged(&log, [&] {
            return binary ? loadBinary("studio/images.ksb", layout(tree)) : loadJson("studio/images.json", layout(tree));
        });
        ASSERT_NE(root, nullptr);
        EXPECT_TRUE(child(root, "file")->getContentSize().equals(kumo::Size(12, 8))) << log;
        EXPECT_TRUE(child(root, "frame")->getContentSize().equals(kumo::Size(6, 4))) << log;
        // A binary name of two characters names nothing; the JSON form looks for "studio/ab".
        EXPECT_TRUE(child(root, "short")->getContentSize().equals(kumo::Size::ZERO));
    }
}

TEST_F(LayoutReaderTest, JsonDefaultsOfTheLeafReaders) {
    solidImage("studio/bar.png", 50, 10, 0xFFFFFFFF);
    const std::string tree = node(
        "Panel", R"("name": "root")",
        node("Button", R"("name": "button")") + ", " + node("Label", R"("name": "text")") + ", " +
            node("ImageView", R"("name": "image", "scale9Enable": true)") + ", " +
            node("LoadingBar", R"("name": "bar")") + ", " +
            node("Slider", R"("name": "slider", "scale9Enable": true, )" + image("barFileNameData", "bar.png")) +
            ", " + node("LabelAtlas", R"("name": "atlas", )" + image("charMapFileData", "sheet", 1)));
    Widget* root = loadJson("studio/leaf.json", layout(tree));
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(dynamic_cast<Button*>(child(root, "button"))->getTitleFontSize(), 14.0f);
    auto* text = dynamic_cast<Text*>(child(root, "text"));
    EXPECT_EQ(text->getFontSize(), 20);
    EXPECT_EQ(text->getString(), "Text Label");
    auto* imageView = dynamic_cast<ImageView*>(child(root, "image"));
    EXPECT_TRUE(imageView->getContentSize().equals(kumo::Size(80, 80)));
    EXPECT_TRUE(imageView->getCapInsets().equals(kumo::Rect(0, 0, 1, 1)));
    EXPECT_FLOAT_EQ(dynamic_cast<LoadingBar*>(child(root, "bar"))->getPercent(), 100.0f);
    EXPECT_FLOAT_EQ(child(root, "slider")->getContentSize().width, 290.0f);
    EXPECT_EQ(dynamic_cast<TextAtlas*>(child(root, "atlas"))->getString(), "");
}

TEST_F(LayoutReaderTest, JsonTextFieldDefaults) {
    const std::string tree = node("Panel", R"("name": "root")",
                                  node("TextField", R"("name": "plain", "maxLength": 2)") + ", " +
                                      node("TextField", R"("name": "limited", "maxLengthEnable": true, "maxLength": 2,
                                                          "text": "abcdef", "passwordEnable": true)"));
    Widget* root = loadJson("studio/field.json", layout(tree));
    ASSERT_NE(root, nullptr);
    auto* plain = dynamic_cast<TextField*>(child(root, "plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getStringValue(), "Text Tield");
    EXPECT_FALSE(plain->isMaxLengthEnabled());
    EXPECT_EQ(plain->getFontSize(), 20);
    auto* limited = dynamic_cast<TextField*>(child(root, "limited"));
    EXPECT_EQ(limited->getMaxLength(), 2);
    EXPECT_EQ(limited->getPasswordStyleText(), "*");
    EXPECT_TRUE(limited->isPasswordEnabled());
}

TEST_F(LayoutReaderTest, BinaryLoadingBarWithoutPercentKeepsItsOwn) {
    Widget* root = loadBinary("studio/bar.ksb", layout(node("LoadingBar", R"("name": "bar")")));
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(dynamic_cast<LoadingBar*>(root)->getPercent(), LoadingBar::create()->getPercent());
}

struct ContainerRow {
    const char* className;
    kumo::Color3B color;
    kumo::Color3B end;
};

class ContainerDefaultsTest : public LayoutTest, public ::testing::WithParamInterface<ContainerRow> {};

TEST_P(ContainerDefaultsTest, JsonBackgroundsDependOnTheType) {
    Widget* widget = loadJson("studio/container.json", layout(node(GetParam().className, R"("name": "c")")));
    auto* layoutWidget = dynamic_cast<Layout*>(widget);
    ASSERT_NE(layoutWidget, nullptr);
    EXPECT_TRUE(sameColor(layoutWidget->getBackGroundColor(), GetParam().color));
    EXPECT_TRUE(sameColor(layoutWidget->getBackGroundStartColor(), kumo::Color3B::WHITE));
    EXPECT_TRUE(sameColor(layoutWidget->getBackGroundEndColor(), GetParam().end));
    EXPECT_TRUE(layoutWidget->getBackGroundColorVector().equals(kumo::Vec2(0, -0.5f)));
    EXPECT_EQ(layoutWidget->getBackGroundColorOpacity(), 100);
    EXPECT_EQ(layoutWidget->getBackGroundColorType(), Layout::BackGroundColorType::SOLID);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ContainerDefaultsTest,
    ::testing::Values(ContainerRow{"Panel", kumo::Color3B(150, 200, 255), kumo::Color3B(150, 200, 255)},
                      ContainerRow{"ScrollView", kumo::Color3B(255, 150, 100), kumo::Color3B(255, 150, 100)},
                      ContainerRow{"PageView", kumo::Color3B(150, 150, 100), kumo::Color3B(255, 150, 100)},
                      ContainerRow{"ListView", kumo::Color3B(150, 150, 255), kumo::Color3B(150, 150, 255)}),
    [](const ::testing::TestParamInfo<ContainerRow>& info) { return std::string(info.param.className); });

TEST_F(LayoutReaderTest, BinaryLayoutsWithoutColoursAreBlackAndKeepTheirOpacity) {
    auto* widget = dynamic_cast<Layout*>(loadBinary("studio/black.ksb", layout(node("Panel", R"("name": "p")"))));
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(sameColor(widget->getBackGroundColor(), kumo::Color3B::BLACK));
    EXPECT_TRUE(sameColor(widget->getBackGroundEndColor(), kumo::Color3B::BLACK));
    EXPECT_EQ(widget->getBackGroundColorOpacity(), Layout::create()->getBackGroundColorOpacity());
}

TEST_F(LayoutReaderTest, JsonScrollAndListViewDefaults) {
    const std::string tree = node("Panel", R"("name": "root")",
                                  node("ScrollView", R"("name": "scroll")") + ", " + node("ListView", R"("name": "list")"));
    Widget* root = loadJson("studio/views.json", layout(tree));
    ASSERT_NE(root, nullptr);
    auto* scroll = dynamic_cast<ScrollView*>(child(root, "scroll"));
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::VERTICAL);
    EXPECT_GE(scroll->getInnerContainerSize().width, 200.0f);
    EXPECT_GE(scroll->getInnerContainerSize().height, 200.0f);
    auto* list = dynamic_cast<ListView*>(child(root, "list"));
    EXPECT_EQ(list->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_EQ(list->getGravity(), ListView::Gravity::TOP);
}

TEST_F(LayoutReaderTest, ATextFontInTheLayoutsDirectoryIsUsed) {
    const std::string font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    ASSERT_TRUE(std::filesystem::exists(font));
    std::filesystem::create_directories(resource("studio"));
    std::filesystem::copy_file(font, resource("studio/Sans.ttf"));
    const std::string tree = node("Panel", R"("name": "root")",
                                  node("Label", R"("name": "file", "fontName": "Sans.ttf")") + ", " +
                                      node("Label", R"("name": "system", "fontName": "Serif")"));
    Widget* root = loadJson("studio/fonts.json", layout(tree));
    ASSERT_NE(root, nullptr);
    auto* file = dynamic_cast<Text*>(child(root, "file"));
    EXPECT_EQ(file->getFontName(), "studio/Sans.ttf");
    EXPECT_EQ(file->getType(), Text::Type::TTF);
    EXPECT_EQ(dynamic_cast<Text*>(child(root, "system"))->getFontName(), "Serif");
}

TEST_F(LayoutReaderTest, SpriteSheetsOfJsonLayoutsAreInTheirDirectoryAndOfBinaryOnesAtTheRoot) {
    solidImage("studio/sheet.png", 16, 16, 0xFFFFFFFF);
    const std::string plist = kumo::test::plistText(
        "<key>frames</key><dict><key>piece</key><dict><key>frame</key><string>{{0,0},{4,4}}</string><key>offset"
        "</key><string>{0,0}</string><key>sourceSize</key><string>{4,4}</string></dict></dict><key>metadata</key>"
        "<dict><key>format</key><integer>2</integer><key>textureFileName</key><string>sheet.png</string></dict>");
    writeFile("studio/sheet.plist", plist);
    auto* frames = kumo::SpriteFrameCache::getInstance();
    ASSERT_NE(loadJson("studio/sheets.json", layout(node("Panel", R"("name": "r")"), R"("textures": ["sheet.plist", 7])")),
              nullptr);
    EXPECT_NE(frames->getSpriteFrameByName("piece"), nullptr);
    kumo::SpriteFrameCache::destroyInstance();
    frames = kumo::SpriteFrameCache::getInstance();
    ASSERT_NE(loadBinary("studio/sheets.ksb",
                         layout(node("Panel", R"("name": "r")"), R"("textures": ["studio/sheet.plist"])")),
              nullptr);
    EXPECT_NE(frames->getSpriteFrameByName("piece"), nullptr);
}

}  // namespace
}  // namespace studio::test
