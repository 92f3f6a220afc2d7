/*
 * Compares the cached calls in kumo::GL, and the mirror they keep, with the state GL itself
 * reports through helpers that go round the cache. The fixture puts GL into a known state
 * directly, invalidates the cache and only then creates textures, VAOs and programs. It also swaps
 * in its own VAO query and matrix reset, and returns the former ones at the end. The single tests
 * take one kind of state at a time, while the seeded test at the end mixes the calls and checks
 * the mirror as a whole. The mirror is shared by the whole process, so a direct GL change must be
 * undone or reported by an invalidation before the cache can be relied on again.
 */
#include "kumo/graphics/GLStateCache.h"

#include "support/GLTestContext.h"
#include "support/GLTestDrawing.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// Each test proves a skipped call by changing GL behind the cache's back: when the cache
// skips, GL keeps the value set directly; when the call goes through, GL has the new value.

namespace {

namespace GL = kumo::GL;

// Units 0 to kUnits - 1 are mirrored, and kUnits itself is the first one that is not.
constexpr GLuint kUnits = GL::MAX_CACHED_TEXTURE_UNITS;

GLint integer(GLenum which) {
    GLint value = 0;
    glGetIntegerv(which, &value);
    return value;
}

GLint textureOnUnit(GLuint unit) {
    // GL reports the binding of the active unit only, so this unit is activated for the query and
    // the former one put back. Both steps go straight to GL, which leaves the mirrored active unit
    // true.
    const GLint active = integer(GL_ACTIVE_TEXTURE);
    glActiveTexture(GL_TEXTURE0 + unit);
    const GLint texture = integer(GL_TEXTURE_BINDING_2D);
    glActiveTexture(static_cast<GLenum>(active));
    return texture;
}

// Array state belongs to the bound vertex array object, so the answer holds for whichever VAO is
// bound at the time.
bool attribEnabled(GLuint index) {
    GLint enabled = GL_FALSE;
    glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    return enabled == GL_TRUE;
}

// Packs arrays 0 to 15 into one number with bit i for array i, the layout of the masks given to
// enableVertexAttribs. Arrays 0 and 2 enabled give 5.
std::uint32_t enabledAttribBits() {
    std::uint32_t bits = 0;
    for (GLuint i = 0; i < 16; ++i) {
        bits |= attribEnabled(i) ? (1u << i) : 0u;
    }
    return bits;
}

bool gpuHasVAOs() {
    const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // Matches the part of the name that the OES and ARB forms of the extension share. glGetString
    // returns null if it fails, which counts as no support.
    return extensions != nullptr && std::strstr(extensions, "vertex_array_object") != nullptr;
}

// The installed callbacks capture nothing, so what they read and write has to live outside the
// fixture.
bool vaoSupported = true;
int matrixResets = 0;

class GLStateCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(kumo::test::sharedGLContext(), nullptr);
        // The tests bind VAOs directly as well as through the cache, so GL must really have them
        // whatever vaoSupported says.
        ASSERT_TRUE(gpuHasVAOs());
        vaoSupported = true;
        // Other parts of the program may have installed their own answers: put them back after.
        previousVAOQuery = GL::setShareableVAOQuery([] { return vaoSupported; });
        previousMatrixReset = GL::setMatrixStackReset([] { ++matrixResets; });

