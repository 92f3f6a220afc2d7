// Layouts are outside input: damaged, hostile or odd files fail or skip with a log line.

#include "kumo/studio/KsbLoader.h"
#include "kumo/studio/reader/WidgetPropertiesReader.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/ImageView.h"
#include "kumo/ui/Layout.h"
#include "kumo/ui/Text.h"
#include "studio/reader/LayoutTestSupport.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace studio::test {
namespace {

using namespace kumo::ui;
using kumo::test::sameColor;

// Feeds damaged, out-of-range and oddly typed layouts to GUIReader's JSON and binary loaders and
// checks what comes back and what is logged. Small builders make layout text or KSB bytes, some of
// them patched afterwards, and the BadLayoutRow rows turn these into files. One parameterised test
// writes a row's file, unless it is meant to be missing, loads it and looks for a widget or null
// and for a phrase in the log. The plain tests after it cover input that still loads, with its
// values defaulted, clamped or kept from leaking between widgets.
std::string deepTree(int depth) {
    std::string tree = node("Panel", R"("name": "leaf")");
    // Wraps the tree so far in one more Panel per turn, from the leaf outwards, so a depth of 200
    // gives 201 nested Panels.
    for (int i = 0; i < depth; ++i) {
        tree = node("Panel", R"("name": "n")", tree);
    }
    return layout(tree);
}

// The smallest tree with a parent and a child. The rows that patch single fields start from it, so
// the patched field is the one thing wrong with the file.
const std::string kGood = layout(node("Panel", R"("name": "root")", node("ImageView", R"("name": "child")")));

// A file to write under a name; no bytes and `absent` for one that is not there.
struct LayoutFile {
    std::string name;
    std::string bytes;
    // Set, it keeps the test from writing the file, so the loader is asked for a name that does
    // not exist.
    bool absent = false;
};

// One case of the table. `name` becomes part of the test's name, so it must be unique and hold
// only letters, digits and underscores. `make` is a function so that the input is built when the
// row runs and not when the table is set up. `binary` picks the loader, whatever the file's
// extension, and `logged` is a part of the expected log text, not the whole of it.
struct BadLayoutRow {
    const char* name;
    std::function<LayoutFile()> make;
    bool binary;
    bool loads;  // a widget still comes back (the bad part is skipped)
    const char* logged;
};

class LayoutBadInputTest : public LayoutTest, public ::testing::WithParamInterface<BadLayoutRow> {};

TEST_P(LayoutBadInputTest, FailsOrSkipsWithALogLine) {
    const BadLayoutRow& row = GetParam();
    const LayoutFile file = row.make();
    // An absent file is left unwritten; the load below still uses its name.
    if (!file.absent) {
        writeFile(file.name, file.bytes);
    }
    const std::string& name = file.name;
    std::string log;
    Widget* widget = logged(&log, [&] {
        return row.binary ? GUIReader::getInstance()->widgetFromBinaryFile(name.c_str())
                          : GUIReader::getInstance()->widgetFromJsonFile(name.c_str());
    });
    // Both checks are non-fatal and print the log, so a row with the wrong result still shows
    // whether its message was right.
    EXPECT_EQ(widget != nullptr, row.loads) << log;
    EXPECT_NE(log.find(row.logged), std::string::npos) << log;
}

// The KSB form of kGood as a fresh copy, which a row may cut or patch without touching the others.
std::vector<unsigned char> good(bool compress = false) { return writeKsbFromJson(kGood, compress); }

// Finds a child by name with a linear search and returns the first match, or null. A null `node`
// also gives null, so lookups can be nested without a check at each step.
const KsbNode* member(const KsbLoader& loader, const KsbNode* node, const char* name) {
    for (int i = 0; node != nullptr && i < node->getChildNum(); ++i) {
        const KsbNode* child = node->getChild(&loader, i);
        if (std::strcmp(child->getName(&loader), name) == 0) {
            return child;
        }
    }
    return nullptr;
}

// A Panel with two alike ImageViews, the second's options pointed at the first's: a valid
// tree in every other way, whose children are shared.
std::vector<unsigned char> sharedOptions() {
    // Both widgets come from the same text, so their options have the same shape and the second
    // can take over the first's children and still look well formed.
    const std::string imageView = node("ImageView", R"("name": "a", "tag": 1)");
    auto file = writeKsbFromJson(layout(node("Panel", R"("name": "root")", imageView + ", " + imageView)));
    KsbLoader loader;
    if (!loader.readBinaryBuffer(file.data(), file.size())) {
        return {};
    }
    const KsbNode* children = member(loader, member(loader, loader.getRootNode(), "widgetTree"), "children");
    const KsbNode* first = member(loader, children->getChild(&loader, 0), "options");
    const KsbNode* second = member(loader, children->getChild(&loader, 1), "options");
    // Turns a node pointer into its offset in the file. This works because the loader's nodes lie
    // within the bytes of `file`, so `file` must stay alive and keep its size while the loader is
    // in use.
    const auto at = [&](const KsbNode* n) { return static_cast<size_t>(reinterpret_cast<const unsigned char*>(n) - file.data()); };
    // The patches go into a copy: the loader still reads `file`, and the values to copy are taken
    // from there unchanged.
    std::vector<unsigned char> shared = file;
    // The two fields of the second options node that lead to its children are overwritten with the
    // first's, so both nodes now reach the same ones.
    shared[at(second) + 4] = file[at(first) + 4];
    writeU32(shared, at(second) + 12, readU32(file, at(first) + 12));
    return shared;
}

// A layout of `widgets` widgets in all: a root Panel over Panels of up to 63 ImageViews.
std::string manyWidgets(int widgets) {
    std::string groups;
    // `left` counts the widgets still to be made once the root is taken off. Each turn makes one
    // Panel and up to 63 ImageViews. For 4097 widgets, `left` starts at 4096 and 64 full groups of
    // 64 use it up; for 4096 it starts at 4095, and after 63 full groups the last is a Panel with
    // 62 images. The tree is three levels deep at most, so the nesting limit stays out of the way.
    for (int left = widgets - 1; left > 0;) {
        std::string images;
        // The bound `left - 1` keeps a place for the group's own Panel. With one widget left, the
        // Panel has no images.
        for (int i = 0; i < 63 && i < left - 1; ++i) {
            images += (i == 0 ? "" : ", ") + node("ImageView", "");
        }
        // Takes off the Panel and just as many images as the loop above made; the two bounds must
        // stay in step or the total is wrong.
        left -= 1 + std::min(63, left - 1);
        groups += (groups.empty() ? "" : ", ") + node("Panel", "", images);
    }
    return layout(node("Panel", R"("name": "root")", groups));
}

// Builds the string from a range, so zero bytes within the file are kept.
LayoutFile binaryFile(const std::vector<unsigned char>& bytes) {
    return {"studio/bad.ksb", std::string(bytes.begin(), bytes.end())};
}

LayoutFile jsonFile(const std::string& text) { return {"studio/bad.json", text}; }

// The third value marks the file as absent.
LayoutFile noFile(const std::string& name) { return {name, "", true}; }

// Where a row's second flag is true, the fault lies in a part that can be dropped, such as a
// child, an image or a font, and a widget still comes back. Where it is false, the file as a whole
// is refused and the loader returns null.
INSTANTIATE_TEST_SUITE_P(
    Rows, LayoutBadInputTest,
    ::testing::Values(
        BadLayoutRow{"TruncatedHeader", [] { auto f = good(); f.resize(40); return binaryFile(f); },
                     true, false, "shorter than its"},
        BadLayoutRow{"OffsetsPastTheEnd", [] {
            auto f = good();
            // 0x7FFFFFFF is the largest signed 32-bit value, far past the end of this small file,
            // so the offset has to be checked before it is followed.
            writeU32(f, KsbHeader::kNodeArea, 0x7FFFFFFF);
            return binaryFile(f); }, true, false, "outside"},
        BadLayoutRow{"ACycle", [] {
            auto f = good();
            // The first node starts at the header size plus the node area's offset. Setting its
            // child position to 0 leads back to the start of the node area, so the root becomes
            // its own child and a plain walk would never end.
            writeU32(f, KsbHeader::kSize + readU32(f, KsbHeader::kNodeArea) + 12, 0);
            return binaryFile(f); }, true, false, "cycle"},
        BadLayoutRow{"SharedChildren", [] { return binaryFile(sharedOptions()); }, true, false, "twice"},
        BadLayoutRow{"TooManyWidgets", [] { return jsonFile(manyWidgets(WidgetPropertiesReader::kMaxWidgets + 1)); }, false,
                     false, "more than 4096 widgets"},
        BadLayoutRow{"ADeepBinaryNest", [] { return binaryFile(writeKsbFromJson(deepTree(200))); },
                     true, false, "nests deeper"},
        BadLayoutRow{"ADeepJsonNest", [] { return jsonFile(deepTree(200)); }, false, false,
                     "nests deeper"},
        BadLayoutRow{"AHugeStatedSize", [] {
            auto f = good(true);
            // States a body of 4,294,967,280 bytes, close to 4 GiB, for a tiny compressed file.
            // The size has to be refused, not taken at its word.
            writeU32(f, KsbHeader::kBodySize, 0xFFFFFFF0u);
            return binaryFile(f); }, true, false, "refused"},
        BadLayoutRow{"NoVersion", [] {
            // Written out by hand, so that the version can be left out.
            return binaryFile(writeKsbFromJson(R"({"widgetTree": )" + node("Panel", "") + "}")); },
                     true, false, "no version"},
        BadLayoutRow{"AnOldVersion", [] {
            // A version that is present but too old is expected to give the same message as a
            // missing one.
            return binaryFile(writeKsbFromJson(R"({"version": "0.2.4.9", "widgetTree": )" + node("Panel", "") + "}")); },
                     true, false, "no version"},
        BadLayoutRow{"NoBinaryFile", [] { return noFile("studio/missing.ksb"); }, true, false,
                     "cannot read"},
        BadLayoutRow{"NoJsonFile", [] { return noFile("studio/missing.json"); }, false, false,
                     "cannot read"},
        BadLayoutRow{"NotJson", [] { return jsonFile("{\"version\": \"1.5.0.0\", "); }, false, false,
                     "not valid JSON"},
        BadLayoutRow{"ATreeOfTheWrongType", [] {
            // This is well-formed JSON, so it gets past the parser and has to be turned down where
            // the tree is read: an array stands where an object belongs.
            return jsonFile(R"({"version": "1.5.0.0", "widgetTree": [1, 2]})"); }, false, false,
                     "no usable widget tree"},
        BadLayoutRow{"AnUnknownJsonClass", [] {
            // An unknown class below the root costs that child and not the layout. The message
            // must name both the file and the class, so that a log line alone is enough to find
            // the fault.
            return jsonFile(layout(node("Panel", R"("name": "root")", node("Gadget", "") + ", " +
                                                                             node("ImageView", R"("name": "next")")))); },
                     false, true, "layout studio/bad.json names the unknown widget class \"Gadget\""},
        BadLayoutRow{"AnUnknownBinaryClass", [] {
            return binaryFile(writeKsbFromJson(layout(node("Panel", R"("name": "root")", node("Gadget", ""))))); },
                     true, true, "layout studio/bad.ksb names the unknown widget class \"Gadget\""},
        BadLayoutRow{"AnUnknownRootClass", [] { return jsonFile(layout(node("Gadget", ""))); }, false,
                     false, "unknown widget class"},
        BadLayoutRow{"AMissingTexture", [] {
            // An image that cannot be found leaves the widget in place and is named in the log.
            return jsonFile(layout(node("ImageView", image("fileNameData", "missing.png")))); },
                     false, true, "missing.png"},
        BadLayoutRow{"AnImageAboveTheRoot", [] {
            // Three steps up from a layout in studio/ go above the resource root. The path is to
            // be turned down with a log line, while the ImageView itself still loads.
            return jsonFile(layout(node("ImageView", image("fileNameData", "../../../etc/passwd")))); },
                     false, true, "leaves the resource root"},
        BadLayoutRow{"AnAbsoluteImage", [] {
            return binaryFile(writeKsbFromJson(layout(node("ImageView", image("fileNameData", "/etc/passwd"))))); },
                     true, true, "leaves the resource root"},
        BadLayoutRow{"ASheetAboveTheRoot", [] {
            // Paths in the layout's own texture list are held to the same rule as those in a
            // widget's options.
            return jsonFile(layout(node("Panel", ""), R"("textures": ["../../x.plist"])")); },
                     false, true, "leaves the resource root"},
        BadLayoutRow{"AnAbsoluteFont", [] {
            return jsonFile(layout(node("Label", R"("fontName": "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")"))); },
                     false, true, "leaves the resource root"}),
    [](const ::testing::TestParamInfo<BadLayoutRow>& info) { return std::string(info.param.name); });

// A fixture of its own for the TEST_F cases, since LayoutBadInputTest takes a parameter and is run
// through TEST_P.
class LayoutMendTest : public LayoutTest {};

// Every widget of the tree, the root included.
int widgetCount(kumo::Node* node) {
    // A node that is not a Widget adds nothing itself, but its children are still visited.
    int count = dynamic_cast<Widget*>(node) != nullptr ? 1 : 0;
    for (kumo::Node* child : node->getChildren()) {
        count += widgetCount(child);
    }
    return count;
}

// The accepting side of the limit: exactly kMaxWidgets load, while the TooManyWidgets row has one
// more and is refused.
TEST_F(LayoutMendTest, ALayoutOfAsManyWidgetsAsAllowedLoads) {
    Widget* root = loadJson("studio/many.json", manyWidgets(WidgetPropertiesReader::kMaxWidgets));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(widgetCount(root), WidgetPropertiesReader::kMaxWidgets);
}

TEST_F(LayoutMendTest, MembersOfTheWrongTypeReadAsDefaults) {
    // Each option holds a value of the wrong JSON type, and `children` is an object instead of an
    // array. The layout must still load, with each such member treated as described by the checks
    // below.
    const std::string tree = R"({"classname": "Panel", "options": {"name": 5, "width": "wide", "tag": [1],
        "visible": "no", "colorR": "red", "layoutParameter": 7, "scaleX": {"x": 1}},
        "children": {"a": 1}})";
    Widget* root = loadJson("studio/types.json", layout(tree, R"("textures": "sheet.plist", "animation": [1])"));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getName(), "default");
    EXPECT_EQ(root->getTag(), 0);
    EXPECT_FALSE(root->isVisible());  // a present value other than true is false
    EXPECT_FLOAT_EQ(root->getScaleX(), 1.0f);
    EXPECT_TRUE(sameColor(root->getColor(), kumo::Color3B::WHITE));
    EXPECT_EQ(root->getLayoutParameter(), nullptr);
    EXPECT_TRUE(root->getChildren().empty());
}

