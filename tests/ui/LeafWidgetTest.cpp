// Buttons, images, texts, check boxes, loading bars and sliders.

#include "kumo/extension/Scale9Sprite.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/scene/text/Label.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/CheckBox.h"
#include "kumo/ui/ImageView.h"
#include "kumo/ui/LoadingBar.h"
#include "kumo/ui/Slider.h"
#include "kumo/ui/Text.h"
#include "kumo/ui/TextAtlas.h"
#include "kumo/ui/TextBMFont.h"
#include "scene/FontTestSupport.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kumo::test {
namespace {

using ui::Button;
using ui::CheckBox;
using ui::ImageView;
using ui::LoadingBar;
using ui::Slider;
using ui::Text;
using ui::Widget;

// Drives the concrete widgets with touches and setters, then checks the state of their renderers
// or the pixels they draw. Images are written as small PNG files by halfAndHalf() and
// solidImage(), whose returned names the widgets load. A widget is touched after it has been added
// to the scene and ticked, often at (80, 120), where it was placed. The check box and slider
// fixtures add a builder that hooks listeners to a member, so tests can also check which events
// came.
class LeafWidgetTest : public UITest {
protected:
    /// A width x 10 image, left half red and right half green.
    std::string halfAndHalf(const std::string& name, int width) {
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < width; ++x) {
                // Integer halving: for a width of 40, columns 0 to 19 are red and 20 to 39 are
                // green.
                const bool left = x < width / 2;
                rgba.insert(rgba.end(), {static_cast<std::uint8_t>(left ? 255 : 0),
                                         static_cast<std::uint8_t>(left ? 0 : 255), 0, 255});
            }
        }
        // A failed write marks the test as failed here, before a widget reports the image as
        // missing.
        EXPECT_TRUE(writePng(resource(name), width, 10, rgba));
        return name;
    }
};

// Button

TEST_F(LeafWidgetTest, ButtonWithoutPressedImageGrowsWhilePressed) {
    auto* button = Button::create(solidImage("n.png", 40, 20, 0xFF0000FF));
    button->setPosition(Vec2(80, 120));
    scene->addChild(button);
    tick();

    touchDown(80, 120);
    // With no pressed image to switch to, the press shows as the normal image scaled up by a
    // tenth, and the release must undo it.
    EXPECT_FLOAT_EQ(button->getNormalRenderer()->getScaleX(), 1.1f);
    touchUp(80, 120);
    EXPECT_FLOAT_EQ(button->getNormalRenderer()->getScaleX(), 1.0f);

    button->setScale9Enabled(true);
    tick();
    touchDown(80, 120);
    // Once nine-sliced, the button shows the press by a darker tint of its normal image.
    EXPECT_TRUE(sameColor(button->getNormalRenderer()->getColor(), Color3B(166, 166, 166)));
    touchUp(80, 120);
}

TEST_F(LeafWidgetTest, ButtonWithPressedImageSwitchesImages) {
    // Three sizes and three colours, so that a size or a pixel tells which image it came from.
    auto* button = Button::create(solidImage("n.png", 40, 20, 0xFF0000FF), solidImage("p.png", 60, 60, 0x00FF00FF),
                                  solidImage("d.png", 80, 80, 0x0000FFFF));
    button->setPosition(Vec2(80, 120));
    scene->addChild(button);
    EXPECT_FLOAT_EQ(button->getContentSize().width, 40);  // only the normal image sizes it
    EXPECT_FLOAT_EQ(button->getContentSize().height, 20);
    tick();

    touchDown(80, 120);
    EXPECT_FALSE(button->getNormalRenderer()->isVisible());
    EXPECT_TRUE(button->getPressedRenderer()->isVisible());
    // This point is 20 above the centre: outside the normal image, which reaches 10 up, but inside
    // the pressed one, which reaches 30.
    EXPECT_EQ(drawnPixel(80, 140), 0x00FF00FFu);
    touchUp(80, 120);
    EXPECT_TRUE(button->getNormalRenderer()->isVisible());

    button->setBright(false);
    EXPECT_TRUE(button->getDisabledRenderer()->isVisible());
    // The virtual renderer follows the state, so code that asks for it gets the image on show.
    EXPECT_EQ(button->getVirtualRenderer(), button->getDisabledRenderer());
}

