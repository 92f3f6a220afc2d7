/*
 * Provides a text input widget around a UIKMTextField child, which holds the string and talks to
 * the input method. A touch on the field attaches the input method and a miss detaches it. The
 * child records attach, detach, insert and delete as flags; update polls them each frame, clears
 * them and passes them to the listener as events. Changes to text or font go through
 * rendererChanged, which reports the new size and marks the layout stale for adaptRenderers.
 */
#include "kumo/ui/TextField.h"

#include "kumo/foundation/StringUtilsUnicode.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/ui/KeepAlive.h"
#include "kumo/ui/UIKMTextField.h"

#include <algorithm>
#include <new>

namespace kumo::ui {

namespace {

constexpr const char* kPlaceHolder = "input words here";
constexpr float kRendererFontSize = 20.0f;

// Drops the fraction, so 120.7 becomes 120. Negative values and NaN give 0, because converting
// them to unsigned is undefined.
unsigned int toDimension(float value) { return value > 0.0f ? static_cast<unsigned int>(value) : 0u; }

}  // namespace

TextField* TextField::create() {
    auto* field = new (std::nothrow) TextField();
    if (field != nullptr && field->init()) {
        field->autorelease();
        return field;
    }
    delete field;
    return nullptr;
}

bool TextField::init() {
    if (!Widget::init()) {
        return false;
    }
    setTouchEnabled(true);
    return true;
}

std::string TextField::getDescription() const { return "TextField"; }

void TextField::initRenderer() {
    _textFieldRenderer = UIKMTextField::create(kPlaceHolder, _fontName, kRendererFontSize);
    addProtectedChild(_textFieldRenderer, -1, -1);
}

void TextField::onEnter() {
    Widget::onEnter();
    // Events reach the listener only through update, so without this call none would be sent.
    scheduleUpdate();
}

void TextField::rendererChanged() {
    _textFieldRendererAdaptDirty = true;
    updateContentSizeWithTextureSize(_textFieldRenderer->getContentSize());
}

// Text and font

void TextField::setPlaceHolder(const std::string& value) {
    _textFieldRenderer->setPlaceHolder(value);
    rendererChanged();
}

const std::string& TextField::getPlaceHolder() const { return _textFieldRenderer->getPlaceHolder(); }

void TextField::setFontName(const std::string& name) {
    if (FileUtils::getInstance()->isFileExist(name)) {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontFilePath = name;
        // The config takes the stored _fontSize, so a size set earlier carries over to the new
        // font file.
        config.fontSize = _fontSize;
        _textFieldRenderer->setTTFConfig(config);
        _fontType = Text::Type::TTF;
    } else {
        _textFieldRenderer->setSystemFontName(name);
        _fontType = Text::Type::SYSTEM;
    }
    _fontName = name;
    rendererChanged();
}

void TextField::setFontSize(int size) {
    if (_fontType == Text::Type::TTF) {
        TTFConfig config = _textFieldRenderer->getTTFConfig();
        config.fontSize = size;
        _textFieldRenderer->setTTFConfig(config);
    } else {
        _textFieldRenderer->setSystemFontSize(static_cast<float>(size));
    }
    _fontSize = size;
    rendererChanged();
}

void TextField::setTouchSize(const Size& size) {
    // Only stored here; hitTest uses it when _useTouchArea is on.
    _touchWidth = size.width;
    _touchHeight = size.height;
}

void TextField::setText(const std::string& text) {
    // A copy is needed: setMaxLength and setPasswordStyleText pass in the renderer's own string,
    // which the password branch empties before inserting the text again.
    std::string value = text;
    if (_textFieldRenderer->isMaxLengthEnabled()) {
        // A negative limit counts as 0; cast to size_t as it is, it would become a huge number.
        const int maxLength = std::max(_textFieldRenderer->getMaxLength(), 0);
        // The current text is counted too, yet a value that fits alone stays whole. With a limit
        // of 5 and "defg" in the field, "abc" gives 3 + 4 = 7, but its five-character prefix is
        // still "abc"; "abcdefg" becomes "abcde".
        const std::size_t count = StringUtils::getCharacterCountInUTF8String(value) +
                                  StringUtils::getCharacterCountInUTF8String(_textFieldRenderer->getString());
        // Cut after whole characters, whatever their length in bytes.
        if (count > static_cast<std::size_t>(maxLength)) {
            value = StringUtils::getUTF8Prefix(value, static_cast<std::size_t>(maxLength));
        }
    }
    if (_textFieldRenderer->isPasswordEnabled()) {
        _textFieldRenderer->setPasswordText(value);
        // The old text is cleared first so that insertText starts from an empty field. The
        // qualified name calls the TextFieldTTF version directly, past any override.
        _textFieldRenderer->TextFieldTTF::setString("");
        _textFieldRenderer->insertText(value.data(), value.size());
    } else {
        _textFieldRenderer->TextFieldTTF::setString(value);
    }
    rendererChanged();
}

const std::string& TextField::getStringValue() const { return _textFieldRenderer->getString(); }

void TextField::setMaxLengthEnabled(bool enabled) { _textFieldRenderer->setMaxLengthEnabled(enabled); }

bool TextField::isMaxLengthEnabled() const { return _textFieldRenderer->isMaxLengthEnabled(); }

void TextField::setMaxLength(int length) {
    _textFieldRenderer->setMaxLength(length);
    // Sets the text again so that a new, lower limit also cuts what is already there: with the
    // limit enabled, "abcdefg" under 5 becomes "abcde".
    setText(_textFieldRenderer->getString());
}

int TextField::getMaxLength() const { return _textFieldRenderer->getMaxLength(); }

void TextField::setPasswordEnabled(bool enabled) { _textFieldRenderer->setPasswordEnabled(enabled); }

bool TextField::isPasswordEnabled() const { return _textFieldRenderer->isPasswordEnabled(); }

void TextField::setPasswordStyleText(const char* styleText) {
    // Null becomes an empty style, since a std::string must not be built from a null pointer.
    const std::string style = styleText != nullptr ? styleText : "";
    _textFieldRenderer->setPasswordStyleText(style);
    _passwordStyleText = style;
    // Sets the text again so that a password field passes through the password branch with the new
    // style.
    setText(_textFieldRenderer->getString());
}

void TextField::didNotSelectSelf() { _textFieldRenderer->detachWithIME(); }

// Touches

bool TextField::hitTest(const Vec2& worldPoint) {
    if (!_useTouchArea) {
        return Widget::hitTest(worldPoint);
    }
    const Vec2 point = convertToNodeSpace(worldPoint);
    const Rect area(-_touchWidth * _anchorPoint.x, -_touchHeight * _anchorPoint.y, _touchWidth, _touchHeight);
    return area.containsPoint(point);
}

bool TextField::onTouchBegan(Touch* touch, Event* event) {
    // Listeners run by the base call may release the field, and its members are still used
    // afterwards.
    const KeepAlive keepAlive(this);
    const bool claimed = Widget::onTouchBegan(touch, event);
    // Read after the base call, which handles the touch first. The input method follows the hit,
    // not the returned claim.
    if (_hitted) {
        _textFieldRenderer->attachWithIME();
    } else {
        didNotSelectSelf();
    }
    return claimed;
}

// Events

void TextField::update(float /*dt*/) {
    // A listener may release the field during one event while later flags are still to be read.
    const KeepAlive keepAlive(this);
    if (_textFieldRenderer->getAttachWithIME()) {
        // Each flag is cleared before its event is sent, so that a change the listener causes is
        // kept for a later check and not wiped out. A flag holds no count: several inserts between
        // two updates give one event.
        _textFieldRenderer->setAttachWithIME(false);
        sendEvent(EventType::ATTACH_WITH_IME);
    }
    if (_textFieldRenderer->getDetachWithIME()) {
        _textFieldRenderer->setDetachWithIME(false);
        sendEvent(EventType::DETACH_WITH_IME);
    }
    if (_textFieldRenderer->getInsertText()) {
        _textFieldRenderer->setInsertText(false);
        // The size is updated before the event, so the listener sees the field with its new
        // content size.
        rendererChanged();
        sendEvent(EventType::INSERT_TEXT);
    }
    if (_textFieldRenderer->getDeleteBackward()) {
        _textFieldRenderer->setDeleteBackward(false);
        rendererChanged();
        sendEvent(EventType::DELETE_BACKWARD);
    }
}

void TextField::sendEvent(EventType type) {
    if (_eventCallback) {
        // The listener may replace _eventCallback while it runs; the copy keeps the function being
        // executed alive.
        const TextFieldCallback callback = _eventCallback;
        callback(this, type);
    }
}

// Fitting

Node* TextField::getVirtualRenderer() { return _textFieldRenderer; }

Size TextField::getVirtualRendererSize() const { return _textFieldRenderer->getContentSize(); }

void TextField::onSizeChanged() {
    Widget::onSizeChanged();
    _textFieldRendererAdaptDirty = true;
}

void TextField::adaptRenderers() {
    if (!_textFieldRendererAdaptDirty) {
        return;
    }
    _textFieldRendererAdaptDirty = false;
    if (!_ignoreSize) {
        // The size only sets the box the text is laid out in; the renderer is not scaled.
        _textFieldRenderer->setDimensions(toDimension(_contentSize.width), toDimension(_contentSize.height));
    }
    _textFieldRenderer->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
}

// Clone

Widget* TextField::createCloneInstance() { return TextField::create(); }

void TextField::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TextField*>(widget);
    if (model == nullptr) {
        return;
    }
    UIKMTextField* source = model->_textFieldRenderer;
    setText(source->getString());
    setPlaceHolder(source->getPlaceHolder());
    rendererChanged();
    // The size goes first because setFontName builds a TrueType config from the stored _fontSize.
    setFontSize(model->_fontSize);
    setFontName(model->_fontName);
    _textFieldRenderer->setMaxLengthEnabled(source->isMaxLengthEnabled());
    _textFieldRenderer->setMaxLength(source->getMaxLength());
    // The text was copied before the limit was known, so it is set again to be cut by it.
    setText(_textFieldRenderer->getString());
    _textFieldRenderer->setPasswordEnabled(source->isPasswordEnabled());
    // Comes after password mode is switched on, because the setText inside it then takes the
    // password branch.
    setPasswordStyleText(model->_passwordStyleText.c_str());
    // The flags are copied last, since setting the text above may have changed them. Events still
    // pending on the model are then sent by the clone as well.
    _textFieldRenderer->setAttachWithIME(source->getAttachWithIME());
    _textFieldRenderer->setDetachWithIME(source->getDetachWithIME());
    _textFieldRenderer->setInsertText(source->getInsertText());
    _textFieldRenderer->setDeleteBackward(source->getDeleteBackward());
    // The clone shares the listener, which can tell the two apart by the sender it is given.
    _eventCallback = model->_eventCallback;
}

}  // namespace kumo::ui
