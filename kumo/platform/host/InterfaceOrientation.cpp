/*
 * Holds one orientation for the whole process, unlocked; the setter stores values unchecked, the
 * getter returns them.
 */
#include "kumo/platform/host/InterfaceOrientation.h"

namespace host {

namespace {
int s_orientation = InterfaceOrientation::kPortrait;
}

int InterfaceOrientation::statusBarOrientation() { return s_orientation; }

void InterfaceOrientation::setStatusBarOrientation(int orientation) { s_orientation = orientation; }

}  // namespace host
