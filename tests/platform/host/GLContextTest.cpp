/*
 * Draws into surface-backed renderbuffers on a real GL context and compares the pixels that come
 * back. The usual path is: the fixture makes the shared context current, a SurfaceFramebuffer
 * leaves its renderbuffer and framebuffer bound, renderbufferStorage() ties that renderbuffer to a
 * surface, clears draw, and presentRenderbuffer() hands the result to the surface as a frame. Both
 * context calls work on the renderbuffer bound at that moment, so the order of binds matters.
 * Tests that switch contexts put the shared one back before they end. The platform tests at the
 * end run in child processes instead.
 */
#include "kumo/platform/host/GLContext.h"
#include "kumo/platform/host/Surface.h"

#include "support/GLTestContext.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

// This program links no GL library: every GL call goes through the host's proc lookup.

namespace {

using kumo::test::glFunction;

// GL entry points, looked up whenever a GL is constructed. The fixture's copy is a member and so
// is built before SetUp() runs: the lookup cannot count on SetUp() having made a context current.
// The helpers act on whatever framebuffer is bound in the current context.
struct GL {
    PFNGLGETSTRINGPROC GetString = glFunction<PFNGLGETSTRINGPROC>("glGetString");
    PFNGLGETINTEGERVPROC GetIntegerv = glFunction<PFNGLGETINTEGERVPROC>("glGetIntegerv");
    PFNGLGETERRORPROC GetError = glFunction<PFNGLGETERRORPROC>("glGetError");
    PFNGLGENRENDERBUFFERSPROC GenRenderbuffers =
        glFunction<PFNGLGENRENDERBUFFERSPROC>("glGenRenderbuffers");
    PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers =
        glFunction<PFNGLDELETERENDERBUFFERSPROC>("glDeleteRenderbuffers");
    PFNGLBINDRENDERBUFFERPROC BindRenderbuffer =
        glFunction<PFNGLBINDRENDERBUFFERPROC>("glBindRenderbuffer");
    PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage =
        glFunction<PFNGLRENDERBUFFERSTORAGEPROC>("glRenderbufferStorage");
    PFNGLGETRENDERBUFFERPARAMETERIVPROC GetRenderbufferParameteriv =
        glFunction<PFNGLGETRENDERBUFFERPARAMETERIVPROC>("glGetRenderbufferParameteriv");
    PFNGLISRENDERBUFFERPROC IsRenderbuffer = glFunction<PFNGLISRENDERBUFFERPROC>("glIsRenderbuffer");
    PFNGLGENFRAMEBUFFERSPROC GenFramebuffers =
        glFunction<PFNGLGENFRAMEBUFFERSPROC>("glGenFramebuffers");
    PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers =
        glFunction<PFNGLDELETEFRAMEBUFFERSPROC>("glDeleteFramebuffers");
    PFNGLBINDFRAMEBUFFERPROC BindFramebuffer =
        glFunction<PFNGLBINDFRAMEBUFFERPROC>("glBindFramebuffer");
    PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer =
        glFunction<PFNGLFRAMEBUFFERRENDERBUFFERPROC>("glFramebufferRenderbuffer");
    PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus =
        glFunction<PFNGLCHECKFRAMEBUFFERSTATUSPROC>("glCheckFramebufferStatus");
    PFNGLCLEARCOLORPROC ClearColor = glFunction<PFNGLCLEARCOLORPROC>("glClearColor");
    PFNGLCLEARPROC Clear = glFunction<PFNGLCLEARPROC>("glClear");
    PFNGLENABLEPROC Enable = glFunction<PFNGLENABLEPROC>("glEnable");
    PFNGLDISABLEPROC Disable = glFunction<PFNGLDISABLEPROC>("glDisable");
    PFNGLSCISSORPROC Scissor = glFunction<PFNGLSCISSORPROC>("glScissor");
    PFNGLREADPIXELSPROC ReadPixels = glFunction<PFNGLREADPIXELSPROC>("glReadPixels");
    PFNGLPIXELSTOREIPROC PixelStorei = glFunction<PFNGLPIXELSTOREIPROC>("glPixelStorei");

    // Packs one pixel as 0xRRGGBBAA whatever the machine's byte order: bytes FF 80 00 FF give
    // 0xFF8000FF. The coordinates are GL's, with y = 0 at the bottom, unlike Image::pixel() below,
    // where row 0 is the top.
    std::uint32_t readPixel(int x, int y) const {
        // Zeroed, because a glReadPixels that fails writes nothing; the result is then 0 and not
        // stale stack bytes.
        std::array<std::uint8_t, 4> p{};
        ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
        return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
               (std::uint32_t{p[2]} << 8) | std::uint32_t{p[3]};
    }

