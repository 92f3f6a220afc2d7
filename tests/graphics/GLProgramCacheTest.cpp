/*
 * Checks the built-in shader programs and the cache that owns them. One table lists what each
 * program must expose after linking, and a second lists drawing situations whose inputs are
 * constant over the quad, so that a single pixel read back gives the result. Between the two,
 * tests follow the cache's life: unknown names, destruction while a program is retained, and
 * programs asked for before a GL context is current. The cache is a singleton that some tests
 * destroy, so the fixture fetches it anew for each test.
 */
#include "kumo/graphics/GLProgramCache.h"

#include "graphics/ShaderTestSupport.h"
#include "kumo/graphics/GLProgram.h"
#include "kumo/graphics/GLProgramState.h"
#include "kumo/graphics/GLProgramStateCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using kumo::GLProgram;
using kumo::GLProgramCache;

class GLProgramCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kumo::test::prepareGL());
        kumo::test::identityDirector();
        cache = GLProgramCache::getInstance();
        ASSERT_NE(cache, nullptr);
    }
    void TearDown() override { kumo::test::drainPool(); }

    GLProgramCache* cache = nullptr;
};

// --- Every built-in program ----------------------------------------------------------------

enum class Transform { MVP, ProjectionOnly };

// What one program must expose once linked. The uniform and attribute names may stand in any
// order, since both sides are sorted before they are compared.
struct BuiltinCase {
    const char* name;
    // Only the uniforms the program reports as the user's own. The alpha-test rows stay empty
    // although the draw table sets KM_alpha_value on them.
    std::vector<std::string> userUniforms;
    std::vector<std::string> attributes;
    // Decides which one of usesMVP and usesP must be set; the other must then be false.
    Transform transform;
};

// The active attributes of the sprite-like programs.
const std::vector<std::string> kPosTexColor = {"a_position", "a_texCoord", "a_color"};
const std::vector<std::string> kPosTex = {"a_position", "a_texCoord"};
constexpr Transform kMVP = Transform::MVP;
constexpr Transform kPOnly = Transform::ProjectionOnly;

// A row's index is the program's type number, because the first test compares row i with
// builtinProgramName(i). A new program therefore needs its row at the matching place, not just
// anywhere in the table.
const BuiltinCase kBuiltins[] = {
    {"ShaderPositionTextureColor", {}, kPosTexColor, kMVP},
    {"ShaderPositionTextureColor_noMVP", {}, kPosTexColor, kPOnly},
    {"ShaderPositionTextureColorAlphaTest", {}, kPosTexColor, kMVP},
    {"ShaderPositionTextureColorAlphaTest_NoMV", {}, kPosTexColor, kPOnly},
    {"ShaderPositionColor", {}, {"a_position", "a_color"}, kMVP},
    // Its vertex stage passes texture coordinates on, but nothing reads them, so the linker
    // drops the attribute.
    {"ShaderPositionColor_noMVP", {}, {"a_position", "a_color"}, kPOnly},
    {"ShaderPositionTexture", {}, kPosTex, kMVP},
    {"ShaderPositionTexture_uColor", {"u_color"}, kPosTex, kMVP},
    {"ShaderPositionTextureA8Color", {}, kPosTexColor, kMVP},
    {"ShaderPosition_uColor", {"u_color", "u_pointSize"}, {"a_position"}, kMVP},
    {"ShaderPositionLengthTextureColor", {}, {"a_position", "a_texcoord", "a_color"}, kMVP},
    {"ShaderLabelDFNormal", {"u_textColor"}, kPosTexColor, kMVP},
    {"ShaderLabelDFGlow", {"u_effectColor", "u_textColor"}, kPosTexColor, kMVP},
    {"ShaderLabelNormal", {"u_textColor"}, kPosTexColor, kMVP},
    {"ShaderLabelOutline", {"u_effectColor", "u_textColor"}, kPosTexColor, kMVP},
    {"Shader3DPosition", {"u_color"}, {"a_position"}, kMVP},  // likewise
    {"Shader3DPositionTexture", {"u_color"}, kPosTex, kMVP},
    {"Shader3DSkinPositionTexture", {"u_color", "u_matrixPalette"},
     {"a_position", "a_blendWeight", "a_blendIndex", "a_texCoord"}, kMVP},
};

