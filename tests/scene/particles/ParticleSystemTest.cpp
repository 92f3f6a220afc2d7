/*
 * Checks how an emitter built from a property list configures itself, how its particles are born,
 * move and die, and how its texture is found. A typical test takes gravityEmitter() with a few
 * keys changed, creates the system through load(), calls update() in steps of 0.25 s and compares
 * the particle pool with numbers worked out by hand. One test leaves the updates to the director's
 * scheduler and advances frames with tick(). The motion, texture path and refusal suites each run
 * one body over a table of cases; a refused list shows as a null system together with a log line
 * on standard output.
 */
#include "kumo/scene/particles/ParticleSystem.h"

#include "kumo/graphics/Texture2D.h"
#include "kumo/scene/nodes/Scene.h"
#include "kumo/scene/particles/ParticleSystemQuad.h"
#include "scene/particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using kumo::BlendFunc;
using kumo::ParticleSystem;
using kumo::ParticleSystemQuad;
using kumo::Scene;
using kumo::tParticle;
using kumo::test::Bytes;
using kumo::test::gravityEmitter;
using kumo::test::integer;
using kumo::test::ParticleKeys;
using kumo::test::real;
using kumo::test::text;

constexpr float kPi = 3.14159265f;

// The parameterised fixtures further down derive from this one too, so their cases get the same
// resource root, director and helpers as the plain tests.
class ParticleSystemTest : public kumo::test::ParticleResources {
protected:

    // Positions of the live particles, in pool order.
    static std::vector<tParticle> live(const ParticleSystem* system) {
        return std::vector<tParticle>(system->getParticles(), system->getParticles() + system->getParticleCount());
    }
};

TEST_F(ParticleSystemTest, ReadsAnEditorsGravityEmitter) {
    // Where a key also appears in gravityEmitter()'s defaults, the value here differs from the
    // default, so a key that is ignored shows up as a wrong number. Reals and integers are mixed
    // on purpose: the two blend factors arrive as one of each and must both read as 1.
    ParticleSystemQuad* system = load(gravityEmitter({
        {"configName", text("sparks")},
        {"maxParticles", integer(40)},
        {"angle", real(45)},
        {"angleVariance", real(5)},
        {"duration", real(2.5)},
        {"blendFuncSource", real(1)},
        {"blendFuncDestination", integer(1)},
        {"startColorRed", real(0.25)},
        {"finishColorVarianceAlpha", real(0.5)},
        {"sourcePositionx", real(160)},
        {"sourcePositiony", real(240)},
        {"sourcePositionVariancex", real(7)},
        {"gravityx", real(3)},
        {"gravityy", real(-9)},
        {"speed", real(120)},
        {"tangentialAcceleration", real(4)},
        {"rotationIsDir", text("")},
        {"particleLifespan", real(2)},
        {"yCoordFlipped", integer(-1)},
    }));
    // An assertion rather than an expectation, because the lines below dereference the system and
    // a refused list gives null.
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->getConfigName(), "sparks");
    EXPECT_EQ(system->getTotalParticles(), 40);
    EXPECT_FLOAT_EQ(system->getAngle(), 45);
    EXPECT_FLOAT_EQ(system->getAngleVar(), 5);
    EXPECT_FLOAT_EQ(system->getDuration(), 2.5f);
    EXPECT_EQ(system->getBlendFunc().src, GLenum{GL_ONE});
    EXPECT_EQ(system->getBlendFunc().dst, GLenum{GL_ONE});
    EXPECT_FLOAT_EQ(system->getStartColor().r, 0.25f);
    EXPECT_FLOAT_EQ(system->getEndColorVar().a, 0.5f);
    // The source position places the node; the particles' own source stays at the origin.
    EXPECT_FLOAT_EQ(system->getPosition().x, 160);
    EXPECT_FLOAT_EQ(system->getPosition().y, 240);
    EXPECT_TRUE(system->getSourcePosition().equals(kumo::Vec2::ZERO));
    EXPECT_FLOAT_EQ(system->getPosVar().x, 7);
    EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_FLOAT_EQ(system->getGravity().y, -9);
    EXPECT_FLOAT_EQ(system->getSpeed(), 120);
    EXPECT_FLOAT_EQ(system->getTangentialAccel(), 4);
    // The list has no key for the rate: it follows from the pool size over the lifespan, here 40
    // particles / 2 s = 20 a second.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 20);
    EXPECT_EQ(system->getYCoordFlipped(), -1);
    // The list was created by its relative name, but the system reports the full path of the file
    // it was read from.
    EXPECT_EQ(system->getPlistFile(), resource("fx.plist"));
    // No texture key was written, and a list without one still loads; it simply has no texture.
    EXPECT_EQ(system->getTexture(), nullptr);
}

