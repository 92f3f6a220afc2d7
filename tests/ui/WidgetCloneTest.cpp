// Cloning every widget class: the clone is a new widget of the model's class that carries
// the model's own properties, each checked against the value the model was given.

#include "kumo/extension/Scale9Sprite.h"
#include "kumo/scene/sprites/Sprite.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/CheckBox.h"
#include "kumo/ui/ImageView.h"
#include "kumo/ui/ListView.h"
#include "kumo/ui/LoadingBar.h"
#include "kumo/ui/PageView.h"
#include "kumo/ui/ScrollView.h"
#include "kumo/ui/Slider.h"
#include "kumo/ui/Text.h"
#include "kumo/ui/TextAtlas.h"
#include "kumo/ui/TextBMFont.h"
#include "kumo/ui/TextField.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

namespace kumo::test {
namespace {

using namespace ui;

// The case struct and the fixture refer to each other: CloneCase's model function takes a
// WidgetCloneTest&, while the fixture takes CloneCase as its parameter type. A reference in a
// function signature needs only this declaration, so the fixture itself can be defined after the
// struct.
class WidgetCloneTest;

// One widget class to clone. The check gets only the clone, so it compares against literals
// repeated from the model function, not against the model's getters; a setter that failed on both
// widgets would still be caught. Changing a value on one side means changing it on the other.
struct CloneCase {
    // Ends the test's name through the generator at the bottom, so gtest needs it non-empty,
    // unique among the cases and free of spaces and punctuation.
    const char* name;
    /// The model, given non-default values of its own properties.
    std::function<Widget*(WidgetCloneTest&)> model;
    /// Checks the clone against those values.
    std::function<void(Widget*)> check;
};

// The helpers are public because the model lambdas call them from outside the class, where
// UITest's protected solidImage() and resource() are out of reach. UITest::SetUp() has already
// created the resource root by the time a model writes its files there.
class WidgetCloneTest : public UITest, public ::testing::WithParamInterface<CloneCase> {
public:
    // Writes an opaque grey PNG and returns its bare name, not its path, ready to pass to a
    // loader. The colour plays no part in the checks, which tell images apart by size, so images
    // that must not be confused need different sizes.
    std::string image(const std::string& name, int width, int height) {
        return solidImage(name, width, height, 0x808080FF);
    }

