/*
 * Checks that the cache makes one state per program, holds the sole reference to it, and gives it
 * up when destroyed. The fixture compiles a small program of its own, and the tests follow the
 * reference counts of program and state. SetUp and TearDown both destroy the singleton, so no
 * state passes between tests.
 */
#include "kumo/graphics/GLProgramStateCache.h"

#include "graphics/ShaderTestSupport.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"

#include <gtest/gtest.h>

namespace {

using kumo::GLProgram;
using kumo::GLProgramState;
using kumo::GLProgramStateCache;

constexpr const char* kVertex =
    "attribute vec4 a_position;\n"
    "void main() { gl_Position = KM_MVPMatrix * a_position; }\n";
constexpr const char* kFragment =
    "uniform vec4 u_color;\n"
    "void main() { gl_FragColor = u_color; }\n";

class GLProgramStateCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kumo::test::prepareGL());
        GLProgramStateCache::destroyInstance();
        program = GLProgram::createWithByteArrays(kVertex, kFragment);
        ASSERT_NE(program, nullptr);
        // The fixture's own reference, which keeps the program alive when the pool is drained.
        program->retain();
    }
    void TearDown() override {
        GLProgramStateCache::destroyInstance();
        kumo::test::drainPool();
        // Still null if SetUp stopped early, since TearDown runs even then.
        if (program != nullptr) {
            program->release();
        }
    }

    GLProgram* program = nullptr;
};

TEST_F(GLProgramStateCacheTest, KeepsOneStatePerProgramAndHoldsItsOnlyReference) {
    GLProgramStateCache* cache = GLProgramStateCache::getInstance();
    ASSERT_EQ(cache, GLProgramStateCache::getInstance());
    GLProgramState* state = cache->getGLProgramState(program);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(cache->getGLProgramState(program), state);
    EXPECT_EQ(state->getReferenceCount(), 1u);
    EXPECT_EQ(state->getGLProgram(), program);
    EXPECT_NE(state->getUniformValue("u_color"), nullptr);

    EXPECT_EQ(cache->getGLProgramState(nullptr), nullptr);
}

TEST_F(GLProgramStateCacheTest, DestroyingReleasesEveryStateAndTheirPrograms) {
    // Measured, because pool and fixture may both hold references; only changes from here on
    // count.
    const unsigned int programCount = program->getReferenceCount();
    GLProgramState* state = GLProgramStateCache::getInstance()->getGLProgramState(program);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(program->getReferenceCount(), programCount + 1);  // retained by its state
    state->retain();

    GLProgramStateCache::destroyInstance();
    EXPECT_EQ(state->getReferenceCount(), 1u);
    // The retained state outlives the cache and still holds the program.
    EXPECT_EQ(program->getReferenceCount(), programCount + 1);

    // A new cache makes a new state for the same program.
    GLProgramState* again = GLProgramStateCache::getInstance()->getGLProgramState(program);
    EXPECT_NE(again, state);
    state->release();
    // With both states alive the count was one higher; the old state has just given its reference
    // back.
    EXPECT_EQ(program->getReferenceCount(), programCount + 1);  // now the new state's
}

}  // namespace
