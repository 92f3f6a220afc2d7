/*
 * Drives a text field through keyboard sessions and compares the string it answers, the string its
 * label shows, its colour and its character count. Text goes in either through type() and
 * backspace(), which reach the field once attachWithIME() has succeeded, or directly through
 * setString(). The two delegates answer true to veto a step or take it over, and they log or count
 * the calls so that the questions asked can be checked as well as their outcome. The fixture owns
 * one reference to the field, so a test that gives this reference up must also null the pointer.
 */
#include "kumo/scene/text/TextFieldTTF.h"

#include "platform/ios/ScreenFixture.h"

#include "kumo/foundation/IMEDispatcher.h"
#include "kumo/graphics/Renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kumo {
namespace {

// Records what the field asks and refuses what it is told to.
class RecordingDelegate : public TextFieldDelegate {
public:
    // True means refusal here and in the three methods below: attachWithIME() then answers false
    // and the keyboard stays down. The call is logged before the answer, so refused attempts show
    // up in the log too.
    bool onTextFieldAttachWithIME(TextFieldTTF*) override {
        log.push_back("attach");
        return refuseAttach;
    }
    bool onTextFieldDetachWithIME(TextFieldTTF*) override {
        log.push_back("detach");
        return refuseDetach;
    }
    bool onTextFieldInsertText(TextFieldTTF*, const char* text, std::size_t len) override {
        // The text is taken by its length, so nothing here relies on a terminating zero.
        const std::string inserted(text, len);
        log.push_back("insert " + inserted);
        // The field asks about a line feed in a call of its own, so it gets its own switch. Typing
        // "a\n" asks first about "a", then about "\n", and a test can accept the one and refuse
        // the other.
        return inserted == "\n" ? refuseLineFeed : refuseInsert;
    }
    bool onTextFieldDeleteBackward(TextFieldTTF*, const char* text, std::size_t len) override {
        log.push_back("delete " + std::string(text, len));
        return refuseDelete;
    }

    // One entry for each call, in call order. Tests compare the whole vector, so an extra or
    // missing question fails them as well.
    std::vector<std::string> log;
    bool refuseAttach = false;
    bool refuseDetach = false;
    bool refuseInsert = false;
    bool refuseLineFeed = false;
    bool refuseDelete = false;
};

// Draws the field itself, or lets it draw, as told.
class DrawingDelegate : public TextFieldDelegate {
public:
    // True tells the field that its drawing is done, and the label's own drawing is then skipped.
    bool onVisit(TextFieldTTF*, Renderer*, const Mat4&, std::uint32_t) override {
        ++visits;
        return drawsItself;
    }
    int visits = 0;
    bool drawsItself = true;
};

// A field typed into through the real keyboard path: the host keyboard, the GL view's
// platform view and the IME dispatcher.
class TextFieldTTFTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        test::ScreenFixture::SetUp();
        field = TextFieldTTF::create("name", "Helvetica", 20);
        ASSERT_NE(field, nullptr);
        // Keeps the field alive for the whole test. The autorelease pool may hold a reference too,
        // which is why the test that destroys the field also clears the pool.
        field->retain();
    }

    void TearDown() override {
        // The pointer is null when creation failed, since TearDown runs even after a failed SetUp,
        // and when the test has already given up its reference.
        if (field != nullptr) {
            field->release();
        }
        test::ScreenFixture::TearDown();
    }

    // What the label shows, whatever the field answers for its string.
    std::string shown() const { return field->Label::getString(); }

    TextFieldTTF* field = nullptr;
};

// Colours as 0xRRGGBBAA, so that they compare and print.
unsigned rgba(const Color4B& c) {
    // The channels are widened to unsigned before the shift, because a byte would become a signed
    // int and 0xFF << 24 does not fit one of 32 bits. Opaque red (255, 0, 0, 255) gives
    // 0xFF0000FF.
    return (unsigned{c.r} << 24) | (unsigned{c.g} << 16) | (unsigned{c.b} << 8) | c.a;
}

// The colour of the placeholder until setColorSpaceHolder() and a new setPlaceHolder() change it.
constexpr unsigned kPlaceHolderGrey = 0x7F7F7FFF;
// The colour of entered text until setTextColor() is called.
constexpr unsigned kWhite = 0xFFFFFFFF;

