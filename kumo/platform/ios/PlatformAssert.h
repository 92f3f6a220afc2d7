#pragma once
// The platform layer's assertion handler: a failed platform assertion is a programming or
// driver fault the program cannot go on from, so it logs the message and aborts.

namespace kumo {

[[noreturn]] void platformAssertionFailure(const char* message, const char* function);

}  // namespace kumo

#define KM_PLATFORM_ASSERT(condition, message)                           \
    do {                                                                 \
        if (!(condition)) {                                              \
            ::kumo::platformAssertionFailure((message), __func__);       \
        }                                                                \
    } while (false)
