#pragma once
// The native view of an edit box: a KMCustomUITextField over the GL view that opens and
// closes the keyboard, keeps to the box's length limit and reports the editing to the box's
// delegate and, when the box has a script handler, to the script engine.

#include "kumo/foundation/Ref.h"
#include "kumo/platform/ios/CGGeometry.h"
#include "kumo/platform/ios/KMCustomUITextField.h"

#include <string>

namespace kumo::extension {
class EditBoxImpl;
}

class KMEditBoxImplIOS_objc : public kumo::Ref, public KMUITextFieldDelegate {
public:
    /// A hidden field with `frame` (points) serving `editBox`, autoreleased.
    static KMEditBoxImplIOS_objc* create(const CGRect& frame, kumo::extension::EditBoxImpl* editBox);

    ~KMEditBoxImplIOS_objc() override;

    KMCustomUITextField* textField() const { return textField_; }
    void setTextField(KMCustomUITextField* textField);
    kumo::extension::EditBoxImpl* editBox() const { return editBox_; }
    void setEditBox(kumo::extension::EditBoxImpl* editBox) { editBox_ = editBox; }
    bool isEditState() const { return editState_; }

    /// Moves the field, keeping its size.
    void setPosition(CGPoint position);
    /// Resizes the field, keeping its origin.
    void setContentSize(CGSize size);
    void visit() {}
    /// Puts the field over the GL view and gives it the keyboard.
    void openKeyboard();
    /// Takes the keyboard from the field and the field off the GL view.
    void closeKeyboard();
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    void animationSelector();

    // KMUITextFieldDelegate
    bool textFieldShouldBeginEditing(KMCustomUITextField* textField) override;
    bool textFieldShouldEndEditing(KMCustomUITextField* textField) override;
    bool textFieldShouldChangeCharacters(KMCustomUITextField* textField, NSRange range,
                                         const std::string& replacement) override;
    bool textFieldShouldReturn(KMCustomUITextField* textField) override;
    /// The text changed.
    void textChanged();

private:
    KMEditBoxImplIOS_objc() = default;
    bool initWithFrame(const CGRect& frame, kumo::extension::EditBoxImpl* editBox);
    void sendScriptEvent(const char* name);

    KMCustomUITextField* textField_ = nullptr;  // retained
    kumo::extension::EditBoxImpl* editBox_ = nullptr;
    bool editState_ = false;
};
