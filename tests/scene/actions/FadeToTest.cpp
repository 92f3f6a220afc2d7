/*
 * Checks fades of a node's opacity: the value at a given time, the end values, and the way a
 * reversed fade finds its way back. A reversed FadeIn or FadeOut stays linked to the fade it came
 * from and reads the starting opacity from it when it runs. The tests therefore vary whether that
 * fade has run, has been let go of, or was lost by cloning.
 */
#include "kumo/scene/actions/FadeTo.h"

#include "scene/PropertyActionSupport.h"
#include "kumo/scene/actions/FadeIn.h"
#include "kumo/scene/actions/FadeOut.h"
#include "kumo/scene/actions/Sequence.h"

#include <gtest/gtest.h>

#include <limits>

namespace kumo::test {
namespace {

using FadeToTest = PropertyActionFixture;

TEST_F(FadeToTest, OpacityAtChosenTimesIsTruncated) {
    // The opacity is from + (to - from) * time with the fraction cut off: 100 to 200 at 0.25 gives
    // 125. Results outside 0 to 255 are held at the limit, so 200 to 100 at 3.0 comes to -100 and
    // ends as 0. Not-a-number also gives 0.
    const struct {
        GLubyte from;
        GLubyte to;
        float time;
        GLubyte expected;
    } cases[] = {
        {255, 0, 0.5f, 127},   // 127.5
        {0, 255, 0.5f, 127},   // 127.5
        {100, 200, 0.25f, 125},
        {10, 0, 0.99f, 0},     // 0.1
        {0, 255, 1.0f, 255},
        // An overshooting ease stops at the end of the range instead of wrapping.
        {0, 255, -0.5f, 0},
        {0, 255, 1.5f, 255},
        {255, 0, -0.5f, 255},
        {255, 0, 1.5f, 0},
        {200, 100, 3.0f, 0},
        {0, 255, std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        // Set before the start, because the fade takes its starting opacity from the node then.
        node->setOpacity(c.from);
        FadeTo* fade = FadeTo::create(1.0f, c.to);
        fade->startWithTarget(node);
        fade->update(c.time);
        // The casts print the opacities as numbers; a GLubyte would be streamed as a character.
        EXPECT_EQ(node->getOpacity(), c.expected) << int(c.from) << " -> " << int(c.to) << " at " << c.time;
    }
}

TEST_F(FadeToTest, FadesInAndOutEndAtTheirOpacity) {
    node->setOpacity(40);
    runToEnd(FadeIn::create(0.5f));
    EXPECT_EQ(node->getOpacity(), 255);
    runToEnd(FadeOut::create(0.5f));
    EXPECT_EQ(node->getOpacity(), 0);
    runToEnd(FadeTo::create(0.5f, 77));
    EXPECT_EQ(node->getOpacity(), 77);
}

TEST_F(FadeToTest, ReversedFadeReturnsToTheOpacityTheFadeStartedFrom) {
    const struct {
        const char* name;
        FadeTo* (*make)();
        GLubyte middle;
    } cases[] = {
        {"out", [] { return static_cast<FadeTo*>(FadeOut::create(0.5f)); }, 0},
        {"in", [] { return static_cast<FadeTo*>(FadeIn::create(0.5f)); }, 255},
    };
    for (const auto& c : cases) {
        node->setOpacity(100);
        FadeTo* fade = c.make();
        // The reverse is made before the fade has started, so the opacity of 100 cannot be known
        // yet and has to be picked up later through the link.
        FadeTo* back = fade->reverse();
        ASSERT_NE(back, nullptr);
        runToEnd(fade);
        EXPECT_EQ(node->getOpacity(), c.middle) << c.name;
        runToEnd(back);
        EXPECT_EQ(node->getOpacity(), 100) << c.name;
    }
}

TEST_F(FadeToTest, ReverseOutlivesTheFadeItReverses) {
    node->setOpacity(60);
    FadeOut* fade = FadeOut::create(0.5f);
    FadeTo* back = fade->reverse();
    // Keeps the reverse through the drain below, so that it in turn is what keeps the fade.
    back->retain();
    runToEnd(fade);
    // Nothing holds the fade any more but its reverse.
    drainPool();
    runToEnd(back);
    EXPECT_EQ(node->getOpacity(), 60);
    back->release();
}

TEST_F(FadeToTest, ReverseOfAFadeThatNeverStartedFadesAsUsual) {
    node->setOpacity(60);
    // With no starting opacity to return to, the reverse acts as the plain opposite fade, to 255
    // here and to 0 for the fade-in.
    runToEnd(FadeOut::create(0.5f)->reverse());
    EXPECT_EQ(node->getOpacity(), 255);
    runToEnd(FadeIn::create(0.5f)->reverse());
    EXPECT_EQ(node->getOpacity(), 0);
}

TEST_F(FadeToTest, ClonesAreNotLinkedAndFadeToHasNoReverse) {
    EXPECT_EQ(FadeTo::create(1.0f, 9)->reverse(), nullptr);
    node->setOpacity(100);
    FadeOut* fade = FadeOut::create(0.5f);
    FadeTo* back = fade->reverse();
    runToEnd(fade);
    // The clone has lost the link, so it ends at a full 255 and not at the 100 the fade started
    // from.
    runToEnd(back->clone());
    EXPECT_EQ(node->getOpacity(), 255);
    runToEnd(FadeTo::create(0.5f, 33)->clone());
    EXPECT_EQ(node->getOpacity(), 33);
}

TEST_F(FadeToTest, ReverseInASequenceFadesOutAndBack) {
    node->setOpacity(200);
    FadeOut* fade = FadeOut::create(0.5f);
    add(Sequence::create(fade, fade->reverse(), nullptr));
    drainPool();
    frames(20);
    // Below 100 is more than half of the way from 200 to 0, so the fade-out is well under way.
    EXPECT_LT(node->getOpacity(), 100);
    frames(45);
    // Ending at 200 shows that the link works inside a sequence, since an unlinked fade-in would
    // end at 255.
    EXPECT_EQ(node->getOpacity(), 200);
}

}  // namespace
}  // namespace kumo::test
