// JSON and binary forms of one layout tree load to the same widgets.

#include "kumo/scene/sprites/Sprite.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/CheckBox.h"
#include "kumo/ui/ImageView.h"
#include "kumo/ui/Layout.h"
#include "kumo/ui/LinearLayoutParameter.h"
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

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace studio::test {
namespace {

using namespace kumo::ui;

// Options as ordered members, each key once; `set` replaces a member or appends it.
class Options {
public:
    // `value` is raw JSON: a number, true or false, or a whole object goes in as it stands, and
    // text needs its quotes already (see text()). A replaced member keeps its place in the order,
    // which lets a widget start from common() and then change single values without giving a key
    // twice.
    Options& set(const std::string& key, const std::string& value) {
        for (auto& member : _members) {
            if (member.first == key) {
                member.second = value;
                return *this;
            }
        }
        _members.emplace_back(key, value);
        return *this;
    }
    // Plain numbers, a literal 0 included, come to this overload. %g drops trailing zeros, so 320
    // gives "320" and 0.5 gives "0.5". It keeps six significant digits, so from 1,000,000 up the
    // text would change to exponent form; the values used here stay well below that.
    Options& set(const std::string& key, double value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", value);
        return set(key, std::string(text));
    }
    // Adds the quotes but escapes nothing, so the value must not hold a quote or a backslash.
    Options& text(const std::string& key, const std::string& value) { return set(key, "\"" + value + "\""); }
    Options& image(const std::string& key, const std::string& path) {
        return set(key, R"({"path": ")" + path + R"(", "plistFile": "", "resourceType": 0})");
    }
    // Where both have a key, the value from `other` wins. common() and background() share no key,
    // so merging them loses nothing.
    Options& merge(const Options& other) {
        for (const auto& [key, value] : other._members) {
            set(key, value);
        }
        return *this;
    }
    // Joins the members without outer braces, for example "tag": 2, "x": 50, which is the form
    // node() takes for its options. No members give an empty string.
    std::string str() const {
        std::string result;
        for (const auto& [key, value] : _members) {
            result += (result.empty() ? "\"" : ", \"") + key + "\": " + value;
        }
        return result;
    }

private:
    std::vector<std::pair<std::string, std::string>> _members;
};

// The common and colour keys, all given, so that neither form falls back on a default.
Options common(const std::string& name, int tag, float x, float y, float width, float height) {
    Options options;
    // The action tag is set 1000 above the tag, so tag 2 goes with 1002 and one read in place of
    // the other is noticed. The callers give each widget a different tag.
    options.text("name", name).set("tag", tag).set("actiontag", tag + 1000).set("x", x).set("y", y);
    // With ignoreSize false, the width and height given here count, and not the size of the
    // widget's texture.
    options.set("width", width).set("height", height).set("ignoreSize", "false").set("sizeType", 0);
    options.set("positionType", 0).set("sizePercentX", 0).set("sizePercentY", 0).set("positionPercentX", 0);
    options.set("positionPercentY", 0).set("touchAble", "true").set("scaleX", 1).set("scaleY", 1);
    options.set("rotation", 0).set("visible", "true").set("ZOrder", 0).set("colorR", 255).set("colorG", 255);
    options.set("colorB", 255).set("opacity", 255).set("anchorPointX", 0.5).set("anchorPointY", 0.5);
    options.set("flipX", "false").set("flipY", "false");
    return options;
}

// The background keys of the Layout family.
Options background() {
    Options options;
    options.set("clipAble", "false").set("backGroundScale9Enable", "false").set("adaptScreen", "false");
    // The nine colour channels run from 10 to 90 with no value used twice, so a channel or a whole
    // colour read into the wrong place in one form shows up in the comparison.
    options.set("bgColorR", 10).set("bgColorG", 20).set("bgColorB", 30).set("bgStartColorR", 40);
    options.set("bgStartColorG", 50).set("bgStartColorB", 60).set("bgEndColorR", 70).set("bgEndColorG", 80);
    options.set("bgEndColorB", 90).set("vectorX", 0.5).set("vectorY", -1).set("bgColorOpacity", 120);
    options.set("colorType", 2).set("layoutType", 0);
    return options;
}

std::string parityLayout() {
    Options button = common("btn", 2, 50, 60, 80, 30);
    // These replace the neutral values from common(). A value equal to the default would match
    // even if a loader had skipped the key, so they are moved away from it.
    button.set("rotation", 15).set("scaleX", 2).set("colorR", 200).set("colorG", 100).set("colorB", 50);
    button.set("opacity", 128).set("scale9Enable", "false").text("text", "OK").set("textColorR", 200);
    button.set("textColorG", 10).set("textColorB", 20).set("fontSize", 18).text("fontName", "Arial");
    // Type 2 loads as a RelativeLayoutParameter, and align 13 is checked by name at the end of the
    // test. The four margins differ, so swapped sides are seen.
    button.set("layoutParameter", R"({"type": 2, "relativeName": "b", "relativeToName": "img", "align": 13,
        "marginLeft": 1, "marginTop": 2, "marginRight": 3, "marginDown": 4})");
    button.image("normalData", "images/button.png").image("pressedData", "images/pressed.png");
    button.image("disabledData", "images/disabled.png");

    Options imageView = common("img", 3, 120, 40, 60, 50);
    // The cap insets start at 2, 2 and are 6 by 6, which fits well within the 30 by 30 photo.
    imageView.set("scale9Enable", "true").set("scale9Width", 60).set("scale9Height", 50).set("capInsetsX", 2);
    imageView.set("capInsetsY", 2).set("capInsetsWidth", 6).set("capInsetsHeight", 6).set("ZOrder", 3);
    imageView.image("fileNameData", "images/photo.png");

    Options text = common("label", 4, 30, 200, 100, 40);
    // Text outside ASCII takes several bytes per character, so this shows that both forms carry it
    // unchanged.
    text.text("text", "こんにちは").set("fontSize", 22).text("fontName", "Arial").set("touchScaleEnable", "true");
    text.set("areaWidth", 100).set("areaHeight", 40).set("hAlignment", 1).set("vAlignment", 2).set("flipX", "true");

    Options checkBox = common("check", 5, 200, 200, 16, 16);
    checkBox.image("backGroundBoxData", "images/box.png").image("backGroundBoxSelectedData", "images/box.png");
    checkBox.image("frontCrossData", "images/cross.png").image("backGroundBoxDisabledData", "images/box.png");
    checkBox.image("frontCrossDisabledData", "images/cross.png");

    Options bar = common("bar", 6, 160, 300, 100, 10);
    bar.set("scale9Enable", "false").set("direction", 1).set("percent", 40).image("textureData", "images/bar.png");

    Options slider = common("slider", 7, 160, 330, 100, 10);
    // The length of 120 differs from the width of 100, so the two cannot be taken for each other.
    slider.set("scale9Enable", "false").set("percent", 30).set("length", 120);
    slider.image("barFileNameData", "images/bar.png").image("ballNormalData", "images/ball.png");
    slider.image("ballPressedData", "images/ball.png").image("ballDisabledData", "images/ball.png");
    slider.image("progressBarData", "images/bar.png");

    Options atlas = common("digits", 8, 60, 400, 96, 32);
    // Four characters in cells 24 wide make the 96 given as the width above.
    atlas.text("stringValue", "0123").set("itemWidth", 24).set("itemHeight", 32).text("startCharMap", "0");
    atlas.image("charMapFileData", "images/digits.png");

    Options field = common("field", 17, 40, 500, 120, 30);
    field.text("placeHolder", "name").text("text", "Tama").set("fontSize", 16).text("fontName", "Arial");
    // The touch size differs from the widget's own 120 by 30, so each must be read from its own
    // keys.
    field.set("touchSizeWidth", 130).set("touchSizeHeight", 40).set("maxLengthEnable", "true");
    // "Tama" has four characters and the limit is 8, so the text comes through uncut and can be
    // compared in full.
    field.set("maxLength", 8).set("passwordEnable", "true").text("passwordStyleText", "#");

    Options inner = common("inner", 10, 20, 700, 30, 30);
    inner.set("scale9Enable", "false").image("fileNameData", "images/photo.png");
    Options scroll = common("scroll", 9, 40, 40, 100, 120).merge(background());
    // The inner size of 300 by 900 is larger than the 100 by 120 frame, so there is something to
    // scroll both ways and the two sizes cannot be confused.
    scroll.set("innerWidth", 300).set("innerHeight", 900).set("direction", 3).set("bounceEnable", "true");
    // Replaces the "true" from common(), giving the tree one hidden widget.
    scroll.set("visible", "false");

    Options row1 = common("row1", 12, 0, 0, 90, 20).merge(background());
    // Type 1 is the linear kind, beside the button's relative one. The second row has no
    // parameter, so the comparison also meets the case where there is none.
    row1.set("layoutParameter",
             R"({"type": 1, "gravity": 2, "marginLeft": 5, "marginTop": 6, "marginRight": 7, "marginDown": 8})");
    Options list = common("list", 11, 200, 40, 90, 100).merge(background());
    list.set("innerWidth", 90).set("innerHeight", 100).set("direction", 1).set("gravity", 2).set("itemMargin", 5);
    list.set("bounceEnable", "false");

    Options root = common("root", 1, 0, 0, 320, 480).merge(background());
    // The root's anchor is moved from the middle to the corner, and it alone gets a background
    // image.
    root.set("anchorPointX", 0).set("anchorPointY", 0).image("backGroundImageData", "images/photo.png");

    // Eleven widgets stand directly under the root, a number the test checks. The scroll view, the
    // list and the page view have children of their own, so the comparison has to go down into
    // each kind of container.
    const std::string children =
        node("Button", button.str()) + ", " + node("ImageView", imageView.str()) + ", " + node("Label", text.str()) +
        ", " + node("CheckBox", checkBox.str()) + ", " + node("LoadingBar", bar.str()) + ", " +
        node("Slider", slider.str()) + ", " + node("LabelAtlas", atlas.str()) + ", " +
        node("TextField", field.str()) + ", " +
        node("ScrollView", scroll.str(), node("ImageView", inner.str())) + ", " +
        node("ListView", list.str(),
             node("Panel", row1.str()) + ", " +
                 node("Panel", common("row2", 13, 0, 0, 90, 20).merge(background()).str())) +
        ", " +
        node("PageView", common("pages", 14, 100, 100, 80, 80).merge(background()).str(),
             node("Panel", common("page1", 15, 0, 0, 80, 80).merge(background()).str()) + ", " +
                 node("Panel", common("page2", 16, 0, 0, 80, 80).merge(background()).str()));
    return layout(node("Panel", root.str(), children), R"("designWidth": 320, "designHeight": 480)");
}

// The widgets a container shows as its own, whatever node holds them.
std::vector<Widget*> widgetChildren(Widget* widget) {
    std::vector<Widget*> result;
    // Pages and list items are asked for first, through the containers' own lists. The general way
    // below would return what happens to hang under the node instead.
    if (auto* pages = dynamic_cast<PageView*>(widget)) {
        for (Layout* page : pages->getPages()) {
            result.push_back(page);
        }
        return result;
    }
    if (auto* list = dynamic_cast<ListView*>(widget)) {
        for (Widget* item : list->getItems()) {
            result.push_back(item);
        }
        return result;
    }
    kumo::Node* holder = widget;
    if (auto* scroll = dynamic_cast<ScrollView*>(widget)) {
        // A scroll view's contents hang under its inner container and not under the view itself.
        holder = scroll->getInnerContainer();
    }
    for (kumo::Node* child : holder->getChildren()) {
        // Children that are not widgets are left out, so the count matches the nodes in the
        // layout.
        if (auto* w = dynamic_cast<Widget*>(child)) {
            result.push_back(w);
        }
    }
    return result;
}

// `what` is added to the message, since the trace names the widget but not which of its sizes
// differs. EXPECT_FLOAT_EQ allows for rounding in the last places.
void expectSameSize(const kumo::Size& a, const kumo::Size& b, const char* what) {
    EXPECT_FLOAT_EQ(a.width, b.width) << what;
    EXPECT_FLOAT_EQ(a.height, b.height) << what;
}

void expectSameVec(const kumo::Vec2& a, const kumo::Vec2& b, const char* what) {
    EXPECT_FLOAT_EQ(a.x, b.x) << what;
    EXPECT_FLOAT_EQ(a.y, b.y) << what;
}

void expectSameParameter(Widget* a, Widget* b) {
    LayoutParameter* pa = a->getLayoutParameter();
    LayoutParameter* pb = b->getLayoutParameter();
    // Either both widgets have a parameter or neither has. ASSERT leaves just this function, and
    // the caller goes on with its other checks.
    ASSERT_EQ(pa == nullptr, pb == nullptr);
    if (pa == nullptr) {
        return;
    }
    EXPECT_EQ(pa->getLayoutType(), pb->getLayoutType());
    EXPECT_TRUE(pa->getMargin().equals(pb->getMargin()));
    // The kind is found from `pa` alone and `pb` is cast to match, so the two must be of the same
    // class.
    if (auto* la = dynamic_cast<LinearLayoutParameter*>(pa)) {
        EXPECT_EQ(la->getGravity(), static_cast<LinearLayoutParameter*>(pb)->getGravity());
    }
    if (auto* ra = dynamic_cast<RelativeLayoutParameter*>(pa)) {
        auto* rb = static_cast<RelativeLayoutParameter*>(pb);
        EXPECT_EQ(ra->getAlign(), rb->getAlign());
        EXPECT_EQ(ra->getRelativeName(), rb->getRelativeName());
        EXPECT_EQ(ra->getRelativeToWidgetName(), rb->getRelativeToWidgetName());
    }
}

// Gives null for a renderer that is not a Sprite, and two nulls compare as equal. A comparison
// through this function therefore does not prove that a texture was loaded; the test checks that
// separately for the normal image.
kumo::Texture2D* textureOf(kumo::Node* renderer) {
    auto* sprite = dynamic_cast<kumo::Sprite*>(renderer);
    return sprite != nullptr ? sprite->getTexture() : nullptr;
}

// Compares two widgets and then their children, pair by pair and to the bottom of the tree. Most
// checks are non-fatal, so one run reports many differences. The ASSERTs end the call for this
// widget only, and its siblings are still compared.
void expectSameWidget(Widget* a, Widget* b) {
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The trace nests with the recursion, so a failure in the first row lists row1, list and root.
    SCOPED_TRACE(a->getName());
    EXPECT_EQ(a->getDescription(), b->getDescription());
    EXPECT_EQ(a->getName(), b->getName());
    EXPECT_EQ(a->getTag(), b->getTag());
    EXPECT_EQ(a->getActionTag(), b->getActionTag());
    expectSameSize(a->getContentSize(), b->getContentSize(), "size");
    expectSameVec(a->getPosition(), b->getPosition(), "position");
    expectSameVec(a->getAnchorPoint(), b->getAnchorPoint(), "anchor");
    expectSameVec(a->getPositionPercent(), b->getPositionPercent(), "position percent");
    EXPECT_FLOAT_EQ(a->getScaleX(), b->getScaleX());
    EXPECT_FLOAT_EQ(a->getScaleY(), b->getScaleY());
    EXPECT_FLOAT_EQ(a->getRotation(), b->getRotation());
    EXPECT_EQ(a->isVisible(), b->isVisible());
    EXPECT_EQ(a->getLocalZOrder(), b->getLocalZOrder());
    EXPECT_EQ(a->isTouchEnabled(), b->isTouchEnabled());
    EXPECT_EQ(a->isFlippedX(), b->isFlippedX());
    EXPECT_TRUE(kumo::test::sameColor(a->getColor(), b->getColor()));
    EXPECT_EQ(a->getOpacity(), b->getOpacity());
    expectSameParameter(a, b);
    expectSameSize(a->getVirtualRendererSize(), b->getVirtualRendererSize(), "image size");

    // The blocks from here on are separate ifs and not a chain, so a widget that belongs to
    // several of these classes gets the checks of each. The class is looked up on `a` alone and
    // `b` is cast to it, so both must be of the same class.
    if (auto* button = dynamic_cast<Button*>(a)) {
        auto* other = static_cast<Button*>(b);
        EXPECT_EQ(button->getTitleText(), other->getTitleText());
        EXPECT_TRUE(kumo::test::sameColor(button->getTitleColor(), other->getTitleColor()));
        EXPECT_FLOAT_EQ(button->getTitleFontSize(), other->getTitleFontSize());
        EXPECT_EQ(button->getTitleFontName(), other->getTitleFontName());
        // Compares texture pointers: both forms must end up with the same texture object, not just
        // with pictures that look alike.
        EXPECT_EQ(textureOf(button->getNormalRenderer()), textureOf(other->getNormalRenderer()));
        EXPECT_EQ(textureOf(button->getPressedRenderer()), textureOf(other->getPressedRenderer()));
        EXPECT_EQ(textureOf(button->getDisabledRenderer()), textureOf(other->getDisabledRenderer()));
    }
    if (auto* text = dynamic_cast<Text*>(a)) {
        auto* other = static_cast<Text*>(b);
        EXPECT_EQ(text->getString(), other->getString());
        EXPECT_EQ(text->getFontSize(), other->getFontSize());
        EXPECT_EQ(text->getFontName(), other->getFontName());
        // The text area is an option apart from the widget's size, so it needs its own check.
        expectSameSize(text->getTextAreaSize(), other->getTextAreaSize(), "text area");
        EXPECT_EQ(text->getTextHorizontalAlignment(), other->getTextHorizontalAlignment());
        EXPECT_EQ(text->getTextVerticalAlignment(), other->getTextVerticalAlignment());
        EXPECT_EQ(text->isTouchScaleChangeEnabled(), other->isTouchScaleChangeEnabled());
    }
    if (auto* imageView = dynamic_cast<ImageView*>(a)) {
        auto* other = static_cast<ImageView*>(b);
        EXPECT_EQ(imageView->isScale9Enabled(), other->isScale9Enabled());
        EXPECT_TRUE(imageView->getCapInsets().equals(other->getCapInsets()));
    }
    if (auto* checkBox = dynamic_cast<CheckBox*>(a)) {
        auto* other = static_cast<CheckBox*>(b);
        // Two of the five images are compared here, the box and the cross, again by texture
        // pointer.
        EXPECT_EQ(checkBox->getBackGroundRenderer()->getTexture(), other->getBackGroundRenderer()->getTexture());
        EXPECT_EQ(checkBox->getFrontCrossRenderer()->getTexture(), other->getFrontCrossRenderer()->getTexture());
    }
    if (auto* bar = dynamic_cast<LoadingBar*>(a)) {
        EXPECT_FLOAT_EQ(bar->getPercent(), static_cast<LoadingBar*>(b)->getPercent());
        EXPECT_EQ(bar->getDirection(), static_cast<LoadingBar*>(b)->getDirection());
    }
    if (auto* slider = dynamic_cast<Slider*>(a)) {
        EXPECT_EQ(slider->getPercent(), static_cast<Slider*>(b)->getPercent());
    }
    if (auto* atlas = dynamic_cast<TextAtlas*>(a)) {
        EXPECT_EQ(atlas->getString(), static_cast<TextAtlas*>(b)->getString());
    }
    if (auto* field = dynamic_cast<TextField*>(a)) {
        auto* other = static_cast<TextField*>(b);
        EXPECT_EQ(field->getPlaceHolder(), other->getPlaceHolder());
        EXPECT_EQ(field->getStringValue(), other->getStringValue());
        EXPECT_EQ(field->getFontSize(), other->getFontSize());
        EXPECT_EQ(field->getFontName(), other->getFontName());
        expectSameSize(field->getTouchSize(), other->getTouchSize(), "touch size");
        EXPECT_EQ(field->isMaxLengthEnabled(), other->isMaxLengthEnabled());
        EXPECT_EQ(field->getMaxLength(), other->getMaxLength());
        EXPECT_EQ(field->isPasswordEnabled(), other->isPasswordEnabled());
        EXPECT_EQ(field->getPasswordStyleText(), other->getPasswordStyleText());
    }
    // Holds for the plain Panels and for any container that is a Layout as well, which is why
    // background() is merged into those options.
    if (auto* layout = dynamic_cast<Layout*>(a)) {
        auto* other = static_cast<Layout*>(b);
        EXPECT_EQ(layout->getBackGroundColorType(), other->getBackGroundColorType());
        EXPECT_TRUE(kumo::test::sameColor(layout->getBackGroundColor(), other->getBackGroundColor()));
        EXPECT_TRUE(kumo::test::sameColor(layout->getBackGroundStartColor(), other->getBackGroundStartColor()));
        EXPECT_TRUE(kumo::test::sameColor(layout->getBackGroundEndColor(), other->getBackGroundEndColor()));
        EXPECT_EQ(layout->getBackGroundColorOpacity(), other->getBackGroundColorOpacity());
        expectSameVec(layout->getBackGroundColorVector(), other->getBackGroundColorVector(), "vector");
        EXPECT_EQ(layout->isClippingEnabled(), other->isClippingEnabled());
        EXPECT_EQ(layout->getLayoutType(), other->getLayoutType());
        expectSameSize(layout->getBackGroundImageTextureSize(), other->getBackGroundImageTextureSize(), "background");
    }
    if (auto* scroll = dynamic_cast<ScrollView*>(a)) {
        auto* other = static_cast<ScrollView*>(b);
        EXPECT_EQ(scroll->getDirection(), other->getDirection());
        expectSameSize(scroll->getInnerContainerSize(), other->getInnerContainerSize(), "inner size");
        EXPECT_EQ(scroll->isBounceEnabled(), other->isBounceEnabled());
    }
    if (auto* list = dynamic_cast<ListView*>(a)) {
        EXPECT_EQ(list->getGravity(), static_cast<ListView*>(b)->getGravity());
        EXPECT_FLOAT_EQ(list->getItemsMargin(), static_cast<ListView*>(b)->getItemsMargin());
    }
    const std::vector<Widget*> childrenA = widgetChildren(a);
    const std::vector<Widget*> childrenB = widgetChildren(b);
    // The loop below uses one index for both lists, so the lengths must agree before it starts.
    // Children are matched by position, which makes a different order a failure too.
    ASSERT_EQ(childrenA.size(), childrenB.size());
    for (size_t i = 0; i < childrenA.size(); ++i) {
        expectSameWidget(childrenA[i], childrenB[i]);
    }
}

// The parameter says whether the binary form is compressed.
class LayoutParityTest : public LayoutTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        LayoutTest::SetUp();
        // The images must be there before a layout is loaded. They go under studio/images because
        // the layout, itself in studio/, names them as images/.
        solidImage("studio/images/button.png", 40, 20, 0xFF0000FF);
        solidImage("studio/images/pressed.png", 40, 20, 0x00FF00FF);
        solidImage("studio/images/disabled.png", 40, 20, 0x808080FF);
        solidImage("studio/images/photo.png", 30, 30, 0x0000FFFF);
        solidImage("studio/images/box.png", 16, 16, 0xFFFFFFFF);
        solidImage("studio/images/cross.png", 16, 16, 0x000000FF);
        solidImage("studio/images/bar.png", 100, 10, 0x00FF00FF);
        solidImage("studio/images/ball.png", 12, 12, 0xFF00FFFF);
        // 240 by 32 gives ten cells of 24 by 32, one for each digit from "0" on, to match the item
        // size in the layout.
        solidImage("studio/images/digits.png", 240, 32, 0xFFFFFFFF);
    }
};