TEST_F(ParticleSystemTest, AnEditorsRadiusEmitterKeepsWholeRadii) {
    // The configName key is what marks this list as an editor's. With it the radii and the
    // rotation speed lose their fraction by truncation, not rounding: 50.7 becomes 50 and 10.9
    // becomes 10.
    ParticleSystemQuad* edited = load(gravityEmitter({{"configName", text("ring")},
                                                      {"emitterType", integer(1)},
                                                      {"maxRadius", real(50.7)},
                                                      {"minRadius", real(10.9)},
                                                      {"rotatePerSecond", real(30.5)},
                                                      {"maxRadiusVariance", real(2.5)}}));
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->getEmitterMode(), ParticleSystem::Mode::RADIUS);
    EXPECT_FLOAT_EQ(edited->getStartRadius(), 50);
    EXPECT_FLOAT_EQ(edited->getEndRadius(), 10);
    EXPECT_FLOAT_EQ(edited->getRotatePerSecond(), 30);
    // The truncation does not extend to the variance, which keeps its 2.5.
    EXPECT_FLOAT_EQ(edited->getStartRadiusVar(), 2.5f);

    // The same radius and rotation without a configName: the fractions must survive.
    ParticleSystemQuad* plain = load(
        gravityEmitter({{"emitterType", integer(1)}, {"maxRadius", real(50.7)}, {"rotatePerSecond", real(30.5)}}),
        "plain.plist");
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->getStartRadius(), 50.7f);
    EXPECT_FLOAT_EQ(plain->getRotatePerSecond(), 30.5f);
    // With no yCoordFlipped key the factor is 1, which leaves the vertical direction as it is.
    EXPECT_EQ(plain->getYCoordFlipped(), 1);
}

// Emission and death at 8 particles a second (8 living 1 s), in steps of 0.25 s: every
// number here is exact in binary, so the counts are the rule's and not rounding's.
TEST_F(ParticleSystemTest, CountsFollowTheEmissionRateAndTheLifetime) {
    ParticleSystemQuad* system = load(gravityEmitter({{"maxParticles", integer(8)}}));
    ASSERT_NE(system, nullptr);
    // One particle is owed every 0.125 s, and a birth needs more than that to be owed. The first
    // 0.25 s therefore gives one and leaves exactly 0.125 s over; each later step gives two. In
    // step 4 two are born and the first one reaches the end of its 1 s, so 5 + 2 - 1 = 6. From
    // step 5 on two are born and two die, and the count stays at 6.
    const std::vector<int> expected = {1, 3, 5, 6, 6, 6};
    for (std::size_t step = 0; step < expected.size(); ++step) {
        system->update(0.25f);
        EXPECT_EQ(system->getParticleCount(), expected[step]) << "after step " << step + 1;
        // The index walks over the live particles during an update, so once the update is over it
        // has come to rest at the count.
        EXPECT_EQ(system->getParticleIdx(), expected[step]);
    }
}

// Time is owed only while the pool has room: two particles of 1 s, one owed every 0.5 s.
// When the first dies the pool does not make up for the time it was full.
TEST_F(ParticleSystemTest, AFullPoolDoesNotBurstWhenASlotFrees) {
    ParticleSystemQuad* system = load(gravityEmitter({{"maxParticles", integer(2)}}));
    ASSERT_NE(system, nullptr);
    // Exactly 0.5 s owed is not yet enough, so the first birth comes in step 3 and the second in
    // step 5. The pool is full when step 6 begins, so that step adds no owed time, and the first
    // particle dies in it. Step 7 brings the debt to 0.5 s, still too little. In step 8 one is
    // born and one dies, which leaves 1. Had step 6 been counted, step 7 would already show 2.
    const std::vector<int> expected = {0, 0, 1, 1, 2, 1, 1, 1};
    std::vector<int> counts;
    for (std::size_t step = 0; step < expected.size(); ++step) {
        system->update(0.25f);
        counts.push_back(system->getParticleCount());
    }
    // Comparing the whole sequence at once prints every count when one is off, which shows at
    // which step the emission drifted.
    EXPECT_EQ(counts, expected);
}