        // A known GL state, then a cache that knows nothing.
        glBindVertexArrayOES(0);
        glUseProgram(0);
        glDisable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ZERO);
        for (GLuint unit = 0; unit < kUnits; ++unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
        glActiveTexture(GL_TEXTURE0);
        // Relies on VAO 0 having been bound above, as these calls change the arrays of the bound
        // VAO only.
        for (GLuint i = 0; i < 16; ++i) {
            glDisableVertexAttribArray(i);
        }
        GL::invalidateStateCache();
        // Has to follow the invalidation, which runs the new reset callback and so raises the
        // counter itself.
        matrixResets = 0;

        glGenTextures(static_cast<GLsizei>(textures.size()), textures.data());
        glGenVertexArraysOES(static_cast<GLsizei>(vaos.size()), vaos.data());
        for (GLuint& program : programs) {
            program = kumo::test::makeSolidColorProgram();
        }
    }

    void TearDown() override {
        // A program in use is only flagged when deleted, so it is unbound first and the deletes
        // below take effect at once.
        glUseProgram(0);
        glBindVertexArrayOES(0);
        for (GLuint program : programs) {
            glDeleteProgram(program);
        }
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
        glDeleteVertexArraysOES(static_cast<GLsizei>(vaos.size()), vaos.data());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // The direct calls above left the mirror out of date. This runs before the callbacks are
        // returned, so the reset still only bumps the test's counter.
        GL::invalidateStateCache();
        GL::setShareableVAOQuery(previousVAOQuery);
        GL::setMatrixStackReset(previousMatrixReset);
    }

    GL::ShareableVAOQuery previousVAOQuery = nullptr;
    GL::MatrixStackReset previousMatrixReset = nullptr;

    // Zero until SetUp fills them in, and GL ignores 0 in its delete calls, so TearDown copes with
    // names that were never created.
    std::array<GLuint, 4> textures{};
    std::array<GLuint, 2> vaos{};
    std::array<GLuint, 3> programs{};
};

TEST_F(GLStateCacheTest, SameProgramTwiceReachesGLOnceUntilInvalidated) {
    GL::useProgram(programs[0]);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(programs[0]));
    // GL now has no program while the cache still believes in programs[0], so only a call that
    // really reaches GL could bring it back.
    glUseProgram(0);
    GL::useProgram(programs[0]);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0) << "the repeated request was not skipped";
    GL::useProgram(programs[1]);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(programs[1]));

    glUseProgram(0);
    GL::invalidateStateCache();
    // The same program as last time, yet it goes through: after invalidation no value counts as
    // already set.
    GL::useProgram(programs[1]);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(programs[1]));
}

TEST_F(GLStateCacheTest, DeletingTheCurrentProgramForgetsIt) {
    GL::useProgram(programs[2]);
    // The program is current, so GL only flags it for now. The mirror must drop the name at once,
    // since GL may hand it out again.
    GL::deleteProgram(programs[2]);
    EXPECT_EQ(GL::stateCacheMirror().currentProgram, GL::STATE_UNSET);
    GL::useProgram(0);  // the mirror held programs[2], so a plain 0 must still reach GL
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_EQ(glIsProgram(programs[2]), GL_FALSE);  // gone once no longer in use
    // TearDown deletes every entry, and glDeleteProgram raises an error for a name GL no longer
    // knows, which its final check would report.
    programs[2] = kumo::test::makeSolidColorProgram();
}

TEST_F(GLStateCacheTest, OneZeroTurnsBlendingOffWithoutSettingFactors) {
    // Factors unlike the ones requested next, so a call to glBlendFunc would show up in the query.
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_BLEND);
    // Source times one plus destination times zero is just the source, the same as no blending, so
    // switching GL_BLEND off is enough.
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_SRC_ALPHA) << "glBlendFunc was issued";

    glEnable(GL_BLEND);
    GL::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "the repeated pair was not skipped";

    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(integer(GL_BLEND_SRC_RGB), GL_ONE);
    EXPECT_EQ(integer(GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);

    // Turned off behind the cache. The repeated pair is skipped and blending stays off, until
    // invalidation makes the same request go through and enable it again.
    glDisable(GL_BLEND);
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GL::invalidateStateCache();
    GL::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

TEST_F(GLStateCacheTest, EachUnitMirrorsItsOwnTexture) {
    GL::bindTexture2DN(0, textures[0]);
    GL::bindTexture2DN(1, textures[1]);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    GL::bindTexture2D(textures[1]);  // unit 0 mirrors another texture: activate 0, then bind
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    EXPECT_EQ(textureOnUnit(0), static_cast<GLint>(textures[1]));
    EXPECT_EQ(textureOnUnit(1), static_cast<GLint>(textures[1]));
}

TEST_F(GLStateCacheTest, AMirroredTextureIsNotBoundAgainNorItsUnitActivated) {
    GL::bindTexture2DN(0, textures[0]);
    GL::bindTexture2DN(2, textures[2]);
    // Unit 0 already mirrors this texture, so the request ends before the unit is switched and
    // unit 2 stays active.
    GL::bindTexture2DN(0, textures[0]);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE2) << "GL keeps whatever unit was active";

    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Returns to the unit the cache believes is active, so the emptied unit 0 is the only
    // difference between mirror and GL.
    glActiveTexture(GL_TEXTURE2);
    GL::bindTexture2DN(0, textures[0]);
    EXPECT_EQ(textureOnUnit(0), 0);
}

