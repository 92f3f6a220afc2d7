/*
 * Holds typed text to a limit counted in characters and, for passwords, shows style characters in
 * place of the input. Text goes from insertText, which cuts it, to TextFieldTTF, and the mask is
 * then rebuilt from the whole input. From onEnter on, the label is its own delegate, and those
 * callbacks note keyboard events as flags for another object to read.
 */
#include "kumo/ui/UIKMTextField.h"

#include "kumo/foundation/StringUtilsUnicode.h"

#include <new>

namespace kumo::ui {

namespace {

std::size_t characters(const std::string& text) { return StringUtils::getCharacterCountInUTF8String(text); }

}  // namespace

UIKMTextField* UIKMTextField::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    auto* field = new (std::nothrow) UIKMTextField();
    if (field != nullptr && field->initWithPlaceHolder("", fontName, fontSize)) {
        field->autorelease();
        if (!placeholder.empty()) {
            field->setPlaceHolder(placeholder);
        }
        return field;
    }
    delete field;
    return nullptr;
}

void UIKMTextField::onEnter() {
    TextFieldTTF::onEnter();
    setDelegate(this);
}

void UIKMTextField::insertText(const char* text, std::size_t len) {
    std::string typed(text, len);
    // The return key is handled after the text before it, whatever the limit left of that.
    const std::size_t lineFeed = typed.find('\n');
    const bool returnKey = lineFeed != std::string::npos;
    if (returnKey) {
        // "ab\ncd" becomes "ab" here and the return key follows by itself; "cd" is dropped.
        typed.resize(lineFeed);
    }
    if (!typed.empty() && _maxLengthEnabled) {
        const std::size_t current = characters(getString());
        const std::size_t limit = _maxLength > 0 ? static_cast<std::size_t>(_maxLength) : 0;
        if (current >= limit) {
            if (_passwordEnabled) {
                setPasswordText(getString());
            }
            typed.clear();
        } else if (current + characters(typed) > limit) {
            // With a limit of 5 and 3 characters present, a typed "abcd" is cut to "ab".
            typed = StringUtils::getUTF8Prefix(typed, limit - current);
        }
    }
    if (!typed.empty()) {
        TextFieldTTF::insertText(typed.data(), typed.size());
    }
    if (returnKey) {
        // Sent alone, since onTextFieldInsertText lets a line feed past the limit just when it is
        // the whole text.
        TextFieldTTF::insertText("\n", 1);
    }
    if (_passwordEnabled && getCharCount() > 0) {
        setPasswordText(getString());
    }
}

void UIKMTextField::deleteBackward() {
    TextFieldTTF::deleteBackward();
    // An empty input gets no mask, as setPasswordText would put an empty string over what the base
    // class left showing.
    if (getCharCount() > 0 && _passwordEnabled) {
        setPasswordText(getString());
    }
}

void UIKMTextField::setPasswordStyleText(const std::string& styleText) {
    // The size is in bytes, so a character that takes several in UTF-8 is refused too, and the old
    // style stays.
    if (styleText.size() != 1) {
        return;
    }
    const auto character = static_cast<unsigned char>(styleText[0]);
    if (character < 33 || character > 126) {
        return;
    }
    _passwordStyleText = styleText;
}

void UIKMTextField::setPasswordText(const std::string& text) {
    std::size_t count = characters(text);
    if (_maxLengthEnabled && _maxLength >= 0 && count > static_cast<std::size_t>(_maxLength)) {
        count = static_cast<std::size_t>(_maxLength);
    }
    std::string shown;
    for (std::size_t i = 0; i < count; ++i) {
        shown += _passwordStyleText;
    }
    // Named through Label so that no setString override runs and the style characters do not
    // become the input.
    Label::setString(shown);
}

bool UIKMTextField::onTextFieldAttachWithIME(TextFieldTTF* /*sender*/) {
    _attachWithIME = true;
    return false;
}

bool UIKMTextField::onTextFieldDetachWithIME(TextFieldTTF* /*sender*/) {
    _detachWithIME = true;
    return false;
}

bool UIKMTextField::onTextFieldInsertText(TextFieldTTF* /*sender*/, const char* text, std::size_t len) {
    if (len == 1 && text[0] == '\n') {
        return false;
    }
    _insertText = true;
    return _maxLengthEnabled && getCharCount() >= _maxLength;
}

bool UIKMTextField::onTextFieldDeleteBackward(TextFieldTTF* /*sender*/, const char* /*delText*/, std::size_t /*len*/) {
    _deleteBackward = true;
    return false;
}

}  // namespace kumo::ui
