// Text fields typed into through the IME dispatcher, as the keyboard does.

#include "kumo/foundation/IMEDispatcher.h"
#include "kumo/scene/actions/FadeTo.h"
#include "kumo/ui/TextField.h"
#include "kumo/ui/UIKMTextField.h"
#include "ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace kumo::test {
namespace {

using ui::TextField;

// Tests ui::TextField from the tap that opens the keyboard to the text, label and events that
// follow. tappedField() attaches the field, after which type() and backspace() go through the
// shared IMEDispatcher, not to the field itself. The text changes at once, but events reach the
// listener on a later frame, so tests tick before they read them.
class TextFieldTest : public UITest {
protected:
    void TearDown() override {
        // The dispatcher outlives the test, so the field is detached first, while the scene still
        // holds it. A test that made no field has nothing to detach.
        if (field != nullptr) {
            field->didNotSelectSelf();
        }
        UITest::TearDown();
    }

    /// A 100 x 30 field at (80, 120), attached to the keyboard by a tap.
    TextField* tappedField() {
        field = TextField::create();
        field->ignoreContentAdaptWithSize(false);
        field->setContentSize(Size(100, 30));
        field->setPosition(Vec2(80, 120));
        field->addEventListener([this](Ref*, TextField::EventType type) { events += "ADID"[static_cast<int>(type)]; });
        scene->addChild(field);
        touchDown(80, 120);
        touchUp(80, 120);
        // Delivers the attach event, so events already holds "A" on return.
        tick();
        return field;
    }

    static void type(const std::string& text) {
        // The whole string goes in one call with its length in bytes, so several characters can
        // arrive as a single insert.
        IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), text.size());
    }
    static void backspace() { IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward(); }

    /// What the label shows (the password look or the input).
    std::string shown() const { return field->getRenderer()->Label::getString(); }

    TextField* field = nullptr;
    std::string events;
};

TEST_F(TextFieldTest, TapAttachesTypingInsertsAndBackspaceDeletes) {
    tappedField();
    EXPECT_EQ(events, "A");
    EXPECT_TRUE(view->keyboardOpen);

    type("cat");
    backspace();
    EXPECT_EQ(field->getStringValue(), "ca");
    EXPECT_EQ(events, "A");  // reported on the next frame
    tick();
    // Three letters typed at once make one I, not three.
    EXPECT_EQ(events, "AID");
}

TEST_F(TextFieldTest, EmptyFieldShowsItsPlaceholder) {
    tappedField();
    field->setPlaceHolder("name");
    EXPECT_EQ(field->getPlaceHolder(), "name");
    type("x");
    backspace();
    EXPECT_EQ(field->getStringValue(), "");
    EXPECT_EQ(shown(), "name");
}

TEST_F(TextFieldTest, LengthLimitCountsCharactersAndCutsJapaneseWhole) {
    tappedField();
    field->setMaxLengthEnabled(true);
    field->setMaxLength(5);
    type("ねこ");
    // Two characters are in already, so 5 - 2 = 3 of these are kept.
    type("がすきです");  // five more: only three fit

    EXPECT_EQ(field->getStringValue(), "ねこがすき");
    type("!");
    EXPECT_EQ(field->getStringValue(), "ねこがすき");

    field->setText("いぬもすきです");
    EXPECT_EQ(field->getStringValue(), "いぬもすき");
    field->setText("a\xC3\xA9\xF0\x9F\x90\x88z!");  // one-, two-, four-byte characters
    EXPECT_EQ(field->getStringValue(), "a\xC3\xA9\xF0\x9F\x90\x88z!");
    // Lowering the limit cuts the present text at once: three characters, which are 1 + 2 + 4 = 7
    // bytes.
    field->setMaxLength(3);
    EXPECT_EQ(field->getStringValue(), "a\xC3\xA9\xF0\x9F\x90\x88");
}

TEST_F(TextFieldTest, ReturnKeyClosesTheKeyboardEvenAtTheLimit) {
    tappedField();
    field->setMaxLengthEnabled(true);
    field->setMaxLength(2);
    type("ab");
    tick();
    events.clear();

    // The field is full, so c is dropped without an insert event, but the line break must still
    // get through.
    type("c\n");

    EXPECT_EQ(field->getStringValue(), "ab");
    EXPECT_FALSE(view->keyboardOpen);
    tick();
    EXPECT_EQ(events, "D");
}

TEST_F(TextFieldTest, PasswordLookShowsOneStylePerCharacter) {
    tappedField();
    field->setPasswordEnabled(true);
    type("abc");
    EXPECT_EQ(shown(), "***");
    EXPECT_EQ(field->getStringValue(), "abc");

    field->setPasswordStyleText("##");
    field->setPasswordStyleText(" ");
    field->setPasswordStyleText("\xE2\x97\x8F");
    // Two characters, a space and a multi-byte character are all refused, and the earlier style
    // stays.
    EXPECT_EQ(field->getRenderer()->getPasswordStyleText(), "*");
    field->setPasswordStyleText("#");
    EXPECT_EQ(shown(), "###");

    backspace();
    EXPECT_EQ(shown(), "##");
    tick();
    events.clear();
    field->setText("xy");
    tick();
    // Text set from code is reported as an insert too.
    EXPECT_EQ(events, "I");
}

TEST_F(TextFieldTest, TouchOutsideTheFieldClosesTheKeyboard) {
    tappedField();
    ASSERT_TRUE(view->keyboardOpen);
    field->setTouchAreaEnabled(true);
    field->setTouchSize(Size(10, 10));

    touchDown(120, 120);  // inside the content, outside the touch area
    touchUp(120, 120);
    tick();

    EXPECT_FALSE(view->keyboardOpen);
    EXPECT_EQ(events, "AD");
}

TEST_F(TextFieldTest, EditableLabelRunsItsOwnActions) {
    tappedField();
    auto* renderer = field->getRenderer();
    renderer->runAction(FadeTo::create(0.1f, 0));
    // The fade takes 6 ticks of 1/60 s; the rest are margin.
    ticks(10);
    EXPECT_EQ(renderer->getOpacity(), 0);
}

}  // namespace
}  // namespace kumo::test