TEST_F(GLStateCacheTest, ADeletedTextureNameReachesGLWhenBoundAgain) {
    const GLuint name = textures[3];
    GL::bindTexture2D(name);
    GL::deleteTexture(name);
    // Had the mirror kept the name, the bind below would look like a repeat and be skipped,
    // leaving unit 0 empty.
    EXPECT_EQ(GL::stateCacheMirror().boundTextures[0], GL::STATE_UNSET);
    EXPECT_EQ(textureOnUnit(0), 0);  // GL unbinds a deleted texture
    GL::bindTexture2D(name);         // the same name, a new texture
    EXPECT_EQ(textureOnUnit(0), static_cast<GLint>(name));
}

TEST_F(GLStateCacheTest, InvalidationForgetsTheActiveUnitToo) {
    GL::bindTexture2DN(1, textures[0]);
    glActiveTexture(GL_TEXTURE0);  // changed directly, then reported
    // The mirror had unit 1 as active while GL is on unit 0. If that survived, the next bind would
    // skip glActiveTexture and land on unit 0.
    GL::invalidateStateCache();
    EXPECT_EQ(GL::stateCacheMirror().activeTextureUnit, GL::STATE_UNSET);
    GL::bindTexture2DN(1, textures[1]);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(textureOnUnit(1), static_cast<GLint>(textures[1]));
    EXPECT_EQ(textureOnUnit(0), 0) << "bound on the unit GL had active, not the one asked for";
}

TEST_F(GLStateCacheTest, UnitsPastTheMirrorAreBoundUncached) {
    GLint units = 0;
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    // Unit numbers start at 0, so unit kUnits exists only if GL offers more than kUnits of them.
    ASSERT_GT(units, static_cast<GLint>(kUnits));
    GL::bindTexture2DN(kUnits, textures[0]);
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), static_cast<GLint>(GL_TEXTURE0 + kUnits));
    EXPECT_EQ(textureOnUnit(kUnits), static_cast<GLint>(textures[0]));
    // Unit kUnits is still active here, since textureOnUnit put it back, so this empties that very
    // unit.
    glBindTexture(GL_TEXTURE_2D, 0);
    GL::bindTexture2DN(kUnits, textures[0]);  // nothing is mirrored there: always reaches GL
    EXPECT_EQ(textureOnUnit(kUnits), static_cast<GLint>(textures[0]));
    // SetUp clears only the mirrored units, so this one is emptied here.
    glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(GLStateCacheTest, VAOBindsAreSkippedWhenRepeatedAndNeverMadeWithoutSupport) {
    GL::bindVAO(vaos[0]);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(vaos[0]));
    glBindVertexArrayOES(0);
    GL::bindVAO(vaos[0]);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), 0);
    GL::invalidateStateCache();
    GL::bindVAO(vaos[0]);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(vaos[0]));
    // Leaves 0 both in GL and in the mirror, so a bind that got through without support would be
    // visible in either.
    GL::bindVAO(0);

    // The binds above were made with support reported. The next one must ask again and be dropped,
    // so an earlier answer may not be kept for good.
    vaoSupported = false;
    GL::bindVAO(vaos[1]);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), 0);
    EXPECT_EQ(GL::stateCacheMirror().boundVAO, 0u);
}

TEST_F(GLStateCacheTest, EnablingAttribsTogglesOnlyTheChangedArrays) {
    // Position, colour and texture coordinate are bits 0, 1 and 2, so all three together read as 1
    // + 2 + 4 = 7.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    EXPECT_EQ(enabledAttribBits(), 7u);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    EXPECT_EQ(enabledAttribBits(), 1u);

    // GL now has no array enabled while the mirror still says 1. A request for 5 differs from that
    // in bit 2 alone, so only array 2 is touched and GL reads 4.
    glDisableVertexAttribArray(0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    EXPECT_EQ(enabledAttribBits(), 4u) << "array 0 was mirrored as enabled and left alone";

    GL::enableVertexAttribs(0x80000000u | GL::VERTEX_ATTRIB_FLAG_COLOR);  // bits past 15 are kept
    EXPECT_EQ(GL::stateCacheMirror().enabledVertexAttribs, 0x80000002u);
    EXPECT_EQ(enabledAttribBits(), 2u);
}

TEST_F(GLStateCacheTest, AfterInvalidationEveryArrayIsSetAsAsked) {
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    glEnableVertexAttribArray(5);  // a direct change, then reported
    GL::invalidateStateCache();
    // With nothing known there is no difference to work from, so each array is set outright: 1
    // goes on, while 0 and the unreported 5 go off.
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_COLOR);
    EXPECT_EQ(enabledAttribBits(), 2u);
}