// The placeholder lives in the label alone: the field's own string is empty and its count is 0
// while "name" is on show.
TEST_F(TextFieldTTFTest, StartsWithThePlaceholderInItsColourAndTheSystemFont) {
    EXPECT_EQ(shown(), "name");
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(rgba(field->getTextColor()), kPlaceHolderGrey);
    EXPECT_EQ(field->getSystemFontName(), "Helvetica");
    EXPECT_FLOAT_EQ(field->getSystemFontSize(), 20);
    EXPECT_EQ(field->getCharCount(), 0);
}

TEST_F(TextFieldTTFTest, AttachingShowsTheKeyboardAndTypedTextArrivesThroughTheView) {
    ASSERT_TRUE(field->attachWithIME());
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), field);
    EXPECT_TRUE(view->isFirstResponder());
    EXPECT_TRUE(host::TextInput::shared().isKeyboardShown());

    type("ab");
    // One character in two bytes. The string now holds four bytes, yet the count below is 3, since
    // characters are counted and not bytes.
    type("\xC3\xA9");
    EXPECT_EQ(field->getString(), "ab\xC3\xA9");
    EXPECT_EQ(shown(), "ab\xC3\xA9");
    EXPECT_EQ(rgba(field->getTextColor()), kWhite);
    EXPECT_EQ(field->getCharCount(), 3);

    backspace();  // both bytes of the last character go
    EXPECT_EQ(field->getString(), "ab");
    EXPECT_EQ(field->getCharCount(), 2);

    ASSERT_TRUE(field->detachWithIME());
    EXPECT_FALSE(view->isFirstResponder());
    EXPECT_FALSE(host::TextInput::shared().isKeyboardShown());
    type("z");  // nobody has the keyboard now
    EXPECT_EQ(field->getString(), "ab");
}

// The text of one call is cut at its first line feed: "ab" goes in, the field detaches, and "cd"
// is dropped. Detaching keeps the string, so a second session starts from "ab".
TEST_F(TextFieldTTFTest, TheReturnKeyInsertsWhatPrecedesItAndDetaches) {
    ASSERT_TRUE(field->attachWithIME());
    type("ab\ncd");
    EXPECT_EQ(field->getString(), "ab");
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    EXPECT_FALSE(host::TextInput::shared().isKeyboardShown());

    ASSERT_TRUE(field->attachWithIME());
    type("\n");  // a line feed alone inserts nothing
    EXPECT_EQ(field->getString(), "ab");
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
}

// Refusing the line feed cancels the detaching, but it does not put the line feed into the string
// either.
TEST_F(TextFieldTTFTest, ADelegateThatRefusesLineFeedsKeepsTheFieldAttached) {
    RecordingDelegate delegate;
    delegate.refuseLineFeed = true;
    field->setDelegate(&delegate);
    ASSERT_TRUE(field->attachWithIME());
    type("a\n");
    EXPECT_EQ(field->getString(), "a");
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), field);
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"attach", "insert a", "insert \n"}));
}

TEST_F(TextFieldTTFTest, ARefusedInsertionDropsTheLineFeedOfTheSameCallToo) {
    RecordingDelegate delegate;
    ASSERT_TRUE(field->attachWithIME());
    // Set after attaching, so the log starts with the insertion and holds no "attach".
    field->setDelegate(&delegate);
    // Line feeds are still accepted, so it is the refusal of "ab" alone that ends the call before
    // "\n" is asked about and leaves the field attached.
    delegate.refuseInsert = true;
    type("ab\n");
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(shown(), "name");
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), field);
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"insert ab"}));
}

TEST_F(TextFieldTTFTest, ADelegateVetoesAttachDetachAndDelete) {
    RecordingDelegate delegate;
    field->setDelegate(&delegate);
    delegate.refuseAttach = true;
    EXPECT_FALSE(field->attachWithIME());
    EXPECT_FALSE(host::TextInput::shared().isKeyboardShown());

    delegate.refuseAttach = false;
    ASSERT_TRUE(field->attachWithIME());
    // A one-byte character followed by a three-byte one. The delete question below carries all
    // three bytes of the last character, so a delegate sees what would go as one piece.
    type("a\xE6\x97\xA5");
    delegate.refuseDelete = true;
    backspace();
    EXPECT_EQ(field->getString(), "a\xE6\x97\xA5");
    delegate.refuseDetach = true;
    EXPECT_FALSE(field->detachWithIME());
    EXPECT_TRUE(host::TextInput::shared().isKeyboardShown());
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"attach", "attach", "insert a\xE6\x97\xA5",
                                                      "delete \xE6\x97\xA5", "detach"}));
}

