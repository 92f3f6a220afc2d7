// Texts inside widgets fade with them: the bitmap-font glyph pages have premultiplied alpha,
// so the glyph colours must follow the cascaded opacity, or a white text under a widget at
// opacity 0 is still drawn white.

#include "ui/UITestSupport.h"
#include "scene/LabelTestSupport.h"

#include "kumo/scene/text/Label.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/Layout.h"
#include "kumo/ui/TextBMFont.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace kumo::test {
namespace {

class TextFadeTest : public UITest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        UITest::SetUp();
        std::filesystem::create_directories(resource("fonts"));
        std::ofstream(resource("fonts/grid.fnt")) << gridFontText();
        // White glyph cells on a page with an alpha channel, which loads premultiplied.
        ASSERT_TRUE(writeSolidPng(resource("fonts/grid.png"), 128, 128, 0xFFFFFFFF));
        ASSERT_TRUE(FileUtils::getInstance()->isFileExist("fonts/grid.fnt")) << root;
        ASSERT_TRUE(FileUtils::getInstance()->isFileExist("fonts/grid.png")) << root;
    }

    /// The red channel at the centre of the label's first glyph, drawn over black.
    int firstGlyphRed(Label* label) {
        tick();
        if (label->getLetterCount() == 0) {
            ADD_FAILURE() << "the label laid out no glyph";
            return -1;
        }
        const Label::LetterInfo& info = label->getLettersInfo()[0];
        const Vec2 centre = label->convertToWorldSpace(
            Vec2(info.position.x + info.contentSize.width / 2, info.position.y - info.contentSize.height / 2));
        return static_cast<int>(pixel(static_cast<int>(centre.x), static_cast<int>(centre.y)) >> 24);
    }
};

struct Holder {
    const char* name;
    // Builds a widget holding a white text in the grid font, adds it to the scene and
    // returns the label that draws the text.
    std::function<Label*(Scene*, ui::Widget** widget)> build;
};

TEST_P(TextFadeTest, ALabelInsideAWidgetFadesWithIt) {
    const int opacity = GetParam();
    const Holder holders[] = {
        {"label in a layout",
         [](Scene* scene, ui::Widget** widget) {
             ui::Layout* layout = ui::Layout::create();
             layout->setContentSize(Size(100, 100));
             layout->setPosition(Vec2(20, 20));
             Label* label = Label::createWithBMFont("fonts/grid.fnt", "BBB");
             label->setAnchorPoint(Vec2::ZERO);
             label->setPosition(Vec2(10, 10));
             layout->addChild(label);
             scene->addChild(layout);
             *widget = layout;
             return label;
         }},
        {"bitmap-font text on a button",
         [](Scene* scene, ui::Widget** widget) {
             ui::Button* button = ui::Button::create();
             button->setPosition(Vec2(80, 120));
             ui::TextBMFont* text = ui::TextBMFont::create();
             text->setFntFile("fonts/grid.fnt");
             text->setString("BBB");
             button->addChild(text);
             scene->addChild(button);
             *widget = button;
             return dynamic_cast<Label*>(text->getVirtualRenderer());
         }},
    };
    for (const Holder& holder : holders) {
        SCOPED_TRACE(holder.name);
        ui::Widget* widget = nullptr;
        Label* label = holder.build(scene, &widget);
        ASSERT_NE(label, nullptr);
        widget->setOpacity(static_cast<GLubyte>(opacity));
        const int red = firstGlyphRed(label);
        // Over black, a white glyph at opacity a shows a; one step of rounding either way.
        EXPECT_LE(std::abs(red - opacity), 1) << "drawn red " << red << " at opacity " << opacity;
        widget->removeFromParent();
    }
}

INSTANTIATE_TEST_SUITE_P(Opacities, TextFadeTest, ::testing::Values(0, 128, 255));

}  // namespace
}  // namespace kumo::test