TEST_F(LeafWidgetTest, ButtonEmptyPressedNameKeepsTheGrowingLook) {
    auto* button = Button::create(solidImage("n.png", 40, 20, 0xFF0000FF), "");
    scene->addChild(button);
    button->setPosition(Vec2(80, 120));
    tick();

    touchDown(80, 120);
    // The pressed renderer exists even without an image, but it has no size, so it cannot stand
    // for a pressed look.
    EXPECT_FALSE(button->getPressedRenderer()->getContentSize().width > 0);
    EXPECT_FLOAT_EQ(button->getNormalRenderer()->getScaleY(), 1.1f);
    touchUp(80, 120);
}

TEST_F(LeafWidgetTest, ButtonTitleFontSizeIsWholeForTrueTypeAndAsGivenForSystemFonts) {
    const std::string font = latinFontPath();
    // The rest needs a font file on the host, so the test is skipped where there is none.
    if (font.empty()) {
        GTEST_SKIP() << "no TrueType font installed";
    }
    auto* button = Button::create();
    EXPECT_EQ(button->getTitleFontName(), "Helvetica");
    button->setTitleFontSize(17.9f);
    // The label of a system font gets the fraction, while the button's own getter reports the
    // whole part.
    EXPECT_FLOAT_EQ(button->getTitleRenderer()->getSystemFontSize(), 17.9f);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 17);

    button->setTitleFontName(font);
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontFilePath, font);
    // The size set under the system font carries over to the font file, cut to 17.
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 17);
    button->setTitleFontSize(20.7f);
    // Cut, not rounded: 20.7 gives 20.
    EXPECT_EQ(button->getTitleRenderer()->getTTFConfig().fontSize, 20);
}

TEST_F(LeafWidgetTest, NineSlicedButtonRefusesToIgnoreItsSizeAndKeepsItsFlip) {
    auto* button = Button::create(solidImage("n.png", 40, 20, 0xFF0000FF));
    button->setScale9Enabled(true);
    button->setContentSize(Size(100, 50));
    // A nine-sliced button stretches to the size it is given, so a request to take the image's
    // size again is refused and the 100 x 50 stays.
    button->ignoreContentAdaptWithSize(true);
    EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
    EXPECT_FLOAT_EQ(button->getContentSize().width, 100);

    button->setFlippedX(true);
    // Going dark and bright again changes which renderer is shown; the flip has to survive on each
    // of them.
    button->setBright(false);
    button->setBright(true);
    scene->addChild(button);
    tick();

    // A flip is carried as a negative x scale. The sign alone is checked, since the amount also
    // depends on how the image is fitted.
    EXPECT_LT(button->getNormalRenderer()->getScaleX(), 0);
    EXPECT_LT(button->getDisabledRenderer()->getScaleX(), 0);
    EXPECT_LT(button->getTitleRenderer()->getScaleX(), 0);
}

TEST_F(LeafWidgetTest, MissingImagesLogAndDrawNothing) {
    // The messages go to standard output. The capture ends before the first check, so that the
    // checks' own output is not swallowed.
    testing::internal::CaptureStdout();
    auto* button = Button::create("missing-button.png");
    auto* image = ImageView::create("missing-image.png");
    auto* bar = LoadingBar::create();
    bar->loadTexture("missing-bar.png");
    const std::string output = testing::internal::GetCapturedStdout();

    EXPECT_NE(output.find("missing-button.png"), std::string::npos);
    EXPECT_NE(output.find("missing-image.png"), std::string::npos);
    EXPECT_NE(output.find("missing-bar.png"), std::string::npos);
    for (Widget* widget : std::vector<Widget*>{button, image, bar}) {
        widget->setPosition(Vec2(80, 120));
        scene->addChild(widget);
        EXPECT_FLOAT_EQ(widget->getContentSize().width, 0);
    }
    // The bar has no image and so no length; setting a percent must cope with that and still draw
    // nothing.
    bar->setPercent(50);
    // Setting the low byte masks the alpha, so the comparison with black is about colour alone.
    EXPECT_EQ(drawnPixel(80, 120) | 0xFF, 0x000000FFu);
}

// ImageView