// Gathers the keys of a map in sorted order, so that a comparison does not depend on how the map
// iterates. The auto parameter lets one helper serve both the uniform and the attribute table.
std::vector<std::string> sortedKeys(const auto& table) {
    std::vector<std::string> keys;
    for (const auto& entry : table) {
        keys.push_back(entry.first);
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Sorts a copy: the argument is taken by value because the rows it comes from are const.
std::vector<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(GLProgramCacheTest, EveryBuiltinProgramCompilesAndLinksOnThisGL) {
    // This has to stop the test when it fails. If the cache knew more programs than the table has
    // rows, the loop below would read past the end of the table.
    ASSERT_EQ(std::size(kBuiltins),
              static_cast<std::size_t>(GLProgramCache::BUILTIN_PROGRAM_COUNT));
    // A set drops duplicates, so its final size equals the number of programs only if no two of
    // them share a GL object.
    std::set<GLuint> programObjects;
    for (int type = 0; type < GLProgramCache::BUILTIN_PROGRAM_COUNT; ++type) {
        const BuiltinCase& builtin = kBuiltins[type];
        SCOPED_TRACE(builtin.name);
        EXPECT_STREQ(GLProgramCache::builtinProgramName(type), builtin.name);

        GLProgram* program = cache->getGLProgram(builtin.name);
        ASSERT_NE(program, nullptr);
        GLint linked = GL_FALSE;
        // The link status is asked of GL itself, so it does not rest on what the program object
        // has recorded.
        glGetProgramiv(program->getProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);
        programObjects.insert(program->getProgram());

        EXPECT_EQ(sortedKeys(program->getUserUniforms()), sorted(builtin.userUniforms));
        EXPECT_EQ(sortedKeys(program->getVertexAttribs()), sorted(builtin.attributes));

        const GLProgram::UniformFlags& flags = program->getUniformFlags();
        EXPECT_EQ(flags.usesMVP, builtin.transform == Transform::MVP);
        EXPECT_EQ(flags.usesP, builtin.transform == Transform::ProjectionOnly);
        EXPECT_FALSE(flags.usesMV);
        EXPECT_FALSE(flags.usesTime);
        EXPECT_FALSE(flags.usesRandom);
    }
    EXPECT_EQ(programObjects.size(),
              static_cast<std::size_t>(GLProgramCache::BUILTIN_PROGRAM_COUNT));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Draw code feeds position, colour and texture coordinates at 0, 1 and 2, whatever the
// program calls them.
TEST_F(GLProgramCacheTest, AttributesSitWhereTheDrawCodeFeedsThem) {
    for (const BuiltinCase& builtin : kBuiltins) {
        SCOPED_TRACE(builtin.name);
        GLProgram* program = cache->getGLProgram(builtin.name);
        ASSERT_NE(program, nullptr);
        // Attributes with other names, such as a_blendWeight, pass unchecked. One that the linker
        // dropped is not in this table and is not looked for.
        for (const auto& [name, attrib] : program->getVertexAttribs()) {
            if (name == "a_position") {
                EXPECT_EQ(attrib.index, 0u);
            } else if (name == "a_color") {
                EXPECT_EQ(attrib.index, 1u);
            } else if (name == "a_texCoord" || name == "a_texcoord") {
                EXPECT_EQ(attrib.index, 2u) << name;
            }
        }
    }
}

TEST_F(GLProgramCacheTest, UnknownNamesAndTypesFindNothing) {
    EXPECT_EQ(cache->getGLProgram("ShaderNoSuchThing"), nullptr);
    EXPECT_EQ(cache->getGLProgram(""), nullptr);
    // The 18 built-in programs have types 0 to 17, so 18 is the first number past the end and -1
    // the last before the start.
    EXPECT_EQ(GLProgramCache::builtinProgramName(18), nullptr);
    EXPECT_EQ(GLProgramCache::builtinProgramName(-1), nullptr);

    // Made with new and handed to no cache, so the test holds the reference and has to release it.
    auto* program = new GLProgram();
    EXPECT_FALSE(cache->loadDefaultGLProgram(program, 18));
    EXPECT_FALSE(cache->loadDefaultGLProgram(program, -1));
    EXPECT_EQ(program->getProgram(), 0u);  // nothing was made in GL
    program->release();
}

// Destroying the cache gives up the cache's references and no others. A program retained elsewhere
// lives on with its GL object, while one that nobody retained is deleted together with its GL
// object.
TEST_F(GLProgramCacheTest, RecreatingTheCacheBuildsNewProgramsWhileRetainedOnesLive) {
    GLProgram* old = cache->getGLProgram("ShaderPositionTextureColor_noMVP");
    ASSERT_NE(old, nullptr);
    old->retain();
    const GLuint oldObject = old->getProgram();
    GLProgram* unretained = cache->getGLProgram("ShaderPositionColor");
    // The GL name is copied now, because the pointer must not be used once the cache is gone.
    const GLuint unretainedObject = unretained->getProgram();

    GLProgramCache::destroyInstance();
    // The one reference left is the retain above.
    EXPECT_EQ(old->getReferenceCount(), 1u);
    EXPECT_EQ(glIsProgram(oldObject), GL_TRUE);
    EXPECT_EQ(glIsProgram(unretainedObject), GL_FALSE);

    // The fixture's cache pointer is dead after destroyInstance, so the new instance is fetched
    // into a variable of its own.
    GLProgramCache* fresh = GLProgramCache::getInstance();
    GLProgram* replacement = fresh->getGLProgram("ShaderPositionTextureColor_noMVP");
    ASSERT_NE(replacement, nullptr);
    // The old program is still alive at this point. Neither its address nor its GL name can have
    // been handed out again, so a difference really means a new program.
    EXPECT_NE(replacement, old);
    EXPECT_NE(replacement->getProgram(), oldObject);
    old->release();
    // The release above dropped the last reference, which deletes the GL object too.
    EXPECT_EQ(glIsProgram(oldObject), GL_FALSE);
}

TEST_F(GLProgramCacheTest, ProgramsAskedForWithoutAContextAreBuiltInPlaceOnceOneIsCurrent) {
    // A node made before its window: its state and program are the objects it keeps.
    GLProgramCache::destroyInstance();
    // The state cache is emptied as well; otherwise the request below could return a state made
    // earlier, with a program already built.
    kumo::GLProgramStateCache::destroyInstance();
    // Remembered so that the same context can be made current again after the request.
    host::GLContext* context = host::GLContext::getCurrent();
    ASSERT_TRUE(host::GLContext::setCurrent(nullptr));
    testing::internal::CaptureStdout();
    kumo::GLProgramState* state =
        kumo::GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor");
    // Read while no context is current. Once there is one, fetching the cache builds the waiting
    // programs, and the answer would be false.
    const bool waiting = GLProgramCache::getInstance()->isWaitingForContext();
    const std::string logged = testing::internal::GetCapturedStdout();
    // The context comes back before the results are checked, so that a failed check does not leave
    // the following tests without one.
    ASSERT_TRUE(host::GLContext::setCurrent(context));
    ASSERT_NE(state, nullptr);
    GLProgram* program = state->getGLProgram();
    ASSERT_NE(program, nullptr);
    // The program exists as an object but has nothing in GL yet, so its uniforms are unknown and
    // the state has no value for u_color.
    EXPECT_EQ(program->getProgram(), 0u);
    EXPECT_EQ(state->getUniformValue("u_color"), nullptr);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(logged, "");

    // The next request with a context builds them all, in place.
    cache = GLProgramCache::getInstance();
    EXPECT_FALSE(cache->isWaitingForContext());
    // The same pointer as before, now with a GL object behind it: whoever kept the program from
    // the early request need not ask again.
    EXPECT_EQ(cache->getGLProgram("ShaderPositionTexture_uColor"), program);
    EXPECT_EQ(glIsProgram(program->getProgram()), GL_TRUE);
    for (int type = 0; type < GLProgramCache::BUILTIN_PROGRAM_COUNT; ++type) {
        const GLProgram* built = cache->getGLProgram(GLProgramCache::builtinProgramName(type));
        ASSERT_NE(built, nullptr) << GLProgramCache::builtinProgramName(type);
        EXPECT_NE(built->getProgram(), 0u) << GLProgramCache::builtinProgramName(type);
    }
    // The state made before takes the program's uniforms: the node can set its colour.
    EXPECT_EQ(kumo::GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTexture_uColor"), state);
    EXPECT_NE(state->getUniformValue("u_color"), nullptr);
    EXPECT_NE(state->getVertexAttribValue("a_position"), nullptr);
    // The state made in this test is dropped, so that no later test finds it in the cache.
    kumo::GLProgramStateCache::destroyInstance();
}

// --- What each built-in program draws ------------------------------------------------------

using RGBA = std::array<std::uint8_t, 4>;

// One uniform and up to four components. A row that gives fewer numbers leaves the rest at 0, and
// a float uniform takes the first one alone.
struct UniformSetting {
    const char* name;
    std::array<float, 4> value;
};

// One drawing situation. Vertex colour, texture coordinate and uniforms are the same at every
// vertex, so the whole quad gets one colour and its centre stands for all of it.
struct DrawCase {
    const char* what;
    const char* program;
    RGBA vertexColor;
    RGBA texel;     // the texture's bottom row (t = 0)
    // Matters to the 3D rows, which flip t. A coordinate of 0.25 becomes 0.75, in the upper of the
    // two texels, and 0.75 becomes 0.25, in the lower one.
    RGBA topTexel;  // its top row (t = 1)
    // For the unit-circle rows this is the point whose distance from the origin counts: (0.5, 0.5)
    // is about 0.71 away and inside, (1, 0) is exactly on the circle, and (1, 0.5) is about 1.12
    // away and outside.
    std::array<float, 2> texCoord;
    std::vector<UniformSetting> uniforms;
    std::uint32_t expected;  // 0xRRGGBBAA; the clear colour is 0x0000FFFF
};

// What the centre holds when the fragment was discarded: the blue the test clears to. No row
// expects this value from a draw, so a draw that fails to happen cannot pass as a drawn colour.
constexpr std::uint32_t kCleared = 0x0000FFFF;
constexpr RGBA kWhite = {255, 255, 255, 255};
// Stands for a colour that has no bearing on the row's result.
constexpr RGBA kUnused = {0, 0, 0, 0};

// Expected colours follow from the inputs channel by channel. In the first row (255, 128, 0, 255)
// times (255, 255, 255, 128), divided by 255, gives (255, 128, 0, 128), or 0xFF800080. The
// alpha-test rows use a texel alpha of 128 / 255, about 0.502, which passes a threshold of 0.4 and
// fails one of 0.6. The premultiplied row scales (255, 128, 0) by the same 0.502 to (128, 64, 0).
// The label row multiplies alpha 0.5 by 102 / 255 = 0.4 to 0.2, which is 0x33.
const DrawCase kDraws[] = {
    {"colour times texture", "ShaderPositionTextureColor",
     {255, 128, 0, 255}, {255, 255, 255, 128}, kUnused, {0.5f, 0.0f}, {}, 0xFF800080},
    {"projection only", "ShaderPositionTextureColor_noMVP",
     {0, 255, 0, 255}, {255, 0, 255, 255}, kUnused, {0.5f, 0.0f}, {}, 0x000000FF},
    {"alpha above the threshold", "ShaderPositionTextureColorAlphaTest_NoMV",
     kWhite, {255, 0, 0, 128}, kUnused, {0.5f, 0.0f}, {{"KM_alpha_value", {0.4f}}}, 0xFF000080},
    {"alpha at or below the threshold is discarded", "ShaderPositionTextureColorAlphaTest",
     kWhite, {255, 0, 0, 128}, kUnused, {0.5f, 0.0f}, {{"KM_alpha_value", {0.6f}}}, kCleared},
    {"vertex colour", "ShaderPositionColor",
     {10, 20, 30, 40}, kUnused, kUnused, {0, 0}, {}, 0x0A141E28},
    {"vertex colour, projection only", "ShaderPositionColor_noMVP",
     {200, 100, 50, 255}, kUnused, kUnused, {0, 0}, {}, 0xC86432FF},
    {"texture", "ShaderPositionTexture",
     kWhite, {1, 2, 3, 4}, kUnused, {0.5f, 0.0f}, {}, 0x01020304},
    {"texture times uniform colour", "ShaderPositionTexture_uColor",
     kWhite, kWhite, kUnused, {0.5f, 0.0f}, {{"u_color", {1.0f, 0.0f, 1.0f, 0.2f}}}, 0xFF00FF33},
    {"alpha-only texture tints with the vertex colour", "ShaderPositionTextureA8Color",
     {255, 0, 0, 255}, {0, 255, 0, 51}, kUnused, {0.5f, 0.0f}, {}, 0xFF000033},
    {"uniform colour", "ShaderPosition_uColor",
     kWhite, kUnused, kUnused, {0, 0},
     {{"u_color", {0.0f, 1.0f, 0.0f, 1.0f}}, {"u_pointSize", {1.0f}}}, 0x00FF00FF},
    {"inside the unit circle: premultiplied colour", "ShaderPositionLengthTextureColor",
     {255, 128, 0, 128}, kUnused, kUnused, {0.5f, 0.5f}, {}, 0x80400080},
    {"on the unit circle: kept", "ShaderPositionLengthTextureColor",
     kWhite, kUnused, kUnused, {1.0f, 0.0f}, {}, 0xFFFFFFFF},
    {"outside the unit circle: transparent", "ShaderPositionLengthTextureColor",
     kWhite, kUnused, kUnused, {1.0f, 0.5f}, {}, 0x00000000},
    {"distance field inside the glyph", "ShaderLabelDFNormal",
     kWhite, {0, 0, 0, 255}, kUnused, {0.5f, 0.0f},
     {{"u_textColor", {1.0f, 0.0f, 0.0f, 0.6f}}}, 0xFF000099},
    {"distance field outside the glyph", "ShaderLabelDFNormal",
     kWhite, {0, 0, 0, 0}, kUnused, {0.5f, 0.0f},
     {{"u_textColor", {1.0f, 0.0f, 0.0f, 1.0f}}}, 0xFF000000},
    {"glow inside the glyph: text colour", "ShaderLabelDFGlow",
     kWhite, {0, 0, 0, 255}, kUnused, {0.5f, 0.0f},
     {{"u_effectColor", {0.0f, 0.0f, 1.0f, 1.0f}}, {"u_textColor", {1.0f, 1.0f, 0.0f, 1.0f}}},
     0xFFFF00FF},
    {"glow far outside: effect colour, no alpha", "ShaderLabelDFGlow",
     kWhite, {0, 0, 0, 0}, kUnused, {0.5f, 0.0f},
     {{"u_effectColor", {0.0f, 0.0f, 1.0f, 1.0f}}, {"u_textColor", {1.0f, 1.0f, 0.0f, 1.0f}}},
     0x0000FF00},
    {"label text alpha from the texture", "ShaderLabelNormal",
     kWhite, {0, 0, 0, 102}, kUnused, {0.5f, 0.0f},
     {{"u_textColor", {0.0f, 1.0f, 1.0f, 0.5f}}}, 0x00FFFF33},
    {"outline with no red is discarded", "ShaderLabelOutline",
     kWhite, {0, 0, 0, 255}, kUnused, {0.5f, 0.0f},
     {{"u_effectColor", {0.0f, 0.0f, 1.0f, 1.0f}}, {"u_textColor", {1.0f, 0.0f, 0.0f, 1.0f}}},
     kCleared},
    {"outline only: effect colour scaled by red", "ShaderLabelOutline",
     kWhite, {128, 0, 0, 0}, kUnused, {0.5f, 0.0f},
     {{"u_effectColor", {0.0f, 1.0f, 0.0f, 1.0f}}, {"u_textColor", {1.0f, 0.0f, 0.0f, 1.0f}}},
     0x00FF0080},
    {"glyph inside its outline: text colour", "ShaderLabelOutline",
     kWhite, {255, 0, 0, 255}, kUnused, {0.5f, 0.0f},
     {{"u_effectColor", {0.0f, 1.0f, 0.0f, 1.0f}}, {"u_textColor", {1.0f, 0.0f, 0.0f, 1.0f}}},
     0xFF0000FF},
    {"3D uniform colour", "Shader3DPosition",
     kWhite, kUnused, kUnused, {0, 0}, {{"u_color", {0.2f, 0.4f, 0.6f, 0.8f}}}, 0x336699CC},
    // The 3D programs flip t: a coordinate of 0.25 reads the top row.
    {"3D texture with t flipped", "Shader3DPositionTexture",
     kWhite, {255, 0, 0, 255}, {0, 255, 0, 255}, {0.5f, 0.25f},
     {{"u_color", {1.0f, 1.0f, 1.0f, 1.0f}}}, 0x00FF00FF},
    {"skinned 3D texture with t flipped", "Shader3DSkinPositionTexture",
     kWhite, {255, 0, 0, 255}, {0, 0, 255, 255}, {0.5f, 0.75f},
     {{"u_color", {1.0f, 1.0f, 1.0f, 0.4f}}}, 0xFF000066},
};

// Compares two packed colours channel by channel and lets each differ by 1, which leaves room for
// rounding. Comparing whole numbers would not do, since one step of red alone is 0x01000000.
bool near(std::uint32_t actual, std::uint32_t expected) {
    for (int shift = 0; shift < 32; shift += 8) {
        // Signed, so that the difference below can be negative; unsigned values would wrap to a
        // huge number.
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - e) > 1) {
            return false;
        }
    }
    return true;
}

// The skinning palette: joint 0 is the identity, joint 1 moves everything off screen.
std::vector<GLfloat> skinningPalette() {
    // Room for 180 vectors of four floats. A joint takes three of them, so joint 1 starts at float
    // 12 and 60 joints fit; the ones not filled below stay zero.
    std::vector<GLfloat> palette(180 * 4, 0.0f);
    const GLfloat identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::copy(std::begin(identity), std::end(identity), palette.begin());
    // The fourth number of a row is the shift, here 50 in x. The visible range is only -1 to 1, so
    // a vertex that followed joint 1 would leave the target.
    const GLfloat away[12] = {1, 0, 0, 50, 0, 1, 0, 0, 0, 0, 1, 0};
    std::copy(std::begin(away), std::end(away), palette.begin() + 12);
    return palette;
}

// Plays the rows of the draw table one after another: texture, program, matrices, uniforms and
// constant attributes are set, then the target is cleared, a quad is drawn and the centre pixel is
// compared.
TEST_F(GLProgramCacheTest, EachBuiltinProgramDrawsWhatItIsFor) {
    kumo::test::OffscreenTarget target;
    // The projection-only programs must ignore a model-view that would move the quad away.
    kumo::Mat4 away;
    away.translate(50, 0, 0);

    for (const DrawCase& draw : kDraws) {
        SCOPED_TRACE(std::string(draw.program) + ": " + draw.what);
        GLProgram* program = cache->getGLProgram(draw.program);
        ASSERT_NE(program, nullptr);
        // One texel wide and two high. The first four bytes are the bottom row, at t = 0, and the
        // last four the top row.
        const GLuint texture = kumo::test::makeTexture(
            1, 2,
            {draw.texel[0], draw.texel[1], draw.texel[2], draw.texel[3], draw.topTexel[0],
             draw.topTexel[1], draw.topTexel[2], draw.topTexel[3]});

        // Uniform calls act on the current program, so this comes before any value is set.
        program->use();
        const bool projectionOnly = program->getUniformFlags().usesP;
        // Programs that use the projection alone get the matrix that shifts by 50, so a draw that
        // applied it would miss the target. The others get the identity.
        program->setUniformsForBuiltins(projectionOnly ? away : kumo::Mat4());
        for (const UniformSetting& setting : draw.uniforms) {
            const GLint location = program->getUniformLocation(setting.name);
            // A misspelt or dropped uniform has location -1, and GL silently ignores values sent
            // there. Stopping here keeps such a row from being judged on a value that never
            // arrived.
            ASSERT_GE(location, 0) << setting.name;
            const kumo::Uniform* uniform = program->getUniform(setting.name);
            // KM_alpha_value is not among the user uniforms, so a missing record is taken to mean
            // a single float, as for u_pointSize. Anything else in the table is a four-component
            // colour.
            if (uniform == nullptr || uniform->type == GL_FLOAT) {
                program->setUniformLocationWith1f(location, setting.value[0]);
            } else {
                program->setUniformLocationWith4f(location, setting.value[0], setting.value[1],
                                                  setting.value[2], setting.value[3]);
            }
        }
        // Programs without a palette give -1 and skip this. The temporary vector lives until the
        // call ends, so its data stays valid while GL copies it. The count is in vectors, not
        // floats.
        if (const GLint palette = program->getUniformLocation("u_matrixPalette"); palette >= 0) {
            program->setUniformLocationWith4fv(palette, skinningPalette().data(), 180);
        }

        // Constant attributes: only the position comes from an array.
        for (const auto& [name, attrib] : program->getVertexAttribs()) {
            if (name == "a_color") {
                // Bytes become fractions of 1, so 128 is sent as about 0.502.
                glVertexAttrib4f(attrib.index, draw.vertexColor[0] / 255.0f,
                                 draw.vertexColor[1] / 255.0f, draw.vertexColor[2] / 255.0f,
                                 draw.vertexColor[3] / 255.0f);
            } else if (name == "a_texCoord" || name == "a_texcoord") {
                glVertexAttrib4f(attrib.index, draw.texCoord[0], draw.texCoord[1], 0, 1);
            } else if (name == "a_blendWeight") {
                glVertexAttrib4f(attrib.index, 1, 0, 0, 0);  // joint 0 only; joint 1 weighs 0
            } else if (name == "a_blendIndex") {
                // Indices pair with the weights above: joint 0 has weight 1, and the three
                // references to joint 1 have weight 0. Joint 1 is thus read, yet must not move the
                // quad.
                glVertexAttrib4f(attrib.index, 0, 1, 1, 1);
            }
        }

        // Without a clear for each row, a discarded fragment would leave the previous row's colour
        // to be read.
        target.clear(0, 0, 1, 1);
        kumo::test::drawFullQuad(program->getVertexAttrib("a_position")->index);
        const std::uint32_t pixel = target.centre();
        // A mismatch is reported without leaving the loop, so the remaining rows still run and
        // this row's texture is still deleted.
        EXPECT_TRUE(near(pixel, draw.expected))
            << std::hex << "pixel 0x" << pixel << ", expected 0x" << draw.expected;

        kumo::GL::deleteTexture(texture);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