TEST_F(ParticleSystemTest, AnEmitterWithADurationStopsAndItsParticlesRunOut) {
    ParticleSystemQuad* system = load(gravityEmitter({{"maxParticles", integer(8)}, {"duration", real(0.5)}}));
    ASSERT_NE(system, nullptr);
    system->update(0.25f);
    system->update(0.25f);
    // After two steps the elapsed time equals the duration of 0.5 s. The emitter stops only when
    // the duration has been exceeded, so it is still active here.
    EXPECT_TRUE(system->isActive());
    system->update(0.25f);
    EXPECT_FALSE(system->isActive());
    // The step that ends the emission still emits its two particles first: 1 + 2 + 2 = 5.
    EXPECT_EQ(system->getParticleCount(), 5);
    // The last ones were born in the third step, with 0.75 s left.
    system->update(0.25f);
    system->update(0.25f);
    // Step 4 ends the life of the one particle from step 1 and step 5 that of the two from step 2,
    // leaving the two from step 3.
    EXPECT_EQ(system->getParticleCount(), 2);
    system->update(0.25f);
    EXPECT_EQ(system->getParticleCount(), 0);

    // A reset restarts the emitter's clock as well as its emission; the next step gives one
    // particle, just like the very first step of a new system.
    system->resetSystem();
    EXPECT_TRUE(system->isActive());
    system->update(0.25f);
    EXPECT_EQ(system->getParticleCount(), 1);
}

TEST_F(ParticleSystemTest, ResettingKillsTheLiveParticlesAtTheNextUpdate) {
    ParticleSystemQuad* system = load(gravityEmitter({{"maxParticles", integer(8)}}));
    ASSERT_NE(system, nullptr);
    system->update(0.25f);
    system->update(0.25f);
    ASSERT_EQ(system->getParticleCount(), 3);
    system->resetSystem();
    // An update of no time removes the dead without owing any new births. A timed step would add
    // fresh particles and hide whether the old three had gone.
    system->updateWithNoTime();
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, AZeroLifespanFillsThePoolAndEmptiesItInOneUpdate) {
    // The rate is the pool size over the lifespan, so with a lifespan of 0 there is no finite wait
    // between births and only the pool size limits them. The update must still come to an end,
    // with the particles it made already dead.
    ParticleSystemQuad* system = load(gravityEmitter({{"particleLifespan", real(0)}}));
    ASSERT_NE(system, nullptr);
    system->update(0.25f);
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_EQ(system->getParticleIdx(), 0);
}

// One row of the motion table, holding a list and the state it should lead to.
struct MotionCase {
    const char* name;
    // Changes laid over gravityEmitter(), so a case names just the keys that matter to it. A
    // direction left out means angle 0, to the right.
    ParticleKeys keys;
    // Where the first particle is after two steps of 0.25 s, and its velocity.
    float x, y, vx, vy;
};

// Joins the particle fixture with the parameter interface, which TEST_P needs for GetParam().
class GravityMotionTest : public ParticleSystemTest, public testing::WithParamInterface<MotionCase> {};