    void clear(float r, float g, float b, float a) const {
        ClearColor(r, g, b, a);
        Clear(GL_COLOR_BUFFER_BIT);
    }

    // Clears only the rectangle (GL coordinates, origin bottom-left).
    void clearRect(int x, int y, int w, int h, float r, float g, float b, float a) const {
        // glClear ignores the viewport but obeys the scissor box, which is what confines it to the
        // rectangle.
        Enable(GL_SCISSOR_TEST);
        Scissor(x, y, w, h);
        clear(r, g, b, a);
        // Left off whatever it was before, or the next clear() would still be cut to this box.
        Disable(GL_SCISSOR_TEST);
    }
};

// A framebuffer whose colour renderbuffer takes its storage from a surface.
struct SurfaceFramebuffer {
    // A reference, so the GL table must outlive this object.
    const GL& gl;
    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;

    // Leaves both objects bound, which the tests rely on. The renderbuffer has no storage yet, so
    // the framebuffer is incomplete until renderbufferStorage() or glRenderbufferStorage gives it
    // some.
    explicit SurfaceFramebuffer(const GL& functions) : gl(functions) {
        gl.GenRenderbuffers(1, &renderbuffer);
        gl.GenFramebuffers(1, &framebuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                   renderbuffer);
    }
    // Deletes in whichever context is current, so the one that created the objects must be current
    // again by then; framebuffer names are not shared between contexts.
    ~SurfaceFramebuffer() {
        gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
        gl.DeleteFramebuffers(1, &framebuffer);
        gl.DeleteRenderbuffers(1, &renderbuffer);
    }
    // Asks about the framebuffer bound now, which is this one only while no other has been bound
    // since.
    GLenum status() const { return gl.CheckFramebufferStatus(GL_FRAMEBUFFER); }
};

class GLContextTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, though TearDown() still runs.
    void SetUp() override {
        context = kumo::test::sharedGLContext();
        ASSERT_NE(context, nullptr);
        ASSERT_TRUE(host::GLContext::setCurrent(context));
    }
    void TearDown() override {
        // Runs after the body's locals are gone, so GL errors raised by their destructors count
        // too. A call the host refuses must therefore not leave a GL error behind either.
        EXPECT_EQ(gl.GetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // Borrowed from the test support code; nothing here deletes it.
    host::GLContext* context = nullptr;
    GL gl;
};

TEST_F(GLContextTest, HeadlessContextClearsAndReadsBackTheColour) {
    EXPECT_EQ(host::GLContext::getCurrent(), context);
    EXPECT_FALSE(host::GLContext::platformName().empty());
    const auto* version = reinterpret_cast<const char*>(gl.GetString(GL_VERSION));
    ASSERT_NE(version, nullptr);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(std::string(version).rfind("OpenGL ES ", 0), 0u) << version;

    GLuint renderbuffer = 0;
    GLuint framebuffer = 0;
    gl.GenRenderbuffers(1, &renderbuffer);
    gl.BindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Storage straight from GL, with no surface involved, so this test shows that drawing and
    // reading work before the others add surfaces.
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8_OES, 4, 4);
    gl.GenFramebuffers(1, &framebuffer);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    ASSERT_EQ(gl.CheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    gl.clear(1.0f, 0.5f, 0.0f, 1.0f);
    // Half intensity is 0.5 * 255 = 127.5, expected as 128 (0x80). The two reads take opposite
    // corners of the 4x4 buffer.
    EXPECT_EQ(gl.readPixel(0, 0), 0xFF8000FFu);
    EXPECT_EQ(gl.readPixel(3, 3), 0xFF8000FFu);

    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.DeleteFramebuffers(1, &framebuffer);
    gl.DeleteRenderbuffers(1, &renderbuffer);
}

TEST_F(GLContextTest, StorageComesFromTheSurfaceInItsFormat) {
    struct Case {
        host::ColorFormat format;
        GLint internalFormat;
    };
    for (const Case& c : {Case{host::ColorFormat::RGBA8, GL_RGBA8_OES},
                          Case{host::ColorFormat::RGB565, GL_RGB565}}) {
        // Sides that differ, so swapped width and height would show. Declared before the
        // framebuffer, so the renderbuffer is deleted while its surface still exists.
        host::Surface surface(7, 5, c.format);
        SurfaceFramebuffer fb(gl);
        ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &surface));
        GLint width = 0, height = 0, format = 0;
        gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        gl.GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
        EXPECT_EQ(width, 7);
        EXPECT_EQ(height, 5);
        EXPECT_EQ(format, c.internalFormat);
        EXPECT_EQ(fb.status(), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

        // Full-intensity primaries survive 5-6-5 exactly.
        gl.clear(1.0f, 0.0f, 1.0f, 1.0f);
        // The last pixel of 7x5. Blue, with 5 bits in RGB565, is 31 of 31 and reads back as 255.
        EXPECT_EQ(gl.readPixel(6, 4), 0xFF00FFFFu);
    }
}

TEST_F(GLContextTest, PresentKeepsTheFrameTopRowFirstAndRestoresTheFramebuffer) {
    host::Surface surface(6, 4);
    SurfaceFramebuffer fb(gl);
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &surface));
    // Nothing has been presented yet: having storage neither makes a frame nor counts as a
    // present.
    EXPECT_TRUE(surface.presentedFrame().empty());
    EXPECT_EQ(surface.presentCount(), 0u);

    gl.clear(0.0f, 0.0f, 1.0f, 1.0f);                        // blue everywhere
    gl.clearRect(0, 0, 6, 1, 0.0f, 1.0f, 0.0f, 1.0f);        // GL row 0 (bottom) green
    gl.clearRect(5, 3, 1, 1, 1.0f, 0.0f, 0.0f, 1.0f);        // top-right pixel red
    // Not GL's default of 4, so that a present which changed it and did not put it back would show
    // below. A row of 6 RGBA pixels is 24 bytes, already a multiple of 8, so it adds no padding.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 8);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));

    const host::Image& frame = surface.presentedFrame();
    ASSERT_EQ(frame.width, 6);
    ASSERT_EQ(frame.height, 4);
    EXPECT_EQ(surface.presentCount(), 1u);
    // The frame is flipped against GL: with 4 rows, GL row y becomes frame row 3 - y. The red
    // pixel at GL (5, 3) lands at (5, 0), and the green GL row 0 becomes row 3.
    EXPECT_EQ(frame.pixel(5, 0), 0xFF0000FFu);  // top-right
    EXPECT_EQ(frame.pixel(0, 0), 0x0000FFFFu);
    EXPECT_EQ(frame.pixel(0, 3), 0x00FF00FFu);  // bottom row
    EXPECT_EQ(frame.pixel(5, 3), 0x00FF00FFu);
    EXPECT_EQ(frame.pixel(6, 0), 0u);           // outside

    // The engine's bindings and pack state are as they were.
    GLint binding = 0, alignment = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &binding);
    gl.GetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    EXPECT_EQ(binding, static_cast<GLint>(fb.framebuffer));
    EXPECT_EQ(alignment, 8);
    // Back to GL's default, since the context, and this state with it, is shared with the other
    // tests.
    gl.PixelStorei(GL_PACK_ALIGNMENT, 4);

    gl.clear(1.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(surface.presentCount(), 2u);
    // This pixel was green in the first frame, so white proves that the second present replaced
    // the contents.
    EXPECT_EQ(surface.presentedFrame().pixel(0, 3), 0xFFFFFFFFu);
}

