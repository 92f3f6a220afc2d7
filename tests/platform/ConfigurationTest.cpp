/*
 * Checks what the process-wide configuration object reports before and after it has queried the
 * GPU. Expected limits and strings come from asking the same GL context directly, so they are not
 * tied to one driver's numbers. A fresh object knows its build keys but has zero or false for the
 * GPU's capabilities; gatherGPUInfo fills those in and needs a current context, so the tests that
 * call it first ask for the shared one. The last test follows the effect into the GL state cache,
 * whose vertex array binding depends on the current configuration.
 */
#include "kumo/platform/Configuration.h"

#include "kumo/graphics/GLStateCache.h"
#include "kumo/platform/KumoVersion.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using kumo::Configuration;
using kumo::Value;

// glGetString returns null on an error, such as no current context, and a std::string must not be
// built from null.
std::string glText(GLenum name) {
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    return text != nullptr ? text : "";
}

// The -1 survives a query that GL refuses, because glGetIntegerv writes nothing on an error, so a
// failed query cannot pass for a real limit or binding.
GLint glInteger(GLenum name) {
    GLint value = -1;
    glGetIntegerv(name, &value);
    return value;
}

// A plain substring search, so a name without its vendor prefix matches too: vertex_array_object
// is found inside GL_OES_vertex_array_object.
bool extensionListed(const char* name) {
    return glText(GL_EXTENSIONS).find(name) != std::string::npos;
}

// Takes at most 32 errors, so the loop ends even if glGetError keeps returning one.
void drainGLErrors() {
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// The configuration outlives a test, so it is destroyed on both sides: values gathered earlier
// cannot reach a test, and its own do not reach the next suite.
class ConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override { Configuration::destroyInstance(); }
    void TearDown() override { Configuration::destroyInstance(); }
};

TEST_F(ConfigurationTest, BuildKeysAndDefaultsBeforeTheGPUIsKnown) {
    Configuration* configuration = Configuration::getInstance();
    ASSERT_NE(configuration, nullptr);
    EXPECT_EQ(configuration, Configuration::getInstance());

    EXPECT_EQ(configuration->getValue("kumo.version", Value()), Value(kumo::kumoVersion()));
    EXPECT_EQ(configuration->getValue("kumo.build_type", Value()), Value("RELEASE"));
    // The default is the opposite of the expected value in this check and the next, so a missing
    // key fails instead of passing by its default.
    EXPECT_EQ(configuration->getValue("kumo.compiled_with_profiler", Value(true)), Value(false));
    EXPECT_EQ(configuration->getValue("kumo.compiled_with_gl_state_cache", Value(false)),
              Value(true));

    // Absent keys give a copy of the default, of the default's kind.
    const Value fps = configuration->getValue("kumo.fps", Value(60));
    EXPECT_EQ(fps.getType(), Value::Type::INTEGER);
    EXPECT_EQ(fps.asInt(), 60);
    EXPECT_TRUE(configuration->getValue("gl.vendor", Value()).isNull());

    // Every capability reads zero or false until gathered, so an early texture is refused.
    EXPECT_EQ(configuration->getMaxTextureSize(), 0);
    EXPECT_EQ(configuration->getMaxTextureUnits(), 0);
    EXPECT_FALSE(configuration->supportsNPOT());
    EXPECT_FALSE(configuration->supportsShareableVAO());
    EXPECT_FALSE(configuration->supportsBGRA8888());
    // GL_ would occur in almost any gathered extension list, so false here shows that no list is
    // held yet.
    EXPECT_FALSE(configuration->checkForGLExtension("GL_"));
}

