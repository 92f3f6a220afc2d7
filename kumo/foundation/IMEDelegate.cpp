/*
 * Ties registration with the shared dispatcher to the delegate's lifetime and forwards attach and
 * detach requests to it. The dispatcher decides and answers through the delegate's can and did
 * callbacks.
 */
#include "kumo/foundation/IMEDelegate.h"

#include "kumo/foundation/IMEDispatcher.h"
#include "kumo/foundation/Types.h"

namespace kumo {

IMEDelegate::IMEDelegate() { IMEDispatcher::sharedDispatcher()->addDelegate(this); }

IMEDelegate::~IMEDelegate() { IMEDispatcher::sharedDispatcher()->removeDelegate(this); }

bool IMEDelegate::attachWithIME() { return IMEDispatcher::sharedDispatcher()->attachDelegateWithIME(this); }

bool IMEDelegate::detachWithIME() { return IMEDispatcher::sharedDispatcher()->detachDelegateWithIME(this); }

const std::string& IMEDelegate::getContentText() { return EMPTY_STRING; }

}  // namespace kumo
