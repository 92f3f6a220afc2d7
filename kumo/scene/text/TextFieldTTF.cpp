/*
 * Keeps what the user typed apart from what the label displays, and turns keyboard events into
 * changes of both. Typing and most deletions end in setString, which checks the text, stores it
 * and then shows the input, its mask or the placeholder. The delegate is asked before the input
 * changes, so a refusal leaves nothing to undo. Calls written with Label:: change only the
 * display, while the field's own versions also change the stored input or its colour.
 */
#include "kumo/scene/text/TextFieldTTF.h"

#include "kumo/foundation/Director.h"
#include "kumo/foundation/Log.h"
#include "kumo/foundation/StringUtilsUnicode.h"
#include "kumo/platform/GLView.h"

#include <new>

namespace kumo {

namespace {

// U+2022 BULLET, what a secure field shows for each byte of its input.
constexpr const char* kBullet = "\xE2\x80\xA2";

void setKeyboardShown(bool shown) {
    if (GLView* glView = Director::getInstance()->getOpenGLView()) {
        glView->setIMEKeyboardState(shown);
    }
}

int characterCount(const std::string& text) {
    return static_cast<int>(StringUtils::getCharacterCountInUTF8String(text));
}

}  // namespace

// The caller gets an autoreleased field and must retain it to keep it; null means that allocation
// or initialisation failed.
TextFieldTTF* TextFieldTTF::create(const std::string& placeholder, const std::string& fontName, float fontSize) {
    auto* field = new (std::nothrow) TextFieldTTF();
    if (field != nullptr && field->initWithPlaceHolder(placeholder, fontName, fontSize)) {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

TextFieldTTF::TextFieldTTF() : Label(nullptr, TextHAlignment::LEFT, TextVAlignment::TOP, false, false) {}

TextFieldTTF::~TextFieldTTF() = default;

bool TextFieldTTF::initWithPlaceHolder(const std::string& placeholder, const std::string& fontName, float fontSize) {
    _placeHolder = placeholder;
    setSystemFontName(fontName);
    setSystemFontSize(fontSize);
    showPlaceHolder();
    return true;
}

bool TextFieldTTF::attachWithIME() {
    const bool attached = IMEDelegate::attachWithIME();
    // The keyboard follows the result, so a refused attachment does not bring it up.
    if (attached) {
        setKeyboardShown(true);
    }
    return attached;
}

bool TextFieldTTF::detachWithIME() {
    const bool detached = IMEDelegate::detachWithIME();
    if (detached) {
        setKeyboardShown(false);
    }
    return detached;
}

void TextFieldTTF::setColorSpaceHolder(const Color3B& color) {
    _colorSpaceHolder = Color4B(color.r, color.g, color.b, 255);
}

void TextFieldTTF::setColorSpaceHolder(const Color4B& color) { _colorSpaceHolder = color; }

void TextFieldTTF::setPlaceHolder(const std::string& text) {
    _placeHolder = text;
    if (_inputText.empty()) {
        showPlaceHolder();
    }
}

void TextFieldTTF::setSecureTextEntry(bool value) {
    if (_secureTextEntry != value) {
        _secureTextEntry = value;
        // Passes the member to its own setter to rebuild the display; assigning a std::string to
        // itself is harmless.
        setString(_inputText);
    }
}

// The delegate answers true to refuse, hence the negation.
bool TextFieldTTF::canAttachWithIME() { return _delegate == nullptr || !_delegate->onTextFieldAttachWithIME(this); }

bool TextFieldTTF::canDetachWithIME() { return _delegate == nullptr || !_delegate->onTextFieldDetachWithIME(this); }

// Text after the first line feed is dropped: "ab\ncd" inserts "ab" and then acts as the return
// key. The delegate is asked separately for each of the two steps.
void TextFieldTTF::insertText(const char* text, std::size_t len) {
    std::string inserted(text, len);
    const std::size_t lineFeed = inserted.find('\n');
    const bool returnKey = lineFeed != std::string::npos;
    if (returnKey) {
        inserted.resize(lineFeed);
    }
    if (!inserted.empty()) {
        // Half a character would stay in the input for good: refuse the text whole.
        if (!StringUtils::isLegalUTF8String(inserted)) {
            log("TextFieldTTF: typed text is not valid UTF-8; refused");
            return;
        }
        if (_delegate != nullptr && _delegate->onTextFieldInsertText(this, inserted.data(), inserted.size())) {
            return;  // a line feed of the same call goes with it
        }
        _charCount += characterCount(inserted);
        setString(_inputText + inserted);
    }
    if (returnKey) {
        if (_delegate != nullptr && _delegate->onTextFieldInsertText(this, "\n", 1)) {
            return;
        }
        detachWithIME();  // the return key closes the keyboard
    }
}

void TextFieldTTF::deleteBackward() {
    if (_inputText.empty()) {
        return;
    }
    // The last character: its lead byte and the continuation bytes after it.
    std::size_t deleteLength = 1;
    // Continuation bytes have the form 10xxxxxx. For "a" followed by the two bytes C3 A9, the loop
    // counts A9, stops at C3 and leaves a length of 2, so start is 1.
    for (std::size_t i = _inputText.size() - 1; i > 0 && (static_cast<unsigned char>(_inputText[i]) & 0xC0) == 0x80;
         --i) {
        ++deleteLength;
    }
    const std::size_t start = _inputText.size() - deleteLength;
    // The pointer leads into _inputText itself, so it is valid only until the input changes.
    if (_delegate != nullptr && _delegate->onTextFieldDeleteBackward(this, _inputText.data() + start, deleteLength)) {
        return;
    }
    if (start == 0) {
        _inputText.clear();
        _charCount = 0;
        showPlaceHolder();
        return;
    }
    setString(_inputText.substr(0, start));
}

void TextFieldTTF::setString(const std::string& text) {
    if (!text.empty() && !StringUtils::isLegalUTF8String(text)) {
        log("TextFieldTTF: the text is not valid UTF-8; the field keeps its text");
        return;
    }
    std::string display;
    _inputText = text;
    if (_secureTextEntry) {
        // Counts bytes, not characters: a two-byte letter shows two bullets.
        for (std::size_t i = 0; i < _inputText.size(); ++i) {
            display += kBullet;
        }
    } else {
        display = _inputText;
    }
    if (_inputText.empty()) {
        showPlaceHolder();
    } else {
        // The placeholder may have left its own colour on the label, so the input's colour is put
        // back first.
        Label::setTextColor(_colorText);
        Label::setString(display);
    }
    _charCount = characterCount(_inputText);
}

void TextFieldTTF::setTextColor(const Color4B& color) {
    _colorText = color;
    Label::setTextColor(color);
}

void TextFieldTTF::visit(Renderer* renderer, const Mat4& parentTransform, std::uint32_t parentFlags) {
    if (_delegate != nullptr && _delegate->onVisit(this, renderer, parentTransform, parentFlags)) {
        return;
    }
    Label::visit(renderer, parentTransform, parentFlags);
}

// Must not use the field's own setters: setString would store the placeholder as input, and
// setTextColor would overwrite the input's colour.
void TextFieldTTF::showPlaceHolder() {
    Label::setTextColor(_colorSpaceHolder);
    Label::setString(_placeHolder);
}

}  // namespace kumo
