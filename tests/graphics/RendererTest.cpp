#include "kumo/graphics/Renderer.h"

#include "RenderTarget.h"
#include "kumo/foundation/AffineTransform.h"
#include "kumo/foundation/BlendFunc.h"
#include "kumo/graphics/CustomCommand.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/GroupCommand.h"
#include "kumo/graphics/GroupCommandManager.h"
#include "kumo/graphics/QuadCommand.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using kumo::BlendFunc;
using kumo::CustomCommand;
using kumo::GLProgramState;
using kumo::GroupCommand;
using kumo::Mat4;
using kumo::QuadCommand;
using kumo::Renderer;
using kumo::V3F_C4B_T2F_Quad;
using namespace kumo::test;

constexpr int kSize = 32;

// Draws with the projection-only colour program: what a quad command's quads say is what
// lands in the target, pixel for pixel.
class RendererTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ASSERT_NE(sharedGLContext(), nullptr);
        useVertexArrayObjects(GetParam());
        target = std::make_unique<RenderTarget>(kSize, kSize);
        // Last: invalidating the GL state cache resets the director's matrix stacks.
        projectPointsToPixels(kSize, kSize);
        renderer = std::make_unique<Renderer>();
        renderer->initGLView();
        colourState = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionColor_noMVP");
        ASSERT_NE(colourState, nullptr);
    }

    void TearDown() override {
        renderer.reset();
        EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
        target.reset();
        releaseSharedProgramStates();
    }

    QuadCommand* addQuads(std::vector<V3F_C4B_T2F_Quad> quads, float globalOrder = 0,
                          GLProgramState* state = nullptr, BlendFunc blend = BlendFunc::DISABLE,
                          const Mat4& mv = Mat4::IDENTITY) {
        quadStore.push_back(std::move(quads));
        auto& command = quadCommands.emplace_back();
        command.init(globalOrder, 0, state != nullptr ? state : colourState, blend,
                     quadStore.back().data(), static_cast<ssize_t>(quadStore.back().size()), mv);
        renderer->addCommand(&command);
        return &command;
    }

    CustomCommand* addCustom(float globalOrder, std::function<void()> func) {
        auto& command = customCommands.emplace_back();
        command.init(globalOrder);
        command.func = std::move(func);
        renderer->addCommand(&command);
        return &command;
    }

    std::unique_ptr<RenderTarget> target;
    std::unique_ptr<Renderer> renderer;
    GLProgramState* colourState = nullptr;
    std::deque<std::vector<V3F_C4B_T2F_Quad>> quadStore;
    std::deque<QuadCommand> quadCommands;
    std::deque<CustomCommand> customCommands;
    std::deque<kumo::RenderCommand> unknownCommands;
};

INSTANTIATE_TEST_SUITE_P(Paths, RendererTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "VAO" : "VBO"; });

// --- Order ---

struct OrderCase {
    std::vector<float> orders;      // global orders in queue order
    std::vector<int> expectedRuns;  // positions in queue order, as executed
};

TEST_P(RendererTest, ExecutesNegativeOrdersAscendingThenZerosInArrivalThenPositivesAscending) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<OrderCase> cases = {
        {{5, -1, 0, 0, -3}, {4, 1, 2, 3, 0}},
        {{0, 0, 0, 0}, {0, 1, 2, 3}},
        {{2, 0, -1, 0, 1, -2, 0}, {5, 2, 1, 3, 6, 4, 0}},
        // NaN is neither below nor above 0: it keeps its place among the zeros.
        {{0, nan, -1, 1, 0}, {2, 0, 1, 4, 3}},
    };
    for (const OrderCase& orderCase : cases) {
        std::vector<int> runs;
        for (std::size_t i = 0; i < orderCase.orders.size(); ++i) {
            addCustom(orderCase.orders[i], [&runs, i] { runs.push_back(static_cast<int>(i)); });
        }
        renderer->render();
        EXPECT_EQ(runs, orderCase.expectedRuns) << "case starting " << orderCase.orders[0];
    }
}

TEST_P(RendererTest, QuadsOfOneMaterialAreDrawnInSortedOrder) {
    // Three quads on the same pixels in one draw: the one sorted last covers the others.
    addQuads({solidQuad(0, 0, 8, 8, kRedColor)}, 5);
    addQuads({solidQuad(0, 0, 8, 8, kGreenColor)}, -1);
    addQuads({solidQuad(0, 0, 8, 8, kBlueColor)}, 0);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(target->pixel(4, 4), kRed);
}

// --- Batching ---

struct BatchCase {
    const char* sequence;  // A, B: quads of two materials; U: a program with own uniforms;
                           // C: a custom command; N: a custom command without a function;
                           // X: a command of no kind the renderer knows
    ssize_t draws;
    ssize_t indices;
};

