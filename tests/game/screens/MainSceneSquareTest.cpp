// What the square of the home screen shows where its things meet: the door among the
// walking cats, the help button in front of them and behind a raid's box, and the door's
// rising "+N" labels.
#include "game/HomeTestSupport.h"

#include "Classes/rules/GameRandom.h"

#include "kumo/ui/Button.h"
#include "kumo/ui/ScrollView.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gametest {
namespace {

/// Whether `over` is drawn after `under`, so covers it where the two meet: the renderer
/// draws a higher global order later, whatever the tree; within one, the order in which
/// their nearest common ancestor draws the branches that hold them.
bool drawnOver(kumo::Node* over, kumo::Node* under) {
    if (over->getGlobalZOrder() != under->getGlobalZOrder()) {
        return over->getGlobalZOrder() > under->getGlobalZOrder();
    }
    std::vector<kumo::Node*> overPath;
    for (kumo::Node* node = over; node != nullptr; node = node->getParent()) {
        overPath.push_back(node);
    }
    kumo::Node* underBranch = under;
    for (kumo::Node* node = under->getParent(); node != nullptr; underBranch = node, node = node->getParent()) {
        const auto found = std::find(overPath.begin(), overPath.end(), node);
        if (found != overPath.end() && found != overPath.begin()) {
            return kumo::Node::nodeComparisonLess(underBranch, *(found - 1));
        }
    }
    ADD_FAILURE() << "the two nodes are not in one tree";
    return false;
}

/// A node's box in the square's coordinates.
kumo::Rect boxInSquare(MainScene* home, kumo::Node* node) {
    const kumo::Rect box = node->getBoundingBox();
    kumo::Node* square = home->getSquare();
    const kumo::Vec2 low = square->convertToNodeSpace(node->getParent()->convertToWorldSpace(box.origin));
    const kumo::Vec2 high = square->convertToNodeSpace(
        node->getParent()->convertToWorldSpace(kumo::Vec2(box.getMaxX(), box.getMaxY())));
    return kumo::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
}

std::vector<kumo::Node*> squareCatNodes(MainScene* home) {
    std::vector<kumo::Node*> cats;
    for (kumo::Node* child : home->getSquare()->getChildren()) {
        if (MainScene::isCatTag(child->getTag())) {
            cats.push_back(child);
        }
    }
    return cats;
}

/// The door's floating labels, oldest first.
std::vector<kumo::Node*> yieldLabels(MainScene* home) {
    std::vector<kumo::Node*> labels;
    for (kumo::Node* child : home->getSquare()->getChildren()) {
        if (child->getTag() == MainScene::kYieldLabelTag) {
            labels.push_back(child);
        }
    }
    return labels;
}

// After the ending: every class has twenty, so the square is at its most crowded.
class HomeSquare : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        finishTutorial();
        store()->setBoolForKey("enemy_delete", true);
        for (int n = 1; n <= MainScene::kClassCount; ++n) {
            setClassCount(n, 20);
        }
    }

    /// A cat of the square, halted with its feet at height `y`, and the depth order refreshed.
    static kumo::Node* standCat(TestHome* home, kumo::Node* cat, float x, float y) {
        cat->stopAllActions();
        cat->setPosition(x, y);
        home->updateCharaOrder(0.1f);
        return cat;
    }
};

TEST_F(HomeSquare, TheHelpButtonIsDrawnOverEveryCat) {
    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    kumo::Node* help = home->getHelpButton();
    ASSERT_NE(help, nullptr);
    std::vector<kumo::Node*> cats = squareCatNodes(home);
    ASSERT_GE(cats.size(), 29u);
    // The frontmost place a cat can have, and one right on the button.
    const kumo::Rect button = boxInSquare(home, help);
    standCat(home, cats[0], button.getMinX(), 0);
    standCat(home, cats[1], button.getMinX(), 279);
    pass(0.5);
    for (kumo::Node* cat : squareCatNodes(home)) {
        EXPECT_TRUE(drawnOver(help, cat)) << "cat " << cat->getTag() << " at y " << cat->getPositionY()
                                          << " (order " << cat->getLocalZOrder() << ") covers the help button";
    }
}

