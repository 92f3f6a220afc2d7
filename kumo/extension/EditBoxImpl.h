#pragma once

namespace kumo::extension {

class EditBox;
class EditBoxDelegate;

/// The platform half of an edit box: it keeps the listener and the length limit and
/// answers the text the platform's field holds.
class EditBoxImpl {
public:
    explicit EditBoxImpl(EditBox* editBox) : _editBox(editBox) {}
    virtual ~EditBoxImpl() = default;
    EditBoxImpl(const EditBoxImpl&) = delete;
    EditBoxImpl& operator=(const EditBoxImpl&) = delete;

    /// The box this serves (not retained: the box owns this).
    EditBox* getEditBox() const { return _editBox; }
    EditBoxDelegate* getDelegate() const { return _delegate; }
    void setDelegate(EditBoxDelegate* delegate) { _delegate = delegate; }
    /// In characters; negative for no limit.
    int getMaxLength() const { return _maxLength; }
    void setMaxLength(int maxLength) { _maxLength = maxLength; }

    /// The platform field's text, or null when it has none.
    virtual const char* getText() const = 0;
    /// Around the end of editing: the delegate and script calls happen between them.
    virtual void beforeEndEditing() {}
    virtual void afterEndEditing() {}
    /// Once a frame, while the box is drawn.
    virtual void visit() {}

private:
    EditBox* _editBox;
    EditBoxDelegate* _delegate = nullptr;
    int _maxLength = -1;
};

}  // namespace kumo::extension