TEST_P(RendererTest, BatchesConsecutiveQuadsOfOneNonZeroMaterial) {
    const std::vector<BatchCase> cases = {
        {"", 0, 0},      {"A", 1, 6},      {"AA", 1, 12},    {"AB", 2, 12},
        {"ABA", 3, 18},  {"AAB", 2, 18},   {"ACA", 2, 12},   {"ANA", 2, 12},
        {"UU", 2, 12},   {"AUA", 3, 18},   {"AACAA", 2, 24}, {"AXA", 1, 12},
        {"AAABAAA", 3, 42}, {"AAAUAAA", 3, 42}, {"BBAABB", 3, 36},
    };
    GLProgramState* uniformState =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor");
    ASSERT_NE(uniformState, nullptr);
    for (const BatchCase& batchCase : cases) {
        float x = 0;
        for (const char* kind = batchCase.sequence; *kind != '\0'; ++kind, x += 2) {
            const auto quad = solidQuad(x, 0, x + 1, 1, kRedColor);
            switch (*kind) {
                case 'A': addQuads({quad}); break;
                // Premultiplied blending of an opaque colour draws the same pixels.
                case 'B': addQuads({quad}, 0, colourState, BlendFunc::ALPHA_PREMULTIPLIED); break;
                case 'U': addQuads({quad}, 0, uniformState); break;
                case 'C': addCustom(0, [] {}); break;
                case 'N': addCustom(0, nullptr); break;
                case 'X': renderer->addCommand(&unknownCommands.emplace_back()); break;
            }
        }
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), batchCase.draws) << batchCase.sequence;
        EXPECT_EQ(renderer->getDrawnVertices(), batchCase.indices) << batchCase.sequence;
    }
}

TEST_P(RendererTest, TwoQuadsOfOneMaterialAreOneDrawShowingBoth) {
    addQuads({solidQuad(0, 0, 4, 4, kRedColor)});
    addQuads({solidQuad(8, 0, 12, 4, kGreenColor)});
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 12);
    EXPECT_EQ(target->pixel(2, 2), kRed);
    EXPECT_EQ(target->pixel(10, 2), kGreen);
    EXPECT_EQ(target->pixel(6, 2), kClear);
}

TEST_P(RendererTest, CustomCommandRunsAfterTheQuadsBeforeItAreDrawn) {
    addQuads({solidQuad(0, 0, 4, 4, kRedColor)});
    ssize_t drawsSeenByCustom = -1;
    std::uint32_t pixelSeenByCustom = 0;
    addCustom(0, [&] {
        drawsSeenByCustom = renderer->getDrawnBatches();
        pixelSeenByCustom = target->pixel(2, 2);
    });
    addQuads({solidQuad(8, 0, 12, 4, kGreenColor)});
    renderer->render();
    EXPECT_EQ(drawsSeenByCustom, 1);
    EXPECT_EQ(pixelSeenByCustom, kRed);
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    EXPECT_EQ(target->pixel(10, 2), kGreen);
}

TEST_P(RendererTest, QuadsAreMovedToWorldSpaceWithoutChangingTheNodesQuads) {
    Mat4 mv;
    mv.translate(10, 20, 0);
    const V3F_C4B_T2F_Quad original = solidQuad(0, 0, 4, 4, kBlueColor);
    QuadCommand* command = addQuads({original}, 0, nullptr, BlendFunc::DISABLE, mv);
    renderer->render();
    EXPECT_EQ(target->pixel(12, 22), kBlue);
    EXPECT_EQ(target->pixel(2, 2), kClear);
    EXPECT_EQ(std::memcmp(command->getQuads(), &original, sizeof(original)), 0);
}

TEST_P(RendererTest, UploadsKeepTheVertexBuffersStorage) {
    // New storage for every upload costs the driver an allocation each time.
    struct Probe : Renderer {
        GLint vertexBufferSize() const {
            GLint size = 0;
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &size);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            return size;
        }
    };
    Probe probe;
    probe.initGLView();
    for (const int count : {1, 300, Renderer::VBO_SIZE + 7}) {
        SCOPED_TRACE(count);
        std::vector<V3F_C4B_T2F_Quad> quads(static_cast<std::size_t>(count), solidQuad(0, 0, 4, 4, kRedColor));
        quads.back() = solidQuad(8, 0, 12, 4, kGreenColor);
        QuadCommand command;
        command.init(0, 0, colourState, BlendFunc::DISABLE, quads.data(), count, Mat4::IDENTITY);
        probe.addCommand(&command);
        probe.render();
        EXPECT_EQ(target->pixel(10, 2), kGreen);
        EXPECT_EQ(probe.vertexBufferSize(), static_cast<GLint>(Renderer::VBO_SIZE * sizeof(V3F_C4B_T2F_Quad)));
    }
}