bool meet(const kumo::Rect& a, const kumo::Rect& b) {
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

// A raid's box must be tapped in time: where it meets the help button (from the top left of
// the range its place is drawn from), the box covers the button.
TEST_F(HomeSquare, ARaidsBoxIsDrawnOverTheHelpButton) {
    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    kumo::Node* help = home->getHelpButton();
    ASSERT_NE(help, nullptr);
    const kumo::Rect button = boxInSquare(home, help);
    // The places at the left of the range, its first draw (across) 0, from the bottom up:
    // the second draw takes every number a range as tall as the tallest (280) can yield.
    kumo::Vec2 top(0, -1);
    bool topMeets = false;
    for (std::uint32_t up = 0; up < 280; ++up) {
        const std::uint32_t draws[] = {0, up};
        std::size_t next = 0;
        GameRandom::setSource([&] { return draws[next++ % 2]; });
        home->addItem(0);
        GameRandom::setSource({});
        kumo::Node* shown = box(home);
        ASSERT_NE(shown, nullptr);
        const kumo::Vec2 at = shown->getPosition();
        const bool meets = meet(boxInSquare(home, shown), button);
        if (at.y > top.y) {
            top = at;
            topMeets = meets;
        }
        if (meets) {
            ASSERT_TRUE(drawnOver(shown, help))
                << "the box at " << at.x << "," << at.y << " (order " << shown->getLocalZOrder()
                << ") lies under the help button (order " << help->getLocalZOrder() << ")";
        }
    }
    EXPECT_TRUE(topMeets) << "the top left box, at " << top.x << "," << top.y << ", does not meet the help button";
}

struct DepthCase {
    const char* name;
    float aboveFoot;  // the cat's feet over the door's foot, in the square's units
    bool behind;
};

class DoorDepth : public HomeSquare, public ::testing::WithParamInterface<DepthCase> {};

// Cats further back than the door's foot pass behind it; cats in front of it before it.
TEST_P(DoorDepth, CatsBehindTheDoorAreDrawnBehindIt) {
    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    kumo::Node* door = home->getDoorButton();
    ASSERT_NE(door, nullptr);
    const kumo::Rect box = boxInSquare(home, door);
    std::vector<kumo::Node*> cats = squareCatNodes(home);
    ASSERT_FALSE(cats.empty());
    kumo::Node* cat = standCat(home, cats.front(), (box.getMinX() + box.getMaxX()) / 2 - 56, box.getMinY() + GetParam().aboveFoot);
    EXPECT_EQ(drawnOver(door, cat), GetParam().behind)
        << "door order " << door->getLocalZOrder() << ", cat order " << cat->getLocalZOrder();
}

INSTANTIATE_TEST_SUITE_P(Square, DoorDepth,
                         ::testing::Values(DepthCase{"InFront", -30, false}, DepthCase{"JustBehind", 20, true},
                                           // where a new cat comes out: the door's middle
                                           DepthCase{"AtTheDoorsMiddle", 62, true},
                                           DepthCase{"AtTheBack", 230, true}),
                         [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

// Quick taps: every label rises clear of the one before it, all the way up.
TEST_F(HomeSquare, TheLabelsOfQuickTapsStayApart) {
    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    for (int i = 0; i < 6; ++i) {
        tapNode(home->getDoorButton());
        pass(0.1);
    }
    for (int check = 0; check < 3; ++check) {
        const std::vector<kumo::Node*> labels = yieldLabels(home);
        ASSERT_EQ(labels.size(), 6u);
        for (std::size_t i = 1; i < labels.size(); ++i) {
            const kumo::Rect older = boxInSquare(home, labels[i - 1]);
            const kumo::Rect newer = boxInSquare(home, labels[i]);
            // Touching edges (to rounding) are apart.
            EXPECT_GE(older.getMinY() + 0.01f, newer.getMaxY())
                << "label " << i << " at y " << newer.getMinY() << ".." << newer.getMaxY() << " overlaps the one before at "
                << older.getMinY() << ".." << older.getMaxY();
        }
        pass(0.8);
    }
}

// The label shows light glyphs with a dark edge: over a dark cat the light shows, over a
// light one the edge. Told by the pixels the label changes in a drawn frame.
TEST_F(HomeSquare, TheDoorsLabelIsLightWithADarkEdge) {
    TestHome* home = enterHome();
    ASSERT_NE(home, nullptr);
    tapNode(home->getDoorButton());
    std::vector<kumo::Node*> labels = yieldLabels(home);
    ASSERT_EQ(labels.size(), 1u);
    kumo::Node* label = labels.front();
    label->stopAllActions();
    label->setOpacity(255);
    home->getScreenList()->jumpToTop();

    const kumo::Rect box = label->getBoundingBox();
    const kumo::Vec2 corner = label->getParent()->convertToWorldSpace(box.origin);
    const int x0 = std::max(0, static_cast<int>(corner.x) - 4);
    const int y0 = std::max(0, static_cast<int>(corner.y) - 4);
    const int w = std::min(kWidth - x0, static_cast<int>(box.size.width) + 8);
    const int h = std::min(kHeight - y0, static_cast<int>(box.size.height) + 8);
    ASSERT_GT(w, 10);
    ASSERT_GT(h, 10);
    auto drawn = [&] {
        // The cats stand still for both frames.
        for (kumo::Node* cat : squareCatNodes(home)) {
            cat->pause();
        }
        frames(1);
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
        glReadPixels(x0, y0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    };
    const std::vector<std::uint8_t> with = drawn();
    label->setVisible(false);
    const std::vector<std::uint8_t> without = drawn();

    int light = 0;
    int dark = 0;
    for (std::size_t i = 0; i < with.size(); i += 4) {
        if (std::equal(&with[i], &with[i] + 3, &without[i])) {
            continue;
        }
        const int high = std::max({with[i], with[i + 1], with[i + 2]});
        const int low = std::min({with[i], with[i + 1], with[i + 2]});
        light += low >= 210 ? 1 : 0;
        dark += high <= 110 ? 1 : 0;
    }
    EXPECT_GE(light, 40) << "light glyph pixels";
    EXPECT_GE(dark, 40) << "dark edge pixels";
}

}  // namespace
}  // namespace gametest