TEST_F(LayoutMendTest, ColourAndOpacityAreHeldToTheByteRange) {
    // Values on both sides of 0 to 255, with 256 as the first one too large.
    const std::string tree = node("Panel", R"("name": "root", "colorR": 300, "colorG": -5, "colorB": 256,
        "opacity": 300, "bgColorR": 999, "bgColorOpacity": -1)",
                                  node("ImageView", R"("name": "faint", "opacity": -20)"));
    for (const bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        auto* root = dynamic_cast<Layout*>(binary ? loadBinary("studio/clamp.ksb", layout(tree))
                                                  : loadJson("studio/clamp.json", layout(tree)));
        ASSERT_NE(root, nullptr);
        // Clamping turns 300, -5 and 256 into 255, 0 and 255. Keeping just the low byte would give
        // 44, 251 and 0 instead, so the check tells the two apart.
        EXPECT_TRUE(sameColor(root->getColor(), kumo::Color3B(255, 0, 255)));
        EXPECT_EQ(root->getOpacity(), 255);
        EXPECT_EQ(root->getBackGroundColor().r, 255);
        EXPECT_EQ(root->getBackGroundColorOpacity(), 0);
        EXPECT_EQ(root->getChildByName("faint")->getOpacity(), 0);
    }
}

TEST_F(LayoutMendTest, StagedBinaryValuesStartAfreshForEachWidget) {
    // The order of the siblings matters. "first" sets a size and percentages that "second" leaves
    // out, and "screen" asks for the screen's size just before "small" gives its own. A value kept
    // over from the widget before would show in the one after it.
    const std::string tree = node(
        "Panel", R"("name": "root")",
        node("ImageView", R"("name": "first", "ignoreSize": false, "width": 50, "height": 60, "positionPercentX": 0.5,
                             "sizePercentX": 0.5, "x": 7)") +
            ", " + node("ImageView", R"("name": "second", "ignoreSize": false)") + ", " +
            node("Panel", R"("name": "screen", "adaptScreen": true)") + ", " +
            node("Panel", R"("name": "small", "width": 20, "height": 10)"));
    Widget* root = loadBinary("studio/staged.ksb", layout(tree));
    ASSERT_NE(root, nullptr);
    auto* first = dynamic_cast<Widget*>(root->getChildByName("first"));
    auto* second = dynamic_cast<Widget*>(root->getChildByName("second"));
    EXPECT_TRUE(first->getContentSize().equals(kumo::Size(50, 60)));
    // Without a width or height of its own, "second" must come out empty and not with the 50 by 60
    // of "first".
    EXPECT_TRUE(second->getContentSize().equals(kumo::Size::ZERO));
    EXPECT_TRUE(second->getPositionPercent().equals(kumo::Vec2::ZERO));
    EXPECT_TRUE(second->getSizePercent().equals(kumo::Vec2::ZERO));
    // Must be its own 20 by 10, not a size taken from the adaptScreen of the Panel before it.
    EXPECT_TRUE(root->getChildByName("small")->getContentSize().equals(kumo::Size(20, 10)));
}

