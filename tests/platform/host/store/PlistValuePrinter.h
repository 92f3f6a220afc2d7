#pragma once

#include "kumo/platform/host/store/Plist.h"

#include <ostream>
#include <string>

namespace host {

// Shows values as property-list text in test failures. Every test file that compares
// values includes this, so that all of them print alike.
inline void PrintTo(const PlistValue& value, std::ostream* out) {
    std::string text;
    *out << (Plist::write(value, &text) ? text : "(a value that cannot be written)");
}

}  // namespace host