TEST_P(RendererTest, DrawsTextureCoordinatesAndColoursFromTheVertexLayout) {
    // A 2x1 texture, red then green, under white vertices: each half of the quad shows the
    // texel its coordinates pick.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    kumo::GL::bindTexture2D(texture);
    const std::uint8_t texels[] = {255, 0, 0, 255, 0, 255, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    GLProgramState* textureState =
        GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
    ASSERT_NE(textureState, nullptr);
    quadStore.push_back({solidQuad(0, 0, 16, 4, kumo::Color4B(255, 255, 255, 255))});
    // Half-grey vertices on a second quad: the colour attribute scales the texel.
    quadStore.push_back({solidQuad(0, 8, 16, 12, kumo::Color4B(255, 255, 255, 255))});
    for (auto* vertex : {&quadStore.back()[0].tl, &quadStore.back()[0].bl,
                         &quadStore.back()[0].tr, &quadStore.back()[0].br}) {
        vertex->colors = kumo::Color4B(0, 0, 255, 255);
    }
    for (auto& quads : quadStore) {
        auto& command = quadCommands.emplace_back();
        command.init(0, texture, textureState, BlendFunc::DISABLE, quads.data(), 1, Mat4::IDENTITY);
        renderer->addCommand(&command);
    }
    renderer->render();

    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(target->pixel(3, 2), kRed);
    EXPECT_EQ(target->pixel(12, 2), kGreen);
    // Blue vertices times red or green texels leave only alpha.
    EXPECT_EQ(target->pixel(3, 10), 0x000000FFu);
    kumo::GL::deleteTexture(texture);
}

// --- Queued as they were ---

TEST_P(RendererTest, ACommandIsDrawnAsItWasWhenQueued) {
    // One command queued twice in a frame, with another colour and matrix each time, as a
    // node drawn into a render texture and then on the screen: both show. What changes after
    // the last queueing does not.
    for (const float order : {0.0f, -1.0f, 2.0f}) {
        SCOPED_TRACE(order);
        glClear(GL_COLOR_BUFFER_BIT);
        std::vector<V3F_C4B_T2F_Quad> quads = {solidQuad(0, 0, 4, 4, kRedColor)};
        Mat4 mv;
        QuadCommand command;
        command.init(order, 0, colourState, BlendFunc::DISABLE, quads.data(), 1, mv);
        renderer->addCommand(&command);
        quads[0] = solidQuad(0, 0, 4, 4, kGreenColor);
        mv.translate(8, 0, 0);
        command.init(order, 0, colourState, BlendFunc::DISABLE, quads.data(), 1, mv);
        renderer->addCommand(&command);
        quads[0] = solidQuad(0, 0, 4, 4, kBlueColor);
        mv.translate(8, 0, 0);
        renderer->render();
        EXPECT_EQ(target->pixel(2, 2), kRed);
        EXPECT_EQ(target->pixel(10, 2), kGreen);
        EXPECT_EQ(target->pixel(18, 2), kClear);
        EXPECT_EQ(renderer->getDrawnBatches(), 1);
    }
}

// Two 1 x 1 textures, red and green, for the material cases below.
class RendererMaterialTest : public RendererTest {
protected:
    void SetUp() override {
        RendererTest::SetUp();
        textureState = GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor_noMVP");
        ASSERT_NE(textureState, nullptr);
        const std::uint8_t red[] = {255, 0, 0, 255};
        const std::uint8_t green[] = {0, 255, 0, 255};
        textures[0] = makeTexture(red);
        textures[1] = makeTexture(green);
    }
    void TearDown() override {
        for (const GLuint texture : textures) {
            kumo::GL::deleteTexture(texture);
        }
        RendererTest::TearDown();
    }

    static GLuint makeTexture(const std::uint8_t* texel) {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        kumo::GL::bindTexture2D(texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    }

    GLProgramState* textureState = nullptr;
    std::array<GLuint, 2> textures{};
};

INSTANTIATE_TEST_SUITE_P(Paths, RendererMaterialTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "VAO" : "VBO"; });

// One queueing of a command: which command, its texture (0 red, 1 green) and blend pair, and
// where its quad goes.
struct QueueStep {
    int command;
    int texture;
    BlendFunc blend;
    float x;
};

struct MaterialCase {
    const char* label;
    std::vector<QueueStep> steps;
    std::vector<std::uint32_t> pixels;  // seen at each step's quad, in step order
};

TEST_P(RendererMaterialTest, EachQueueingIsDrawnWithTheMaterialItHadThen) {
    // Keeps what it is given: a blend pair that draws nothing.
    const BlendFunc keep{GL_ZERO, GL_ONE};
    const BlendFunc put = BlendFunc::DISABLE;
    const std::vector<MaterialCase> cases = {
        {"queued again with another texture", {{0, 0, put, 0}, {0, 1, put, 8}}, {kRed, kGreen}},
        {"queued again with another blend pair", {{0, 0, put, 0}, {0, 0, keep, 8}}, {kRed, kClear}},
        {"queued again with the blend pair before", {{0, 0, keep, 0}, {0, 0, put, 8}}, {kClear, kRed}},
        // The first queueing leads a run of one material; the other command in it never
        // changed.
        {"a neighbour in the run keeps its texture",
         {{0, 0, put, 0}, {1, 0, put, 8}, {0, 1, put, 16}},
         {kRed, kRed, kGreen}},
        {"both queued again", {{0, 0, put, 0}, {1, 0, put, 8}, {0, 1, put, 16}, {1, 1, put, 24}},
         {kRed, kRed, kGreen, kGreen}},
    };
    for (const float order : {0.0f, -1.0f, 2.0f}) {
        for (const MaterialCase& materialCase : cases) {
            SCOPED_TRACE(::testing::Message() << materialCase.label << ", order " << order);
            glClear(GL_COLOR_BUFFER_BIT);
            std::array<QuadCommand, 2> commands;
            std::vector<V3F_C4B_T2F_Quad> quads;
            quads.reserve(materialCase.steps.size());
            for (const QueueStep& step : materialCase.steps) {
                quads.push_back(solidQuad(step.x, 0, step.x + 4, 4, kumo::Color4B(255, 255, 255, 255)));
                commands[static_cast<std::size_t>(step.command)].init(
                    order, textures[static_cast<std::size_t>(step.texture)], textureState, step.blend, &quads.back(),
                    1, Mat4::IDENTITY);
                renderer->addCommand(&commands[static_cast<std::size_t>(step.command)]);
            }
            renderer->render();
            for (std::size_t i = 0; i < materialCase.steps.size(); ++i) {
                EXPECT_EQ(target->pixel(static_cast<int>(materialCase.steps[i].x) + 2, 2), materialCase.pixels[i])
                    << "step " << i;
            }
        }
    }
}

// --- Matrices ---

// What a custom node's draw may hand a quad command: the director's matrix or a product of
// two, both made for the call and gone once it returns, or a matrix of its own that is gone
// once the draw returns, before the frame is rendered.
enum class MatrixSource { DirectorMatrix, Product, Local };

[[gnu::noinline]] void queueLikeACustomNode(Renderer* renderer, QuadCommand* command, MatrixSource source,
                                            GLProgramState* state, V3F_C4B_T2F_Quad* quad) {
    kumo::Director* director = kumo::Director::getInstance();
    const Mat4 local = director->getMatrix(kumo::Director::MatrixStackType::MODELVIEW);
    switch (source) {
        case MatrixSource::DirectorMatrix:
            command->init(0, 0, state, BlendFunc::DISABLE, quad, 1,
                          director->getMatrix(kumo::Director::MatrixStackType::MODELVIEW));
            break;
        case MatrixSource::Product:
            command->init(0, 0, state, BlendFunc::DISABLE, quad, 1,
                          kumo::TransformConcat(director->getMatrix(kumo::Director::MatrixStackType::MODELVIEW),
                                                Mat4::IDENTITY));
            break;
        case MatrixSource::Local:
            command->init(0, 0, state, BlendFunc::DISABLE, quad, 1, local);
            break;
    }
    renderer->addCommand(command);
}

// Writes over the stack where the draw above had its matrices.
[[gnu::noinline]] void overwriteStack() {
    volatile float junk[1024];
    for (volatile float& value : junk) {
        value = 1.0e6f;
    }
}

struct MatrixCase {
    const char* label;
    MatrixSource source;
    const char* program;
    int drawnAt;  // the left edge of the drawn quad
};

TEST_P(RendererTest, AnyMatrixHandedToACommandIsDrawnRight) {
    // The node's matrix moves the quad 6 to the right. A program that applies the model-view
    // matrix itself moves the quad, already in world space, once more.
    const std::vector<MatrixCase> cases = {
        {"director's matrix", MatrixSource::DirectorMatrix, "ShaderPositionColor_noMVP", 6},
        {"director's matrix, program reads it", MatrixSource::DirectorMatrix, "ShaderPositionColor", 12},
        {"product", MatrixSource::Product, "ShaderPositionColor_noMVP", 6},
        {"product, program reads it", MatrixSource::Product, "ShaderPositionColor", 12},
        {"local", MatrixSource::Local, "ShaderPositionColor_noMVP", 6},
        {"local, program reads it", MatrixSource::Local, "ShaderPositionColor", 12},
    };
    kumo::Director* director = kumo::Director::getInstance();
    Mat4 moved;
    moved.translate(6, 0, 0);
    for (const MatrixCase& matrixCase : cases) {
        SCOPED_TRACE(matrixCase.label);
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(matrixCase.program);
        ASSERT_NE(state, nullptr);
        glClear(GL_COLOR_BUFFER_BIT);
        director->pushMatrix(kumo::Director::MatrixStackType::MODELVIEW);
        director->loadMatrix(kumo::Director::MatrixStackType::MODELVIEW, moved);
        V3F_C4B_T2F_Quad quad = solidQuad(0, 0, 4, 4, kRedColor);
        QuadCommand command;
        queueLikeACustomNode(renderer.get(), &command, matrixCase.source, state, &quad);
        director->popMatrix(kumo::Director::MatrixStackType::MODELVIEW);
        overwriteStack();
        renderer->render();
        EXPECT_EQ(target->pixel(matrixCase.drawnAt + 2, 2), kRed);
        EXPECT_EQ(target->pixel(matrixCase.drawnAt - 1, 2), kClear);
        EXPECT_EQ(target->pixel(matrixCase.drawnAt + 5, 2), kClear);
    }
}

TEST_P(RendererTest, AMatrixReusedAfterInitLeavesTheCommandAsItWasMade) {
    // A caller that keeps one matrix for all its nodes writes the next node's into it right
    // after `init`, and again once the command is queued: the command still draws where
    // the matrix had it (moved 6 to the right; twice over by a program that applies the
    // model-view matrix itself).
    const std::vector<std::pair<const char*, int>> cases = {{"ShaderPositionColor_noMVP", 6},
                                                            {"ShaderPositionColor", 12}};
    for (const auto& [program, drawnAt] : cases) {
        SCOPED_TRACE(program);
        GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(program);
        ASSERT_NE(state, nullptr);
        glClear(GL_COLOR_BUFFER_BIT);
        V3F_C4B_T2F_Quad quad = solidQuad(0, 0, 4, 4, kRedColor);
        Mat4 mv;
        mv.translate(6, 0, 0);
        QuadCommand command;
        command.init(0, 0, state, BlendFunc::DISABLE, &quad, 1, mv);
        mv.translate(10, 0, 0);
        renderer->addCommand(&command);
        mv.translate(10, 0, 0);
        renderer->render();
        EXPECT_EQ(target->pixel(drawnAt + 2, 2), kRed);
        EXPECT_EQ(target->pixel(drawnAt - 1, 2), kClear);
        EXPECT_EQ(target->pixel(drawnAt + 5, 2), kClear);
    }
}

TEST_P(RendererTest, QuadsOfEveryOrderShareOneDrawAndEachShowsInItsPlace) {
    // Quads are staged in the order they are queued and drawn in the sorted order: the
    // draw takes them from wherever they lie, each where its own command put it.
    const std::vector<std::vector<float>> cases = {
        {0, 1}, {1, 0}, {0, -1, 0, 2}, {3, 0, 0, -2, -4}, {0, 0, 0},
    };
    const kumo::Color4B colours[] = {kRedColor, kGreenColor, kBlueColor};
    const std::uint32_t pixels[] = {kRed, kGreen, kBlue};
    for (const auto& orders : cases) {
        SCOPED_TRACE(::testing::PrintToString(orders));
        glClear(GL_COLOR_BUFFER_BIT);
        for (std::size_t i = 0; i < orders.size(); ++i) {
            const float x = 6.0f * static_cast<float>(i);
            addQuads({solidQuad(x, 0, x + 4, 4, colours[i % 3])}, orders[i]);
        }
        renderer->render();
        EXPECT_EQ(renderer->getDrawnBatches(), 1);
        for (std::size_t i = 0; i < orders.size(); ++i) {
            EXPECT_EQ(target->pixel(static_cast<int>(6 * i) + 2, 2), pixels[i % 3]) << "quad " << i;
        }
    }
}

TEST_P(RendererTest, QuadsQueuedWhileTheFrameIsDrawnAreDrawn) {
    // A custom command may queue more as it runs; the staging storage may grow under it.
    addQuads({solidQuad(0, 0, 4, 4, kRedColor)});
    std::vector<V3F_C4B_T2F_Quad> many(5000, solidQuad(-10, -10, -9, -9, kGreenColor));
    many.back() = solidQuad(8, 0, 12, 4, kGreenColor);
    QuadCommand late;
    addCustom(0, [&] {
        late.init(0, 0, colourState, BlendFunc::DISABLE, many.data(), static_cast<ssize_t>(many.size()),
                  Mat4::IDENTITY);
        renderer->addCommand(&late);
    });
    addQuads({solidQuad(16, 0, 20, 4, kBlueColor)});
    renderer->render();
    EXPECT_EQ(target->pixel(2, 2), kRed);
    EXPECT_EQ(target->pixel(10, 2), kGreen);
    EXPECT_EQ(target->pixel(18, 2), kBlue);
}

TEST_P(RendererTest, StagingStorageGivesBackWhatAPeakTook) {
    struct Probe : Renderer {
        std::size_t stagingCapacity() const { return _stagedQuads.capacity(); }
    };
    Probe probe;
    probe.initGLView();
    const auto frame = [&](int count) {
        std::vector<V3F_C4B_T2F_Quad> quads(static_cast<std::size_t>(count), solidQuad(-10, -10, -9, -9, kRedColor));
        quads.back() = solidQuad(0, 0, 4, 4, kGreenColor);
        QuadCommand command;
        command.init(0, 0, colourState, BlendFunc::DISABLE, quads.data(), count, Mat4::IDENTITY);
        glClear(GL_COLOR_BUFFER_BIT);
        probe.addCommand(&command);
        probe.render();
        EXPECT_EQ(target->pixel(2, 2), kGreen) << count << " quads";
    };
    frame(200000);
    EXPECT_GE(probe.stagingCapacity(), 200000u);
    frame(10);
    EXPECT_LT(probe.stagingCapacity(), 50000u) << "a small frame after the peak";
    // Steady frames of one size keep their storage.
    frame(30000);
    const std::size_t steady = probe.stagingCapacity();
    frame(30000);
    EXPECT_EQ(probe.stagingCapacity(), steady);
}

// --- Capacity ---

struct CapacityCase {
    std::vector<int> quadsPerCommand;
    ssize_t draws;
    int secondUploadStart;  // index of the first quad of the second upload; -1: one upload
};

std::vector<int> ones(int count) { return std::vector<int>(static_cast<std::size_t>(count), 1); }

// `before`, then `count` one-quad commands, then `after`.
std::vector<int> withOnes(std::vector<int> before, int count, const std::vector<int>& after = {}) {
    before.insert(before.end(), static_cast<std::size_t>(count), 1);
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

// Every quad lies outside the target except three markers: the very first (red), the first
// of the second upload (green) and the very last (blue). Each marker shows only when its part
// was copied, uploaded and drawn at the right place.
TEST_P(RendererTest, SplitsQuadsThatDoNotFitOneUploadAndNeverOverrunIt) {
    constexpr int kFull = Renderer::VBO_SIZE;
    const std::vector<CapacityCase> cases = {
        {{kFull}, 1, -1},
        {{kFull + 1}, 2, kFull},
        {{2 * kFull + 5}, 3, kFull},
        {{kFull, 1}, 2, kFull},
        // A command that does not fit goes whole into the next upload.
        {{10000, 2000}, 2, 10000},
        {{5, kFull + 1}, 3, 5},
        // Runs of one-quad commands (a scene of sprites) split exactly where commands
        // batched one by one would.
        {ones(kFull + 3), 2, kFull},
        {ones(2 * kFull + 1), 3, kFull},
        {withOnes({5}, kFull), 2, kFull},
        {withOnes({kFull - 1}, 4), 2, kFull},
        {withOnes(ones(3), 0, {kFull}), 2, 3},
    };
    for (const CapacityCase& capacityCase : cases) {
        SCOPED_TRACE(::testing::PrintToString(capacityCase.quadsPerCommand));
        glClear(GL_COLOR_BUFFER_BIT);
        int total = 0;
        for (const int count : capacityCase.quadsPerCommand) {
            total += count;
        }
        std::vector<V3F_C4B_T2F_Quad> all(static_cast<std::size_t>(total),
                                          solidQuad(-10, -10, -9, -9, kRedColor));
        all.front() = solidQuad(0, 0, 4, 4, kRedColor);
        // Where the second upload is the very last quad, the blue marker stands for it.
        const bool greenMarker = capacityCase.secondUploadStart >= 0 &&
                                 capacityCase.secondUploadStart != total - 1;
        if (greenMarker) {
            all[static_cast<std::size_t>(capacityCase.secondUploadStart)] =
                solidQuad(8, 0, 12, 4, kGreenColor);
        }
        all.back() = solidQuad(16, 0, 20, 4, kBlueColor);

        auto next = all.begin();
        for (const int count : capacityCase.quadsPerCommand) {
            addQuads(std::vector<V3F_C4B_T2F_Quad>(next, next + count));
            next += count;
        }
        renderer->render();

        EXPECT_EQ(renderer->getDrawnBatches(), capacityCase.draws);
        EXPECT_EQ(renderer->getDrawnVertices(), static_cast<ssize_t>(total) * 6);
        EXPECT_EQ(target->pixel(2, 2), kRed);
        if (greenMarker) {
            EXPECT_EQ(target->pixel(10, 2), kGreen);
        }
        EXPECT_EQ(target->pixel(18, 2), kBlue);
    }
}

// --- Frames ---

TEST_P(RendererTest, EmptyFrameDrawsNothingAndResetsTheCounters) {
    addQuads({solidQuad(0, 0, 4, 4, kRedColor)});
    renderer->render();
    ASSERT_EQ(renderer->getDrawnBatches(), 1);
    glClear(GL_COLOR_BUFFER_BIT);

    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(renderer->getDrawnVertices(), 0);
    // The last frame's commands were forgotten, not drawn again.
    EXPECT_EQ(target->pixel(2, 2), kClear);
}

TEST_P(RendererTest, CommandsOfAFrameBeforeTheGLViewAreDroppedAndCountersKept) {
    Renderer early;
    early.addDrawnBatches(3);
    early.addDrawnVertices(18);
    int runs = 0;
    CustomCommand custom;
    custom.init(0);
    custom.func = [&runs] { ++runs; };
    early.addCommand(&custom);

    early.render();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(early.getDrawnBatches(), 3);
    EXPECT_EQ(early.getDrawnVertices(), 18);

    early.initGLView();
    early.render();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(early.getDrawnBatches(), 0);
}

// --- Groups ---

TEST_P(RendererTest, GroupQueueIsWalkedWhereItsCommandStands) {
    std::vector<std::string> runs;
    auto record = [&runs](std::string name) { return [&runs, name] { runs.push_back(name); }; };

    GroupCommand outer(renderer->getGroupCommandManager());
    GroupCommand inner(renderer->getGroupCommandManager());
    outer.init(0);
    inner.init(0);

    addCustom(0, record("main before"));
    renderer->addCommand(&outer);
    renderer->pushGroup(outer.getRenderQueueID());
    addCustom(1, record("outer positive"));
    addCustom(-1, record("outer negative"));
    renderer->addCommand(&inner);
    renderer->pushGroup(inner.getRenderQueueID());
    addCustom(0, record("inner"));
    renderer->popGroup();
    renderer->popGroup();
    addCustom(-5, record("main negative"));
    addCustom(0, record("main after"));

    renderer->render();
    const std::vector<std::string> expected = {"main negative", "main before", "outer negative",
                                               "inner", "outer positive", "main after"};
    EXPECT_EQ(runs, expected);
}

TEST_P(RendererTest, GroupSplitsQuadBatchesAndItsQueueIsEmptiedWithTheFrame) {
    GroupCommand group(renderer->getGroupCommandManager());
    group.init(0);
    addQuads({solidQuad(0, 0, 4, 4, kRedColor)});
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueID());
    addQuads({solidQuad(8, 0, 12, 4, kGreenColor)});
    renderer->popGroup();
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 2);
    EXPECT_EQ(target->pixel(2, 2), kRed);
    EXPECT_EQ(target->pixel(10, 2), kGreen);

    // Queued into the group without the group command: never drawn, and gone next frame.
    glClear(GL_COLOR_BUFFER_BIT);
    renderer->pushGroup(group.getRenderQueueID());
    addQuads({solidQuad(8, 0, 12, 4, kGreenColor)});
    renderer->popGroup();
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    renderer->addCommand(&group);
    renderer->render();
    EXPECT_EQ(renderer->getDrawnBatches(), 0);
    EXPECT_EQ(target->pixel(10, 2), kClear);
}

