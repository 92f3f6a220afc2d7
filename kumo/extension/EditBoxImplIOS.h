#pragma once

#include "kumo/extension/EditBoxImpl.h"
#include "kumo/foundation/Size.h"

class KMEditBoxImplIOS_objc;

namespace kumo {
class Label;
}

namespace kumo::extension {

/// An edit box's platform half on this system: the native field (KMEditBoxImplIOS_objc)
/// lies over the GL view where the box is, and takes the keyboard; the engine draws the
/// field's text with a label on the box, since nothing else draws it here.
class EditBoxImplIOS : public EditBoxImpl {
public:
    explicit EditBoxImplIOS(EditBox* editBox);
    ~EditBoxImplIOS() override;

    /// Gives the box `size` and makes the field and the label; false when no field can be had.
    bool initWithSize(const Size& size);

    const char* getText() const override;
    /// Replaces the field's text (no delegate is asked).
    void setText(const char* text);
    void openKeyboard();
    void closeKeyboard();
    /// Places the field over the box and shows its text in the label.
    void visit() override;

    KMEditBoxImplIOS_objc* getSystemControl() const { return _systemControl; }
    Label* getLabel() const { return _label; }

private:
    /// The box's rectangle in the GL view's points, from its top-left corner.
    void placeNativeField();

    KMEditBoxImplIOS_objc* _systemControl = nullptr;  // retained
    Label* _label = nullptr;                          // a child of the box
};

}  // namespace kumo::extension
