/*
 * Shows a string in a bitmap font through a Label child. The string and the font file may arrive
 * in either order: setString always stores the string but touches the label only once a font is
 * loaded, and setFntFile then applies the stored string. Each applied string updates the content
 * size and marks the fit stale for adaptRenderers.
 */
#include "kumo/ui/TextBMFont.h"

#include "kumo/scene/text/Label.h"
#include "kumo/ui/LabelFitting.h"

#include <new>

namespace kumo::ui {

TextBMFont* TextBMFont::create() {
    auto* text = new (std::nothrow) TextBMFont();
    if (text != nullptr && text->init()) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

std::string TextBMFont::getDescription() const { return "TextBMFont"; }

void TextBMFont::initRenderer() {
    _labelBMFontRenderer = Label::create();
    addProtectedChild(_labelBMFontRenderer, -1, -1);
}

void TextBMFont::setFntFile(const std::string& fileName) {
    if (fileName.empty()) {
        return;
    }
    _fntFileName = fileName;
    _labelBMFontRenderer->setBMFontFilePath(fileName, Vec2::ZERO);
    // Must be set before the setString call below, which would otherwise return before reaching
    // the label.
    _fntFileHasInit = true;
    setString(_stringValue);
}

void TextBMFont::setString(const std::string& value) {
    _stringValue = value;
    // Without a font there is nothing to measure, so the content size also stays as it was.
    if (!_fntFileHasInit) {
        return;
    }
    _labelBMFontRenderer->setString(value);
    updateContentSizeWithTextureSize(_labelBMFontRenderer->getContentSize());
    _labelBMFontRendererAdaptDirty = true;
}

Node* TextBMFont::getVirtualRenderer() { return _labelBMFontRenderer; }

Size TextBMFont::getVirtualRendererSize() const { return _labelBMFontRenderer->getContentSize(); }

void TextBMFont::onSizeChanged() {
    Widget::onSizeChanged();
    _labelBMFontRendererAdaptDirty = true;
}

void TextBMFont::adaptRenderers() {
    if (_labelBMFontRendererAdaptDirty) {
        fitTextRenderer(_labelBMFontRenderer, _contentSize, _ignoreSize);
        _labelBMFontRendererAdaptDirty = false;
    }
}

Widget* TextBMFont::createCloneInstance() { return TextBMFont::create(); }

void TextBMFont::copySpecialProperties(Widget* widget) {
    if (auto* model = dynamic_cast<TextBMFont*>(widget)) {
        // If the model has no font yet, this call is ignored and the clone just stores the string,
        // waiting for a font as the model does.
        setFntFile(model->_fntFileName);
        setString(model->_stringValue);
    }
}

}  // namespace kumo::ui