TEST_F(LeafWidgetTest, ImageViewNineSliceKeepsImageAndInsetsAndRestoresIgnoreSize) {
    auto* image = ImageView::create(solidImage("i.png", 30, 30, 0x0000FFFF));
    ASSERT_TRUE(image->isIgnoreContentAdaptWithSize());
    // Set while nine-slicing is off: the insets have to be remembered and handed to the nine-slice
    // renderer made later.
    image->setCapInsets(Rect(5, 5, 20, 20));

    image->setScale9Enabled(true);
    EXPECT_FALSE(image->isIgnoreContentAdaptWithSize());
    auto* scale9 = dynamic_cast<extension::Scale9Sprite*>(image->getVirtualRenderer());
    ASSERT_NE(scale9, nullptr);
    // The new renderer has both the insets set earlier and the image loaded earlier, 30 wide.
    EXPECT_TRUE(scale9->getCapInsets().equals(Rect(5, 5, 20, 20)));
    EXPECT_FLOAT_EQ(scale9->getOriginalSize().width, 30);

    image->setContentSize(Size(90, 60));
    image->setAnchorPoint(Vec2::ZERO);
    image->setFlippedX(true);
    scene->addChild(image);
    // Anchored at its corner and left at the origin, the image spans (0, 0) to (90, 60), so this
    // is its centre.
    EXPECT_EQ(drawnPixel(45, 30), 0x0000FFFFu);
    EXPECT_LT(scale9->getScaleX(), 0);  // the flip outlives the fit

    image->setScale9Enabled(false);
    // Nine-slicing had forced this off; switching it off brings back the value from before, which
    // the first assertion showed to be true.
    EXPECT_TRUE(image->isIgnoreContentAdaptWithSize());
}

TEST_F(LeafWidgetTest, ImageViewWithAnUnknownFrameHasNoSize) {
    auto* image = ImageView::create();
    image->setScale9Enabled(true);
    image->ignoreContentAdaptWithSize(false);
    image->loadTexture("no-frame", Widget::TextureResType::PLIST);

    // A frame name that is not found must give a size of zero, even though the widget is
    // nine-sliced.
    EXPECT_FLOAT_EQ(image->getVirtualRendererSize().width, 0);
}

// Texts

TEST_F(LeafWidgetTest, TextUsesSystemFontsByNameAndTrueTypeByFile) {
    const std::string font = latinFontPath();
    if (font.empty()) {
        GTEST_SKIP() << "no TrueType font installed";
    }
    auto* text = Text::create();
    EXPECT_EQ(text->getFontName(), "Helvetica");
    // This is a font name and not a file, so the text stays with system fonts.
    text->setFontName("Thonburi");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_EQ(text->getLabelRenderer()->getSystemFontName(), "Thonburi");

    // Set before the switch to a font file, to show that the size is passed on to the new
    // configuration.
    text->setFontSize(18);
    text->setFontName(font);
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    EXPECT_EQ(text->getLabelRenderer()->getTTFConfig().fontSize, 18);
    text->setFontSize(22);
    // A new size must rebuild the configuration without losing the file.
    EXPECT_EQ(text->getLabelRenderer()->getTTFConfig().fontFilePath, font);
    EXPECT_EQ(text->getLabelRenderer()->getTTFConfig().fontSize, 22);
}

TEST_F(LeafWidgetTest, TextGrowsWhilePressedAndKeepsItsFlipThroughNewTexts) {
    auto* text = Text::create();
    text->setString("Tap");
    // Growing under a touch has to be switched on for a text, as does touch itself.
    text->setTouchScaleChangeEnabled(true);
    text->setTouchEnabled(true);
    text->setPosition(Vec2(80, 120));
    scene->addChild(text);
    tick();

    touchDown(80, 120);
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), 1.5f);
    touchUp(80, 120);
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), 1.0f);

    text->setFlippedX(true);
    text->setString("Flipped");
    tick();
    // The new string is set after the flip, so the label's update must leave the negative scale in
    // place.
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), -1.0f);
    touchDown(80, 120);
    // The growth has to multiply the flipped scale: -1 x 1.5 = -1.5. Adding 0.5 to it would give
    // -0.5 and shrink the text.
    EXPECT_FLOAT_EQ(text->getLabelRenderer()->getScaleX(), -1.5f);
    touchUp(80, 120);
}