TEST_P(RendererTest, QueuesMadeWhileAGroupIsWalkedLeaveItIntact) {
    GroupCommand group(renderer->getGroupCommandManager());
    group.init(0);
    std::vector<std::unique_ptr<GroupCommand>> madeDuringFrame;
    bool laterRan = false;
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueID());
    addCustom(0, [&] {
        for (int i = 0; i < 100; ++i) {
            madeDuringFrame.push_back(
                std::make_unique<GroupCommand>(renderer->getGroupCommandManager()));
        }
    });
    addCustom(0, [&laterRan] { laterRan = true; });
    renderer->popGroup();
    renderer->render();
    EXPECT_TRUE(laterRan);
}

TEST_P(RendererTest, UnbalancedPopKeepsTheMainQueueCurrent) {
    renderer->popGroup();
    addQuads({solidQuad(0, 0, 4, 4, kRedColor)});
    renderer->render();
    EXPECT_EQ(target->pixel(2, 2), kRed);
}

// --- World space ---

// The world-space copy of a quad is the model-view matrix applied to each corner, to the
// bit, whatever the matrix: what the draw shows is exactly where the matrix puts the quad.
TEST(RendererWorldSpaceTest, EachCornerIsTheMatrixTimesThePointToTheBit) {
    struct Probe : Renderer {
        using Renderer::convertToWorldCoordinates;
        using Renderer::copyToWorldCoordinates;
    };
    Mat4 turned(0.8f, -0.6f, 0, 10.25f, 0.6f, 0.8f, 0, -3.5f, 0, 0, 1, 0, 0, 0, 0, 1);
    const Mat4 skewed(1.5f, 0.3f, 0, 7, 0.2f, 0.75f, 0, 8, 0, 0, 1, 0.5f, 0, 0, 0, 1);
    Mat4 tilted;
    Mat4::createRotationX(0.4f, &tilted);
    tilted.m[12] = 100.125f;
    tilted.m[14] = -2;
    Mat4 projected;
    Mat4::createPerspective(60, 0.5f, 10, 1000, &projected);
    std::vector<V3F_C4B_T2F_Quad> quads;
    for (int i = 0; i < 5; ++i) {
        V3F_C4B_T2F_Quad quad = solidQuad(-3.3f * i, 1.7f * i, 20.1f + i, 33.9f - i, kumo::Color4B(i, 2 * i, 3, 4));
        quad.tr.vertices.z = 0.375f * static_cast<float>(i);
        quads.push_back(quad);
    }
    for (const Mat4& matrix : {Mat4::IDENTITY, turned, skewed, tilted, projected}) {
        std::vector<V3F_C4B_T2F_Quad> copied(quads.size());
        Probe::copyToWorldCoordinates(quads.data(), copied.data(), static_cast<ssize_t>(quads.size()), matrix);
        std::vector<V3F_C4B_T2F_Quad> inPlace = quads;
        Probe probe;
        probe.convertToWorldCoordinates(inPlace.data(), static_cast<ssize_t>(inPlace.size()), matrix);
        for (std::size_t q = 0; q < quads.size(); ++q) {
            V3F_C4B_T2F_Quad expected = quads[q];
            for (kumo::V3F_C4B_T2F* corner : {&expected.tl, &expected.bl, &expected.tr, &expected.br}) {
                matrix.transformPoint(&corner->vertices);
            }
            EXPECT_EQ(std::memcmp(&copied[q], &expected, sizeof expected), 0) << "quad " << q;
            EXPECT_EQ(std::memcmp(&inPlace[q], &expected, sizeof expected), 0) << "quad " << q;
        }
    }
}

