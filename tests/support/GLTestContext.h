#pragma once
// One headless GL context for a whole test program, made current on the main thread the
// first time a test asks for it and kept until the program ends.

#include "kumo/platform/host/GLContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kumo::test {

/// The program's shared context, current on the calling thread; null (with a failed
/// expectation that says why) when no context can be had.
inline host::GLContext* sharedGLContext() {
    static std::unique_ptr<host::GLContext> context =
        host::GLContext::create(host::GLContext::RenderingAPI::OpenGLES2);
    EXPECT_NE(context, nullptr) << host::GLContext::lastError();
    if (context && host::GLContext::getCurrent() != context.get()) {
        EXPECT_TRUE(host::GLContext::setCurrent(context.get()));
    }
    return context.get();
}

/// A GL function by name, for programs that link no GL library of their own.
template <typename F>
F glFunction(const char* name) {
    auto function = reinterpret_cast<F>(host::GLContext::getProcAddress(name));
    EXPECT_NE(function, nullptr) << name;
    return function;
}

}  // namespace kumo::test