TEST_F(LeafWidgetTest, BitmapFontTextWaitsForItsFont) {
    solidImage("glyph.png", 8, 10, 0xFFFFFFFF);
    // A font with a single glyph, character 65 ("A"), 8 wide and advancing by 8. Its page is
    // glyph.png, written just above.
    hosttest::writeText(resource("one.fnt"),
                        "info face=\"one\" size=10\ncommon lineHeight=10 base=8 scaleW=8 scaleH=10 pages=1\n"
                        "page id=0 file=\"glyph.png\"\nchars count=1\n"
                        "char id=65 x=0 y=0 width=8 height=10 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n");
    auto* text = ui::TextBMFont::create();
    text->setString("AA");
    // Without a font there is nothing to measure, but the string must be kept for later.
    EXPECT_FLOAT_EQ(text->getContentSize().width, 0);

    text->setFntFile("one.fnt");

    EXPECT_EQ(text->getLabelRenderer()->getString(), "AA");
    // Two glyphs of 8 each.
    EXPECT_FLOAT_EQ(text->getContentSize().width, 16);
}

TEST_F(LeafWidgetTest, CharMapTextStartsAtItsFirstCharacter) {
    solidImage("digits.png", 100, 12, 0xFFFFFFFF);
    auto* text = ui::TextAtlas::create();

    // Cells of 10 x 12 in an image 100 wide hold ten characters counted from "0", so "1", "2" and
    // "3" are the second to fourth cells. Three cells make a width of 30.
    text->setProperty("123", "digits.png", 10, 12, "0");

    EXPECT_FLOAT_EQ(text->getContentSize().width, 30);
    EXPECT_FLOAT_EQ(text->getContentSize().height, 12);
}

// CheckBox

class CheckBoxTest : public LeafWidgetTest {
protected:
    // Images are given in the order background, pressed background, cross, disabled background,
    // disabled cross. The crosses are smaller and differ in colour, so the centre pixel tells
    // which one is drawn.
    CheckBox* box() {
        auto* check = CheckBox::create(solidImage("bg.png", 30, 30, 0x808080FF), solidImage("bgs.png", 30, 30, 0x404040FF),
                                       solidImage("x.png", 20, 20, 0xFF0000FF), solidImage("bgd.png", 30, 30, 0x202020FF),
                                       solidImage("xd.png", 20, 20, 0x00FF00FF));
        check->setPosition(Vec2(80, 120));
        // Uses the event's number as an index, so the letters must stay in the enum's order:
        // began, moved, ended, canceled.
        check->addTouchEventListener([this](Ref*, Widget::TouchEventType type) { record += "BMEC"[static_cast<int>(type)]; });
        check->addEventListener([this](Ref*, CheckBox::EventType type) {
            record += type == CheckBox::EventType::SELECTED ? "+" : "-";
        });
        scene->addChild(check);
        return check;
    }

    // Both listeners append here, which makes the order between touch and selection events
    // visible.
    std::string record;
};

TEST_F(CheckBoxTest, TapTogglesOnceAfterTheEndedEvent) {
    CheckBox* check = box();
    ASSERT_FALSE(check->getSelectedState());
    EXPECT_FALSE(check->getFrontCrossRenderer()->isVisible());

    touchDown(80, 120);
    touchUp(80, 120);
    // The plus comes after E: a listener for the ended touch runs before the box reports its new
    // state.
    EXPECT_EQ(record, "BE+");
    EXPECT_TRUE(check->getSelectedState());
    EXPECT_TRUE(check->getFrontCrossRenderer()->isVisible());

    touchDown(80, 120);
    // 80 points above the centre, while the box reaches 15: the release falls outside, so the
    // touch is canceled and nothing toggles.
    touchMove(80, 200);
    touchUp(80, 200);
    EXPECT_EQ(record, "BE+BMC");
    EXPECT_TRUE(check->getSelectedState());

    record.clear();
    // Setting the state the box already has reports nothing.
    check->setSelectedState(true);
    EXPECT_EQ(record, "");
}