TEST_F(GLContextTest, ResizedSurfaceGivesNewStorageOnTheNextRequest) {
    host::Surface surface(8, 8);
    SurfaceFramebuffer fb(gl);
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &surface));
    // Narrower but taller than before, so the old storage matches in neither direction. The new
    // size is taken up by asking for storage again with the same surface and renderbuffer.
    surface.setSize(3, 9);
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &surface));
    gl.clear(0.0f, 1.0f, 1.0f, 1.0f);
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(surface.presentedFrame().width, 3);
    EXPECT_EQ(surface.presentedFrame().height, 9);
    // Row 8 does not exist in the old 8x8 size.
    EXPECT_EQ(surface.presentedFrame().pixel(2, 8), 0x00FFFFFFu);
}

TEST_F(GLContextTest, ZeroSizedSurfaceGivesAnIncompleteFramebufferAndAnEmptyFrame) {
    host::Surface surface(0, 0);
    SurfaceFramebuffer fb(gl);
    // A size of zero is accepted, not refused. GL calls a framebuffer with a zero-sized attachment
    // incomplete, yet the present still succeeds and is counted, with an empty frame.
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &surface));
    EXPECT_NE(fb.status(), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    ASSERT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_TRUE(surface.presentedFrame().empty());
    EXPECT_EQ(surface.presentCount(), 1u);
}

