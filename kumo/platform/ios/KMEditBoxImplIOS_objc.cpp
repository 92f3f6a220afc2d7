/*
 * Puts a native text field over the GL view and passes its editing events on to an edit box. The
 * field reports to this object as its delegate and through an editing-changed action; each report
 * goes first to the edit box's C++ delegate, if it has one, and then to its script handler.
 * Opening the keyboard adds the field to the GL view, and closing it takes the field out again.
 * The edit box is a plain pointer that is checked for null before use, while the text field is
 * held by a retain count.
 */
#include "kumo/platform/ios/KMEditBoxImplIOS_objc.h"

#include "kumo/extension/EditBox.h"
#include "kumo/extension/EditBoxDelegate.h"
#include "kumo/extension/EditBoxImpl.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/Scheduler.h"
#include "kumo/foundation/StringUtilsUnicode.h"
#include "kumo/platform/GLView.h"
#include "kumo/platform/ios/KMEAGLView.h"
#include "kumo/scene/nodes/ScriptSupport.h"

#include <cstring>

namespace {

// The EAGL view of the director's GL view, or null.
KMEAGLView* eaglView() {
    // Looked up afresh on each call instead of being stored, so callers must handle null when
    // there is no GL view or it is of another type.
    kumo::GLView* glView = kumo::Director::getInstance()->getOpenGLView();
    return glView != nullptr ? dynamic_cast<KMEAGLView*>(glView->getEAGLView()) : nullptr;
}

}  // namespace

// The result is autoreleased: a caller that wants to keep it must retain it.
KMEditBoxImplIOS_objc* KMEditBoxImplIOS_objc::create(const CGRect& frame, kumo::extension::EditBoxImpl* editBox) {
    auto* view = new KMEditBoxImplIOS_objc();
    view->initWithFrame(frame, editBox);
    view->autorelease();
    return view;
}

bool KMEditBoxImplIOS_objc::initWithFrame(const CGRect& frame, kumo::extension::EditBoxImpl* editBox) {
    editState_ = false;
    setTextField(KMCustomUITextField::textFieldWithFrame(frame));
    textField_->setTextColor(0xFFFFFFFF);
    // The font takes two thirds of the field's height, so a field 30 high gets size 20. It is set
    // only here; setContentSize does not change it.
    textField_->setFontSize(frame.size.height * 2 / 3);
    textField_->setVerticallyCentred(true);
    textField_->setDelegate(this);
    textField_->setHidden(true);
    // The action captures this object without retaining it, which is why the destructor has to
    // clear it.
    textField_->setEditingChangedAction([this] { textChanged(); });
    editBox_ = editBox;
    return true;
}

KMEditBoxImplIOS_objc::~KMEditBoxImplIOS_objc() {
    if (textField_ != nullptr) {
        // Editing is ended while the delegate is still set. The delegate and the action are
        // cleared before the release because the field may outlive this object if something else
        // retains it, and both would then point at freed memory.
        textField_->resignFirstResponder();
        textField_->removeFromSuperview();
        textField_->setDelegate(nullptr);
        textField_->setEditingChangedAction(nullptr);
        textField_->release();
    }
}

void KMEditBoxImplIOS_objc::setTextField(KMCustomUITextField* textField) {
    if (textField != nullptr) {
        // Retaining the new field before releasing the old one keeps the field alive when both are
        // the same object.
        textField->retain();
    }
    if (textField_ != nullptr) {
        textField_->release();
    }
    textField_ = textField;
}

void KMEditBoxImplIOS_objc::setPosition(CGPoint position) {
    CGRect frame = textField_->frame();
    frame.origin = position;
    textField_->setFrame(frame);
}

void KMEditBoxImplIOS_objc::setContentSize(CGSize size) {
    CGRect frame = textField_->frame();
    frame.size = size;
    textField_->setFrame(frame);
}

void KMEditBoxImplIOS_objc::openKeyboard() {
    if (KMEAGLView* view = eaglView()) {
        // The field has no superview until now, so it joins the view before it asks for the
        // keyboard.
        view->addSubview(textField_);
    }
    textField_->becomeFirstResponder();
}

void KMEditBoxImplIOS_objc::closeKeyboard() {
    // The keyboard is given up first, while the field is still in the view; removing it undoes the
    // addSubview in openKeyboard.
    textField_->resignFirstResponder();
    textField_->removeFromSuperview();
}

void KMEditBoxImplIOS_objc::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    if (KMEAGLView* view = eaglView()) {
        view->doAnimationWhenKeyboardMoveWithDuration(duration, distance);
    }
}