TEST_F(CheckBoxTest, DisabledSelectedBoxShowsItsDisabledImagesAndItsCrossAgainWhenEnabled) {
    CheckBox* check = box();
    check->setSelectedState(true);

    check->setBright(false);
    EXPECT_TRUE(check->getBackGroundDisabledRenderer()->isVisible());
    EXPECT_TRUE(check->getFrontCrossDisabledRenderer()->isVisible());
    EXPECT_FALSE(check->getBackGroundRenderer()->isVisible());
    EXPECT_FALSE(check->getFrontCrossRenderer()->isVisible());

    check->setBright(true);
    // The box stayed selected while disabled, so enabling it brings back the normal cross and not
    // just the background.
    EXPECT_TRUE(check->getFrontCrossRenderer()->isVisible());
    EXPECT_FALSE(check->getFrontCrossDisabledRenderer()->isVisible());
    EXPECT_EQ(drawnPixel(80, 120), 0xFF0000FFu);
}

// LoadingBar

struct BarCase {
    const char* name;
    LoadingBar::Direction direction;
    bool scale9;
};

class LoadingBarTest : public LeafWidgetTest, public ::testing::WithParamInterface<BarCase> {};

TEST_P(LoadingBarTest, HalfABarShowsHalfFromItsEdge) {
    // A 40 x 10 bar at (20, 100): red left half, green right half in the image.
    auto* bar = LoadingBar::create();
    bar->setDirection(GetParam().direction);
    // Set before the image is loaded, so the texture goes straight into the renderer kind under
    // test.
    bar->setScale9Enabled(GetParam().scale9);
    bar->loadTexture(halfAndHalf("bar.png", 40));
    bar->setContentSize(Size(40, 10));
    bar->setAnchorPoint(Vec2::ZERO);
    bar->setPosition(Vec2(20, 100));
    scene->addChild(bar);
    tick();

    bar->setPercent(50);
    tick();

    const bool fromLeft = GetParam().direction == LoadingBar::Direction::LEFT;
    // The bar spans x 20 to 60, so 25 lies in its left half and 55 in its right half. At 50
    // percent, the half at the starting edge is filled and the other is empty.
    const int shown = fromLeft ? 25 : 55;
    const int empty = fromLeft ? 55 : 25;
    if (!GetParam().scale9) {
        EXPECT_EQ(pixel(shown, 105), 0xFF0000FFu);  // the image's left half, mirrored from the right
    } else {
        // For a nine-sliced bar the test asks for some colour, not for a particular half of the
        // image.
        EXPECT_NE(pixel(shown, 105) | 0xFF, 0x000000FFu);
    }
    EXPECT_EQ(pixel(empty, 105) | 0xFF, 0x000000FFu);
}

