/*
 * Shows a string with glyph cells from a char map image, drawn by a Label child. setProperty loads
 * the map and then hands the string to setString, which updates the label, reports its size and
 * marks the fit stale for adaptRenderers. The map's settings are also kept as members, because a
 * clone is built by passing them to setProperty again.
 */
#include "kumo/ui/TextAtlas.h"

#include "kumo/scene/text/Label.h"
#include "kumo/ui/LabelFitting.h"

#include <new>

namespace kumo::ui {

TextAtlas* TextAtlas::create() {
    auto* text = new (std::nothrow) TextAtlas();
    if (text != nullptr && text->init()) {
        text->autorelease();
        return text;
    }
    delete text;
    return nullptr;
}

std::string TextAtlas::getDescription() const { return "TextAtlas"; }

void TextAtlas::initRenderer() {
    _labelAtlasRenderer = Label::create();
    _labelAtlasRenderer->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(_labelAtlasRenderer, -1, -1);
}

void TextAtlas::setProperty(const std::string& stringValue, const std::string& charMapFile, int itemWidth,
                            int itemHeight, const std::string& startCharMap) {
    _stringValue = stringValue;
    _charMapFileName = charMapFile;
    _itemWidth = itemWidth;
    _itemHeight = itemHeight;
    _startCharMap = startCharMap;
    // The code of the first cell's character: "0" gives 48 and "." gives 46, while an empty string
    // gives 0. As a signed char, a byte of 0x80 or above gives a negative number.
    const int firstCharacter = startCharMap.empty() ? 0 : static_cast<signed char>(startCharMap[0]);
    _labelAtlasRenderer->setCharMap(charMapFile, itemWidth, itemHeight, firstCharacter);
    // Comes after the char map, since the size measured in setString depends on the cells.
    setString(stringValue);
}

void TextAtlas::setString(const std::string& value) {
    _stringValue = value;
    _labelAtlasRenderer->setString(value);
    updateContentSizeWithTextureSize(_labelAtlasRenderer->getContentSize());
    _labelAtlasRendererAdaptDirty = true;
}

Node* TextAtlas::getVirtualRenderer() { return _labelAtlasRenderer; }

Size TextAtlas::getVirtualRendererSize() const { return _labelAtlasRenderer->getContentSize(); }

void TextAtlas::onSizeChanged() {
    Widget::onSizeChanged();
    // A resize alone also calls for a new fit, even when the string is unchanged.
    _labelAtlasRendererAdaptDirty = true;
}

void TextAtlas::adaptRenderers() {
    if (_labelAtlasRendererAdaptDirty) {
        fitTextRenderer(_labelAtlasRenderer, _contentSize, _ignoreSize);
        _labelAtlasRendererAdaptDirty = false;
    }
}

Widget* TextAtlas::createCloneInstance() { return TextAtlas::create(); }

void TextAtlas::copySpecialProperties(Widget* widget) {
    if (auto* model = dynamic_cast<TextAtlas*>(widget)) {
        setProperty(model->_stringValue, model->_charMapFileName, model->_itemWidth, model->_itemHeight,
                    model->_startCharMap);
    }
}

}  // namespace kumo::ui