// Going back to empty restores both the placeholder text and its grey. A backspace on an empty
// field must not eat into the placeholder the label is showing.
TEST_F(TextFieldTTFTest, DeletingTheLastCharacterBringsBackThePlaceholder) {
    ASSERT_TRUE(field->attachWithIME());
    type("a");
    EXPECT_EQ(rgba(field->getTextColor()), kWhite);
    backspace();
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(shown(), "name");
    EXPECT_EQ(rgba(field->getTextColor()), kPlaceHolderGrey);
    EXPECT_EQ(field->getCharCount(), 0);
    backspace();  // nothing left: nothing happens
    EXPECT_EQ(shown(), "name");
}

// Bullets follow the byte length: a two-byte character shows two bullets of three bytes each,
// while the count stays 1. Turning secure entry off shows the kept input again without retyping.
TEST_F(TextFieldTTFTest, SecureEntryShowsOneBulletPerByteAndKeepsTheInput) {
    ASSERT_TRUE(field->attachWithIME());
    field->setSecureTextEntry(true);
    type("\xC3\xA9");
    EXPECT_EQ(shown(), "\xE2\x80\xA2\xE2\x80\xA2");
    EXPECT_EQ(field->getString(), "\xC3\xA9");
    EXPECT_EQ(field->getCharCount(), 1);
    field->setSecureTextEntry(false);
    EXPECT_EQ(shown(), "\xC3\xA9");
}

TEST_F(TextFieldTTFTest, PlaceholderColourShowsOnlyWhenThePlaceholderIsPutUpAgain) {
    // The colour is stored at once with full alpha, but the label keeps its old grey until
    // setPlaceHolder() puts the placeholder up again.
    field->setColorSpaceHolder(Color3B(255, 0, 0));
    EXPECT_EQ(rgba(field->getColorSpaceHolder()), 0xFF0000FFu);
    EXPECT_EQ(rgba(field->getTextColor()), kPlaceHolderGrey);
    field->setPlaceHolder("who");
    EXPECT_EQ(shown(), "who");
    EXPECT_EQ(rgba(field->getTextColor()), 0xFF0000FFu);

    field->setString("x");
    field->setPlaceHolder("hidden");  // the input is showing: the placeholder waits
    EXPECT_EQ(shown(), "x");
    // The text colour is remembered apart from the placeholder's, so it survives the switch to the
    // placeholder and returns with "y".
    field->setTextColor(Color4B(0, 255, 0, 255));
    field->setString("");
    EXPECT_EQ(shown(), "hidden");
    field->setString("y");
    EXPECT_EQ(rgba(field->getTextColor()), 0x00FF00FFu);
}

// Both ways in check the whole piece before taking any of it: the valid "a" before the broken byte
// is dropped too, and a failed setString() leaves the old "ok" in place.
TEST_F(TextFieldTTFTest, TextThatIsNotUTF8IsRefusedWhole) {
    ASSERT_TRUE(field->attachWithIME());
    type("ok");
    type("a\xC3");  // half of a two-byte character
    type("\xED\xA0\x80");  // an encoded surrogate
    field->setString("b\xE6\x97");
    EXPECT_EQ(field->getString(), "ok");
    EXPECT_EQ(field->getCharCount(), 2);
}

TEST_F(TextFieldTTFTest, ADelegateThatDrawsTheFieldItselfReplacesItsDrawing) {
    DrawingDelegate delegate;
    field->setDelegate(&delegate);
    field->setString("drawn");
    Renderer* renderer = director->getRenderer();
    // Content that is still dirty after the visit proves that the label did not run, since the
    // second visit, which lets it draw, clears the flag and gives the field a width.
    field->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_EQ(delegate.visits, 1);
    EXPECT_TRUE(field->isContentDirty());  // the label never laid its text out

    delegate.drawsItself = false;
    field->visit(renderer, Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
    EXPECT_EQ(delegate.visits, 2);
    EXPECT_FALSE(field->isContentDirty());
    EXPECT_GT(field->getContentSize().width, 0);
}

TEST_F(TextFieldTTFTest, DestroyingTheAttachedFieldLetsTheKeyboardGo) {
    ASSERT_TRUE(field->attachWithIME());
    field->release();
    // Stops TearDown from releasing the reference a second time.
    field = nullptr;
    // Drops what the pool still holds, so that the field is really destroyed and has to take
    // itself out of the dispatcher. A pointer left there would receive the next key.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(IMEDispatcher::sharedDispatcher()->getAttachedDelegate(), nullptr);
    type("a");  // reaches nobody
}

}  // namespace
}  // namespace kumo
