/*
 * Routes typed text to one first responder and tells observers when the keyboard comes and goes.
 * The responder pointer is the whole keyboard state: the keyboard counts as shown while it is set.
 * Gaining the first responder or losing it runs the platform hook and then posts a Will and a Did
 * notification. Clients and observers are held as plain pointers, so they must resign or be
 * removed before they are destroyed.
 */
#include "kumo/platform/host/TextInput.h"

#include "kumo/platform/host/Screen.h"

#include <algorithm>
#include <cmath>

namespace host {

namespace {

// A phone keyboard in portrait is 216 points high on a 320-point-wide screen.
constexpr double kKeyboardHeightPerWidth = 216.0 / 320.0;

}  // namespace

TextInput& TextInput::shared() {
    // Never destroyed: views and display links may still talk to it while the process ends.
    static TextInput* input = new TextInput();
    return *input;
}

bool TextInput::becomeFirstResponder(TextInputClient* client) {
    if (client == nullptr) {
        return false;
    }
    // Read before the responder changes, since that pointer is what the answer depends on. When
    // focus moves from one client to another, the keyboard stays up and neither hook nor
    // notification follows.
    const bool wasShown = isKeyboardShown();
    responder_ = client;
    if (!wasShown) {
        if (onShow_) {
            onShow_();
        }
        announce(true);
    }
    return true;
}

bool TextInput::resignFirstResponder(TextInputClient* client) {
    // A client that has already lost the focus to another can't hide the other's keyboard.
    if (client == nullptr || client != responder_) {
        return false;
    }
    responder_ = nullptr;
    if (onHide_) {
        onHide_();
    }
    announce(false);
    return true;
}

bool TextInput::insertText(const std::string& text) {
    if (responder_ == nullptr) {
        return false;
    }
    responder_->insertText(text);
    return true;
}

bool TextInput::deleteBackward() {
    if (responder_ == nullptr) {
        return false;
    }
    responder_->deleteBackward();
    return true;
}

bool TextInput::setMarkedText(const std::string& text) {
    if (responder_ == nullptr) {
        return false;
    }
    responder_->setMarkedText(text);
    return true;
}

bool TextInput::unmarkText() {
    if (responder_ == nullptr) {
        return false;
    }
    responder_->unmarkText();
    return true;
}

void TextInput::addObserver(KeyboardObserver* observer) {
    if (observer != nullptr && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void TextInput::removeObserver(KeyboardObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void TextInput::post(const KeyboardNotification& notification) {
    // Observers may come and go from inside their callback.
    const std::vector<KeyboardObserver*> snapshot = observers_;
    for (KeyboardObserver* observer : snapshot) {
        // Looked up again in the live list, because an earlier callback may have removed this
        // observer and its pointer may be dangling. One added during the round waits for the next
        // notification.
        if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) {
            observer->keyboardNotification(notification);
        }
    }
}

ScreenRect TextInput::keyboardFrame() {
    const Screen& screen = Screen::main();
    // Rounded to whole points: a width of 375 gives 253.125, so 253, and on a screen 667 high the
    // frame starts at y = 414.
    const double height = std::round(screen.width() * kKeyboardHeightPerWidth);
    return {0, screen.height() - height, screen.width(), height};
}

void TextInput::setPlatformHooks(std::function<void()> onShow, std::function<void()> onHide) {
    onShow_ = std::move(onShow);
    onHide_ = std::move(onHide);
}

void TextInput::reset() {
    // Dropped without a hide notification or hook.
    responder_ = nullptr;
    observers_.clear();
    onShow_ = nullptr;
    onHide_ = nullptr;
}

void TextInput::announce(bool showing) {
    const ScreenRect shown = keyboardFrame();
    ScreenRect hidden = shown;
    // Same size, moved down by its own height, so showing slides up from here and hiding slides
    // back.
    hidden.y = Screen::main().height();  // just below the screen
    KeyboardNotification notification;
    notification.duration = kAnimationDuration;
    notification.begin = showing ? hidden : shown;
    notification.end = showing ? shown : hidden;
    notification.name = showing ? KeyboardNotification::Name::WillShow : KeyboardNotification::Name::WillHide;
    post(notification);
    // Sent right after the Will notification, with the same frames; nothing waits for the duration
    // to pass.
    notification.name = showing ? KeyboardNotification::Name::DidShow : KeyboardNotification::Name::DidHide;
    post(notification);
}

}  // namespace host