    // Writes a font whose only glyph is character 65, 'A', with an advance of 8. A text set in it
    // can therefore contain nothing but 'A', and its width is 8 times its length.
    std::string bitmapFont() {
        // The page line of the .fnt names this file, and its 8 x 10 pixels match both scaleW x
        // scaleH and the glyph's rectangle.
        image("glyph.png", 8, 10);
        hosttest::writeText(resource("one.fnt"),
                            "info face=\"one\" size=10\ncommon lineHeight=10 base=8 scaleW=8 scaleH=10 pages=1\n"
                            "page id=0 file=\"glyph.png\"\nchars count=1\n"
                            "char id=65 x=0 y=0 width=8 height=10 xoffset=0 yoffset=0 xadvance=8 page=0 chnl=15\n");
        return "one.fnt";
    }
};

// A mismatch is recorded and null is returned. EXPECT is used because ASSERT expands to a plain
// return, which does not compile in a function that returns a value.
template <class W>
W* as(Widget* widget) {
    auto* typed = dynamic_cast<W*>(widget);
    EXPECT_NE(typed, nullptr);
    return typed;
}

// equals() gives only a bool, so the actual rectangle is streamed into the message; without it a
// failure would not show which field differs.
void expectRect(const Rect& rect, float x, float y, float width, float height) {
    EXPECT_TRUE(rect.equals(Rect(x, y, width, height)))
        << rect.origin.x << ", " << rect.origin.y << ", " << rect.size.width << ", " << rect.size.height;
}

void expectSize(const Size& size, float width, float height) {
    EXPECT_FLOAT_EQ(size.width, width);
    EXPECT_FLOAT_EQ(size.height, height);
}

// Runs once for each case: build, clone, the checks common to all classes, then the case's own.
// Nothing here may tick the director, since a tick clears the autorelease pool while the model and
// the copy are held only by plain pointers.
TEST_P(WidgetCloneTest, TheCloneCarriesTheModelsOwnProperties) {
    Widget* model = GetParam().model(*this);
    ASSERT_NE(model, nullptr);

    Widget* copy = model->clone();

    ASSERT_NE(copy, nullptr);
    // A clone() that returned the model itself would pass every property check, so identity is
    // ruled out first.
    EXPECT_NE(copy, model);
    // Dereferencing makes typeid compare the dynamic types exactly. The dynamic_cast in as() would
    // also accept a subclass of the expected class.
    EXPECT_EQ(typeid(*copy), typeid(*model));
    // An ASSERT that fails inside the check leaves only that lambda, not this body, so anything
    // added after this call would still run.
    GetParam().check(copy);
}

// The model lambdas return their own widget types, which std::function converts to Widget*. The
// last argument replaces gtest's numeric suffix with the case name, so the first test ends in
// "/Layout" rather than "/0".
INSTANTIATE_TEST_SUITE_P(
    Classes, WidgetCloneTest,
    ::testing::Values(
        CloneCase{"Layout",
                  [](WidgetCloneTest& t) {
                      auto* layout = Layout::create();
                      layout->setContentSize(Size(60, 40));
                      layout->setBackGroundImageScale9Enabled(true);
                      layout->setBackGroundImage(t.image("panel.png", 30, 30));
                      // The four numbers differ, so exchanged fields would show, and the rectangle
                      // lies inside the 30 x 30 image: 4 + 6 = 10 across and 5 + 7 = 12 up.
                      layout->setBackGroundImageCapInsets(Rect(4, 5, 6, 7));
                      layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
                      // The two-colour overload sets the start and the end of the gradient. All
                      // six channel values differ, so neither swapped colours nor swapped channels
                      // can pass.
                      layout->setBackGroundColor(Color3B(10, 20, 30), Color3B(40, 50, 60));
                      layout->setBackGroundColorOpacity(77);
                      layout->setBackGroundColorVector(Vec2(1, 0));
                      layout->setLayoutType(Layout::Type::VERTICAL);
                      layout->setClippingEnabled(true);
                      layout->setClippingType(Layout::ClippingType::SCISSOR);
                      // The two focus flags get opposite values, so a clone that mixed them up
                      // would fail.
                      layout->setLoopFocus(true);
                      layout->setPassFocusToChild(false);
                      return layout;
                  },
                  [](Widget* copy) {
                      auto* layout = as<Layout>(copy);
                      EXPECT_TRUE(layout->isBackGroundImageScale9Enabled());
                      // The cast asks for more than the flag does: the clone must have built a
                      // scale-9 renderer of its own. The original size of 30 x 30 then shows that
                      // the panel image was loaded into it.
                      auto* image = dynamic_cast<extension::Scale9Sprite*>(layout->getBackGroundImageRenderer());
                      ASSERT_NE(image, nullptr);
                      expectSize(image->getOriginalSize(), 30, 30);
                      expectRect(layout->getBackGroundImageCapInsets(), 4, 5, 6, 7);
                      EXPECT_EQ(layout->getBackGroundColorType(), Layout::BackGroundColorType::GRADIENT);
                      // The type alone could be copied as a bare enum value; the layer shows that
                      // the clone also built what a gradient needs.
                      ASSERT_NE(layout->getBackGroundGradientLayer(), nullptr);
                      EXPECT_TRUE(sameColor(layout->getBackGroundStartColor(), Color3B(10, 20, 30)));
                      EXPECT_TRUE(sameColor(layout->getBackGroundEndColor(), Color3B(40, 50, 60)));
                      EXPECT_EQ(layout->getBackGroundColorOpacity(), 77);
                      EXPECT_TRUE(layout->getBackGroundColorVector().equals(Vec2(1, 0)));
                      EXPECT_EQ(layout->getLayoutType(), Layout::Type::VERTICAL);
                      EXPECT_TRUE(layout->isClippingEnabled());
                      EXPECT_EQ(layout->getClippingType(), Layout::ClippingType::SCISSOR);
                      EXPECT_TRUE(layout->isLoopFocus());
                      EXPECT_FALSE(layout->isPassFocusToChild());
                  }},
        CloneCase{"ScrollView",
                  [](WidgetCloneTest&) {
                      auto* scroll = ScrollView::create();
                      scroll->setContentSize(Size(50, 50));
                      // Larger than the 50 x 50 view on both axes, to go with the BOTH direction,
                      // and different in width and height so that an exchange of the two would
                      // show.
                      scroll->setInnerContainerSize(Size(300, 500));
                      scroll->setDirection(ScrollView::Direction::BOTH);
                      // Bounce on and inertia off: opposite values again, so the two flags cannot
                      // stand in for each other.
                      scroll->setBounceEnabled(true);
                      scroll->setInertiaScrollEnabled(false);
                      scroll->addChild(Widget::create());
                      return scroll;
                  },
                  [](Widget* copy) {
                      auto* scroll = as<ScrollView>(copy);
                      expectSize(scroll->getInnerContainerSize(), 300, 500);
                      EXPECT_EQ(scroll->getDirection(), ScrollView::Direction::BOTH);
                      EXPECT_TRUE(scroll->isBounceEnabled());
                      EXPECT_FALSE(scroll->isInertiaScrollEnabled());
                      // Counts the one widget the model added. A clone that dropped it would give
                      // 0, and one that added it twice would give 2.
                      EXPECT_EQ(scroll->getChildrenCount(), 1);
                  }},
        CloneCase{"ListView",
                  [](WidgetCloneTest&) {
                      auto* list = ListView::create();
                      list->setContentSize(Size(50, 100));
                      // The item model is a template kept apart from the items, so it must not
                      // raise the item count expected below.
                      list->setItemModel(Widget::create());
                      list->setGravity(ListView::Gravity::RIGHT);
                      list->setItemsMargin(7);
                      for (int i = 0; i < 2; ++i) {
                          auto* item = Widget::create();
                          item->setContentSize(Size(20, 10));
                          list->pushBackCustomItem(item);
                      }
                      return list;
                  },
                  [](Widget* copy) {
                      auto* list = as<ListView>(copy);
                      EXPECT_NE(list->getItemModel(), nullptr);
                      EXPECT_EQ(list->getGravity(), ListView::Gravity::RIGHT);
                      EXPECT_FLOAT_EQ(list->getItemsMargin(), 7);
                      // Two items were pushed, so the clone must hold exactly two: neither lost,
                      // nor doubled by copying them both as children and as items.
                      EXPECT_EQ(list->getItems().size(), 2);
                  }},
        CloneCase{"PageView",
                  [](WidgetCloneTest&) {
                      auto* pages = PageView::create();
                      pages->setContentSize(Size(40, 40));
                      pages->addPage(Layout::create());
                      pages->addPage(Layout::create());
                      return pages;
                  },
                  [](Widget* copy) {
                      auto* pages = as<PageView>(copy);
                      // ASSERT, because at(1) below needs a second page to exist.
                      ASSERT_EQ(pages->getPages().size(), 2);
                      // The page must hang under the clone itself. A page still attached to the
                      // model, or shared with it, would have another parent.
                      EXPECT_EQ(pages->getPages().at(1)->getParent(), pages);
                  }},
        CloneCase{"Button",
                  [](WidgetCloneTest& t) {
                      auto* button = Button::create();
                      button->setScale9Enabled(true);
                      // The three state images differ in width, 40, 30 and 20, so the check can
                      // tell which image ended up in which renderer.
                      button->loadTextureNormal(t.image("normal.png", 40, 20));
                      button->loadTexturePressed(t.image("pressed.png", 30, 20));
                      button->loadTextureDisabled(t.image("disabled.png", 20, 20));
                      // Each state's insets are the previous state's shifted by one, so insets
                      // copied to the wrong state would fail. The largest, for the disabled state,
                      // reaches 3 + 5 = 8 across and 4 + 6 = 10 up, inside its 20 x 20 image.
                      button->setCapInsetsNormalRenderer(Rect(1, 2, 3, 4));
                      button->setCapInsetsPressedRenderer(Rect(2, 3, 4, 5));
                      button->setCapInsetsDisabledRenderer(Rect(3, 4, 5, 6));
                      button->setTitleText("Go");
                      button->setTitleFontName("Sans");
                      button->setTitleFontSize(18);
                      button->setTitleColor(Color3B(200, 10, 20));
                      return button;
                  },
                  [](Widget* copy) {
                      auto* button = as<Button>(copy);
                      EXPECT_TRUE(button->isScale9Enabled());
                      // The button's own renderer size reports the normal image, 40 x 20. The
                      // other two images have to be read from their renderers, which the casts
                      // also prove to be scale-9 sprites.
                      expectSize(button->getVirtualRendererSize(), 40, 20);
                      auto* pressed = dynamic_cast<extension::Scale9Sprite*>(button->getPressedRenderer());
                      auto* disabled = dynamic_cast<extension::Scale9Sprite*>(button->getDisabledRenderer());
                      ASSERT_NE(pressed, nullptr);
                      ASSERT_NE(disabled, nullptr);
                      expectSize(pressed->getOriginalSize(), 30, 20);
                      expectSize(disabled->getOriginalSize(), 20, 20);
                      expectRect(button->getCapInsetsNormalRenderer(), 1, 2, 3, 4);
                      expectRect(button->getCapInsetsPressedRenderer(), 2, 3, 4, 5);
                      expectRect(button->getCapInsetsDisabledRenderer(), 3, 4, 5, 6);
                      EXPECT_EQ(button->getTitleText(), "Go");
                      EXPECT_EQ(button->getTitleFontName(), "Sans");
                      EXPECT_FLOAT_EQ(button->getTitleFontSize(), 18);
                      EXPECT_TRUE(sameColor(button->getTitleColor(), Color3B(200, 10, 20)));
                  }},
        CloneCase{"CheckBox",
                  [](WidgetCloneTest& t) {
                      // The three backgrounds are 30 x 30 and the two crosses, third and last but
                      // for the disabled background between them, are 20 x 20. A cross loaded
                      // where a background belongs therefore shows up by its size.
                      auto* box = CheckBox::create(t.image("bg.png", 30, 30), t.image("bgs.png", 30, 30),
                                                   t.image("x.png", 20, 20), t.image("bgd.png", 30, 30),
                                                   t.image("xd.png", 20, 20));
                      box->setSelectedState(true);
                      return box;
                  },
                  [](Widget* copy) {
                      auto* box = as<CheckBox>(copy);
                      EXPECT_TRUE(box->getSelectedState());
                      // The state flag and the cross on screen are separate, so the clone must
                      // also have applied the state to its renderer.
                      EXPECT_TRUE(box->getFrontCrossRenderer()->isVisible());
                      ASSERT_NE(box->getFrontCrossRenderer()->getTexture(), nullptr);
                      expectSize(box->getFrontCrossRenderer()->getContentSize(), 20, 20);
                      expectSize(box->getBackGroundDisabledRenderer()->getContentSize(), 30, 30);
                  }},
        CloneCase{"ImageView",
                  [](WidgetCloneTest& t) {
                      auto* view = ImageView::create();
                      view->setScale9Enabled(true);
                      view->loadTexture(t.image("picture.png", 24, 12));
                      // Lies inside the 24 x 12 picture: 2 + 8 = 10 across and 2 + 4 = 6 up.
                      view->setCapInsets(Rect(2, 2, 8, 4));
                      return view;
                  },
                  [](Widget* copy) {
                      auto* view = as<ImageView>(copy);
                      EXPECT_TRUE(view->isScale9Enabled());
                      expectSize(view->getVirtualRendererSize(), 24, 12);
                      expectRect(view->getCapInsets(), 2, 2, 8, 4);
                  }},
        CloneCase{"Text",
                  [](WidgetCloneTest&) {
                      auto* text = Text::create();
                      text->setFontName("Sans");
                      text->setFontSize(21);
                      text->setString("hello");
                      text->setTouchScaleChangeEnabled(true);
                      // CENTER and BOTTOM differ in kind as well as in position, so each alignment
                      // is checked against its own enum.
                      text->setTextHorizontalAlignment(TextHAlignment::CENTER);
                      text->setTextVerticalAlignment(TextVAlignment::BOTTOM);
                      text->setTextAreaSize(Size(60, 30));
                      return text;
                  },
                  [](Widget* copy) {
                      auto* text = as<Text>(copy);
                      EXPECT_EQ(text->getFontName(), "Sans");
                      EXPECT_EQ(text->getFontSize(), 21);
                      EXPECT_EQ(text->getString(), "hello");
                      EXPECT_TRUE(text->isTouchScaleChangeEnabled());
                      EXPECT_EQ(text->getTextHorizontalAlignment(), TextHAlignment::CENTER);
                      EXPECT_EQ(text->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
                      // Width and height differ, so a swapped text area would fail.
                      expectSize(text->getTextAreaSize(), 60, 30);
                  }},
        CloneCase{"TextAtlas",
                  [](WidgetCloneTest& t) {
                      auto* text = TextAtlas::create();
                      // Cuts the 100 x 12 image into ten cells of 10 x 12, the first one standing
                      // for "0", so '1' to '3' are found in the cells at x = 10, 20 and 30.
                      text->setProperty("123", t.image("digits.png", 100, 12), 10, 12, "0");
                      return text;
                  },
                  [](Widget* copy) {
                      auto* text = as<TextAtlas>(copy);
                      EXPECT_EQ(text->getString(), "123");
                      // Three characters of 10 give 30. The string alone could not produce this
                      // size, so it also shows that the cell size was carried over.
                      expectSize(text->getContentSize(), 30, 12);
                  }},
        CloneCase{"TextBMFont",
                  [](WidgetCloneTest& t) {
                      auto* text = TextBMFont::create();
                      text->setFntFile(t.bitmapFont());
                      // Only 'A' may be used here, the single glyph that bitmapFont() defines.
                      text->setString("AAA");
                      return text;
                  },
                  [](Widget* copy) {
                      auto* text = as<TextBMFont>(copy);
                      EXPECT_EQ(text->getString(), "AAA");
                      // Three glyphs with an advance of 8 give 24. The width stands in for a check
                      // of the font: a clone with the string but without the font file would not
                      // measure this.
                      EXPECT_FLOAT_EQ(text->getContentSize().width, 24);
                  }},
        CloneCase{"LoadingBar",
                  [](WidgetCloneTest& t) {
                      auto* bar = LoadingBar::create();
                      bar->setScale9Enabled(true);
                      bar->loadTexture(t.image("bar.png", 40, 10));
                      // Inside the 40 x 10 bar: 3 + 30 = 33 across and 3 + 4 = 7 up.
                      bar->setCapInsets(Rect(3, 3, 30, 4));
                      bar->setPercent(40);
                      bar->setDirection(LoadingBar::Direction::RIGHT);
                      return bar;
                  },
                  [](Widget* copy) {
                      auto* bar = as<LoadingBar>(copy);
                      EXPECT_TRUE(bar->isScale9Enabled());
                      // The renderer size is that of the whole image, not of the filled part,
                      // which at 40 percent would be 16 wide.
                      expectSize(bar->getVirtualRendererSize(), 40, 10);
                      expectRect(bar->getCapInsets(), 3, 3, 30, 4);
                      EXPECT_FLOAT_EQ(bar->getPercent(), 40);
                      EXPECT_EQ(bar->getDirection(), LoadingBar::Direction::RIGHT);
                  }},
        CloneCase{"Slider",
                  [](WidgetCloneTest& t) {
                      auto* slider = Slider::create();
                      slider->setScale9Enabled(true);
                      slider->loadBarTexture(t.image("track.png", 100, 10));
                      slider->loadProgressBarTexture(t.image("progress.png", 100, 10));
                      // Normal, pressed and disabled balls of widths 10, 12 and 8, each different
                      // so that the check can recognise them.
                      slider->loadSlidBallTextures(t.image("ball.png", 10, 10), t.image("ballp.png", 12, 12),
                                                   t.image("balld.png", 8, 8));
                      slider->setPercent(60);
                      return slider;
                  },
                  [](Widget* copy) {
                      auto* slider = as<Slider>(copy);
                      EXPECT_TRUE(slider->isScale9Enabled());
                      EXPECT_EQ(slider->getPercent(), 60);
                      expectSize(slider->getVirtualRendererSize(), 100, 10);
                      // Collects the widths of the ball renderer's children. Sorting makes the
                      // check independent of child order, and comparing whole vectors also fixes
                      // their number: a missing, repeated or extra ball gives a different list.
                      std::vector<float> balls;
                      for (Node* ball : slider->getSlidBallRenderer()->getChildren()) {
                          balls.push_back(ball->getContentSize().width);
                      }
                      std::sort(balls.begin(), balls.end());
                      EXPECT_EQ(balls, (std::vector<float>{8, 10, 12}));
                  }},
        CloneCase{"TextField",
                  [](WidgetCloneTest&) {
                      auto* field = TextField::create();
                      field->setPlaceHolder("name");
                      field->setFontName("Sans");
                      field->setFontSize(22);
                      field->setMaxLengthEnabled(true);
                      // The limit of 4 leaves room for the 3 characters of "abc", so the text is
                      // not cut and can be compared in full.
                      field->setMaxLength(4);
                      field->setPasswordEnabled(true);
                      field->setPasswordStyleText("#");
                      // Set last, so the text is entered with the length limit and the password
                      // mode already in force.
                      field->setText("abc");
                      return field;
                  },
                  [](Widget* copy) {
                      auto* field = as<TextField>(copy);
                      EXPECT_EQ(field->getPlaceHolder(), "name");
                      EXPECT_EQ(field->getFontName(), "Sans");
                      EXPECT_EQ(field->getFontSize(), 22);
                      EXPECT_TRUE(field->isMaxLengthEnabled());
                      EXPECT_EQ(field->getMaxLength(), 4);
                      EXPECT_TRUE(field->isPasswordEnabled());
                      EXPECT_EQ(field->getPasswordStyleText(), "#");
                      // The stored text is expected, not the masked "###" that the password style
                      // stands for.
                      EXPECT_EQ(field->getStringValue(), "abc");
                  }}),
    [](const ::testing::TestParamInfo<CloneCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kumo::test