TEST_F(ConfigurationTest, GathersTheCurrentContextsCapabilities) {
    ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();

    EXPECT_EQ(configuration->getValue("gl.vendor").asString(), glText(GL_VENDOR));
    EXPECT_EQ(configuration->getValue("gl.renderer").asString(), glText(GL_RENDERER));
    EXPECT_EQ(configuration->getValue("gl.version").asString(), glText(GL_VERSION));

    const GLint maxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);
    EXPECT_GT(maxTextureSize, 0);
    EXPECT_EQ(configuration->getMaxTextureSize(), maxTextureSize);
    EXPECT_EQ(configuration->getValue("gl.max_texture_size"), Value(maxTextureSize));

    const GLint maxUnits = glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    EXPECT_EQ(configuration->getMaxTextureUnits(), maxUnits);
    EXPECT_EQ(configuration->getValue("gl.max_texture_units"), Value(maxUnits));
    EXPECT_EQ(configuration->getValue("gl.max_samples_allowed"),
              Value(configuration->getMaxSamplesAllowed()));

    EXPECT_TRUE(configuration->supportsNPOT());
    EXPECT_EQ(configuration->getValue("gl.supports_NPOT"), Value(true));

    struct Capability {
        const char* key;
        const char* extension;
        bool field;
    };
    // The third member is the getter's answer, so the key and the getter are both held against the
    // driver's own extension list. ETC1 has a placeholder there, since its getter does not follow
    // the list.
    const Capability capabilities[] = {
        {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture", false},
        {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc", configuration->supportsS3TC()},
        {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture", configuration->supportsATITC()},
        {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc", configuration->supportsPVRTC()},
        {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA888",
         configuration->supportsBGRA8888()},
        {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer",
         configuration->supportsDiscardFramebuffer()},
        {"gl.supports_vertex_array_object", "vertex_array_object",
         configuration->supportsShareableVAO()},
    };
    for (const Capability& capability : capabilities) {
        SCOPED_TRACE(capability.key);
        const bool listed = extensionListed(capability.extension);
        EXPECT_EQ(configuration->getValue(capability.key), Value(listed));
        if (std::strcmp(capability.key, "gl.supports_ETC1") != 0) {
            EXPECT_EQ(capability.field, listed);
        }
    }

    // Mesa offers the OES vertex array object, which the substring test finds.
    EXPECT_TRUE(extensionListed("GL_OES_vertex_array_object"));
    EXPECT_TRUE(configuration->supportsShareableVAO());
    // ETC stays a software decode whatever the GPU says.
    EXPECT_FALSE(configuration->supportsETC());
}

TEST_F(ConfigurationTest, GatheringLeavesNoGLErrorForTheNextCaller) {
    ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
    drainGLErrors();
    // An ES 2 context without the APPLE multisample extension refuses the sample-count
    // query, and its error would be taken by the next glGetError, such as a texture upload's.
    Configuration::getInstance()->gatherGPUInfo();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // An error pending from before cannot be told apart, so it goes too.
    glEnable(0xBEEF);
    Configuration::getInstance()->gatherGPUInfo();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ConfigurationTest, DestroyingGivesAFreshConfiguration) {
    ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
    Configuration::getInstance()->gatherGPUInfo();
    // Without a nonzero size here, the zero expected after the destruction would prove nothing.
    ASSERT_GT(Configuration::getInstance()->getMaxTextureSize(), 0);

    Configuration::destroyInstance();
    Configuration* fresh = Configuration::getInstance();
    EXPECT_EQ(fresh->getMaxTextureSize(), 0);
    EXPECT_TRUE(fresh->getValue("gl.renderer").isNull());
    EXPECT_EQ(fresh->getValue("kumo.build_type"), Value("RELEASE"));
}

TEST_F(ConfigurationTest, InfoDescribesEveryKey) {
    ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
    Configuration* configuration = Configuration::getInstance();
    configuration->gatherGPUInfo();
    const std::string info = configuration->getInfo();
    for (const char* key : {"kumo.version", "kumo.build_type", "gl.renderer", "gl.max_texture_size",
                            "gl.supports_vertex_array_object"}) {
        EXPECT_NE(info.find(key), std::string::npos) << key;
    }
    EXPECT_NE(info.find("RELEASE"), std::string::npos);
    // Searching backwards from position 0 can match only at the start, so this is a starts-with
    // test.
    EXPECT_EQ(info.rfind("\n{", 0), 0u) << info;
}

// The GL state cache binds vertex array objects only while a configuration says the GPU
// shares them.
TEST_F(ConfigurationTest, StateCacheBindsVAOsOnlyWhereTheGPUSharesThem) {
    ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
    GLuint vao = 0;
    glGenVertexArraysOES(1, &vao);
    ASSERT_NE(vao, 0u);
    // These calls go straight to GL, behind the cache's back, so the cache is invalidated before
    // it is used.
    glBindVertexArrayOES(0);
    kumo::GL::invalidateStateCache();

    Configuration::getInstance();  // nothing gathered yet: no shareable VAOs
    kumo::GL::bindVAO(vao);
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING_OES), 0);

    Configuration::getInstance()->gatherGPUInfo();
    kumo::GL::bindVAO(vao);
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(vao));

    // Unbound while the cache still passes bindings on. After the destruction bindVAO is expected
    // to leave GL alone, so the old object would otherwise stay bound and the last check would
    // read its name, not 0.
    kumo::GL::bindVAO(0);
    Configuration::destroyInstance();
    kumo::GL::bindVAO(vao);
    EXPECT_EQ(glInteger(GL_VERTEX_ARRAY_BINDING_OES), 0);

    glDeleteVertexArraysOES(1, &vao);
    kumo::GL::invalidateStateCache();
}

}  // namespace
