/*
 * Drives the process-wide text input with recording doubles: a client that logs the edits passed
 * to it and an observer that collects keyboard notifications. Edits reach the client only while it
 * is first responder, and gaining or losing that role shows or hides the keyboard, which runs a
 * platform hook and posts a Will and a Did notification. As the input and the main screen are
 * shared objects, the fixture resets both around each test.
 */
#include "kumo/platform/host/TextInput.h"

#include "kumo/platform/host/Screen.h"

#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

namespace {

class RecordingClient : public host::TextInputClient {
public:
    void insertText(const std::string& text) override { log.push_back("insert:" + text); }
    void deleteBackward() override { log.push_back("delete"); }
    void setMarkedText(const std::string& text) override { log.push_back("mark:" + text); }
    void unmarkText() override { log.push_back("unmark"); }
    std::vector<std::string> log;
};

class RecordingObserver : public host::KeyboardObserver {
public:
    // Stores the notification before running the callback, so a test can change the observer list
    // from inside a delivery and still count the call that did it.
    void keyboardNotification(const host::KeyboardNotification& n) override {
        notifications.push_back(n);
        if (onNotification) {
            onNotification();
        }
    }
    std::vector<host::KeyboardNotification> notifications;
    std::function<void()> onNotification;
};

class TextInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        input.reset();
        host::Screen::main().reset();
    }
    // Runs once the test body's clients and observers are destroyed, so the shared input must not
    // be left pointing at them.
    void TearDown() override {
        input.reset();
        host::Screen::main().reset();
    }
    host::TextInput& input = host::TextInput::shared();
};

TEST_F(TextInputTest, TypingGoesNowhereUntilAClientIsFirstResponder) {
    RecordingClient client;
    EXPECT_FALSE(input.insertText("a"));
    EXPECT_FALSE(input.deleteBackward());
    ASSERT_TRUE(input.becomeFirstResponder(&client));
    EXPECT_TRUE(input.setMarkedText("に"));
    EXPECT_TRUE(input.unmarkText());
    EXPECT_TRUE(input.insertText("日本"));
    EXPECT_TRUE(input.deleteBackward());
    EXPECT_EQ(client.log, (std::vector<std::string>{"mark:に", "unmark", "insert:日本", "delete"}));
    EXPECT_TRUE(input.resignFirstResponder(&client));
    EXPECT_FALSE(input.insertText("b"));
    EXPECT_FALSE(input.becomeFirstResponder(nullptr));
}

TEST_F(TextInputTest, ShowingAndHidingAnnounceTheFixedKeyboardFrame) {
    host::Screen::main().setSize(320, 568);
    RecordingObserver observer;
    RecordingClient client;
    int shown = 0;
    int hidden = 0;
    input.setPlatformHooks([&] { ++shown; }, [&] { ++hidden; });
    input.addObserver(&observer);
    input.becomeFirstResponder(&client);
    input.becomeFirstResponder(&client);  // already shown: nothing new
    input.resignFirstResponder(&client);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(hidden, 1);
    using Name = host::KeyboardNotification::Name;
    ASSERT_EQ(observer.notifications.size(), 4u);
    // The keyboard is 216 high and as wide as the screen: its top is at 568 - 216 = 352 when shown
    // and at 568, just past the bottom edge, when hidden.
    const host::ScreenRect keyboard{0, 568 - 216, 320, 216};
    const host::ScreenRect below{0, 568, 320, 216};
    EXPECT_EQ(observer.notifications[0].name, Name::WillShow);
    EXPECT_EQ(observer.notifications[0].begin, below);
    EXPECT_EQ(observer.notifications[0].end, keyboard);
    EXPECT_EQ(observer.notifications[1].name, Name::DidShow);
    EXPECT_EQ(observer.notifications[2].name, Name::WillHide);
    EXPECT_EQ(observer.notifications[2].begin, keyboard);
    EXPECT_EQ(observer.notifications[2].end, below);
    EXPECT_EQ(observer.notifications[3].name, Name::DidHide);
    EXPECT_DOUBLE_EQ(observer.notifications[3].duration, host::TextInput::kAnimationDuration);
}

TEST_F(TextInputTest, OnlyTheFirstResponderCanResign) {
    RecordingClient first;
    RecordingClient other;
    input.becomeFirstResponder(&first);
    EXPECT_FALSE(input.resignFirstResponder(&other));
    EXPECT_EQ(input.firstResponder(), &first);
}

TEST_F(TextInputTest, AnObserverRemovedDuringANotificationIsNotCalledAfter) {
    RecordingObserver first;
    RecordingObserver second;
    // The first observer takes the second out while the same post is still going round; the second
    // must then be skipped, though it was registered when the post began.
    first.onNotification = [&] { input.removeObserver(&second); };
    input.addObserver(&first);
    input.addObserver(&second);
    input.addObserver(&second);  // once only
    input.post({});
    EXPECT_EQ(first.notifications.size(), 1u);
    EXPECT_TRUE(second.notifications.empty());
}

}  // namespace
