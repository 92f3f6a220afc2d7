/*
 * Checks the quads a particle emitter builds, first as numbers and then as pixels. Most tests load
 * an emitter from a dictionary, advance it with explicit time steps and read corners, colours or
 * texture coordinates straight from its quad array, or from a batch node's atlas once the emitter
 * has been handed over. The last group draws into an offscreen target, once with vertex array
 * objects and once with plain buffers. Time passes only through the update calls, so the step
 * lengths decide which particles are alive at each check.
 */
#include "kumo/scene/particles/ParticleSystemQuad.h"

#include "graphics/RenderTarget.h"
#include "kumo/graphics/Renderer.h"
#include "kumo/graphics/Texture2D.h"
#include "kumo/graphics/TextureAtlas.h"
#include "kumo/scene/nodes/Node.h"
#include "kumo/scene/particles/ParticleBatchNode.h"
#include "scene/particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using kumo::Mat4;
using kumo::Node;
using kumo::ParticleBatchNode;
using kumo::ParticleSystemQuad;
using kumo::Rect;
using kumo::V3F_C4B_T2F_Quad;
using kumo::test::gravityEmitter;
using kumo::test::integer;
using kumo::test::ParticleKeys;
using kumo::test::real;
using kumo::test::text;

// Side of the square target in pixels. Points are projected one to one onto pixels, so positions
// in the emitter's settings can be read back as pixel coordinates.
constexpr int kTarget = 32;

class ParticleSystemQuadTest : public kumo::test::ParticleResources {};

TEST_F(ParticleSystemQuadTest, ATurnedParticleTurnsItsQuadClockwise) {
    // Start and end are equal, so the angle is 90 at any age of the particle.
    ParticleSystemQuad* system = load(gravityEmitter({{"rotationStart", real(90)}, {"rotationEnd", real(90)}}));
    ASSERT_NE(system, nullptr);
    system->update(0.25f);
    ASSERT_EQ(system->getParticleIdx(), 2);
    const V3F_C4B_T2F_Quad& quad = system->getQuads()[0];
    // Unturned, the quad reaches 5 to each side of its centre. A clockwise quarter turn takes (x,
    // y) to (y, -x), so the bottom left corner (-5, -5) lands on (-5, 5) and the bottom right (5,
    // -5) on (-5, -5).
    EXPECT_NEAR(quad.bl.vertices.x, -5, 1e-4);
    EXPECT_NEAR(quad.bl.vertices.y, 5, 1e-4);
    EXPECT_NEAR(quad.br.vertices.x, -5, 1e-4);
    EXPECT_NEAR(quad.br.vertices.y, -5, 1e-4);
    EXPECT_NEAR(quad.tr.vertices.x, 5, 1e-4);
    EXPECT_NEAR(quad.tr.vertices.y, -5, 1e-4);
    EXPECT_NEAR(quad.tl.vertices.x, 5, 1e-4);
    EXPECT_NEAR(quad.tl.vertices.y, 5, 1e-4);
}

TEST_F(ParticleSystemQuadTest, ColoursAreBytesPremultipliedWhenAsked) {
    // Start and finish match, so the colour does not drift as the particle ages and both updates
    // can be compared with fixed bytes.
    const ParticleKeys colour = {{"startColorRed", real(1)},    {"startColorGreen", real(0.5)},
                                 {"startColorBlue", real(0)},   {"startColorAlpha", real(0.5)},
                                 {"finishColorRed", real(1)},   {"finishColorGreen", real(0.5)},
                                 {"finishColorBlue", real(0)},  {"finishColorAlpha", real(0.5)}};
    ParticleSystemQuad* system = load(gravityEmitter(colour));
    ASSERT_NE(system, nullptr);
    system->update(0.25f);
    const kumo::Color4B straight = system->getQuads()[0].tl.colors;
    EXPECT_EQ(straight.r, 255);
    // Half of 255 is 127.5, and the conversion cuts the fraction off instead of rounding.
    EXPECT_EQ(straight.g, 127);
    EXPECT_EQ(straight.b, 0);
    EXPECT_EQ(straight.a, 127);

    system->setOpacityModifyRGB(true);
    // The corners are read after a further step, which rewrites them with the new setting.
    system->update(0.25f);
    for (const kumo::V3F_C4B_T2F* corner :
         {&system->getQuads()[0].tl, &system->getQuads()[0].bl, &system->getQuads()[0].tr, &system->getQuads()[0].br}) {
        EXPECT_EQ(corner->colors.r, 127);
        // Green is multiplied by alpha before it becomes a byte: 0.5 * 0.5 * 255 = 63.75, cut to
        // 63. Multiplying the finished bytes would lose more. Alpha itself stays 127.
        EXPECT_EQ(corner->colors.g, 63);
        EXPECT_EQ(corner->colors.b, 0);
        EXPECT_EQ(corner->colors.a, 127);
    }
}

