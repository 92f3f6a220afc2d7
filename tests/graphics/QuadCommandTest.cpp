/*
 * Checks how a quad command turns program, texture and blend pair into a material id, and what
 * applying that material does to GL. The fixture borrows three program states from the shared
 * cache, which needs a GL context first, and drops the cache after each test. Most ids come from a
 * helper that runs init on a fresh command. The last two tests each keep one command, to follow
 * its id over repeated init calls and to read GL state back after useMaterial.
 */
#include "kumo/graphics/QuadCommand.h"

#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/GLProgramStateCache.h"
#include "kumo/graphics/GLStateCache.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <array>
#include <cstdint>

namespace {

using kumo::BlendFunc;
using kumo::GLProgramState;
using kumo::Mat4;
using kumo::QuadCommand;
using kumo::V3F_C4B_T2F_Quad;

class QuadCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here also keeps the test body from running, so no program is asked for
        // without a context.
        ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
        spriteState = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
        colourState = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor_noMVP");
        labelState = GLProgramState::getOrCreateWithGLProgramName("ShaderLabelNormal");
        ASSERT_NE(spriteState, nullptr);
        ASSERT_NE(colourState, nullptr);
        ASSERT_NE(labelState, nullptr);
    }

    void TearDown() override { kumo::GLProgramStateCache::destroyInstance(); }

    // Texture numbers such as 7 need no real texture, since the material is never applied here.
    std::uint32_t materialOf(GLuint texture, GLProgramState* state, BlendFunc blend) {
        QuadCommand command;
        command.init(0, texture, state, blend, &quad, 1, Mat4::IDENTITY);
        return command.getMaterialID();
    }

    V3F_C4B_T2F_Quad quad{};
    GLProgramState* spriteState = nullptr;
    GLProgramState* colourState = nullptr;
    GLProgramState* labelState = nullptr;
};

TEST_F(QuadCommandTest, MaterialIdHashesProgramTextureAndBlendPair) {
    const std::uint32_t id = materialOf(7, spriteState, BlendFunc::ALPHA_PREMULTIPLIED);
    // Four 32-bit values, 16 bytes without padding, hashed with seed 0: another order or width
    // would give another id.
    const std::array<std::uint32_t, 4> key = {spriteState->getGLProgram()->getProgram(), 7,
                                              GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    EXPECT_EQ(id, XXH32(key.data(), sizeof(key), 0));
    EXPECT_NE(id, 0u);
    EXPECT_EQ(materialOf(7, spriteState, BlendFunc::ALPHA_PREMULTIPLIED), id);
}

TEST_F(QuadCommandTest, AnyDifferenceInProgramTextureOrBlendGivesAnotherMaterial) {
    const std::uint32_t base = materialOf(7, spriteState, BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_NE(materialOf(8, spriteState, BlendFunc::ALPHA_PREMULTIPLIED), base);
    EXPECT_NE(materialOf(7, colourState, BlendFunc::ALPHA_PREMULTIPLIED), base);
    // This pair shares its destination factor with the base and the next shares its source factor,
    // so both halves must reach the hash.
    EXPECT_NE(materialOf(7, spriteState, BlendFunc::ALPHA_NON_PREMULTIPLIED), base);
    EXPECT_NE(materialOf(7, spriteState, BlendFunc{GL_ONE, GL_ONE}), base);
}

TEST_F(QuadCommandTest, ProgramWithItsOwnUniformsOrNoProgramNeverBatches) {
    EXPECT_EQ(materialOf(7, labelState, BlendFunc::ALPHA_PREMULTIPLIED), 0u);
    EXPECT_EQ(materialOf(7, nullptr, BlendFunc::ALPHA_PREMULTIPLIED), 0u);
    // Nothing differs from a new command's stored values, so no id is made.
    EXPECT_EQ(materialOf(0, nullptr, BlendFunc::DISABLE), 0u);
}

TEST_F(QuadCommandTest, InitKeepsTheMaterialUntilItChangesAndStoresTheFrameEveryTime) {
    QuadCommand command;
    std::array<V3F_C4B_T2F_Quad, 3> quads{};
    command.init(1, 7, spriteState, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), 3, Mat4::IDENTITY);
    const std::uint32_t first = command.getMaterialID();

    Mat4 moved;
    moved.translate(5, 6, 0);
    // Same material with a new order, array start, count and matrix: the id stays while the rest
    // is taken over. Matrix element 12 is the x translation, here 5.
    command.init(-2, 7, spriteState, BlendFunc::ALPHA_PREMULTIPLIED, quads.data() + 1, 2, moved);
    EXPECT_EQ(command.getMaterialID(), first);
    EXPECT_EQ(command.getGlobalOrder(), -2);
    EXPECT_EQ(command.getQuads(), quads.data() + 1);
    EXPECT_EQ(command.getQuadCount(), 2);
    EXPECT_EQ(command.getModelView().m[12], 5);

    command.init(0, 9, spriteState, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), 1, moved);
    EXPECT_NE(command.getMaterialID(), first);
    // Back to texture 7: the id follows from the values alone, not from what came between.
    command.init(0, 7, spriteState, BlendFunc::ALPHA_PREMULTIPLIED, quads.data(), 1, moved);
    EXPECT_EQ(command.getMaterialID(), first);
}

TEST_F(QuadCommandTest, UseMaterialBindsTextureBlendsAndMakesTheProgramCurrent) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Forgets the recorded GL state, so that no call in useMaterial is skipped because an earlier
    // test left the same value on record.
    kumo::GL::invalidateStateCache();
    QuadCommand command;
    command.init(0, texture, spriteState, BlendFunc::ALPHA_NON_PREMULTIPLIED, &quad, 1,
                 Mat4::IDENTITY);
    command.useMaterial();

    GLint value = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &value);
    EXPECT_EQ(static_cast<GLuint>(value), texture);
    glGetIntegerv(GL_CURRENT_PROGRAM, &value);
    EXPECT_EQ(static_cast<GLuint>(value), spriteState->getGLProgram()->getProgram());
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    glGetIntegerv(GL_BLEND_SRC_RGB, &value);
    EXPECT_EQ(value, GL_SRC_ALPHA);
    glGetIntegerv(GL_BLEND_DST_RGB, &value);
    EXPECT_EQ(value, GL_ONE_MINUS_SRC_ALPHA);

    // Going through the cache's own functions keeps its record in step with GL for later tests.
    kumo::GL::deleteTexture(texture);
    kumo::GL::blendFunc(GL_ONE, GL_ZERO);
}

}  // namespace
