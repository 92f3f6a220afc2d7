/*
 * Keeps the registered delegates and the one attached to the keyboard, and routes input to them.
 * Attaching requires registration first, and removal clears the attachment too, so the attached
 * delegate is always a registered one. Text and backspaces go to the attached delegate alone,
 * while keyboard notifications go through dispatchToAll. The pointers are not owned.
 */
#include "kumo/foundation/IMEDispatcher.h"

#include "kumo/foundation/IMEDelegate.h"

#include <algorithm>
#include <list>
#include <vector>

namespace kumo {

struct IMEDispatcher::Impl {
    std::list<IMEDelegate*> delegateList;  // newest first
    IMEDelegate* delegateWithIme = nullptr;

    bool isRegistered(IMEDelegate* delegate) const {
        return std::find(delegateList.begin(), delegateList.end(), delegate) != delegateList.end();
    }
};

IMEDispatcher::IMEDispatcher() : impl_(std::make_unique<Impl>()) {}

IMEDispatcher::~IMEDispatcher() = default;

IMEDispatcher* IMEDispatcher::sharedDispatcher() {
    // A static delegate creates this instance inside its own constructor, so the dispatcher is
    // destroyed after that delegate and its destructor can still unregister.
    static IMEDispatcher instance;
    return &instance;
}

void IMEDispatcher::addDelegate(IMEDelegate* delegate) {
    if (delegate == nullptr || impl_->isRegistered(delegate)) {
        return;
    }
    impl_->delegateList.push_front(delegate);
}

void IMEDispatcher::removeDelegate(IMEDelegate* delegate) {
    if (delegate == nullptr || !impl_->isRegistered(delegate)) {
        return;
    }
    // ~IMEDelegate calls this when the subclass part is already gone, so an override of
    // didDetachWithIME could no longer run.
    if (impl_->delegateWithIme == delegate) {
        impl_->delegateWithIme = nullptr;
    }
    impl_->delegateList.remove(delegate);
}

bool IMEDispatcher::attachDelegateWithIME(IMEDelegate* delegate) {
    if (delegate == nullptr || !impl_->isRegistered(delegate)) {
        return false;
    }
    if (IMEDelegate* old = impl_->delegateWithIme) {
        // Both are asked before anything changes, so a refusal leaves the old delegate attached.
        // The new one is not asked if the old one refuses.
        if (!old->canDetachWithIME() || !delegate->canAttachWithIME()) {
            return false;
        }
        // Cleared before the callback, so getAttachedDelegate returns null while the old delegate
        // is being told.
        impl_->delegateWithIme = nullptr;
        old->didDetachWithIME();
    } else if (!delegate->canAttachWithIME()) {
        return false;
    }
    impl_->delegateWithIme = delegate;
    delegate->didAttachWithIME();
    return true;
}

bool IMEDispatcher::detachDelegateWithIME(IMEDelegate* delegate) {
    // The attachment test comes first, so a delegate that is not attached is never asked whether
    // it can detach.
    if (delegate == nullptr || impl_->delegateWithIme != delegate || !delegate->canDetachWithIME()) {
        return false;
    }
    impl_->delegateWithIme = nullptr;
    delegate->didDetachWithIME();
    return true;
}

void IMEDispatcher::dispatchInsertText(const char* text, std::size_t len) {
    if (text == nullptr || len == 0 || impl_->delegateWithIme == nullptr) {
        return;
    }
    impl_->delegateWithIme->insertText(text, len);
}

void IMEDispatcher::dispatchDeleteBackward() {
    if (impl_->delegateWithIme != nullptr) {
        impl_->delegateWithIme->deleteBackward();
    }
}

template <typename Call>
void IMEDispatcher::dispatchToAll(Call call) {
    // A delegate may go away (or add another) from inside its callback.
    const std::vector<IMEDelegate*> snapshot(impl_->delegateList.begin(), impl_->delegateList.end());
    for (IMEDelegate* delegate : snapshot) {
        // The lookup compares pointers without dereferencing them, so a delegate destroyed by an
        // earlier callback is skipped. One added during the round is not in the snapshot and waits
        // for the next notification.
        if (impl_->isRegistered(delegate)) {
            call(delegate);
        }
    }
}

void IMEDispatcher::dispatchKeyboardWillShow(IMEKeyboardNotificationInfo& info) {
    dispatchToAll([&info](IMEDelegate* delegate) { delegate->keyboardWillShow(info); });
}

void IMEDispatcher::dispatchKeyboardDidShow(IMEKeyboardNotificationInfo& info) {
    dispatchToAll([&info](IMEDelegate* delegate) { delegate->keyboardDidShow(info); });
}

void IMEDispatcher::dispatchKeyboardWillHide(IMEKeyboardNotificationInfo& info) {
    dispatchToAll([&info](IMEDelegate* delegate) { delegate->keyboardWillHide(info); });
}

void IMEDispatcher::dispatchKeyboardDidHide(IMEKeyboardNotificationInfo& info) {
    dispatchToAll([&info](IMEDelegate* delegate) { delegate->keyboardDidHide(info); });
}

IMEDelegate* IMEDispatcher::getAttachedDelegate() const { return impl_->delegateWithIme; }

}  // namespace kumo
