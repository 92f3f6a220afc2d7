/*
 * Checks the OpenGL ES objects the renderer builds around a layer: framebuffers, colour, depth and
 * multisample renderbuffers, and the context they live in. Making a renderer makes its context
 * current and binds a framebuffer; resizeFromLayer then gives the buffers the layer's size, and
 * after that the tests can draw and present. The helpers read GL's own state through the current
 * context and its bindings, so what they report depends on the latest make or resize. With
 * multisampling, drawing goes to a second framebuffer that is resolved into the presented one.
 */
#include "kumo/platform/ios/KMES2Renderer.h"

#include "kumo/platform/host/GLContext.h"
#include "kumo/platform/host/Surface.h"

#include "support/GLTestContext.h"
#include "support/GLTestDrawing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

using kumo::test::fillRect;
using kumo::test::readPixel;

constexpr std::array<float, 4> kRed = {1, 0, 0, 1};
constexpr std::array<float, 4> kGreen = {0, 1, 0, 1};
constexpr std::array<float, 4> kBlue = {0, 0, 1, 1};

// GL can only query the bound renderbuffer, so this one is bound for the question and the earlier
// binding restored; otherwise the checks on GL_RENDERBUFFER_BINDING and a later present would meet
// the wrong buffer.
GLint renderbufferParameter(GLuint renderbuffer, GLenum which) {
    GLint previous = 0;
    GLint value = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, which, &value);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    return value;
}

// Asks about the framebuffer bound at the moment, which after a make or resize is the multisample
// one when multisampling is on.
GLint attachment(GLenum point, GLenum which) {
    GLint value = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, which, &value);
    return value;
}

GLint attachedRenderbuffer(GLenum point) {
    // The type is asked first: with nothing attached, asking for the name is a GL error, and the
    // error would stay pending. Zero is never the name of a renderbuffer, so it can stand for
    // none.
    if (attachment(point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE) != GL_RENDERBUFFER) {
        return 0;
    }
    return attachment(point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME);
}

GLint integer(GLenum which) {
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

class KMES2RendererTest : public ::testing::Test {
protected:
    // A depthFormat of 0 asks for no depth buffer. The result can be null on failure, since
    // EXPECT_NE only records it, so the tests assert before use.
    std::unique_ptr<KMES2Renderer> make(GLuint depthFormat, bool multiSampling = false,
                                        unsigned samples = 0) {
        auto renderer = KMES2Renderer::initWithDepthFormat(depthFormat, GL_RGBA8_OES, nullptr,
                                                           multiSampling, samples);
        EXPECT_NE(renderer, nullptr) << host::GLContext::lastError();
        return renderer;
    }

    void TearDown() override {
        // The tests' renderers are locals, destroyed before TearDown, which clears the current
        // context if it was theirs. glGetError needs a current context, so it is called only if
        // one is left, as the shared one is in the last test.
        if (host::GLContext::getCurrent() != nullptr) {
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        }
    }
};

TEST_F(KMES2RendererTest, InitMakesItsContextCurrentWithTheDefaultFramebufferBound) {
    auto renderer = make(0);
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(host::GLContext::getCurrent(), renderer->context());
    EXPECT_NE(renderer->defaultFrameBuffer(), 0u);
    EXPECT_NE(renderer->colorRenderBuffer(), 0u);
    EXPECT_EQ(renderer->msaaFrameBuffer(), 0u);
    EXPECT_EQ(renderer->msaaColorBuffer(), 0u);
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(renderer->defaultFrameBuffer()));
    EXPECT_EQ(attachedRenderbuffer(GL_COLOR_ATTACHMENT0),
              static_cast<GLint>(renderer->colorRenderBuffer()));
    // The buffers have names by now but take their size only from resizeFromLayer.
    EXPECT_EQ(renderer->backingSize().width, 0);
}

struct FormatCase {
    host::ColorFormat layerFormat;
    GLint colorFormat;
    GLuint depthFormat;
    bool stencil;
};

class KMES2RendererFormatTest : public KMES2RendererTest,
                                public ::testing::WithParamInterface<FormatCase> {};

