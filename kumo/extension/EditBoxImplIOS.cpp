/*
 * Keeps a native text field lying over an edit box and mirrors its text in a label. initWithSize
 * makes both and has to run before the keyboard calls or visit, which use them directly. From then
 * on each visit recomputes the field's rectangle from the box's world position and copies the text
 * to the label, so moves and typing show up without any notification.
 */
#include "kumo/extension/EditBoxImplIOS.h"

#include "kumo/extension/EditBox.h"
#include "kumo/foundation/Director.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/ios/KMEditBoxImplIOS_objc.h"
#include "kumo/scene/text/Label.h"

namespace kumo::extension {

namespace {

// The field's text sits this far in from the box's left edge, in design points.
constexpr float kTextInset = 5.0f;

}  // namespace

EditBoxImplIOS::EditBoxImplIOS(EditBox* editBox) : EditBoxImpl(editBox) {}

EditBoxImplIOS::~EditBoxImplIOS() {
    if (_label != nullptr) {
        _label->removeFromParent();
        _label->release();
    }
    // The field was given a pointer to this object; clearing it first matters because release need
    // not destroy the field if someone else holds it.
    if (_systemControl != nullptr) {
        _systemControl->setEditBox(nullptr);
        _systemControl->release();
    }
}

bool EditBoxImplIOS::initWithSize(const Size& size) {
    EditBox* box = getEditBox();
    box->setContentSize(size);
    // The origin is provisional: placeNativeField moves the field over the box once there is a GL
    // view.
    _systemControl = KMEditBoxImplIOS_objc::create(CGRectMake(0, 0, size.width, size.height), this);
    _systemControl->retain();

    _label = Label::create();
    _label->retain();
    // A box 30 high gets text of size 20. The left-middle anchor below keeps it vertically
    // centred.
    _label->setSystemFontSize(size.height * 2 / 3);
    _label->setTextColor(Color4B(255, 255, 255, 255));
    _label->setAnchorPoint(Vec2(0.0f, 0.5f));
    _label->setPosition(Vec2(kTextInset, size.height / 2));
    box->addChild(_label);
    placeNativeField();
    return true;
}

const char* EditBoxImplIOS::getText() const {
    return _systemControl != nullptr ? _systemControl->textField()->text().c_str() : nullptr;
}

void EditBoxImplIOS::setText(const char* text) {
    if (_systemControl != nullptr) {
        _systemControl->textField()->setText(text != nullptr ? text : "");
    }
}

// Placed again first, since the box may have moved since the last visit.
void EditBoxImplIOS::openKeyboard() {
    placeNativeField();
    _systemControl->openKeyboard();
}

void EditBoxImplIOS::closeKeyboard() { _systemControl->closeKeyboard(); }

void EditBoxImplIOS::visit() {
    placeNativeField();
    _label->setString(getText());
}

void EditBoxImplIOS::placeNativeField() {
    GLView* glView = Director::getInstance()->getOpenGLView();
    if (glView == nullptr || _systemControl == nullptr) {
        return;
    }
    // Both corners are converted, rather than one corner plus the size, so that scaling of the box
    // or its parents reaches the field.
    EditBox* box = getEditBox();
    const Vec2 bottomLeft = box->convertToWorldSpace(Vec2::ZERO);
    const Vec2 topRight = box->convertToWorldSpace(Vec2(box->getContentSize().width, box->getContentSize().height));
    // Design points to the view's pixels (bottom-left origin), then to its points from the top.
    const Rect& viewPort = glView->getViewPortRect();
    const float pointsPerPixel = 1.0f / glView->getContentScaleFactor();
    const float left = (bottomLeft.x * glView->getScaleX() + viewPort.origin.x) * pointsPerPixel;
    const float right = (topRight.x * glView->getScaleX() + viewPort.origin.x) * pointsPerPixel;
    const float bottom = (bottomLeft.y * glView->getScaleY() + viewPort.origin.y) * pointsPerPixel;
    const float top = (topRight.y * glView->getScaleY() + viewPort.origin.y) * pointsPerPixel;
    const float viewHeight = glView->getFrameSize().height * pointsPerPixel;
    // The field's origin is its top-left with y downwards, hence the flip. With a view 480 points
    // high and a box from y 100 to 140 in points, the field goes to y 340 with height 40.
    _systemControl->setPosition(CGPointMake(left, viewHeight - top));
    _systemControl->setContentSize(CGSizeMake(right - left, top - bottom));
}

}  // namespace kumo::extension