void KMEditBoxImplIOS_objc::animationSelector() {
    if (KMEAGLView* view = eaglView()) {
        view->doAnimationWhenAnotherEditBeClicked();
    }
}

bool KMEditBoxImplIOS_objc::textFieldShouldBeginEditing(KMCustomUITextField* /*textField*/) {
    editState_ = true;
    KMEAGLView* view = eaglView();
    // A keyboard that is already up when editing begins means it was showing for something else,
    // so the GL view is told that another edit box was tapped.
    if (view != nullptr && view->isKeyboardShown()) {
        // After a delay of 0: on the next turn of the main loop. The view is kept alive until then.
        retain();
        kumo::Director::getInstance()->getScheduler()->performFunctionInKumoThread([this] {
            animationSelector();
            // Balances the retain above and may free this object, so nothing may follow it in the
            // function.
            release();
        });
    }
    kumo::extension::EditBoxDelegate* delegate = editBox_ != nullptr ? editBox_->getDelegate() : nullptr;
    if (delegate != nullptr) {
        delegate->editBoxEditingDidBegin(editBox_->getEditBox());
    }
    sendScriptEvent("began");
    return true;
}

bool KMEditBoxImplIOS_objc::textFieldShouldEndEditing(KMCustomUITextField* /*textField*/) {
    editState_ = false;
    if (editBox_ == nullptr) {
        return true;
    }
    // The edit box is told before and after, with the delegate calls and script events in between.
    // Each end of editing sends both the ended and the return notice, whatever caused it, not just
    // the return key.
    editBox_->beforeEndEditing();
    if (kumo::extension::EditBoxDelegate* delegate = editBox_->getDelegate()) {
        delegate->editBoxEditingDidEnd(editBox_->getEditBox());
        delegate->editBoxReturn(editBox_->getEditBox());
    }
    sendScriptEvent("ended");
    sendScriptEvent("return");
    editBox_->afterEndEditing();
    return true;
}

bool KMEditBoxImplIOS_objc::textFieldShouldChangeCharacters(KMCustomUITextField* textField, NSRange range,
                                                            const std::string& replacement) {
    // A negative limit means no limit, and that is also the answer when there is no edit box.
    const int maxLength = editBox_ != nullptr ? editBox_->getMaxLength() : -1;
    if (maxLength < 0) {
        return true;
    }
    // Lengths in characters: a limit never splits one.
    const auto newLength = static_cast<long long>(textField->textLength()) +
                           static_cast<long long>(kumo::StringUtils::getCharacterCountInUTF8String(replacement)) -
                           static_cast<long long>(range.length);
    // The change is taken whole or refused, never cut to fit. With a limit of 10 and 9 characters
    // present, replacing 2 with 3 gives 10 and passes, while replacing 2 with 4 gives 11 and is
    // refused. The sum is signed, so subtracting the range cannot wrap around.
    return maxLength >= newLength;
}

bool KMEditBoxImplIOS_objc::textFieldShouldReturn(KMCustomUITextField* textField) {
    if (textField == textField_) {
        textField->resignFirstResponder();
    }
    // The return key never inserts anything; it only gives up the keyboard. The delegate's return
    // call is made in textFieldShouldEndEditing, not here.
    return false;
}

void KMEditBoxImplIOS_objc::textChanged() {
    if (editBox_ == nullptr) {
        return;
    }
    if (kumo::extension::EditBoxDelegate* delegate = editBox_->getDelegate()) {
        // The text is taken from the edit box, not from the field, and a null becomes an empty
        // string so the delegate gets a valid pointer.
        const char* text = editBox_->getText();
        delegate->editBoxTextChanged(editBox_->getEditBox(), text != nullptr ? text : "");
    }
    sendScriptEvent("changed");
}

void KMEditBoxImplIOS_objc::sendScriptEvent(const char* name) {
    kumo::extension::EditBox* box = editBox_ != nullptr ? editBox_->getEditBox() : nullptr;
    kumo::ScriptEngineProtocol* engine = kumo::ScriptEngineManager::getInstalledScriptEngine();
    // A handler without an installed engine has nobody to go to.
    if (box == nullptr || box->getScriptEditBoxHandler() == 0 || engine == nullptr) {
        return;
    }
    // Both objects live on the stack, so the engine can use them only during sendEvent. The script
    // receives the event name and the edit box but not the text, which it must ask the box for.
    kumo::CommonScriptData data(box->getScriptEditBoxHandler(), name, box);
    kumo::ScriptEvent event(kumo::kCommonEvent, &data);
    engine->sendEvent(&event);
}