// Worked out by hand: the velocity takes the acceleration first, then moves the particle
// for the step; a particle is born and moved within the same step.
TEST_P(GravityMotionTest, MovesByItsVelocityAndAccelerations) {
    ParticleSystemQuad* system = load(gravityEmitter(GetParam().keys));
    ASSERT_NE(system, nullptr);
    system->update(0.25f);
    system->update(0.25f);
    ASSERT_GE(system->getParticleCount(), 1);
    // With a life of 1 s nothing has died after 0.5 s, so slot 0 still holds the particle born in
    // the first step.
    const tParticle& first = system->getParticles()[0];
    // These are compared with a tolerance because the starting velocity comes from the sine and
    // cosine of an angle, which are not exact in floating point.
    EXPECT_NEAR(first.pos.x, GetParam().x, 1e-3);
    EXPECT_NEAR(first.pos.y, GetParam().y, 1e-3);
    EXPECT_NEAR(first.velocity.x, GetParam().vx, 1e-3);
    EXPECT_NEAR(first.velocity.y, GetParam().vy, 1e-3);
    // Born with 1 s and aged by both steps, the step of its birth included: 1 - 2 * 0.25 = 0.5.
    EXPECT_FLOAT_EQ(first.timeToLive, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GravityMotionTest,
    testing::Values(
        MotionCase{"GravityPullsDown",
                   {{"maxParticles", integer(8)}, {"angle", real(90)}, {"speed", real(100)}, {"gravityy", real(-40)}},
                   0, 42.5f, 0, 80},
        MotionCase{"FlippedMirrorsTheMotion",
                   {{"maxParticles", integer(8)},
                    {"angle", real(90)},
                    {"speed", real(100)},
                    {"gravityy", real(-40)},
                    {"yCoordFlipped", integer(-1)}},
                   0, -42.5f, 0, 80},
        MotionCase{"FlippedKeepsTheSidewaysMotion",
                   {{"maxParticles", integer(8)},
                    {"speed", real(100)},
                    {"gravityy", real(-40)},
                    {"yCoordFlipped", integer(-1)}},
                   50, 7.5f, 100, -20},
        // No radial direction at the origin; away from it the particle speeds outward.
        MotionCase{"RadialAccelerationPushesOutward",
                   {{"maxParticles", integer(8)}, {"speed", real(100)}, {"radialAcceleration", real(40)}},
                   52.5f, 0, 110, 0},
        MotionCase{"TangentialAccelerationTurnsLeft",
                   {{"maxParticles", integer(8)}, {"speed", real(100)}, {"tangentialAcceleration", real(40)}},
                   50, 2.5f, 100, 10}),
    [](const testing::TestParamInfo<MotionCase>& info) { return info.param.name; });

TEST_F(ParticleSystemTest, RadiusModeOrbitsTheEmitter) {
    // A minRadius of -1 does not mean a radius below zero: it makes the end radius the same as the
    // start, so the particle keeps circling at 50.
    ParticleSystemQuad* system = load(gravityEmitter({{"maxParticles", integer(8)},
                                                      {"emitterType", integer(1)},
                                                      {"maxRadius", real(50)},
                                                      {"minRadius", real(-1)},
                                                      {"rotatePerSecond", real(90)}}));
    ASSERT_NE(system, nullptr);
    system->update(0.25f);
    const tParticle& p = system->getParticles()[0];
    // The list gives degrees while the orbit angle is kept in radians: 90 degrees a second for
    // 0.25 s is 22.5 degrees, or pi / 8.
    const float angle = kPi / 8;
    EXPECT_NEAR(p.orbitAngle, angle, 1e-5);
    EXPECT_FLOAT_EQ(p.radius, 50);
    // An orbit angle of 0 lies to the left of the emitter, hence the minus sign on both
    // coordinates.
    EXPECT_NEAR(p.pos.x, -std::cos(angle) * 50, 1e-3);
    EXPECT_NEAR(p.pos.y, -std::sin(angle) * 50, 1e-3);

    // Here the end radius is a real 0, so the particle spirals inward, and the flip must change
    // the sign of y alone.
    ParticleSystemQuad* flipped = load(gravityEmitter({{"maxParticles", integer(8)},
                                                       {"emitterType", integer(1)},
                                                       {"maxRadius", real(50)},
                                                       {"minRadius", real(0)},
                                                       {"rotatePerSecond", real(90)},
                                                       {"yCoordFlipped", integer(-1)}}),
                                       "flipped.plist");
    ASSERT_NE(flipped, nullptr);
    flipped->update(0.25f);
    const tParticle& q = flipped->getParticles()[0];
    // From 50 to 0 over the 1 s life.
    EXPECT_FLOAT_EQ(q.radius, 37.5f);
    EXPECT_NEAR(q.pos.x, -std::cos(angle) * 37.5f, 1e-3);
    EXPECT_NEAR(q.pos.y, std::sin(angle) * 37.5f, 1e-3);
}

TEST_F(ParticleSystemTest, ColourSizeAndSpinChangeOverTheLife) {
    // Every quantity runs in a straight line from its start to its finish value over the 1 s life,
    // so one step of 0.25 s covers a quarter of the way.
    ParticleSystemQuad* system = load(gravityEmitter({{"maxParticles", integer(8)},
                                                      {"finishColorRed", real(0)},
                                                      {"finishColorAlpha", real(0)},
                                                      {"finishParticleSize", real(20)},
                                                      {"rotationStart", real(10)},
                                                      {"rotationEnd", real(50)}}));
    ASSERT_NE(system, nullptr);
    system->update(0.25f);
    const tParticle& p = system->getParticles()[0];
    // Red and alpha fall from 1 towards 0 and reach 0.75. Green starts and ends at 1, so it shows
    // that the channels change independently.
    EXPECT_FLOAT_EQ(p.color.r, 0.75f);
    EXPECT_FLOAT_EQ(p.color.g, 1.0f);
    EXPECT_FLOAT_EQ(p.color.a, 0.75f);
    // A quarter of the way from 10 to 20 is 12.5, and the rotation below goes from 10 to 50 and
    // stands at 20.
    EXPECT_FLOAT_EQ(p.size, 12.5f);
    EXPECT_FLOAT_EQ(p.rotation, 20.0f);

    // With rotationIsDir set, the rotation comes from the direction of flight and the
    // rotationStart of 10 has no effect. The sign is reversed against the angle: flying at 90
    // degrees gives -90.
    ParticleSystemQuad* facing = load(gravityEmitter({{"maxParticles", integer(8)},
                                                      {"angle", real(90)},
                                                      {"speed", real(100)},
                                                      {"rotationStart", real(10)},
                                                      {"rotationEnd", real(10)},
                                                      {"rotationIsDir", text("true")}}),
                                      "facing.plist");
    ASSERT_NE(facing, nullptr);
    facing->update(0.25f);
    EXPECT_NEAR(facing->getParticles()[0].rotation, -90.0f, 1e-3);
}

TEST_F(ParticleSystemTest, FreeParticlesStayWhereTheyWereBornWhenTheEmitterMoves) {
    Scene* scene = Scene::create();
    ParticleSystemQuad* system =
        load(gravityEmitter({{"maxParticles", integer(8)}, {"speed", real(100)}, {"sourcePositionx", real(100)},
                             {"sourcePositiony", real(100)}}));
    ASSERT_NE(system, nullptr);
    // The scene is never run, so the two calls of update() are the only time that passes for the
    // emitter.
    scene->addChild(system);
    system->update(0.25f);
    // Moved between the steps, after the first particle was born at (100, 100) and had flown 25
    // points.
    system->setPosition(150, 100);
    system->update(0.25f);
    // 50 points from its birthplace (100, 100) in the world: the emitter's own origin now.
    EXPECT_FLOAT_EQ(system->getParticles()[0].pos.x, 50);
    // Quads are in the emitter's own space. The particle is at 100 + 50 = 150 in the world, as is
    // the emitter, so its quad is centred on 0 and reaches half of its size of 10 to each side. A
    // particle carried along by the emitter would span 45 to 55 instead.
    const kumo::V3F_C4B_T2F_Quad& quad = system->getQuads()[0];
    EXPECT_FLOAT_EQ(quad.bl.vertices.x, -5);
    EXPECT_FLOAT_EQ(quad.bl.vertices.y, -5);
    EXPECT_FLOAT_EQ(quad.tr.vertices.x, 5);
    EXPECT_FLOAT_EQ(quad.tr.vertices.y, 5);
}

// Through the director and its virtual clock: the emitter updates itself while it is in
// the running scene, and takes itself out when it is done.
TEST_F(ParticleSystemTest, UpdatesFromTheSchedulerAndRemovesItselfWhenFinished) {
    Scene* scene = Scene::create();
    ParticleSystemQuad* system =
        load(gravityEmitter({{"maxParticles", integer(8)}, {"duration", real(0.5)}}));
    ASSERT_NE(system, nullptr);
    system->setAutoRemoveOnFinish(true);
    // Removal from the scene drops the parent's reference, and the checks after it still read the
    // system, so the test holds one of its own.
    system->retain();
    scene->addChild(system);
    director->runWithScene(scene);
    tick(1, 4);  // the first frame after a start has no delta
    tick(1, 4);  // the scene enters after this frame's scheduler step
    ASSERT_EQ(director->getRunningScene(), scene);
    EXPECT_EQ(system->getParticleCount(), 0);
    tick(1, 4);
    EXPECT_EQ(system->getParticleCount(), 1);
    tick(1, 4);
    EXPECT_EQ(system->getParticleCount(), 3);
    // Seven updates in all. As in the duration test, emission stops in the third and the last
    // particles die in the sixth; the seventh is to spare.
    for (int frame = 0; frame < 5; ++frame) {
        tick(1, 4);
    }
    EXPECT_EQ(system->getParticleCount(), 0);
    EXPECT_EQ(system->getParent(), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 0);
    // Out of the scene it is no longer updated.
    system->resetSystem();
    // After the reset an update of 0.25 s would give one particle, so a count of 0 shows that the
    // scheduler has let go of the emitter.
    tick(1, 4);
    EXPECT_EQ(system->getParticleCount(), 0);
    // Balances the retain() above.
    system->release();
}

TEST_F(ParticleSystemTest, BlendFunctionsFollowTheTexture) {
    // The texture is a real file here because the blend function depends on whether the loaded
    // pixels have their alpha multiplied in.
    ASSERT_TRUE(kumo::test::writeSolidPng(resource("fire.png"), 4, 4, 0xFF0000FF));
    ParticleSystemQuad* system = load(gravityEmitter({{"textureFileName", text("fire.png")},
                                                      {"blendFuncSource", integer(1)},
                                                      {"blendFuncDestination", integer(771)}}));
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->getTexture(), nullptr);
    // Read from the texture instead of being assumed, so the test holds whichever way the image
    // was loaded.
    const bool premultiplied = system->getTexture()->hasPremultipliedAlpha();
    EXPECT_EQ(system->isOpacityModifyRGB(), premultiplied);
    system->setBlendAdditive(true);
    EXPECT_TRUE(system->isBlendAdditive());
    // Leaving additive blending must choose the alpha blend that suits the texture, not just undo
    // the last change.
    system->setBlendAdditive(false);
    EXPECT_EQ(system->getBlendFunc().src,
              premultiplied ? BlendFunc::ALPHA_PREMULTIPLIED.src : BlendFunc::ALPHA_NON_PREMULTIPLIED.src);
}