TEST_F(LayoutMendTest, ABinaryNineSliceButtonWithoutItsSizeKeepsItsTexturesSize) {
    // The image is 40 by 20, the size "plain" must keep. The layout names it without the folder,
    // as image paths are taken relative to the layout's own folder.
    solidImage("studio/button.png", 40, 20, 0xFF0000FF);
    const std::string plain = R"("name": "plain", "scale9Enable": true, )" + image("normalData", "button.png");
    const std::string sized =
        R"("name": "sized", "scale9Enable": true, "scale9Width": 90, "scale9Height": 30, )" + image("normalData", "button.png");
    Widget* root = loadBinary("studio/nine.ksb", layout(node("Panel", R"("name": "root")",
                                                                node("Button", plain) + ", " + node("Button", sized))));
    ASSERT_NE(root, nullptr);
    // With no scale9Width or scale9Height, the button must not shrink to zero; with 90 and 30
    // given, those win over the texture's size.
    EXPECT_TRUE(root->getChildByName("plain")->getContentSize().equals(kumo::Size(40, 20)));
    EXPECT_TRUE(root->getChildByName("sized")->getContentSize().equals(kumo::Size(90, 30)));
}

// Odd values in every kind of option, written as the texts of a binary layout: numbers
// far out of range, negative sizes, words where numbers belong.
TEST_F(LayoutMendTest, OddValuesInEveryOptionNeverCrash) {
    solidImage("studio/img.png", 8, 8, 0xFFFFFFFF);
    const char* const values[] = {"-1", "0", "1e30", "-1e30", "nan", "inf", "99999999999", "x", ""};
    const char* const widgets[] = {"Button", "CheckBox", "ImageView", "Label", "LabelAtlas", "LabelBMFont",
                                   "LoadingBar", "Slider", "TextField", "Panel", "ScrollView", "ListView", "PageView"};
    const char* const keys[] = {"width", "height", "x", "y", "scaleX", "rotation", "percent", "direction",
                                "itemWidth", "itemHeight", "fontSize", "areaWidth", "length", "gravity",
                                "itemMargin", "innerWidth", "innerHeight", "layoutType", "colorType",
                                "capInsetsWidth", "scale9Width", "sizePercentX", "positionPercentX", "opacity",
                                "hAlignment", "bgColorOpacity", "anchorPointX", "sizeType", "positionType",
                                "maxLength", "touchSizeWidth"};
    for (const char* value : values) {
        // Nine-slice is switched on and the images exist, so the odd numbers reach code that works
        // on real textures and do not stop at a missing one.
        std::string options = R"("scale9Enable": true, "backGroundScale9Enable": true, "stringValue": "12", )" +
                              image("charMapFileData", "img.png") + ", " + image("normalData", "img.png") + ", " +
                              image("fileNameData", "img.png") + ", " + image("backGroundImageData", "img.png");
        // Numbers as JSON numbers; the rest as strings (the binary form holds texts either way).
        const std::string text = value;
        // Text made up of digits, minus signs and `e` goes in as a bare number, such as -1e30.
        // "nan", "inf", "x" and the empty text are quoted, since JSON has no such numbers. A new
        // value with a decimal point would also be quoted, as the point is not in the set.
        const bool number = !text.empty() && text.find_first_not_of("-0123456789e") == std::string::npos;
        for (const char* key : keys) {
            options += std::string(", \"") + key + "\": " + (number ? text : "\"" + text + "\"");
        }
        std::string children;
        // All the classes get the same options, including keys that mean nothing to them.
        for (const char* className : widgets) {
            children += (children.empty() ? "" : ", ") + node(className, options);
        }
        SCOPED_TRACE(value);
        std::string log;
        // Nine values in two forms make 18 loads, each of 13 widgets within a Panel that has the
        // same options.
        for (const bool binary : {false, true}) {
            Widget* root = logged(&log, [&] {
                const std::string text = layout(node("Panel", options, children));
                return binary ? loadBinary("studio/odd.ksb", text) : loadJson("studio/odd.json", text);
            });
            ASSERT_NE(root, nullptr) << log;
            // Ticking with the tree in the scene lets the values reach code that runs after
            // loading. The tree is taken out again before the next one is loaded.
            scene->addChild(root);
            tick();
            scene->removeChild(root);
        }
    }
}

}  // namespace
}  // namespace studio::test