TEST_F(GLContextTest, RefusesWhatItCannotBack) {
    host::Surface surface(4, 4);
    SurfaceFramebuffer fb(gl);

    // Passed to GL as they are, requests like these would raise errors: a wrong target, a size
    // over the limit, no renderbuffer bound. TearDown() expects none, so each refusal has to come
    // back as a plain false.
    EXPECT_FALSE(context->renderbufferStorage(GL_FRAMEBUFFER, &surface));  // wrong target
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER));            // nothing linked yet

    GLint maxSize = 0;
    gl.GetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    // One pixel past the limit the driver reports, so the test holds for any driver.
    host::Surface tooWide(maxSize + 1, 1);
    EXPECT_FALSE(context->renderbufferStorage(GL_RENDERBUFFER, &tooWide));
    // A refused request links nothing, so there is still no surface to present into.
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER));

    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &surface));
    EXPECT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    // A null surface is a valid request that succeeds; only the present after it fails.
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, nullptr));     // unlinks
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER));

    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    EXPECT_FALSE(context->renderbufferStorage(GL_RENDERBUFFER, &surface));  // nothing bound
    gl.BindRenderbuffer(GL_RENDERBUFFER, fb.renderbuffer);
}

TEST_F(GLContextTest, ASurfaceThatGoesAwayIsNoLongerPresentedInto) {
    SurfaceFramebuffer fb(gl);
    {
        host::Surface surface(4, 4);
        ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &surface));
        EXPECT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    }
    // The renderbuffer is still bound, but its surface ended with the block above. The link must
    // have gone with it, or the present would write into a dead object.
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER));
}

TEST_F(GLContextTest, ASurfaceBacksOneRenderbufferAtATime) {
    host::Surface surface(4, 4);
    SurfaceFramebuffer first(gl);
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &surface));
    // Constructing the second one binds its renderbuffer, so the same storage call now moves the
    // surface over from the first.
    SurfaceFramebuffer second(gl);
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &surface));
    EXPECT_TRUE(context->presentRenderbuffer(GL_RENDERBUFFER));
    gl.BindRenderbuffer(GL_RENDERBUFFER, first.renderbuffer);
    // The first renderbuffer lost its link when the surface moved, although nobody unlinked it
    // explicitly.
    EXPECT_FALSE(context->presentRenderbuffer(GL_RENDERBUFFER));
}

TEST_F(GLContextTest, OnlyTheCurrentContextStoresOrPresents) {
    // Never made current here, so both calls on it must be refused even though a renderbuffer is
    // bound in the current context.
    auto other = host::GLContext::create(host::GLContext::RenderingAPI::OpenGLES2);
    ASSERT_NE(other, nullptr) << host::GLContext::lastError();
    host::Surface surface(2, 2);
    SurfaceFramebuffer fb(gl);
    EXPECT_FALSE(other->renderbufferStorage(GL_RENDERBUFFER, &surface));
    EXPECT_FALSE(other->presentRenderbuffer(GL_RENDERBUFFER));
}

TEST_F(GLContextTest, CurrentContextIsPerThreadAndCanBeCleared) {
    // Starts as non-null, so that null afterwards can only have come from the other thread. The
    // join comes before the read, and keeps the captured local alive while the thread uses it.
    host::GLContext* seenOnOtherThread = context;
    std::thread([&] { seenOnOtherThread = host::GLContext::getCurrent(); }).join();
    EXPECT_EQ(seenOnOtherThread, nullptr);

    ASSERT_TRUE(host::GLContext::setCurrent(nullptr));
    EXPECT_EQ(host::GLContext::getCurrent(), nullptr);
    // Clearing when no context is current also counts as success.
    EXPECT_TRUE(host::GLContext::setCurrent(nullptr));
    // Needed before the test ends, because TearDown() makes a GL call.
    ASSERT_TRUE(host::GLContext::setCurrent(context));
    EXPECT_EQ(host::GLContext::getCurrent(), context);
}

TEST_F(GLContextTest, DestroyingTheCurrentContextLeavesNoneCurrent) {
    auto temporary = host::GLContext::create(host::GLContext::RenderingAPI::OpenGLES2);
    ASSERT_NE(temporary, nullptr) << host::GLContext::lastError();
    ASSERT_TRUE(host::GLContext::setCurrent(temporary.get()));
    // Destroyed while current: getCurrent() must then report null, not a dangling pointer.
    temporary.reset();
    EXPECT_EQ(host::GLContext::getCurrent(), nullptr);
    ASSERT_TRUE(host::GLContext::setCurrent(context));
}