struct TexturePathCase {
    const char* name;
    const char* plist;  // "@" stands for the resource root
    const char* textureFileName;
    int expectedWidth;  // which of the images was loaded
};

class TexturePathTest : public ParticleSystemTest, public testing::WithParamInterface<TexturePathCase> {};

// The texture is looked for beside the list, whatever folder the editor wrote.
TEST_P(TexturePathTest, LoadsTheTextureBesideTheList) {
    // Three images of one name in three folders, told apart by width. A result of 8 would mean
    // that the root's image was taken, which no case expects.
    ASSERT_TRUE(kumo::test::writeSolidPng(resource("particles/fire.png"), 4, 4));
    ASSERT_TRUE(kumo::test::writeSolidPng(resource("img/fire.png"), 2, 2));
    ASSERT_TRUE(kumo::test::writeSolidPng(resource("fire.png"), 8, 8));
    const std::string plist = GetParam().plist;
    // A mark at the front of the path asks for creation by absolute path. The substr(2) drops both
    // the mark and the slash after it, leaving a path relative to the root for writing the file.
    const bool byFullPath = plist.front() == '@';
    const std::string relative = byFullPath ? plist.substr(2) : plist;
    writeResource(relative,
                  kumo::test::particleList(gravityEmitter({{"textureFileName", text(GetParam().textureFileName)}})));
    // Not through load(), which can only create by the relative name it wrote.
    ParticleSystemQuad* system = ParticleSystemQuad::create(byFullPath ? resource(relative) : relative);
    ASSERT_NE(system, nullptr);
    ASSERT_NE(system->getTexture(), nullptr);
    EXPECT_EQ(system->getTexture()->getPixelsWide(), GetParam().expectedWidth);
}

