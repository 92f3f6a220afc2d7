/*
 * Builds a checkbox out of five stacked sprites and switches their visibility as the press state
 * and the selection change. The loaders pass through loadImage, which records the file name and
 * type for cloning and marks the image for fitting; adaptRenderers later scales and centres only
 * the marked images. A completed tap arrives at releaseUpEvent, which flips the selection first
 * and then calls the listener. The sprites must exist before a state or image is set, so
 * Widget::init has to succeed first.
 */
#include "kumo/ui/CheckBox.h"

#include "kumo/scene/sprites/Sprite.h"

#include <new>

namespace kumo::ui {

CheckBox::CheckBox() { setTouchEnabled(true); }

// Returns an autoreleased box, so a caller that keeps it outside the scene tree must retain it. A
// failed allocation or init yields null; deleting a null pointer is harmless.
CheckBox* CheckBox::create() {
    auto* box = new (std::nothrow) CheckBox();
    if (box != nullptr && box->init()) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

CheckBox* CheckBox::create(const std::string& backGround, const std::string& backGroundSelected,
                           const std::string& cross, const std::string& backGroundDisabled,
                           const std::string& frontCrossDisabled, TextureResType texType) {
    auto* box = new (std::nothrow) CheckBox();
    if (box != nullptr &&
        box->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType)) {
        box->autorelease();
        return box;
    }
    delete box;
    return nullptr;
}

bool CheckBox::init() {
    if (!Widget::init()) {
        return false;
    }
    // The member starts as true, so this call is not stopped by the equality check in
    // setSelectedState and really hides the cross. It dereferences the cross sprite, which must
    // exist by now.
    setSelectedState(false);
    return true;
}

bool CheckBox::init(const std::string& backGround, const std::string& backGroundSelected, const std::string& cross,
                    const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                    TextureResType texType) {
    // The qualified call runs this class's init even when a subclass overrides it, and leaves the
    // box unselected before the images load.
    if (!CheckBox::init()) {
        return false;
    }
    loadTextures(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    return true;
}

std::string CheckBox::getDescription() const { return "CheckBox"; }

void CheckBox::initRenderer() {
    for (Sprite*& image : _images) {
        image = Sprite::create();
        addProtectedChild(image, -1, -1);
    }
}

// Images

void CheckBox::loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                            const std::string& cross, const std::string& backGroundDisabled,
                            const std::string& frontCrossDisabled, TextureResType texType) {
    loadTextureBackGround(backGround, texType);
    loadTextureBackGroundSelected(backGroundSelected, texType);
    loadTextureFrontCross(cross, texType);
    loadTextureBackGroundDisabled(backGroundDisabled, texType);
    loadTextureFrontCrossDisabled(frontCrossDisabled, texType);
}

// Common path of the five loaders. The name and type are kept because copySpecialProperties
// reloads a clone's images from them. A type other than LOCAL or PLIST is recorded but changes no
// sprite.
void CheckBox::loadImage(Image image, const std::string& name, TextureResType texType) {
    if (name.empty()) {
        return;
    }
    _fileNames[image] = name;
    _texTypes[image] = texType;
    if (texType == TextureResType::LOCAL) {
        _images[image]->setTexture(name);
    } else if (texType == TextureResType::PLIST) {
        _images[image]->setSpriteFrame(name);
    }
    updateFlippedX();
    updateFlippedY();
    // A new image may have another size, so its old scale no longer fits; adaptRenderers works it
    // out again.
    _adaptDirty[image] = true;
}

void CheckBox::loadTextureBackGround(const std::string& name, TextureResType texType) {
    loadImage(kBackGround, name, texType);
    // Repeats the empty-name test of loadImage, because that method returns nothing to tell
    // whether it loaded. Without it, an ignored name would still trigger a size update.
    if (!name.empty()) {
        updateContentSizeWithTextureSize(_images[kBackGround]->getContentSize());
    }
}

void CheckBox::loadTextureBackGroundSelected(const std::string& name, TextureResType texType) {
    loadImage(kBackGroundSelected, name, texType);
}

void CheckBox::loadTextureFrontCross(const std::string& name, TextureResType texType) {
    loadImage(kFrontCross, name, texType);
}

void CheckBox::loadTextureBackGroundDisabled(const std::string& name, TextureResType texType) {
    loadImage(kBackGroundDisabled, name, texType);
}

void CheckBox::loadTextureFrontCrossDisabled(const std::string& name, TextureResType texType) {
    loadImage(kFrontCrossDisabled, name, texType);
}

// State

void CheckBox::setSelectedState(bool selected) {
    if (selected == _isSelected) {
        return;
    }
    _isSelected = selected;
    // Touches the plain cross only; the disabled cross is set by the press-state handlers.
    _images[kFrontCross]->setVisible(_isSelected);
}

void CheckBox::showImages(bool backGround, bool backGroundSelected, bool backGroundDisabled, bool frontCrossDisabled) {
    _images[kBackGround]->setVisible(backGround);
    _images[kBackGroundSelected]->setVisible(backGroundSelected);
    _images[kBackGroundDisabled]->setVisible(backGroundDisabled);
    _images[kFrontCrossDisabled]->setVisible(frontCrossDisabled);
}

void CheckBox::onPressStateChangedToNormal() {
    showImages(true, false, false, false);
    // The disabled look hid the cross; an enabled box shows its selection again.
    _images[kFrontCross]->setVisible(_isSelected);
}

void CheckBox::onPressStateChangedToPressed() {
    // The pressed background replaces the normal one, while the cross still shows the old
    // selection: the toggle happens in releaseUpEvent.
    showImages(false, true, false, false);
    _images[kFrontCross]->setVisible(_isSelected);
}

void CheckBox::onPressStateChangedToDisabled() {
    const bool crossDisabledShown = _isSelected || _images[kFrontCrossDisabled]->isVisible();
    showImages(false, false, true, crossDisabledShown);
    // The disabled look has a cross of its own. Only visibility changes here, _isSelected stays,
    // so onPressStateChangedToNormal can bring the cross back.
    _images[kFrontCross]->setVisible(false);
}

// Toggles after the base class has handled the release. The state changes before the event goes
// out, so a listener that calls getSelectedState sees the new value: an unselected box reports
// SELECTED and already returns true.
void CheckBox::releaseUpEvent() {
    Widget::releaseUpEvent();
    if (_isSelected) {
        setSelectedState(false);
        unSelectedEvent();
    } else {
        setSelectedState(true);
        selectedEvent();
    }
}

void CheckBox::selectedEvent() {
    if (_checkBoxEventCallback) {
        // Calls a copy, so a listener that replaces or clears _checkBoxEventCallback does not
        // destroy the function while it is running.
        const CheckBoxCallback callback = _checkBoxEventCallback;
        callback(this, EventType::SELECTED);
    }
}

void CheckBox::unSelectedEvent() {
    if (_checkBoxEventCallback) {
        const CheckBoxCallback callback = _checkBoxEventCallback;
        callback(this, EventType::UNSELECTED);
    }
}

// Fitting

void CheckBox::updateFlippedX() {
    for (Sprite* image : _images) {
        image->setFlippedX(_flippedX);
    }
}

void CheckBox::updateFlippedY() {
    for (Sprite* image : _images) {
        image->setFlippedY(_flippedY);
    }
}

// The background stands for the whole box: its content size is the natural size, whatever the
// other four images measure.
Node* CheckBox::getVirtualRenderer() { return _images[kBackGround]; }

Size CheckBox::getVirtualRendererSize() const { return _images[kBackGround]->getContentSize(); }

void CheckBox::onSizeChanged() {
    Widget::onSizeChanged();
    // Each scale and position derives from the content size, so a resize makes all five stale, not
    // just the background.
    _adaptDirty.fill(true);
}

void CheckBox::adaptRenderers() {
    for (std::size_t i = 0; i < _images.size(); ++i) {
        if (!_adaptDirty[i]) {
            continue;
        }
        // Cleared before the size test, so an image without an area is not tried again until it is
        // reloaded or the box is resized.
        _adaptDirty[i] = false;
        Sprite* image = _images[i];
        if (_ignoreSize) {
            image->setScale(1.0f);
        } else {
            const Size size = image->getContentSize();
            if (size.width <= 0.0f || size.height <= 0.0f) {
                image->setScale(1.0f);
                continue;
            }
            // Each axis is scaled on its own and the aspect ratio may change: a 30x30 image in a
            // 60x30 box gets scales 2 and 1 and is centred at (30, 15). The test above keeps the
            // divisors positive.
            image->setScaleX(_contentSize.width / size.width);
            image->setScaleY(_contentSize.height / size.height);
        }
        image->setPosition(Vec2(_contentSize.width * 0.5f, _contentSize.height * 0.5f));
    }
}

Widget* CheckBox::createCloneInstance() { return CheckBox::create(); }

void CheckBox::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<CheckBox*>(widget);
    if (model == nullptr) {
        return;
    }
    // Images the model never loaded have empty names, which the loaders ignore, so the clone keeps
    // its blank sprites there.
    loadTextureBackGround(model->_fileNames[kBackGround], model->_texTypes[kBackGround]);
    loadTextureBackGroundSelected(model->_fileNames[kBackGroundSelected], model->_texTypes[kBackGroundSelected]);
    loadTextureFrontCross(model->_fileNames[kFrontCross], model->_texTypes[kFrontCross]);
    loadTextureBackGroundDisabled(model->_fileNames[kBackGroundDisabled], model->_texTypes[kBackGroundDisabled]);
    loadTextureFrontCrossDisabled(model->_fileNames[kFrontCrossDisabled], model->_texTypes[kFrontCrossDisabled]);
    setSelectedState(model->_isSelected);
    _checkBoxEventCallback = model->_checkBoxEventCallback;
}

}  // namespace kumo::ui