TEST_F(ParticleSystemQuadTest, AHalfRegionAtScaleTwoMapsTheWholeTexture) {
    ASSERT_TRUE(kumo::test::writeSolidPng(resource("fire.png"), 64, 64));
    ParticleSystemQuad* system = load(gravityEmitter({{"textureFileName", text("fire.png")}}));
    ASSERT_NE(system, nullptr);
    director->setContentScaleFactor(2.0f);
    // The rectangle is in points. At a content scale of 2 its 32 points cover 64 pixels, the full
    // side of the texture, so the coordinates run from 0 to 1.
    system->setTextureWithRect(system->getTexture(), Rect(0, 0, 32, 32));
    // Put back at once, since the coordinates are already computed and the factor belongs to the
    // director, not to this emitter.
    director->setContentScaleFactor(1.0f);
    // The whole pool is checked although the test has run no update: texture coordinates are set
    // for every slot in advance, not when a particle is born.
    for (int i = 0; i < system->getTotalParticles(); ++i) {
        const V3F_C4B_T2F_Quad& quad = system->getQuads()[i];
        EXPECT_FLOAT_EQ(quad.bl.texCoords.u, 0);
        // v runs downwards, so the bottom corners have 1 and the top corners 0.
        EXPECT_FLOAT_EQ(quad.bl.texCoords.v, 1);
        EXPECT_FLOAT_EQ(quad.tr.texCoords.u, 1);
        EXPECT_FLOAT_EQ(quad.tr.texCoords.v, 0);
        EXPECT_FLOAT_EQ(quad.tl.texCoords.v, 0);
        EXPECT_FLOAT_EQ(quad.br.texCoords.u, 1);
    }
}

TEST_F(ParticleSystemQuadTest, DescribesItself) {
    ParticleSystemQuad* system = load(gravityEmitter({{"maxParticles", integer(150)}}));
    ASSERT_NE(system, nullptr);
    system->setTag(3);
    // The total is the size of the pool, not the number of live particles.
    EXPECT_EQ(system->getDescription(), "<ParticleSystemQuad | Tag = 3, Total Particles = 150>");
}

TEST_F(ParticleSystemQuadTest, ResizingThePoolRestartsTheEmitter) {
    ParticleSystemQuad* system = load(gravityEmitter({{"maxParticles", integer(50)}, {"duration", real(0.5)}}));
    ASSERT_NE(system, nullptr);
    // Three steps make 0.75 s, past the duration of 0.5 s: the emitter has stopped, but particles
    // it sent out are still alive. Both are needed to show that the resize restarts it.
    for (int step = 0; step < 3; ++step) {
        system->update(0.25f);
    }
    ASSERT_FALSE(system->isActive());
    ASSERT_GT(system->getParticleCount(), 0);

    system->setTotalParticles(100);
    EXPECT_EQ(system->getTotalParticles(), 100);
    EXPECT_TRUE(system->isActive());
    // A step of no time drops the particles from before the resize and is too short to emit new
    // ones, so the count must be 0.
    system->updateWithNoTime();
    EXPECT_EQ(system->getParticleCount(), 0);
    system->update(0.25f);
    EXPECT_GT(system->getParticleCount(), 0);

    const V3F_C4B_T2F_Quad* quads = system->getQuads();
    system->setTotalParticles(20);
    // Shrinking keeps the array already allocated and only lowers the total; the pointer stays the
    // same.
    EXPECT_EQ(system->getQuads(), quads);
    EXPECT_EQ(system->getTotalParticles(), 20);
    system->updateWithNoTime();
    EXPECT_EQ(system->getParticleCount(), 0);

    testing::internal::CaptureStdout();
    system->setTotalParticles(ParticleSystemQuad::MAX_PARTICLES + 1);
    // A pool above the limit is refused with a printed message, and the emitter keeps its former
    // size of 20.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("refused a pool"), std::string::npos);
    EXPECT_EQ(system->getTotalParticles(), 20);
}