// --- Visibility ---

struct VisibilityCase {
    const char* name;
    Mat4 transform;
    kumo::Size size;
    bool visible;
};

Mat4 translation(float x, float y) {
    Mat4 m;
    m.translate(x, y, 0);
    return m;
}

Mat4 rotatedAbout(float x, float y, float degrees, float halfSize) {
    // Rotation about the box's centre, the centre then placed at (x, y).
    const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    Mat4 m(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    kumo::Vec3 centre(halfSize, halfSize, 0);
    m.transformVector(centre.x, centre.y, 0, 0, &centre);
    m.m[12] = x - centre.x;
    m.m[13] = y - centre.y;
    return m;
}

TEST(RendererVisibilityTest, BoxIsVisibleWhenAnyPartOverlapsTheWindow) {
    kumo::Director::getInstance()->updateWinSizeInPoints(kumo::Size(100, 100));
    Renderer renderer;
    const kumo::Size box(10, 10);
    Mat4 scaled = translation(-19.5f, 50);
    scaled.m[0] = 2;  // twice as wide: 20 points, reaching 0.5 into the window
    Mat4 scaledOut = scaled;
    scaledOut.m[12] = -20;
    const std::vector<VisibilityCase> cases = {
        {"inside", translation(45, 45), box, true},
        {"straddles right edge", translation(95, 50), box, true},
        {"touches right edge from outside", translation(100, 50), box, false},
        {"beyond right edge", translation(101, 50), box, false},
        {"touches left edge from outside", translation(-10, 50), box, false},
        {"half a point into the left edge", translation(-9.5f, 50), box, true},
        {"touches top edge from outside", translation(50, 100), box, false},
        {"straddles bottom edge", translation(50, -5), box, true},
        {"scaled into the window", scaled, box, true},
        {"scaled, touching", scaledOut, box, false},
        // A 45-degree box reaches 7.07 points from its centre along x.
        {"rotated corner reaches in", rotatedAbout(-6, 50, 45, 5), box, true},
        {"rotated corner stays out", rotatedAbout(-7.5f, 50, 45, 5), box, false},
        {"larger than the window", translation(-50, -50), kumo::Size(300, 300), true},
    };
    for (const VisibilityCase& visibilityCase : cases) {
        EXPECT_EQ(renderer.checkVisibility(visibilityCase.transform, visibilityCase.size),
                  visibilityCase.visible)
            << visibilityCase.name;
    }
}

}  // namespace
