/*
 * Shows a string through a Label child that does the font work and layout. The text, font, area
 * and alignment setters pass their value to the label and then call labelChanged, which reports
 * the new size to Widget and marks the fit stale. adaptRenderers later lays out, scales and
 * centres the label, and keeps the resulting scale as the normal one, from which the press and
 * flip handlers start. The setters use the label without a null test, so initRenderer must have
 * run before them.
 */
#include "kumo/ui/Text.h"

#include "kumo/foundation/NumberUtils.h"

#include "kumo/platform/FileUtils.h"
#include "kumo/scene/text/Label.h"

#include <new>

namespace kumo::ui {

namespace {

constexpr int kLabelZ = -1;
constexpr int kRendererTag = -1;

}  // namespace

Text* Text::create() {
    auto* text = new (std::nothrow) Text();
    if (text != nullptr && text->init()) {
        text->autorelease();
        return text;
    }
    // Reached when allocation or init fails. Deleting null does nothing, so both failures can
    // share this path.
    delete text;
    return nullptr;
}

Text* Text::create(const std::string& textContent, const std::string& fontName, int fontSize) {
    auto* text = new (std::nothrow) Text();
    if (text != nullptr && text->init(textContent, fontName, fontSize)) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

bool Text::init() { return Widget::init(); }

bool Text::init(const std::string& textContent, const std::string& fontName, int fontSize) {
    // The base init has to succeed first, because the setters below need the label that
    // initRenderer creates.
    if (!Widget::init()) {
        return false;
    }
    setString(textContent);
    // The name settles _type, which decides where setFontSize sends the size. With a font file and
    // size 24, the label first gets the default 10 and then 24.
    setFontName(fontName);
    setFontSize(fontSize);
    return true;
}

std::string Text::getDescription() const { return "Label"; }

void Text::initRenderer() {
    _labelRenderer = Label::create();
    addProtectedChild(_labelRenderer, kLabelZ, kRendererTag);
}

void Text::labelChanged() {
    updateContentSizeWithTextureSize(_labelRenderer->getContentSize());
    // Set here as well as in onSizeChanged: a new text can change the label's size while the
    // widget's own size stays the same, and the scale must still be worked out again.
    _labelRendererAdaptDirty = true;
}

void Text::setString(const std::string& text) {
    _labelRenderer->setString(text);
    labelChanged();
}

const std::string& Text::getString() const { return _labelRenderer->getString(); }

void Text::setFontSize(int size) {
    if (_type == Type::TTF) {
        // The current config is read, changed and set back so that the font path and other
        // settings survive.
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontSize = size;
        _labelRenderer->setTTFConfig(config);
    } else {
        _labelRenderer->setSystemFontSize(static_cast<float>(size));
    }
    _fontSize = size;
    labelChanged();
}

void Text::setFontName(const std::string& name) {
    // An existing file selects TrueType. Anything else, including a path that is not found, is
    // passed on as a system font name without an error.
    if (FileUtils::getInstance()->isFileExist(name)) {
        TTFConfig config = _labelRenderer->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = _fontSize;
        _labelRenderer->setTTFConfig(config);
        _type = Type::TTF;
    } else {
        _labelRenderer->setSystemFontName(name);
        _type = Type::SYSTEM;
    }
    _fontName = name;
    labelChanged();
}

void Text::setTextAreaSize(const Size& size) {
    // With _ignoreSize off, the next adaptRenderers replaces these dimensions with the content
    // size.
    _labelRenderer->setDimensions(utils::wholeNonNegativeUnsigned(size.width), utils::wholeNonNegativeUnsigned(size.height));
    labelChanged();
}

const Size& Text::getTextAreaSize() const { return _labelRenderer->getDimensions(); }

void Text::setTextHorizontalAlignment(TextHAlignment alignment) {
    // The label takes both alignments in one call, so the other one is read back to keep it.
    _labelRenderer->setAlignment(alignment, _labelRenderer->getVerticalAlignment());
    labelChanged();
}

TextHAlignment Text::getTextHorizontalAlignment() const { return _labelRenderer->getHorizontalAlignment(); }

void Text::setTextVerticalAlignment(TextVAlignment alignment) {
    _labelRenderer->setAlignment(_labelRenderer->getHorizontalAlignment(), alignment);
    labelChanged();
}

TextVAlignment Text::getTextVerticalAlignment() const { return _labelRenderer->getVerticalAlignment(); }

Node* Text::getVirtualRenderer() { return _labelRenderer; }

Size Text::getVirtualRendererSize() const { return _labelRenderer->getContentSize(); }

void Text::setLabelScale(float scaleX, float scaleY) {
    // A flip is a negative scale on the label: every fitted or pressed scale keeps it.
    _labelRenderer->setScaleX(_flippedX ? -scaleX : scaleX);
    _labelRenderer->setScaleY(_flippedY ? -scaleY : scaleY);
}

void Text::onPressStateChangedToNormal() {
    if (_touchScaleChangeEnabled) {
        setLabelScale(_normalScaleValueX, _normalScaleValueY);
    }
}

void Text::onPressStateChangedToPressed() {
    if (_touchScaleChangeEnabled) {
        // The offset is added, not multiplied: a normal scale of 1.0 becomes 1.5, and 2.0 becomes
        // 2.5.
        setLabelScale(_normalScaleValueX + _onSelectedScaleOffset, _normalScaleValueY + _onSelectedScaleOffset);
    }
}

// setLabelScale reads the flip flags itself, so applying the normal scale again is enough to show
// the change.
void Text::updateFlippedX() { setLabelScale(_normalScaleValueX, _normalScaleValueY); }

void Text::updateFlippedY() { setLabelScale(_normalScaleValueX, _normalScaleValueY); }

void Text::onSizeChanged() {
    Widget::onSizeChanged();
    _labelRendererAdaptDirty = true;
}

void Text::adaptRenderers() {
    if (!_labelRendererAdaptDirty) {
        return;
    }
    _labelRendererAdaptDirty = false;
    if (_ignoreSize) {
        _normalScaleValueX = 1.0f;
        _normalScaleValueY = 1.0f;
        setLabelScale(1.0f, 1.0f);
    } else {
        // The label is laid out in the widget's box first and measured afterwards; the scale makes
        // up what is left. A 200 x 50 widget whose label measures 200 x 40 gets scales 1.0 and
        // 1.25.
        _labelRenderer->setDimensions(utils::wholeNonNegativeUnsigned(_contentSize.width), utils::wholeNonNegativeUnsigned(_contentSize.height));
        const Size labelSize = _labelRenderer->getContentSize();
        // An empty label would make the divisions below divide by zero.
        if (labelSize.width <= 0.0f || labelSize.height <= 0.0f) {
            setLabelScale(1.0f, 1.0f);
            return;
        }
        _normalScaleValueX = _contentSize.width / labelSize.width;
        _normalScaleValueY = _contentSize.height / labelSize.height;
        setLabelScale(_normalScaleValueX, _normalScaleValueY);
    }
    _labelRenderer->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
}

Widget* Text::createCloneInstance() { return Text::create(); }

void Text::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<Text*>(widget);
    if (model == nullptr) {
        return;
    }
    // Goes through the setters, not the fields, so that the clone's own label is updated too.
    setFontName(model->_fontName);
    setFontSize(model->_fontSize);
    setString(model->getString());
    _touchScaleChangeEnabled = model->_touchScaleChangeEnabled;
    setTextHorizontalAlignment(model->getTextHorizontalAlignment());
    setTextVerticalAlignment(model->getTextVerticalAlignment());
    setTextAreaSize(model->getTextAreaSize());
}

}  // namespace kumo::ui