// The emitter's quads move into a batch node's atlas and back; a dying particle's quad
// there collapses to the origin.
TEST_F(ParticleSystemQuadTest, BatchNodePathsWriteTheAtlas) {
    ASSERT_TRUE(kumo::test::writeSolidPng(resource("fire.png"), 4, 4));
    ParticleSystemQuad* system = load(gravityEmitter({{"maxParticles", integer(8)},
                                                      {"textureFileName", text("fire.png")},
                                                      {"sourcePositionx", real(20)},
                                                      {"sourcePositiony", real(30)}}));
    ASSERT_NE(system, nullptr);
    // Made with the emitter's own texture and room for all 8 of its particles.
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(system->getTexture(), 8);
    ASSERT_NE(batch, nullptr);
    system->setBatchNode(batch);
    // Once in a batch the emitter writes into the shared atlas, so it gives up its own quads and
    // vertex buffer.
    EXPECT_EQ(system->getQuads(), nullptr);
    EXPECT_EQ(system->getVertexBuffer(), 0u);

    system->update(0.25f);
    const V3F_C4B_T2F_Quad& written = batch->getTextureAtlas()->getQuads()[0];
    // In the batch the emitter's position is added.
    EXPECT_FLOAT_EQ(written.bl.vertices.x, 20 - 5);
    EXPECT_FLOAT_EQ(written.bl.vertices.y, 30 - 5);

    // Together with the step above this makes 1 s, at which the first particle's life ends.
    for (int step = 0; step < 3; ++step) {
        system->update(0.25f);
    }
    // The first particle died in the fourth step: its quad was blanked.
    const V3F_C4B_T2F_Quad& blanked = batch->getTextureAtlas()->getQuads()[0];
    EXPECT_FLOAT_EQ(blanked.bl.vertices.x, 0);
    EXPECT_FLOAT_EQ(blanked.tr.vertices.y, 0);

    system->setBatchNode(nullptr);
    // On leaving the batch the emitter gets quads and a buffer of its own again, and it goes on
    // using the batch's texture.
    ASSERT_NE(system->getQuads(), nullptr);
    EXPECT_NE(system->getVertexBuffer(), 0u);
    EXPECT_EQ(system->getTexture(), batch->getTexture());
    batch->disableParticle(100);  // outside the atlas: nothing
}

// Drawn for real: one still particle of a red texture, 8 points wide, at (16, 16).
class ParticleDrawTest : public kumo::test::ParticleResources, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        kumo::test::ParticleResources::SetUp();
        // Loaded while the GPU's limits are known; the plain-buffer path forgets them.
        ASSERT_TRUE(kumo::test::writeSolidPng(resource("fire.png"), 8, 8, 0xFF0000FF));
        ASSERT_NE(textures()->addImage("fire.png"), nullptr);
        // Chosen before the renderer and the emitter set up their buffers, so both follow the path
        // under test.
        kumo::test::useVertexArrayObjects(GetParam());
        target = std::make_unique<kumo::test::RenderTarget>(kTarget, kTarget);
        kumo::test::projectPointsToPixels(kTarget, kTarget);
        director->getRenderer()->initGLView();
    }

    void TearDown() override {
        // Frees the autoreleased nodes while the target still exists, so the error check below
        // also covers the release of their GL objects.
        kumo::PoolManager::getInstance()->getCurrentPool()->clear();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        target.reset();
        kumo::test::releaseSharedProgramStates();
        kumo::test::ParticleResources::TearDown();
    }

    void drawFrame(Node* node) {
        // The visit only queues draw commands; render() carries them out, so pixels may be read
        // only afterwards.
        node->visit(director->getRenderer(), Mat4::IDENTITY, Node::FLAGS_TRANSFORM_DIRTY);
        director->getRenderer()->render();
    }

    std::unique_ptr<kumo::test::RenderTarget> target;
};

TEST_P(ParticleDrawTest, DrawsTheLiveParticlesOnly) {
    writeResource("fx.plist", kumo::test::particleList(gravityEmitter({{"maxParticles", integer(4)},
                                                                        {"textureFileName", text("fire.png")},
                                                                        {"startParticleSize", real(8)},
                                                                        {"duration", real(0.1)},
                                                                        {"sourcePositionx", real(16)},
                                                                        {"sourcePositiony", real(16)}})));
    ParticleSystemQuad* system = ParticleSystemQuad::create("fx.plist");
    ASSERT_NE(system, nullptr);
    Node* root = Node::create();
    root->addChild(system);

    // No update has run, so no particle is alive and the target must stay clear.
    drawFrame(root);
    EXPECT_EQ(target->pixel(16, 16), kumo::test::kClear);

    // One step longer than the emitter's 0.1 s duration: it leaves a single particle, and no later
    // step adds another.
    system->update(0.375f);
    ASSERT_EQ(system->getParticleCount(), 1);
    drawFrame(root);
    // A size of 8 around 16 covers pixels 12 to 19, so 12 and 19 are red while 11 and 20 are just
    // outside.
    EXPECT_EQ(target->pixel(12, 12), kumo::test::kRed);
    EXPECT_EQ(target->pixel(19, 19), kumo::test::kRed);
    EXPECT_EQ(target->pixel(11, 16), kumo::test::kClear);
    EXPECT_EQ(target->pixel(20, 16), kumo::test::kClear);

    system->update(0.75f);
    ASSERT_EQ(system->getParticleCount(), 0);
    // drawFrame does not clear the target. Without this the red of the frame before would still be
    // there, and the check could not tell a dead particle from a drawn one.
    glClear(GL_COLOR_BUFFER_BIT);
    drawFrame(root);
    EXPECT_EQ(target->pixel(16, 16), kumo::test::kClear);
}

// Runs each drawing test for false and true, and names the run after its buffer path so a failure
// shows which one broke.
INSTANTIATE_TEST_SUITE_P(Paths, ParticleDrawTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "VertexArrayObjects" : "PlainBuffers";
                         });

}  // namespace