// For a list inside a folder only the last part of the written name counts, so "img/fire.png" and
// "../fire.png" both give the image of width 4 beside the list. For a list at the root the written
// folder is kept, which leads to the image of width 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TexturePathTest,
    testing::Values(TexturePathCase{"PlainName", "particles/fx.plist", "fire.png", 4},
                    TexturePathCase{"OtherFolder", "particles/fx.plist", "img/fire.png", 4},
                    TexturePathCase{"SameFolder", "particles/fx.plist", "particles/fire.png", 4},
                    TexturePathCase{"ParentFolderWritten", "particles/fx.plist", "../fire.png", 4},
                    TexturePathCase{"ListAtTheRoot", "fx.plist", "img/fire.png", 2},
                    TexturePathCase{"ListByFullPath", "@/particles/fx.plist", "fire.png", 4}),
    [](const testing::TestParamInfo<TexturePathCase>& info) { return info.param.name; });

TEST_F(ParticleSystemTest, AnEmbeddedImageBecomesTheTexture) {
    // The picture is written outside the resource root and under another name, so the texture can
    // only come from the embedded data.
    ASSERT_TRUE(kumo::test::writeSolidPng(_scratch.path() + "/packed.png", 8, 8, 0x00FF00FF));
    const Bytes png = kumo::test::readBytes(_scratch.path() + "/packed.png");
    // In zlib's numbering 31 puts a gzip wrapper around the data and 15 a zlib one; both must
    // unpack.
    for (int windowBits : {31, 15}) {
        // Each round has its own names, so the second cannot pass by finding the texture of the
        // first.
        const std::string name = "embedded" + std::to_string(windowBits);
        ParticleSystemQuad* system =
            load(gravityEmitter({{"textureFileName", text(name + ".png")},
                                 {"textureImageData", text(kumo::test::base64(kumo::test::deflated(png, windowBits)))}}),
                 name + ".plist");
        ASSERT_NE(system, nullptr) << windowBits;
        ASSERT_NE(system->getTexture(), nullptr);
        EXPECT_EQ(system->getTexture()->getPixelsWide(), 8);
        // Not under the bare file name: a file of that name found later is not shadowed.
        EXPECT_EQ(textures()->getTextureForKey(name + ".png"), nullptr);
    }
}