INSTANTIATE_TEST_SUITE_P(Bars, LoadingBarTest,
                         ::testing::Values(BarCase{"left", LoadingBar::Direction::LEFT, false},
                                           BarCase{"right", LoadingBar::Direction::RIGHT, false},
                                           BarCase{"left_nine_sliced", LoadingBar::Direction::LEFT, true},
                                           BarCase{"right_nine_sliced", LoadingBar::Direction::RIGHT, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LeafWidgetTest, LoadingBarKeepsAPercentSetBeforeItHasALength) {
    auto* bar = LoadingBar::create();
    bar->setPercent(30);
    // Percents out of range are ignored, not clamped, so the 30 survives both calls.
    bar->setPercent(-1);
    bar->setPercent(100.5f);
    EXPECT_FLOAT_EQ(bar->getPercent(), 30);

    bar->loadTexture(halfAndHalf("bar.png", 40));

    auto* sprite = static_cast<Sprite*>(bar->getVirtualRenderer());
    // The percent kept from before applies once the image gives a length: 40 x 30 / 100 = 12.
    EXPECT_FLOAT_EQ(sprite->getTextureRect().size.width, 12);
}

// Percents at the ends of the range are taken; anything past them leaves the bar as it was.
struct PercentCase {
    float given;
    // The percent expected afterwards; 30 is the one set at the start, so it stands for a refused
    // value.
    float kept;
};

class LoadingBarPercentTest : public LeafWidgetTest, public ::testing::WithParamInterface<PercentCase> {};

TEST_P(LoadingBarPercentTest, TheEndsAreTakenAndWhatLiesPastThemIsNot) {
    auto* bar = LoadingBar::create();
    bar->loadTexture(halfAndHalf("bar.png", 40));
    // Starting from 30 tells a refusal from clamping: after -0.5 a clamped bar would be at 0, a
    // refusing one is still at 30.
    bar->setPercent(30);

    bar->setPercent(GetParam().given);

    EXPECT_FLOAT_EQ(bar->getPercent(), GetParam().kept);
    auto* sprite = static_cast<Sprite*>(bar->getVirtualRenderer());
    // The part of the image shown must agree with the percent: a width of 0, 40 or 12.
    EXPECT_FLOAT_EQ(sprite->getTextureRect().size.width, 40 * GetParam().kept / 100);
}

INSTANTIATE_TEST_SUITE_P(Bounds, LoadingBarPercentTest,
                         ::testing::Values(PercentCase{0, 0}, PercentCase{100, 100}, PercentCase{-0.5f, 30},
                                           PercentCase{100.5f, 30}),
                         [](const auto& info) {
                             const float given = info.param.given;
                             // Test names may hold only letters, digits and underscores, so -0.5
                             // and 100.5 cannot be printed as they are. The results are at0,
                             // at100, below0 and above100.
                             return given < 0 ? std::string("below0") : given > 100 ? std::string("above100")
                                                                                     : "at" + std::to_string(static_cast<int>(given));
                         });

// Slider

class SliderTest : public LeafWidgetTest {
protected:
    /// A 100 x 10 bar at (30, 100), with a 10 x 10 ball.
    Slider* slider(bool withBar = true) {
        auto* s = Slider::create();
        if (withBar) {
            s->loadBarTexture(solidImage("bar.png", 100, 10, 0x808080FF));
            s->loadProgressBarTexture(solidImage("progress.png", 100, 10, 0x00FF00FF));
        }
        s->loadSlidBallTextures(solidImage("ball.png", 10, 10, 0xFFFFFFFF), "", "");
        // With the corner anchored at x 30 and a bar 100 long, a touch at 30 + n stands for n
        // percent.
        s->setAnchorPoint(Vec2::ZERO);
        s->setPosition(Vec2(30, 100));
        s->addEventListener([this](Ref*, Slider::EventType) { ++changes; });
        scene->addChild(s);
        tick();
        return s;
    }

    int changes = 0;
};

TEST_F(SliderTest, PercentIsClampedAndTheBallFollows) {
    Slider* s = slider();
    // Unlike the loading bar, the slider clamps: 150 becomes 100 and -5 becomes 0.
    s->setPercent(150);
    EXPECT_EQ(s->getPercent(), 100);
    s->setPercent(-5);
    EXPECT_EQ(s->getPercent(), 0);
    s->setPercent(40);
    EXPECT_FLOAT_EQ(s->getSlidBallRenderer()->getPositionX(), 40);
    // Setting the percent from code sends no change event; those come from touches.
    EXPECT_EQ(changes, 0);
}

TEST_F(SliderTest, DraggingTheBallTruncatesThePercent) {
    Slider* s = slider();
    touchDown(30, 105);  // the ball, at 0 %
    touchMove(30 + 49.9f, 105);
    // The ball is 49.9 points along a bar of 100, and the fraction is dropped: 49, not 50.
    EXPECT_EQ(s->getPercent(), 49);
    touchMove(30 + 75.5f, 105);
    touchUp(30 + 75.5f, 105);
    EXPECT_EQ(s->getPercent(), 75);
    // The four touch calls above must bring three change events.
    EXPECT_EQ(changes, 3);
}

TEST_F(SliderTest, TouchOnTheBarAwayFromTheBallDoesNothing) {
    Slider* s = slider();
    // 70 points along the bar, while the ball is still around its start: a drag has to begin on
    // the ball.
    touchDown(100, 105);
    touchUp(100, 105);

    EXPECT_EQ(s->getPercent(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(SliderTest, SliderWithoutABarReadsNoPercentFromItsBall) {
    // With no bar there is no length to measure the ball's place against, so a drag must leave the
    // percent at 0.
    Slider* s = slider(false);
    // Without the bar's height of 10, the ball is touched at y 100 and not at 105.
    touchDown(30, 100);
    touchMove(33, 100);
    touchUp(33, 100);

    EXPECT_EQ(s->getPercent(), 0);
}

}  // namespace
}  // namespace kumo::test