TEST_P(KMES2RendererFormatTest, ResizedFramebufferIsCompleteWithTheLayersSizeAndTheFormats) {
    const FormatCase& c = GetParam();
    auto renderer = make(c.depthFormat);
    ASSERT_NE(renderer, nullptr);
    host::Surface layer(64, 32, c.layerFormat);
    ASSERT_TRUE(renderer->resizeFromLayer(&layer));

    EXPECT_EQ(renderer->backingSize().width, 64);
    EXPECT_EQ(renderer->backingSize().height, 32);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // Both bindings are left on the presented buffers, so drawing and presentRenderbuffer can
    // follow without binding again.
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(renderer->defaultFrameBuffer()));
    EXPECT_EQ(integer(GL_RENDERBUFFER_BINDING), static_cast<GLint>(renderer->colorRenderBuffer()));

    const GLuint color = renderer->colorRenderBuffer();
    EXPECT_EQ(renderbufferParameter(color, GL_RENDERBUFFER_WIDTH), 64);
    EXPECT_EQ(renderbufferParameter(color, GL_RENDERBUFFER_HEIGHT), 32);
    // The fixture's make passes GL_RGBA8_OES each time, yet a layer in RGB565 gives RGB565 here:
    // the colour storage follows the layer and not that argument.
    EXPECT_EQ(renderbufferParameter(color, GL_RENDERBUFFER_INTERNAL_FORMAT), c.colorFormat);

    const GLint depth = attachedRenderbuffer(GL_DEPTH_ATTACHMENT);
    const GLint stencil = attachedRenderbuffer(GL_STENCIL_ATTACHMENT);
    if (c.depthFormat == 0) {
        EXPECT_EQ(attachment(GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
        EXPECT_EQ(attachment(GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
        return;
    }
    ASSERT_NE(depth, 0);
    EXPECT_EQ(renderbufferParameter(depth, GL_RENDERBUFFER_INTERNAL_FORMAT),
              static_cast<GLint>(c.depthFormat));
    EXPECT_EQ(renderbufferParameter(depth, GL_RENDERBUFFER_WIDTH), 64);
    EXPECT_EQ(renderbufferParameter(depth, GL_RENDERBUFFER_HEIGHT), 32);
    if (c.stencil) {
        EXPECT_EQ(stencil, depth);  // one renderbuffer, attached twice
        // The packed format holds 24 depth bits and 8 stencil bits per pixel, so one buffer serves
        // both points; GL_DEPTH_COMPONENT16 has no stencil bits and leaves that point empty.
        EXPECT_EQ(integer(GL_STENCIL_BITS), 8);
        EXPECT_EQ(integer(GL_DEPTH_BITS), 24);
    } else {
        EXPECT_EQ(stencil, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, KMES2RendererFormatTest,
    ::testing::Values(FormatCase{host::ColorFormat::RGBA8, GL_RGBA8_OES, 0, false},
                      FormatCase{host::ColorFormat::RGB565, GL_RGB565, 0, false},
                      FormatCase{host::ColorFormat::RGBA8, GL_RGBA8_OES, GL_DEPTH_COMPONENT16, false},
                      FormatCase{host::ColorFormat::RGBA8, GL_RGBA8_OES, GL_DEPTH24_STENCIL8_OES,
                                 true}));

TEST_F(KMES2RendererTest, DrawingAndClearingReadBackExactPixelsAndPresentKeepsThem) {
    auto renderer = make(GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(renderer, nullptr);
    host::Surface layer(64, 32);
    ASSERT_TRUE(renderer->resizeFromLayer(&layer));
    // The viewport maps -1 to 1 onto the whole 64 x 32 buffer, so x from -1 to 0 covers columns 0
    // to 31 and column 32 is the first one left black.
    glViewport(0, 0, 64, 32);
    const GLuint program = kumo::test::makeSolidColorProgram();
    glUseProgram(program);

    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    fillRect(program, -1, -1, 0, 1, kRed);  // the left half, on pixel edges
    EXPECT_EQ(readPixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(readPixel(31, 31), 0xFF0000FFu);
    EXPECT_EQ(readPixel(32, 0), 0x000000FFu);
    EXPECT_EQ(readPixel(63, 31), 0x000000FFu);

    ASSERT_TRUE(renderer->context()->presentRenderbuffer(GL_RENDERBUFFER));
    const host::Image& frame = layer.presentedFrame();
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 32);
    for (int y : {0, 31}) {
        EXPECT_EQ(frame.pixel(0, y), 0xFF0000FFu);
        EXPECT_EQ(frame.pixel(31, y), 0xFF0000FFu);
        EXPECT_EQ(frame.pixel(32, y), 0x000000FFu);
    }
    // Programs belong to the context, so this one is deleted while the renderer still exists.
    glDeleteProgram(program);
}

TEST_F(KMES2RendererTest, DepthAndStencilBuffersTakePartInDrawing) {
    auto renderer = make(GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(renderer, nullptr);
    host::Surface layer(16, 16);
    ASSERT_TRUE(renderer->resizeFromLayer(&layer));
    glViewport(0, 0, 16, 16);
    const GLuint program = kumo::test::makeSolidColorProgram();
    glUseProgram(program);
    glClearColor(0, 0, 0, 1);
    glClearDepthf(1.0f);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    // Depth: a near quad on the bottom half hides a far one drawn over everything later.
    glEnable(GL_DEPTH_TEST);
    // Under GL_LESS the blue quad at 0.5 fails against the green one at -0.5 in rows 0 to 7, so
    // (8, 2) stays green; rows 8 to 15 hold only the cleared depth, so (8, 13) turns blue.
    glDepthFunc(GL_LESS);
    fillRect(program, -1, -1, 1, 0, kGreen, -0.5f);
    fillRect(program, -1, -1, 1, 1, kBlue, 0.5f);
    glDisable(GL_DEPTH_TEST);
    EXPECT_EQ(readPixel(8, 2), 0x00FF00FFu);
    EXPECT_EQ(readPixel(8, 13), 0x0000FFFFu);

    // Stencil: mark the left half, then paint red only where marked.
    glEnable(GL_STENCIL_TEST);
    // Each covered pixel writes 1 to the stencil, whatever was there before. The colour mask is
    // off meanwhile, so the green of this quad does not reach the picture.
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    fillRect(program, -1, -1, 0, 1, kGreen);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    // The marks are only read now. Column 3 lies in the marked columns 0 to 7 and turns red;
    // column 12 does not and keeps the blue from the depth part.
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    fillRect(program, -1, -1, 1, 1, kRed);
    glDisable(GL_STENCIL_TEST);
    EXPECT_EQ(readPixel(3, 13), 0xFF0000FFu);
    EXPECT_EQ(readPixel(12, 13), 0x0000FFFFu);
    glDeleteProgram(program);
}

TEST_F(KMES2RendererTest, ResizeKeepsTheFramebufferCompleteAndReusesTheDepthBuffer) {
    auto renderer = make(GL_DEPTH24_STENCIL8_OES);
    ASSERT_NE(renderer, nullptr);
    host::Surface layer(64, 32);
    ASSERT_TRUE(renderer->resizeFromLayer(&layer));
    const GLint depth = attachedRenderbuffer(GL_DEPTH_ATTACHMENT);

    layer.setSize(20, 50);  // a rotation
    // Unbinding first shows that resizeFromLayer binds its own framebuffer and does not rely on
    // the caller's binding.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ASSERT_TRUE(renderer->resizeFromLayer(&layer));
    EXPECT_EQ(renderer->backingSize().width, 20);
    EXPECT_EQ(renderer->backingSize().height, 50);
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(renderer->defaultFrameBuffer()));
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // The depth renderbuffer keeps its name and only its storage gets the new size, so both
    // attachments still point at it.
    EXPECT_EQ(attachedRenderbuffer(GL_DEPTH_ATTACHMENT), depth);
    EXPECT_EQ(attachedRenderbuffer(GL_STENCIL_ATTACHMENT), depth);
    EXPECT_EQ(renderbufferParameter(static_cast<GLuint>(depth), GL_RENDERBUFFER_WIDTH), 20);
    EXPECT_EQ(renderbufferParameter(static_cast<GLuint>(depth), GL_RENDERBUFFER_HEIGHT), 50);

    glClearColor(0, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    EXPECT_EQ(readPixel(19, 49), 0x00FFFFFFu);
    ASSERT_TRUE(renderer->context()->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(layer.presentedFrame().width, 20);
    EXPECT_EQ(layer.presentedFrame().height, 50);
}

TEST_F(KMES2RendererTest, AnIncompleteFramebufferIsLoggedAndReportedAsFailure) {
    for (bool multiSampling : {false, true}) {
        auto renderer = make(GL_DEPTH24_STENCIL8_OES, multiSampling, 4);
        ASSERT_NE(renderer, nullptr);
        // A layer with no size gives renderbuffers with no size, and GL counts a framebuffer with
        // such an attachment as incomplete.
        host::Surface layer(0, 0);
        testing::internal::CaptureStdout();
        EXPECT_FALSE(renderer->resizeFromLayer(&layer));
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_THAT(log, testing::HasSubstr(multiSampling ? "multisample framebuffer is incomplete"
                                                          : "default framebuffer is incomplete"));
    }
}

TEST_F(KMES2RendererTest, PendingGLErrorsArePrintedWithTheMethod) {
    auto renderer = make(0);
    ASSERT_NE(renderer, nullptr);
    host::Surface layer(8, 8);
    glEnable(0x1234);  // GL_INVALID_ENUM, left pending
    testing::internal::CaptureStdout();
    ASSERT_TRUE(renderer->resizeFromLayer(&layer));
    // GL keeps an error until glGetError reads it, so one raised elsewhere surfaces here, and the
    // resize still succeeds. The regex has to match the whole output, so exactly one line may be
    // printed; the number at its end is left open.
    EXPECT_THAT(testing::internal::GetCapturedStdout(),
                testing::MatchesRegex("OpenGL error 0x0500 in -\\[KMES2Renderer resizeFromLayer:\\] "
                                      "[0-9]+\n"));
}

TEST_F(KMES2RendererTest, MultisamplingUsesNoMoreSamplesThanTheGPUAllows) {
    // The limit can only be read with a current context, so a first renderer is made for that
    // alone and dropped before the real one.
    auto probe = make(0);
    ASSERT_NE(probe, nullptr);
    const GLint maxSamples = integer(GL_MAX_SAMPLES_APPLE);
    ASSERT_GT(maxSamples, 1);
    probe.reset();

    // Asks for twice the limit: if the limit were 4, 8 samples would be asked for and 4 used.
    auto renderer = make(GL_DEPTH24_STENCIL8_OES, true, static_cast<unsigned>(maxSamples) * 2);
    ASSERT_NE(renderer, nullptr);
    ASSERT_NE(renderer->msaaFrameBuffer(), 0u);
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(renderer->msaaFrameBuffer()));
    host::Surface layer(32, 16);
    ASSERT_TRUE(renderer->resizeFromLayer(&layer));

    const GLuint msaaColor = renderer->msaaColorBuffer();
    ASSERT_NE(msaaColor, 0u);
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(renderer->msaaFrameBuffer()));
    EXPECT_EQ(renderbufferParameter(msaaColor, GL_RENDERBUFFER_SAMPLES_APPLE), maxSamples);
    EXPECT_EQ(renderbufferParameter(msaaColor, GL_RENDERBUFFER_INTERNAL_FORMAT), GL_RGBA8_OES);
    EXPECT_EQ(renderbufferParameter(msaaColor, GL_RENDERBUFFER_WIDTH), 32);
    // The multisample framebuffer is the bound one, so depth and stencil here are its own. They
    // need the same sample count as its colour buffer, since a framebuffer with mixed counts is
    // incomplete.
    const GLint depth = attachedRenderbuffer(GL_DEPTH_ATTACHMENT);
    ASSERT_NE(depth, 0);
    EXPECT_EQ(attachedRenderbuffer(GL_STENCIL_ATTACHMENT), depth);
    EXPECT_EQ(renderbufferParameter(static_cast<GLuint>(depth), GL_RENDERBUFFER_SAMPLES_APPLE),
              maxSamples);
}

TEST_F(KMES2RendererTest, MultisampledDrawingResolvesIntoThePresentedColourBuffer) {
    auto renderer = make(GL_DEPTH24_STENCIL8_OES, true, 4);
    ASSERT_NE(renderer, nullptr);
    host::Surface layer(32, 16);
    ASSERT_TRUE(renderer->resizeFromLayer(&layer));
    glViewport(0, 0, 32, 16);
    const GLuint program = kumo::test::makeSolidColorProgram();
    glUseProgram(program);
    glClearColor(0, 0, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    fillRect(program, -1, -1, 0, 1, kRed);

    // What the view does when it swaps buffers.
    glBindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, renderer->msaaFrameBuffer());
    // The resolve goes from the read framebuffer to the draw one, turning the samples of each
    // pixel into one colour.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, renderer->defaultFrameBuffer());
    glResolveMultisampleFramebufferAPPLE();
    const GLenum discards[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    // The samples may be dropped only after the resolve, as they are its source.
    glDiscardFramebufferEXT(GL_READ_FRAMEBUFFER_APPLE, 2, discards);
    // Presenting works on the bound renderbuffer, so the resolved colour buffer has to be bound
    // and not the multisample one.
    glBindRenderbuffer(GL_RENDERBUFFER, renderer->colorRenderBuffer());
    ASSERT_TRUE(renderer->context()->presentRenderbuffer(GL_RENDERBUFFER));
    glBindFramebuffer(GL_FRAMEBUFFER, renderer->msaaFrameBuffer());

    const host::Image& frame = layer.presentedFrame();
    ASSERT_EQ(frame.width, 32);
    // The edge between red and blue falls between columns 15 and 16, on a pixel border, so the
    // resolve mixes no colours.
    EXPECT_EQ(frame.pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(frame.pixel(15, 15), 0xFF0000FFu);
    EXPECT_EQ(frame.pixel(16, 0), 0x0000FFFFu);
    EXPECT_EQ(frame.pixel(31, 15), 0x0000FFFFu);
    glDeleteProgram(program);
}

TEST_F(KMES2RendererTest, ResizingTwiceRecreatesTheMultisampleColourBufferAtTheNewSize) {
    auto renderer = make(GL_DEPTH24_STENCIL8_OES, true, 4);
    ASSERT_NE(renderer, nullptr);
    host::Surface layer(32, 16);
    ASSERT_TRUE(renderer->resizeFromLayer(&layer));
    const GLint depth = attachedRenderbuffer(GL_DEPTH_ATTACHMENT);
    layer.setSize(8, 24);
    ASSERT_TRUE(renderer->resizeFromLayer(&layer));
    // The name is read again after the resize because the colour buffer may be a new one, unlike
    // the depth buffer, which keeps its name.
    EXPECT_EQ(attachedRenderbuffer(GL_COLOR_ATTACHMENT0),
              static_cast<GLint>(renderer->msaaColorBuffer()));
    EXPECT_EQ(renderbufferParameter(renderer->msaaColorBuffer(), GL_RENDERBUFFER_WIDTH), 8);
    EXPECT_EQ(renderbufferParameter(renderer->msaaColorBuffer(), GL_RENDERBUFFER_HEIGHT), 24);
    EXPECT_EQ(attachedRenderbuffer(GL_DEPTH_ATTACHMENT), depth);
    EXPECT_EQ(renderbufferParameter(static_cast<GLuint>(depth), GL_RENDERBUFFER_HEIGHT), 24);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER),
              static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

TEST_F(KMES2RendererTest, DescriptionNamesTheClassAddressAndSize) {
    auto renderer = make(0);
    ASSERT_NE(renderer, nullptr);
    host::Surface layer(64, 32);
    ASSERT_TRUE(renderer->resizeFromLayer(&layer));
    // The address is matched only as eight upper-case hex digits, since its value changes from run
    // to run; the size is the one the resize took from the layer.
    EXPECT_THAT(renderer->description(),
                testing::MatchesRegex("<KMES2Renderer = [0-9A-F]{8} \\| size = 64x32>"));
}

TEST_F(KMES2RendererTest, DestroyingClearsTheCurrentContextOnlyWhenItIsTheRenderers) {
    auto renderer = make(0);
    ASSERT_NE(renderer, nullptr);
    renderer.reset();
    EXPECT_EQ(host::GLContext::getCurrent(), nullptr);

    renderer = make(0);
    ASSERT_NE(renderer, nullptr);
    host::GLContext* other = kumo::test::sharedGLContext();
    // Asking for the shared context has made it current in place of the renderer's, so destroying
    // the renderer must leave it alone.
    ASSERT_EQ(host::GLContext::getCurrent(), other);
    renderer.reset();
    EXPECT_EQ(host::GLContext::getCurrent(), other);
}

}  // namespace