TEST_P(LayoutParityTest, JsonAndBinaryFormsLoadTheSameWidgets) {
    // One text feeds both loaders, so a difference between the trees comes from the loading and
    // not from the input.
    const std::string json = parityLayout();
    Widget* fromJson = loadJson("studio/parity.json", json);
    Widget* fromBinary = loadBinary("studio/parity.ksb", json, GetParam());
    ASSERT_NE(fromJson, nullptr);
    ASSERT_NE(fromBinary, nullptr);
    expectSameWidget(fromJson, fromBinary);

    // And both are what the file says, not merely alike.
    EXPECT_EQ(fromJson->getName(), "root");
    EXPECT_EQ(widgetChildren(fromJson).size(), 11u);
    // Most of the checks from here on look at the binary tree alone, as the comparison above
    // already ties the JSON tree to it. Each cast is followed by an ASSERT, because a missing
    // child or one of the wrong class gives null, which the next line would use.
    auto* field = dynamic_cast<TextField*>(fromBinary->getChildByName("field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getStringValue(), "Tama");
    EXPECT_EQ(field->getMaxLength(), 8);
    EXPECT_EQ(field->getPasswordStyleText(), "#");
    auto* button = dynamic_cast<Button*>(fromBinary->getChildByName("btn"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getTitleText(), "OK");
    EXPECT_EQ(button->getOpacity(), 128);
    EXPECT_TRUE(kumo::test::sameColor(button->getColor(), kumo::Color3B(200, 100, 50)));
    // 80 is the width from the options. The texture is 40 wide, and the scale of 2 must not be
    // worked into the content size.
    EXPECT_FLOAT_EQ(button->getContentSize().width, 80.0f);
    // Needed because textureOf() would also match if both forms had failed to load the picture.
    EXPECT_NE(textureOf(button->getNormalRenderer()), nullptr);
    auto* parameter = dynamic_cast<RelativeLayoutParameter*>(button->getLayoutParameter());
    ASSERT_NE(parameter, nullptr);
    EXPECT_EQ(parameter->getAlign(), RelativeLayoutParameter::RelativeAlign::LOCATION_LEFT_OF_TOPALIGN);
    // marginDown in the layout is the margin's bottom.
    EXPECT_EQ(parameter->getMargin().bottom, 4.0f);
    auto* scroll = dynamic_cast<ScrollView*>(fromBinary->getChildByName("scroll"));
    ASSERT_NE(scroll, nullptr);
    // The layout gives the direction as the number 3.
    EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::BOTH);
    EXPECT_FLOAT_EQ(scroll->getInnerContainerSize().height, 900.0f);
    EXPECT_FALSE(scroll->isVisible());
    auto* list = dynamic_cast<ListView*>(fromBinary->getChildByName("list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getItems().size(), 2);
    auto* pages = dynamic_cast<PageView*>(fromBinary->getChildByName("pages"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->getPages().size(), 2);
    auto* bar = dynamic_cast<LoadingBar*>(fromBinary->getChildByName("bar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->getPercent(), 40.0f);
    auto* root = dynamic_cast<Layout*>(fromBinary);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(kumo::test::sameColor(root->getBackGroundColor(), kumo::Color3B(10, 20, 30)));
    EXPECT_EQ(root->getBackGroundColorOpacity(), 120);
}

// Runs the whole comparison twice, once against a stored binary file and once against a compressed
// one.
INSTANTIATE_TEST_SUITE_P(StoredAndCompressed, LayoutParityTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The words stand in the test names in place of the index gtest would
                             // use, and they must differ for the two values.
                             return std::string(info.param ? "Compressed" : "Stored");
                         });

}  // namespace
}  // namespace studio::test
