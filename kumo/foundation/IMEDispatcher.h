#pragma once

#include "kumo/foundation/IMEKeyboardNotificationInfo.h"

#include <cstddef>
#include <memory>

namespace kumo {

class IMEDelegate;

/// Between the platform's keyboard and the engine's text editors: typed text and
/// backspaces go to the one attached delegate, keyboard show and hide to every registered
/// delegate, newest first. Main thread only.
class IMEDispatcher {
public:
    /// The single dispatcher, created on first use, destroyed at exit.
    static IMEDispatcher* sharedDispatcher();

    ~IMEDispatcher();
    IMEDispatcher(const IMEDispatcher&) = delete;
    IMEDispatcher& operator=(const IMEDispatcher&) = delete;

    /// Null and already registered delegates are ignored.
    void addDelegate(IMEDelegate* delegate);
    /// Forgets a delegate; the attached one is let go without a callback.
    void removeDelegate(IMEDelegate* delegate);

    /// Attaches a registered delegate that may attach, after the attached one (which may be
    /// the same) agreed to detach and was told so. False when anything refuses.
    bool attachDelegateWithIME(IMEDelegate* delegate);
    /// Detaches the attached delegate when it agrees; false otherwise.
    bool detachDelegateWithIME(IMEDelegate* delegate);

    /// UTF-8 text of `len` bytes to the attached delegate; nothing for null or empty text.
    void dispatchInsertText(const char* text, std::size_t len);
    void dispatchDeleteBackward();

    void dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info);
    void dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info);

    /// The attached delegate, or null.
    IMEDelegate* getAttachedDelegate() const;

private:
    IMEDispatcher();
    struct Impl;
    template <typename Call>
    void dispatchToAll(Call call);

    std::unique_ptr<Impl> impl_;
};

}  // namespace kumo
