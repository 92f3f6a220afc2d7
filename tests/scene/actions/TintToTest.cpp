/*
 * Tints a node from its current colour to a target and compares the channels at chosen progress
 * values, including some outside 0 to 1.
 */
#include "kumo/scene/actions/TintTo.h"

#include "scene/PropertyActionSupport.h"

#include <gtest/gtest.h>

namespace kumo::test {
namespace {

using TintToTest = PropertyActionFixture;

// The time only labels a failure; it takes no part in the comparison.
void expectColor(const Color3B& actual, const Color3B& expected, float time) {
    EXPECT_EQ(actual.r, expected.r) << "t = " << time;
    EXPECT_EQ(actual.g, expected.g) << "t = " << time;
    EXPECT_EQ(actual.b, expected.b) << "t = " << time;
}

TEST_F(TintToTest, ChannelsAtChosenTimesAreTruncatedAndHeldInRange) {
    const struct {
        float time;
        Color3B expected;
    } cases[] = {
        {0.0f, Color3B(255, 255, 0)},
        {0.5f, Color3B(127, 191, 127)},  // 127.5, 191.5, 127.5
        {0.25f, Color3B(191, 223, 63)},
        {1.0f, Color3B(0, 128, 255)},
        // An overshooting ease stops at the end of the range instead of wrapping.
        {-0.5f, Color3B(255, 255, 0)},
        {1.5f, Color3B(0, 64, 255)},
        {2.5f, Color3B(0, 0, 255)},
    };
    for (const auto& c : cases) {
        // The tint starts from the node's colour, so each case has to set it anew.
        node->setColor(Color3B(255, 255, 0));
        TintTo* tint = TintTo::create(1.0f, 0, 128, 255);
        tint->startWithTarget(node);
        // At 0.25 the channels are 191.25, 223.25 and 63.75, cut to 191, 223 and 63. At 1.5 red is
        // -127.5 and blue 382.5, held at 0 and 255, while green is 64.5 and becomes 64.
        tint->update(c.time);
        expectColor(node->getColor(), c.expected, c.time);
    }
}

TEST_F(TintToTest, RunLandsOnTheColourAndCloneTintsAlike) {
    node->setColor(Color3B(1, 2, 3));
    TintTo* tint = TintTo::create(0.5f, 200, 100, 50);
    EXPECT_EQ(tint->reverse(), nullptr);
    runToEnd(tint);
    expectColor(node->getColor(), Color3B(200, 100, 50), 1.0f);

    node->setColor(Color3B::WHITE);
    runToEnd(tint->clone());
    expectColor(node->getColor(), Color3B(200, 100, 50), 1.0f);
}

}  // namespace
}  // namespace kumo::test
