#include "kumo/graphics/MeshCommand.h"

#include "RenderTarget.h"
#include "kumo/graphics/GLProgramCache.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/QuadCommand.h"
#include "kumo/graphics/Renderer.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace {

using kumo::BlendFunc;
using kumo::GLProgramState;
using kumo::Mat4;
using kumo::MeshCommand;
using kumo::QuadCommand;
using kumo::Renderer;
using kumo::Vec4;
using namespace kumo::test;

// A 4x4-point square drawn from its own vertex and index buffers with the uniform-colour
// program, then a sprite-like quad after it.
class MeshCommandTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_NE(sharedGLContext(), nullptr);
        useVertexArrayObjects(GetParam());
        target = std::make_unique<RenderTarget>(32, 32);
        projectPointsToPixels(32, 32);
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();

        // A state of our own: the shared one must not keep this test's attribute pointer.
        state = new GLProgramState();
        state->init(kumo::GLProgramCache::getInstance()->getGLProgram("Shader3DPosition"));
        state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 12, nullptr);

        const std::array<float, 12> positions = {0, 0, 0, 4, 0, 0, 0, 4, 0, 4, 4, 0};
        const std::array<GLushort, 6> indices = {0, 1, 2, 2, 1, 3};
        glGenBuffers(1, &vertexBuffer);
        glGenBuffers(1, &indexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(positions), positions.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    void TearDown() override {
        renderer.reset();
        glDeleteBuffers(1, &vertexBuffer);
        glDeleteBuffers(1, &indexBuffer);
        state->release();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        target.reset();
        releaseSharedProgramStates();
    }

    MeshCommand& mesh(int index, float x, const Vec4& color) {
        Mat4 mv;
        mv.translate(x, 0, 0);
        MeshCommand& command = meshes[static_cast<std::size_t>(index)];
        command.init(0, 0, state, BlendFunc::DISABLE, vertexBuffer, indexBuffer, GL_TRIANGLES,
                     GL_UNSIGNED_SHORT, 6, mv);
        command.setDisplayColor(color);
        return command;
    }

    std::unique_ptr<RenderTarget> target;
    std::unique_ptr<Renderer> renderer;
    GLProgramState* state = nullptr;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    std::array<MeshCommand, 2> meshes;
};

INSTANTIATE_TEST_SUITE_P(Paths, MeshCommandTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "VAO" : "VBO"; });

TEST_P(MeshCommandTest, MeshesOfOneMaterialShareASetUpAndQuadsDrawAfterThem) {
    MeshCommand& red = mesh(0, 0, Vec4(1, 0, 0, 1));
    MeshCommand& green = mesh(1, 8, Vec4(0, 1, 0, 1));
    ASSERT_EQ(red.getMaterialID(), green.getMaterialID());
    red.setCullFaceEnabled(true);
    red.setCullFace(GL_FRONT_AND_BACK);

    QuadCommand quad;
    auto quadRecord = solidQuad(16, 0, 20, 4, kBlueColor);
    quad.init(0, 0, GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor_noMVP"),
              BlendFunc::DISABLE, &quadRecord, 1, Mat4::IDENTITY);

    renderer->addCommand(&green);
    renderer->addCommand(&red);  // same material: drawn with the set-up green made
    renderer->addCommand(&quad);
    renderer->render();

    // The green mesh set up without culling, so the red one draws; the quad after them
    // finds the mesh's buffers unbound and its own attributes in place.
    EXPECT_EQ(target->pixel(2, 2), kRed);
    EXPECT_EQ(target->pixel(10, 2), kGreen);
    EXPECT_EQ(target->pixel(18, 2), kBlue);

    // Culling everything takes effect when the red mesh sets up first, and is undone after.
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->addCommand(&red);
    renderer->addCommand(&quad);
    renderer->render();
    EXPECT_EQ(target->pixel(2, 2), kClear);
    EXPECT_EQ(target->pixel(18, 2), kBlue);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_P(MeshCommandTest, VertexArrayObjectIsBuiltOnlyWhereTheGPUSharesThem) {
    MeshCommand& red = mesh(0, 0, Vec4(1, 0, 0, 1));
    renderer->addCommand(&red);
    renderer->render();
    EXPECT_EQ(target->pixel(2, 2), kRed);
    EXPECT_EQ(red.getVAO() != 0, GetParam());
}

}  // namespace
