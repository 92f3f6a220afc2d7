/*
 * Drives an edit box as a user would, through inserted text and the return key, and checks what
 * the native field, the engine's label, the delegate and the script engine see of it. Typed text
 * reaches the field, whose delegate, the native control, decides whether a change may pass; what
 * passes comes back as callbacks on the box. The fixture keeps a raw pointer to the box's
 * implementation, good only while the box holds it. Recorded logs make the order of the callbacks
 * part of the checks.
 */
#include "kumo/platform/ios/KMEditBoxImplIOS_objc.h"

#include "ScreenFixture.h"

#include "kumo/extension/EditBox.h"
#include "kumo/extension/EditBoxDelegate.h"
#include "kumo/extension/EditBoxImplIOS.h"
#include "kumo/scene/nodes/Scene.h"
#include "kumo/scene/nodes/ScriptSupport.h"
#include "kumo/scene/text/Label.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kumo {
namespace {

using extension::EditBox;

// One entry per callback, in order of arrival. Began, ended and return read the text from the box
// at that moment, while a change logs the text handed to it, so both ways of getting the text are
// checked.
class RecordingDelegate : public extension::EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox* box) override { log.push_back(std::string("began ") + box->getText()); }
    void editBoxEditingDidEnd(EditBox* box) override { log.push_back(std::string("ended ") + box->getText()); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { log.push_back("changed " + text); }
    void editBoxReturn(EditBox* box) override { log.push_back(std::string("return ") + box->getText()); }
    std::vector<std::string> log;
};

// Records the common events an edit box sends.
class RecordingScriptEngine : public ScriptEngineProtocol {
public:
    // The log is borrowed. It is a local of the test body and is gone before TearDown removes the
    // engine, so the overrides a teardown may still reach must not touch it.
    explicit RecordingScriptEngine(std::vector<std::string>* log) : _log(log) {}
    void removeScriptObjectByObject(Ref*) override {}
    void removeScriptHandler(int) override {}
    int sendEvent(ScriptEvent* event) override {
        // The cast is unchecked and holds for common events only. Type 9 with handler 7 and the
        // name began is logged as "9 7 began".
        auto* data = static_cast<CommonScriptData*>(event->data);
        _log->push_back(std::to_string(event->type) + " " + std::to_string(data->handler) + " " + data->eventName);
        return 0;
    }
    void setCalledFromScript(bool) override {}
    bool isCalledFromScript() const override { return false; }

private:
    std::vector<std::string>* _log;
};

class KMEditBoxImplIOSTest : public test::ScreenFixture {
protected:
    void SetUp() override {
        test::ScreenFixture::SetUp();
        box = EditBox::create();
        box->retain();
        auto impl = std::make_unique<extension::EditBoxImplIOS>(box);
        impl->initWithSize(Size(200, 30));
        // Taken before the move below, which leaves the unique_ptr empty.
        ios = impl.get();
        box->setImpl(std::move(impl));
        box->setDelegate(&delegate);
    }
    void TearDown() override {
        box->release();
        // The manager is shared between tests, so an engine left in it would reach the next one
        // with a pointer to a dead log.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        test::ScreenFixture::TearDown();
    }

    KMEditBoxImplIOS_objc* native() const { return ios->getSystemControl(); }
    KMCustomUITextField* field() const { return native()->textField(); }

    EditBox* box = nullptr;
    extension::EditBoxImplIOS* ios = nullptr;
    RecordingDelegate delegate;
};

TEST_F(KMEditBoxImplIOSTest, TheFieldIsMadeHiddenWhiteAndTwoThirdsOfItsHeight) {
    EXPECT_TRUE(field()->isHidden());
    EXPECT_EQ(field()->textColor(), 0xFFFFFFFFu);
    // Two thirds of the height of 30 given to initWithSize.
    EXPECT_DOUBLE_EQ(field()->fontSize(), 20);
    EXPECT_TRUE(field()->isVerticallyCentred());
    EXPECT_EQ(field()->delegate(), native());
    EXPECT_FALSE(native()->isEditState());
}

TEST_F(KMEditBoxImplIOSTest, TypingReachesTheFieldAndTheDelegateAndReturnEndsTheEditing) {
    ios->openKeyboard();
    EXPECT_EQ(field()->superview(), view);
    EXPECT_TRUE(host::TextInput::shared().isKeyboardShown());
    EXPECT_TRUE(native()->isEditState());
    type("ab");
    type("\xE6\x97\xA5");
    // Takes back the whole three-byte character, not just its last byte, so the next change is
    // "ab" again.
    backspace();
    type("c\n");  // the return key: no line break, the keyboard closes
    EXPECT_STREQ(box->getText(), "abc");
    EXPECT_FALSE(host::TextInput::shared().isKeyboardShown());
    EXPECT_FALSE(native()->isEditState());
    // An insertion is one change however many characters it has: "ab" gives a single entry. The
    // return key ends the editing first and reports the return after it, both with the final text.
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"began ", "changed ab", "changed ab\xE6\x97\xA5", "changed ab",
                                                      "changed abc", "ended abc", "return abc"}));
}