// Lists in one folder that name the same missing file: each shows the picture it embeds,
// and one that embeds none shows none.
TEST_F(ParticleSystemTest, EachListKeepsItsOwnEmbeddedPicture) {
    // Makes the value of a textureImageData key: a square image, compressed, then in base64. It
    // uses EXPECT_TRUE because a gtest assertion returns without a value, which a lambda returning
    // a string does not allow.
    const auto packed = [this](const std::string& name, int size) {
        EXPECT_TRUE(kumo::test::writeSolidPng(_scratch.path() + "/" + name, size, size, 0x00FF00FF));
        return text(kumo::test::base64(kumo::test::deflated(kumo::test::readBytes(_scratch.path() + "/" + name))));
    };
    const std::string large = packed("large.png", 8);
    const std::string small = packed("small.png", 4);
    ParticleSystemQuad* first =
        load(gravityEmitter({{"textureFileName", text("shared.png")}, {"textureImageData", large}}), "fx/first.plist");
    ParticleSystemQuad* second =
        load(gravityEmitter({{"textureFileName", text("shared.png")}, {"textureImageData", small}}), "fx/second.plist");
    // Loaded last, when both embedded pictures are already textures: if they were stored under the
    // name or path of the missing file, this list would pick one up.
    ParticleSystemQuad* bare = load(gravityEmitter({{"textureFileName", text("shared.png")}}), "fx/bare.plist");

    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(bare, nullptr);
    ASSERT_NE(first->getTexture(), nullptr);
    ASSERT_NE(second->getTexture(), nullptr);
    // The widths tell the pictures apart; a shared cache entry would give both systems the same
    // one.
    EXPECT_EQ(first->getTexture()->getPixelsWide(), 8);
    EXPECT_EQ(second->getTexture()->getPixelsWide(), 4);
    EXPECT_EQ(bare->getTexture(), nullptr);
}