TEST_F(GLStateCacheTest, EnablingAttribsActsOnVAOZero) {
    GL::bindVAO(vaos[0]);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
    EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), 0);
    EXPECT_TRUE(attribEnabled(0));
    // Bound directly to look inside vaos[0], whose arrays must be as they were. Binding 0 again
    // afterwards brings GL back to what the mirror holds.
    glBindVertexArrayOES(vaos[0]);
    EXPECT_FALSE(attribEnabled(0));
    glBindVertexArrayOES(0);
}

TEST_F(GLStateCacheTest, InvalidationResetsTheMatrixStacksAndMakesNoGLCall) {
    GL::useProgram(programs[0]);
    GL::bindTexture2DN(3, textures[0]);
    GL::invalidateStateCache();
    // SetUp set the counter back to 0 after its own invalidation, so this counts the one call
    // above.
    EXPECT_EQ(matrixResets, 1);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(programs[0]));
    // Binding on unit 3 left it active, and forgetting that in the mirror must not move GL.
    EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), GL_TEXTURE3);
    const GL::StateCacheMirror m = GL::stateCacheMirror();
    EXPECT_EQ(m.currentProgram, GL::STATE_UNSET);
    EXPECT_EQ(m.blendSource, GL::STATE_UNSET);
    EXPECT_EQ(m.blendDestination, GL::STATE_UNSET);
    for (GLuint texture : m.boundTextures) {
        EXPECT_EQ(texture, GL::STATE_UNSET);
    }
    // The mask has no value to spare for "unset", as bits past 15 are stored too, so a separate
    // flag says whether it is known.
    EXPECT_FALSE(m.vertexAttribsKnown);
}

// After any sequence of cached calls, whatever the mirror claims is what GL holds.
void expectMirrorMatchesGL() {
    const GL::StateCacheMirror m = GL::stateCacheMirror();
    if (m.currentProgram != GL::STATE_UNSET) {
        EXPECT_EQ(integer(GL_CURRENT_PROGRAM), static_cast<GLint>(m.currentProgram));
    }
    if (m.blendSource != GL::STATE_UNSET) {
        // Blending counts as off for this pair alone. The factors are then not compared, because
        // the cache does not send them to GL in that case.
        const bool off = m.blendSource == GL_ONE && m.blendDestination == GL_ZERO;
        EXPECT_EQ(glIsEnabled(GL_BLEND), off ? GL_FALSE : GL_TRUE);
        if (!off) {
            EXPECT_EQ(integer(GL_BLEND_SRC_RGB), static_cast<GLint>(m.blendSource));
            EXPECT_EQ(integer(GL_BLEND_DST_RGB), static_cast<GLint>(m.blendDestination));
        }
    }
    if (m.activeTextureUnit != GL::STATE_UNSET) {
        // The mirror stores the GL constant, such as GL_TEXTURE1, and not the unit's index.
        EXPECT_EQ(integer(GL_ACTIVE_TEXTURE), static_cast<GLint>(m.activeTextureUnit));
    }
    for (GLuint unit = 0; unit < kUnits; ++unit) {
        if (m.boundTextures[unit] != GL::STATE_UNSET) {
            EXPECT_EQ(textureOnUnit(unit), static_cast<GLint>(m.boundTextures[unit])) << unit;
        }
    }
    if (m.vertexAttribsKnown) {
        // The mirrored arrays are those of VAO 0, which enableVertexAttribs always binds.
        const GLint vao = integer(GL_VERTEX_ARRAY_BINDING_OES);
        // Goes round the cache and is undone below, so the check of boundVAO that follows still
        // sees the binding the cached calls left.
        glBindVertexArrayOES(0);
        // Only arrays 0 to 15 were queried, so higher mirrored bits are masked off.
        EXPECT_EQ(enabledAttribBits(), m.enabledVertexAttribs & 0xFFFFu);
        glBindVertexArrayOES(static_cast<GLuint>(vao));
    }
    if (m.boundVAO != GL::STATE_UNSET) {
        EXPECT_EQ(integer(GL_VERTEX_ARRAY_BINDING_OES), static_cast<GLint>(m.boundVAO));
    }
}