TEST_F(KMEditBoxImplIOSTest, TheLengthLimitCountsCharactersAndRefusesWhatWouldPassIt) {
    ios->setMaxLength(5);
    ios->openKeyboard();
    // A limit counted in bytes would refuse this already, 6 being more than 5.
    type("\xE3\x81\x82" "bcd");  // four characters, six bytes
    type("ef");  // a paste of two: refused whole
    EXPECT_STREQ(box->getText(), "\xE3\x81\x82" "bcd");
    // Two selected characters replaced by three keep to the limit; one by three does not.
    EXPECT_TRUE(native()->textFieldShouldChangeCharacters(field(), {2, 2}, "xyz"));
    // Above, 4 - 2 + 3 = 5 fits; here 4 - 1 + 3 = 6 does not. Asking alone changes nothing: the
    // text still has four characters when "e" is typed.
    EXPECT_FALSE(native()->textFieldShouldChangeCharacters(field(), {2, 1}, "xyz"));
    type("e");
    EXPECT_STREQ(box->getText(), "\xE3\x81\x82" "bcde");
    type("f");
    EXPECT_STREQ(box->getText(), "\xE3\x81\x82" "bcde");
    // -1 lifts the limit: this insertion after the last character would make 5 + 100 = 105
    // characters.
    ios->setMaxLength(-1);
    EXPECT_TRUE(native()->textFieldShouldChangeCharacters(field(), {5, 0}, std::string(100, 'z')));
}

TEST_F(KMEditBoxImplIOSTest, ScriptEventsGoToTheEngineOnlyWithAHandler) {
    std::vector<std::string> events;
    ScriptEngineManager::getInstance()->setScriptEngine(new RecordingScriptEngine(&events));
    ios->openKeyboard();
    type("a");
    ios->closeKeyboard();
    EXPECT_TRUE(events.empty());

    box->registerScriptEditBoxHandler(7);
    ios->openKeyboard();
    type("b");
    ios->closeKeyboard();
    // Closing the keyboard from code reports both the end and the return, in the same order as the
    // return key does.
    EXPECT_EQ(events, (std::vector<std::string>{"9 7 began", "9 7 changed", "9 7 ended", "9 7 return"}));
    EXPECT_EQ(field()->superview(), nullptr);
}

TEST_F(KMEditBoxImplIOSTest, TheEngineDrawsTheFieldsTextWhereTheBoxIs) {
    director->getOpenGLView()->setDesignResolutionSize(160, 240, ResolutionPolicy::EXACT_FIT);  // 2 pixels a point
    Scene* scene = Scene::create();
    scene->addChild(box);
    box->setPosition(Vec2(10, 20));
    ios->setText("shown");
    box->visit();
    EXPECT_EQ(ios->getLabel()->getString(), "shown");
    EXPECT_EQ(ios->getLabel()->getParent(), box);
    // The field covers the box: 20..420 across, and from 480 - (20 + 30) * 2 down 60 points.
    const CGRect frame = field()->frame();
    EXPECT_DOUBLE_EQ(frame.origin.x, 20);
    // The box's y grows upwards and the frame's downwards, so the frame starts at the box's top
    // edge: (20 + 30) * 2 = 100 points above the bottom of the window.
    EXPECT_DOUBLE_EQ(frame.origin.y, 480 - 100);
    EXPECT_DOUBLE_EQ(frame.size.width, 400);
    EXPECT_DOUBLE_EQ(frame.size.height, 60);
    // The text sits 5 design pixels, here 10 points, in from every side.
    const CGRect text = field()->textRectForBounds(field()->bounds());
    // With 10 points off both sides, 400 becomes 380 across and 60 becomes 40 down.
    EXPECT_DOUBLE_EQ(text.origin.x, 10);
    EXPECT_DOUBLE_EQ(text.size.width, 380);
    EXPECT_DOUBLE_EQ(text.size.height, 40);
}

TEST(EditBoxTest, WithoutAnImplementationTheTextIsEmptyAndTheHandlerZero) {
    EditBox* box = EditBox::create();
    EXPECT_STREQ(box->getText(), "");
    EXPECT_EQ(box->getScriptEditBoxHandler(), 0);
    EXPECT_EQ(box->getDelegate(), nullptr);
}

}  // namespace
}  // namespace kumo