TEST_F(GLContextTest, ContextsOfOneSharegroupShareRenderbuffersAndTheirSurfaces) {
    host::Surface surface(3, 3);
    SurfaceFramebuffer fb(gl);
    ASSERT_TRUE(context->renderbufferStorage(GL_RENDERBUFFER, &surface));
    // The plain GL name. Contexts of one sharegroup share renderbuffer names, so the same number
    // can be used in the sibling.
    const GLuint shared = fb.renderbuffer;

    auto sibling = host::GLContext::create(host::GLContext::RenderingAPI::OpenGLES2,
                                           context->sharegroup());
    auto stranger = host::GLContext::create(host::GLContext::RenderingAPI::OpenGLES2);
    ASSERT_NE(sibling, nullptr) << host::GLContext::lastError();
    ASSERT_NE(stranger, nullptr) << host::GLContext::lastError();
    EXPECT_EQ(sibling->sharegroup(), context->sharegroup());
    EXPECT_NE(stranger->sharegroup(), context->sharegroup());

    ASSERT_TRUE(host::GLContext::setCurrent(sibling.get()));
    EXPECT_TRUE(gl.IsRenderbuffer(shared));
    // Objects are shared but bindings belong to each context, so the sibling has to bind it for
    // itself.
    gl.BindRenderbuffer(GL_RENDERBUFFER, shared);
    // The surface was linked through the first context, so this passes only if the link is known
    // to the whole sharegroup.
    EXPECT_TRUE(sibling->presentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(surface.presentedFrame().width, 3);
    // Mesa leaks a shared renderbuffer's per-context state when a context that still binds
    // it is destroyed before the renderbuffer is deleted.
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);

    ASSERT_TRUE(host::GLContext::setCurrent(stranger.get()));
    // In another sharegroup the same number names no renderbuffer.
    EXPECT_FALSE(gl.IsRenderbuffer(shared));
    // The framebuffer's destructor runs after this and has to find its own context current.
    ASSERT_TRUE(host::GLContext::setCurrent(context));
}

TEST(GLContextPlatform, EachPlatformTheDisplayMayFallBackToWorks) {
    // Each run needs a process of its own: the display is chosen once per process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* platform;
        const char* pbuffer;
    };
    // The names expected are "surfaceless", "surfaceless + pbuffer" and "device + pbuffer".
    for (const Case& c : {Case{"surfaceless", "0"}, Case{"surfaceless", "1"}, Case{"device", "1"}}) {
        // The body runs in the child, so its setenv calls come before the child's display is
        // chosen and do not reach this process. The exit code tells which step failed: 1 no
        // context, 2 another platform than asked for, 3 a wrong pixel in the presented frame. The
        // empty pattern accepts any output on stderr.
        EXPECT_EXIT(
            {
                setenv("KUMO_EGL_PLATFORM", c.platform, 1);
                setenv("KUMO_EGL_PBUFFER", c.pbuffer, 1);
                auto ctx = host::GLContext::create(host::GLContext::RenderingAPI::OpenGLES2);
                if (!ctx || !host::GLContext::setCurrent(ctx.get())) {
                    std::fprintf(stderr, "no context: %s\n", host::GLContext::lastError().c_str());
                    std::exit(1);
                }
                const std::string expected =
                    std::string(c.platform) + (std::strcmp(c.pbuffer, "1") == 0 ? " + pbuffer" : "");
                if (host::GLContext::platformName() != expected) {
                    std::exit(2);
                }
                GL gl;
                host::Surface surface(2, 2);
                SurfaceFramebuffer fb(gl);
                ctx->renderbufferStorage(GL_RENDERBUFFER, &surface);
                gl.clear(0.0f, 1.0f, 0.0f, 1.0f);
                ctx->presentRenderbuffer(GL_RENDERBUFFER);
                std::exit(surface.presentedFrame().pixel(1, 1) == 0x00FF00FFu ? 0 : 3);
            },
            ::testing::ExitedWithCode(0), "")
            << c.platform << " pbuffer=" << c.pbuffer;
    }
}

TEST(GLContextPlatform, AnUnknownPlatformNameFailsWithAReason) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits with 0 only if no context was created. The pattern may match anywhere in
    // stderr, so lastError() can carry more text around the reason.
    EXPECT_EXIT(
        {
            setenv("KUMO_EGL_PLATFORM", "nowhere", 1);
            auto ctx = host::GLContext::create(host::GLContext::RenderingAPI::OpenGLES2);
            std::fprintf(stderr, "%s\n", host::GLContext::lastError().c_str());
            std::exit(ctx ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "nowhere: unknown platform name");
}

}  // namespace
