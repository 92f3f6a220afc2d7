#pragma once

#include <string>

namespace kumo::extension {

class EditBox;

/// Listens to an edit box's editing.
class EditBoxDelegate {
public:
    virtual ~EditBoxDelegate() = default;
    /// The keyboard opened on the box.
    virtual void editBoxEditingDidBegin(EditBox* editBox) { (void)editBox; }
    /// Editing ended; editBoxReturn follows.
    virtual void editBoxEditingDidEnd(EditBox* editBox) { (void)editBox; }
    /// After every change of the text, with the text as it now is.
    virtual void editBoxTextChanged(EditBox* editBox, const std::string& text) {
        (void)editBox;
        (void)text;
    }
    virtual void editBoxReturn(EditBox* editBox) = 0;
};

}  // namespace kumo::extension