// Adds a seed to the fixture, so each seed starts from the same clean GL state and a newly
// invalidated cache.
class GLStateCacheRandomTest : public GLStateCacheTest,
                               public ::testing::WithParamInterface<unsigned> {};

TEST_P(GLStateCacheRandomTest, MirrorAgreesWithGLAfterRandomCalls) {
    std::mt19937 random(GetParam());
    // Both bounds of the distribution are inclusive, hence size() - 1. The list must not be empty.
    auto pick = [&random](const auto& items) {
        return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random)];
    };
    const std::array<std::array<GLenum, 2>, 4> blendPairs = {{{GL_ONE, GL_ZERO},
                                                              {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA},
                                                              {GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
                                                              {GL_SRC_ALPHA, GL_ONE}}};
    // Inclusive as well, so these are the eleven cases 0 to 10 of the switch.
    std::uniform_int_distribution<int> operation(0, 10);
    std::uniform_int_distribution<GLuint> unit(0, kUnits - 1);
    // Stays within the sixteen arrays that the comparison can query.
    std::uniform_int_distribution<std::uint32_t> attribs(0, 0xFFFF);

    for (int step = 0; step < 400; ++step) {
        switch (operation(random)) {
            case 0: GL::useProgram(pick(programs)); break;
            case 1: {
                const auto pair = pick(blendPairs);
                GL::blendFunc(pair[0], pair[1]);
                break;
            }
            case 2: GL::bindTexture2DN(unit(random), pick(textures)); break;
            case 3: GL::bindTexture2D(pick(textures)); break;
            case 4: GL::bindTexture2DN(unit(random), 0); break;
            case 5: GL::bindVAO(random() % 3 == 0 ? 0 : pick(vaos)); break;
            case 6: GL::enableVertexAttribs(attribs(random)); break;
            // Three masks that contain one another, so repeats and small differences come up
            // often, which random 16-bit masks would rarely give.
            case 7: GL::enableVertexAttribs(pick(std::array<std::uint32_t, 3>{1, 3, 7})); break;
            case 8:
                // One step in eleven comes here and a quarter of those invalidate, about nine
                // times in 400 steps. More would keep emptying the mirror and leave little to
                // compare.
                if (random() % 4 == 0) {
                    GL::invalidateStateCache();
                }
                break;
            case 9: {
                // A reference, so the new name replaces the deleted one for later picks and for
                // TearDown. GL may hand out the same number again, and a mirror that had not
                // forgotten it would then wrongly skip a bind.
                GLuint& texture = textures[random() % textures.size()];
                GL::deleteTexture(texture);
                glGenTextures(1, &texture);
                break;
            }
            case 10: {
                // Replaced in place like the textures, which keeps every entry a live program for
                // case 0 and for TearDown.
                GLuint& program = programs[random() % programs.size()];
                GL::deleteProgram(program);
                program = kumo::test::makeSolidColorProgram();
                break;
            }
        }
        // True at steps 19, 39 and so on, so a disagreement is narrowed down to the last 20 calls.
        if (step % 20 == 19) {
            expectMirrorMatchesGL();
            // Stops at the first mismatch, as later steps would only repeat it. The seed and step
            // in the message are enough to run the same sequence again.
            ASSERT_FALSE(HasFailure()) << "seed " << GetParam() << ", step " << step;
        }
    }
    expectMirrorMatchesGL();
}

// Each seed becomes a test of its own, so one that fails does not keep the others from running.
INSTANTIATE_TEST_SUITE_P(Seeds, GLStateCacheRandomTest, ::testing::Values(1u, 2u, 3u, 42u, 2024u));

}  // namespace
