#pragma once
// Draws node trees through a real renderer into a small offscreen target whose pixels are
// the scene's points, with and without vertex array objects.

#include "graphics/RenderTarget.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/scene/nodes/Node.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace kumo::test {

constexpr int kSize = 32;

/// Each channel of a 0xRRGGBBAA pixel within one step of the expected one.
inline ::testing::AssertionResult pixelNear(std::uint32_t actual, std::uint32_t expected, int tolerance = 1) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > tolerance) {
            return ::testing::AssertionFailure() << std::hex << "pixel 0x" << actual << ", expected 0x" << expected;
        }
    }
    return ::testing::AssertionSuccess();
}

/// Parameter: draw with vertex array objects (true) or plain buffers.
class LayerDrawTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_NE(sharedGLContext(), nullptr);
        useVertexArrayObjects(GetParam());
        target = std::make_unique<RenderTarget>(kSize, kSize);
        projectPointsToPixels(kSize, kSize);
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
    }

    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        renderer.reset();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        target.reset();
        releaseSharedProgramStates();
    }

    /// One frame of the tree: visit, then the renderer's draw.
    void drawFrame(Node* root) {
        root->visit(renderer.get(), Mat4::IDENTITY, 0);
        renderer->render();
    }

    void clearTo(float r, float g, float b, float a) {
        glClearColor(r, g, b, a);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    std::unique_ptr<RenderTarget> target;
    std::unique_ptr<Renderer> renderer;
};

}  // namespace kumo::test
