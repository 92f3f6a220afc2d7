#pragma once

#include "kumo/foundation/IMEKeyboardNotificationInfo.h"

#include <cstddef>
#include <string>

namespace kumo {

/// An object that edits text from the system keyboard. It is known to the IME dispatcher
/// from construction to destruction; at most one delegate is attached to the keyboard at a
/// time and receives typed text. Subclasses answer canAttachWithIME / canDetachWithIME.
class IMEDelegate {
public:
    virtual ~IMEDelegate();

    /// Asks the dispatcher to attach / detach this delegate.
    virtual bool attachWithIME();
    virtual bool detachWithIME();

protected:
    friend class IMEDispatcher;

    IMEDelegate();

    virtual bool canAttachWithIME() { return false; }
    virtual void didAttachWithIME() {}
    virtual bool canDetachWithIME() { return false; }
    virtual void didDetachWithIME() {}

    /// UTF-8 text of `len` bytes.
    virtual void insertText(const char* text, std::size_t len) { (void)text; (void)len; }
    virtual void deleteBackward() {}
    virtual const std::string& getContentText();

    virtual void keyboardWillShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidShow(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardWillHide(IMEKeyboardNotificationInfo& info) { (void)info; }
    virtual void keyboardDidHide(IMEKeyboardNotificationInfo& info) { (void)info; }
};

}  // namespace kumo
