#pragma once
// The native text field of an edit box (a UITextField on the phone): a view that holds a
// single line of text and takes the keyboard's input (host::TextInput) while it is first
// responder, asking its delegate before each step. It draws nothing itself: the engine
// draws its text with a label over the GL view.

#include "kumo/platform/host/TextInput.h"
#include "kumo/platform/ios/KMView.h"

#include <cstddef>
#include <functional>
#include <string>

class KMCustomUITextField;

/// A span of characters of the field's text.
struct NSRange {
    std::size_t location = 0;
    std::size_t length = 0;
};

/// Asked by the field before it changes (UITextFieldDelegate). Every answer defaults to yes.
class KMUITextFieldDelegate {
public:
    virtual ~KMUITextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(KMCustomUITextField* textField);
    virtual bool textFieldShouldEndEditing(KMCustomUITextField* textField);
    /// The characters in `range` are about to become `replacement`.
    virtual bool textFieldShouldChangeCharacters(KMCustomUITextField* textField, NSRange range,
                                                 const std::string& replacement);
    /// The return key; a single-line field inserts no line break whatever the answer.
    virtual bool textFieldShouldReturn(KMCustomUITextField* textField);
};

class KMCustomUITextField : public KMView, public host::TextInputClient {
public:
    /// A new field, autoreleased.
    static KMCustomUITextField* textFieldWithFrame(const CGRect& frame);

    ~KMCustomUITextField() override;

    /// The bounds inset by 5 design pixels of the GL view, in points, on every side.
    CGRect textRectForBounds(const CGRect& bounds) const;
    CGRect editingRectForBounds(const CGRect& bounds) const;

    const std::string& text() const { return text_; }
    /// Replaces the text without asking the delegate.
    void setText(const std::string& text) { text_ = text; }
    /// Characters (not bytes) of the text.
    std::size_t textLength() const;

    void setDelegate(KMUITextFieldDelegate* delegate) { delegate_ = delegate; }
    KMUITextFieldDelegate* delegate() const { return delegate_; }
    /// Called after every change the keyboard makes (the editing-changed event).
    void setEditingChangedAction(std::function<void()> action) { editingChanged_ = std::move(action); }

    // Looks: kept for whoever draws the field.
    void setTextColor(unsigned rgba) { textColor_ = rgba; }
    unsigned textColor() const { return textColor_; }
    void setFontSize(double size) { fontSize_ = size; }
    double fontSize() const { return fontSize_; }
    void setVerticallyCentred(bool centred) { verticallyCentred_ = centred; }
    bool isVerticallyCentred() const { return verticallyCentred_; }

    bool canBecomeFirstResponder() override { return true; }
    /// Asks the delegate, then takes the keyboard.
    bool becomeFirstResponder() override;
    /// Asks the delegate, then gives the keyboard back.
    bool resignFirstResponder() override;

    // host::TextInputClient: what the keyboard types.
    void insertText(const std::string& text) override;
    void deleteBackward() override;
    void setMarkedText(const std::string& text) override;
    void unmarkText() override;

    const char* className() const override { return "KMCustomUITextField"; }

protected:
    explicit KMCustomUITextField(const CGRect& frame);

private:
    /// Replaces `range` by `replacement` when the delegate agrees.
    void replace(NSRange range, const std::string& replacement);

    std::string text_;
    std::string markedText_;
    KMUITextFieldDelegate* delegate_ = nullptr;
    std::function<void()> editingChanged_;
    unsigned textColor_ = 0x000000FF;
    double fontSize_ = 17;
    bool verticallyCentred_ = false;
};
