#pragma once

#include <functional>
#include <string>
#include <vector>

namespace host {

/// A rectangle of the screen in points, from its top-left corner.
struct ScreenRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    bool operator==(const ScreenRect&) const = default;
};

/// A keyboard show or hide, as the phone's keyboard notifications tell it: the keyboard's
/// frame before and after its animation, and how long that takes.
struct KeyboardNotification {
    enum class Name { WillShow, DidShow, WillHide, DidHide };
    Name name = Name::WillShow;
    ScreenRect begin;
    ScreenRect end;
    double duration = 0;
};

/// The object the keyboard types into (UIKeyInput on the phone).
class TextInputClient {
public:
    virtual ~TextInputClient() = default;
    /// Committed text, UTF-8.
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
    /// Text the input method is still composing; it replaces the previous composition.
    virtual void setMarkedText(const std::string& text) = 0;
    /// The composition is committed as it stands.
    virtual void unmarkText() = 0;
};

/// Receives every keyboard notification.
class KeyboardObserver {
public:
    virtual ~KeyboardObserver() = default;
    virtual void keyboardNotification(const KeyboardNotification& notification) = 0;
};

/// The system keyboard. A client that becomes first responder gets the keyboard: its show
/// is announced to the observers, and typed text (from the window, or a script) goes to
/// that client until it resigns. The keyboard covers a fixed part of the bottom of the
/// screen, with a phone keyboard's proportions. Main thread only.
class TextInput {
public:
    /// How long the keyboard's show and hide animations last, in seconds.
    static constexpr double kAnimationDuration = 0.25;

    static TextInput& shared();

    /// Makes `client` the first responder and shows the keyboard when it was hidden.
    /// False for a null client.
    bool becomeFirstResponder(TextInputClient* client);
    /// Hides the keyboard when `client` is the first responder; false otherwise.
    bool resignFirstResponder(TextInputClient* client);
    TextInputClient* firstResponder() const { return responder_; }
    bool isKeyboardShown() const { return responder_ != nullptr; }

    // What the keyboard types. False when nobody takes it (no first responder).
    bool insertText(const std::string& text);
    bool deleteBackward();
    bool setMarkedText(const std::string& text);
    bool unmarkText();

    void addObserver(KeyboardObserver* observer);
    /// An observer removed while a notification is going out is not called after.
    void removeObserver(KeyboardObserver* observer);
    /// Sends a notification to every observer, in the order they were added.
    void post(const KeyboardNotification& notification);

    /// The keyboard's frame on the screen while it is shown.
    static ScreenRect keyboardFrame();

    /// What the window does when the keyboard comes and goes (it starts and stops its own
    /// text input). Empty functions: nothing.
    void setPlatformHooks(std::function<void()> onShow, std::function<void()> onHide);

    /// No responder, no observer, no hooks. For tests.
    void reset();

private:
    void announce(bool showing);

    TextInputClient* responder_ = nullptr;
    std::vector<KeyboardObserver*> observers_;
    std::function<void()> onShow_;
    std::function<void()> onHide_;
};

}  // namespace host
