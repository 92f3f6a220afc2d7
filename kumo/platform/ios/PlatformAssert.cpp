/*
 * Logs the failed check, then aborts, so control does not return to the caller.
 */
#include "kumo/platform/ios/PlatformAssert.h"

#include "kumo/foundation/Log.h"

#include <cstdlib>

namespace kumo {

void platformAssertionFailure(const char* message, const char* function) {
    log("Assertion failure in %s: %s", function, message);
    std::abort();
}

}  // namespace kumo
