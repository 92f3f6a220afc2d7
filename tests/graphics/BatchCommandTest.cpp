#include "kumo/graphics/BatchCommand.h"

#include "RenderTarget.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramCache.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/QuadCommand.h"
#include "kumo/graphics/Renderer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using kumo::BatchCommand;
using kumo::BlendFunc;
using kumo::GLProgram;
using kumo::GLProgramState;
using kumo::Mat4;
using kumo::QuadCommand;
using kumo::Renderer;
using namespace kumo::test;

// Stands in for a texture atlas: what its texture is called and what GL looked like when it
// was asked to draw.
struct FakeAtlas {
    GLuint texture = 0;
    Renderer* renderer = nullptr;
    int draws = 0;
    ssize_t batchesBeforeDraw = -1;
    GLint program = 0;
    GLint boundTexture = 0;
    GLint blendSource = 0;
};

FakeAtlas* fake(kumo::TextureAtlas* atlas) {
    return reinterpret_cast<FakeAtlas*>(atlas);
}

class BatchCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(sharedGLContext(), nullptr);
        useVertexArrayObjects(true);
        target = std::make_unique<RenderTarget>(32, 32);
        projectPointsToPixels(32, 32);
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        atlas.renderer = renderer.get();
        glGenTextures(1, &atlas.texture);

        BatchCommand::AtlasOperations operations;
        operations.textureName = [](kumo::TextureAtlas* a) { return fake(a)->texture; };
        operations.drawQuads = [](kumo::TextureAtlas* a) {
            FakeAtlas* f = fake(a);
            ++f->draws;
            f->batchesBeforeDraw = f->renderer->getDrawnBatches();
            glGetIntegerv(GL_CURRENT_PROGRAM, &f->program);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &f->boundTexture);
            glGetIntegerv(GL_BLEND_SRC_RGB, &f->blendSource);
            f->renderer->addDrawnBatches(1);
        };
        BatchCommand::setAtlasOperations(operations);
    }

    void TearDown() override {
        BatchCommand::setAtlasOperations({});
        renderer.reset();
        kumo::GL::deleteTexture(atlas.texture);
        kumo::GL::blendFunc(GL_ONE, GL_ZERO);
        target.reset();
        releaseSharedProgramStates();
    }

    kumo::TextureAtlas* atlasHandle() { return reinterpret_cast<kumo::TextureAtlas*>(&atlas); }

    std::unique_ptr<RenderTarget> target;
    std::unique_ptr<Renderer> renderer;
    FakeAtlas atlas;
};

TEST_F(BatchCommandTest, AtlasDrawsAfterPendingQuadsWithItsProgramTextureAndBlend) {
    GLProgram* shader =
        kumo::GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor");
    ASSERT_NE(shader, nullptr);
    GLProgramState* colourState =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor_noMVP");
    auto first = solidQuad(0, 0, 4, 4, kRedColor);
    auto second = solidQuad(8, 0, 12, 4, kGreenColor);
    QuadCommand before;
    QuadCommand after;
    before.init(0, 0, colourState, BlendFunc::DISABLE, &first, 1, Mat4::IDENTITY);
    after.init(0, 0, colourState, BlendFunc::DISABLE, &second, 1, Mat4::IDENTITY);

    BatchCommand batch;
    batch.init(0, shader, BlendFunc::ADDITIVE, atlasHandle(), Mat4::IDENTITY);
    EXPECT_EQ(batch.getTextureID(), atlas.texture);

    renderer->addCommand(&before);
    renderer->addCommand(&batch);
    renderer->addCommand(&after);
    renderer->render();

    EXPECT_EQ(atlas.draws, 1);
    EXPECT_EQ(atlas.batchesBeforeDraw, 1);
    EXPECT_EQ(static_cast<GLuint>(atlas.program), shader->getProgram());
    EXPECT_EQ(static_cast<GLuint>(atlas.boundTexture), atlas.texture);
    EXPECT_EQ(atlas.blendSource, GL_SRC_ALPHA);
    // The quads on either side are two draws, the atlas's own the third.
    EXPECT_EQ(renderer->getDrawnBatches(), 3);
    // The quad after the atlas gets its own material back.
    EXPECT_EQ(target->pixel(10, 2), kGreen);
}

}  // namespace