// One list that must be refused, with a piece of the message that says why, so a refusal for
// another reason does not pass.
struct BadListCase {
    const char* name;
    ParticleKeys keys;
    const char* logged;
    // Inside a folder unless a case says otherwise; a case that needs the written texture path to
    // be kept puts its list at the root.
    const char* plist = "particles/fx.plist";
};

class BadParticleListTest : public ParticleSystemTest, public testing::WithParamInterface<BadListCase> {};

TEST_P(BadParticleListTest, IsRefusedWithALogLine) {
    // An image that does exist outside the resources, so a path leading out is refused for where
    // it points.
    ASSERT_TRUE(kumo::test::writeSolidPng(_scratch.path() + "/outside.png", 2, 2));
    writeResource(GetParam().plist, kumo::test::particleList(gravityEmitter(GetParam().keys)));
    testing::internal::CaptureStdout();
    ParticleSystemQuad* system = ParticleSystemQuad::create(GetParam().plist);
    // The capture ends before the checks, so their own failure messages are printed normally.
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(system, nullptr);
    EXPECT_NE(output.find(GetParam().logged), std::string::npos) << output;
}

// Bytes that compress well but are no image, for the cases where the unpacking itself is tested.
Bytes zeros(std::size_t size) { return Bytes(size, 0); }

// The embedded cases name a file that does not exist, so the loader has to turn to the data, and
// each one fails a stage later: base64, unpacking, image decoding. The last one is a valid stream
// of 17 << 20 = 17825792 zero bytes, refused for its unpacked size although it is small when
// packed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadParticleListTest,
    testing::Values(
        BadListCase{"NegativePool", {{"maxParticles", integer(-1)}}, "refused a pool of -1 particles"},
        BadListCase{"EmptyPool", {{"maxParticles", integer(0)}}, "refused a pool of 0 particles"},
        BadListCase{"HugePool", {{"maxParticles", integer(2000000000)}}, "refused a pool of 2000000000"},
        BadListCase{"UnknownEmitterType", {{"emitterType", integer(2)}}, "unknown emitter type 2"},
        BadListCase{"AbsoluteTexturePath", {{"textureFileName", text("/tmp/outside.png")}}, "outside the resources"},
        // Beside a list in a folder only the file's own name counts; at the root the
        // written path stays, and must not leave the resources.
        BadListCase{"TextureClimbsOut",
                    {{"textureFileName", text("img/../../outside.png")}},
                    "outside the resources",
                    "fx.plist"},
        BadListCase{"EmbeddedNotBase64",
                    {{"textureFileName", text("missing.png")}, {"textureImageData", text("A=")}},
                    "is not base64"},
        BadListCase{"EmbeddedNotCompressed",
                    {{"textureFileName", text("missing.png")}, {"textureImageData", text("aGVsbG8gd29ybGQh")}},
                    "does not unpack"},
        BadListCase{"EmbeddedNotAnImage",
                    {{"textureFileName", text("missing.png")},
                     {"textureImageData", text(kumo::test::base64(kumo::test::deflated(zeros(64))))}},
                    "not an image"},
        BadListCase{"EmbeddedUnpacksTooFar",
                    {{"textureFileName", text("missing.png")},
                     {"textureImageData", text(kumo::test::base64(kumo::test::deflated(zeros(17 << 20))))}},
                    "does not unpack"}),
    [](const testing::TestParamInfo<BadListCase>& info) { return info.param.name; });

TEST_F(ParticleSystemTest, AMissingListIsRefused) {
    testing::internal::CaptureStdout();
    // There is no file to read at all, so this fails before any key is looked at.
    EXPECT_EQ(ParticleSystemQuad::create("nothing.plist"), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("cannot read"), std::string::npos);
}

}  // namespace
