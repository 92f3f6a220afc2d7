#pragma once

#include "kumo/scene/text/TextFieldDelegate.h"
#include "kumo/scene/text/TextFieldTTF.h"

#include <string>

namespace kumo::ui {

/// The editable label inside a TextField, and its own delegate: it keeps the input within
/// a length in characters, can show a password look, and notes what the keyboard did
/// (attached, detached, inserted, deleted) for the widget to report on its next frame.
class UIKMTextField : public TextFieldTTF, public TextFieldDelegate {
public:
    /// Null (and the object destroyed) when the label cannot be made.
    static UIKMTextField* create(const std::string& placeholder, const std::string& fontName, float fontSize);

    /// Runs the label's own onEnter (its actions and timers), then watches its editing.
    void onEnter() override;
    /// Typed text cut to the length limit at whole characters; the return key detaches
    /// from the keyboard even at the limit.
    void insertText(const char* text, std::size_t len) override;
    void deleteBackward() override;

    bool onTextFieldAttachWithIME(TextFieldTTF* sender) override;
    bool onTextFieldDetachWithIME(TextFieldTTF* sender) override;
    /// Refuses text while the input is at its length limit.
    bool onTextFieldInsertText(TextFieldTTF* sender, const char* text, std::size_t len) override;
    bool onTextFieldDeleteBackward(TextFieldTTF* sender, const char* delText, std::size_t len) override;

    void setMaxLengthEnabled(bool enabled) { _maxLengthEnabled = enabled; }
    bool isMaxLengthEnabled() const { return _maxLengthEnabled; }
    void setMaxLength(int length) { _maxLength = length; }
    int getMaxLength() const { return _maxLength; }
    void setPasswordEnabled(bool enabled) { _passwordEnabled = enabled; }
    bool isPasswordEnabled() const { return _passwordEnabled; }
    /// One printable character other than space (33 to 126); anything else is ignored.
    void setPasswordStyleText(const std::string& styleText);
    const std::string& getPasswordStyleText() const { return _passwordStyleText; }
    /// Shows the style character once per character of `text`, the input left alone.
    void setPasswordText(const std::string& text);

    bool getAttachWithIME() const { return _attachWithIME; }
    void setAttachWithIME(bool attach) { _attachWithIME = attach; }
    bool getDetachWithIME() const { return _detachWithIME; }
    void setDetachWithIME(bool detach) { _detachWithIME = detach; }
    bool getInsertText() const { return _insertText; }
    void setInsertText(bool insert) { _insertText = insert; }
    bool getDeleteBackward() const { return _deleteBackward; }
    void setDeleteBackward(bool deleted) { _deleteBackward = deleted; }

private:
    UIKMTextField() = default;

    bool _maxLengthEnabled = false;
    int _maxLength = 0;
    bool _passwordEnabled = false;
    std::string _passwordStyleText = "*";
    bool _attachWithIME = false;
    bool _detachWithIME = false;
    bool _insertText = false;
    bool _deleteBackward = false;
};

}  // namespace kumo::ui
