#pragma once
// Where things show on a game screen, from the nodes' boxes: a node's box and a text's drawn
// box on the screen, whether one lies inside another, whether a button can be brought
// between the header and the footer by scrolling its page, and the banner on or off.

#include "Classes/screens/Common.h"
#include "game/ScreenTestSupport.h"
#include "kumo/foundation/Director.h"
#include "kumo/foundation/UserDefault.h"
#include "kumo/scene/text/Label.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/ScrollView.h"
#include "kumo/ui/TextBMFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace gametest {

/// A box on the screen, in points from the bottom left.
struct ScreenBox {
    float left = 0;
    float bottom = 0;
    float right = 0;
    float top = 0;

    bool empty() const { return right <= left || top <= bottom; }
    /// Inside `outer`, with half a point of slack for rounding.
    bool inside(const ScreenBox& outer) const {
        return left >= outer.left - 0.5f && right <= outer.right + 0.5f && bottom >= outer.bottom - 0.5f &&
               top <= outer.top + 0.5f;
    }
    bool overlaps(const ScreenBox& other) const {
        return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
    }
    float centreX() const { return (left + right) / 2; }
    /// The box less a margin on every side.
    ScreenBox inset(float margin) const { return {left + margin, bottom + margin, right - margin, top - margin}; }
    void add(const ScreenBox& other) {
        if (other.empty()) {
            return;
        }
        if (empty()) {
            *this = other;
            return;
        }
        left = std::min(left, other.left);
        bottom = std::min(bottom, other.bottom);
        right = std::max(right, other.right);
        top = std::max(top, other.top);
    }
};

inline std::ostream& operator<<(std::ostream& out, const ScreenBox& box) {
    return out << "[" << box.left << ".." << box.right << " x " << box.bottom << ".." << box.top << "]";
}

/// The box of a local rectangle of the node on the screen.
inline ScreenBox screenBoxOf(kumo::Node* node, float x, float y, float width, float height) {
    const kumo::Vec2 a = node->convertToWorldSpace(kumo::Vec2(x, y));
    const kumo::Vec2 b = node->convertToWorldSpace(kumo::Vec2(x + width, y + height));
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

/// The node's content box on the screen.
inline ScreenBox screenBox(kumo::Node* node) {
    const kumo::Size size = node->getContentSize();
    return screenBoxOf(node, 0, 0, size.width, size.height);
}

/// The label of a text node: a label itself or a layout's bitmap-font text.
inline kumo::Label* labelOf(kumo::Node* node) {
    if (auto* text = dynamic_cast<kumo::ui::TextBMFont*>(node)) {
        return text->getLabelRenderer();
    }
    return dynamic_cast<kumo::Label*>(node);
}

/// What a label draws on the screen: the union of its glyph cells after wrapping (empty for
/// an empty text).
inline ScreenBox drawnBox(kumo::Label* label) {
    label->getContentSize();  // lays the text out when it is stale
    ScreenBox drawn;
    for (int i = 0; i < label->getLetterCount(); ++i) {
        const kumo::Label::LetterInfo& letter = label->getLettersInfo()[static_cast<std::size_t>(i)];
        if (!letter.def.validDefinition || letter.contentSize.width <= 0 || letter.contentSize.height <= 0) {
            continue;
        }
        // Cells are kept by their top-left corner.
        drawn.add(screenBoxOf(label, letter.position.x, letter.position.y - letter.contentSize.height,
                              letter.contentSize.width, letter.contentSize.height));
    }
    return drawn;
}

/// Whether the node and every node above it are visible.
inline bool shownWithAncestors(kumo::Node* node) {
    for (kumo::Node* at = node; at != nullptr; at = at->getParent()) {
        if (!at->isVisible()) {
            return false;
        }
    }
    return true;
}

/// The visible text nodes under `root` (labels and layout texts) with a non-empty text.
inline std::vector<kumo::Node*> shownTexts(kumo::Node* root) {
    std::vector<kumo::Node*> out;
    if (root == nullptr || !root->isVisible()) {
        return out;
    }
    if (kumo::Label* label = labelOf(root); label != nullptr && !label->getString().empty()) {
        out.push_back(root);
        if (dynamic_cast<kumo::ui::TextBMFont*>(root) != nullptr) {
            return out;  // its label is its own renderer
        }
    }
    for (kumo::Node* child : root->getChildren()) {
        const std::vector<kumo::Node*> below = shownTexts(child);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

/// The visible buttons under `root` that take a tap (touch on and enabled).
inline std::vector<kumo::ui::Button*> tappableButtons(kumo::Node* root) {
    std::vector<kumo::ui::Button*> out;
    if (root == nullptr || !root->isVisible()) {
        return out;
    }
    if (auto* button = dynamic_cast<kumo::ui::Button*>(root);
        button != nullptr && button->isTouchEnabled() && button->isEnabled()) {
        out.push_back(button);
    }
    for (kumo::Node* child : root->getChildren()) {
        const std::vector<kumo::ui::Button*> below = tappableButtons(child);
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

/// A node's name with its parents', for messages.
inline std::string pathOf(kumo::Node* node) {
    std::string path;
    for (kumo::Node* at = node; at != nullptr && at->getParent() != nullptr; at = at->getParent()) {
        const std::string name = at->getName().empty() ? "#" + std::to_string(at->getTag()) : at->getName();
        path = path.empty() ? name : name + "/" + path;
    }
    return path;
}

/// The banner on or off for the screens built next, as the game decides it (ads on and a
/// banner of 100 units under the footer), or off.
inline void setBanner(kumo::UserDefault* store, bool shown) {
    store->setBoolForKey("ad_delete", !shown);
    store->setIntegerForKey("banner_height", 100);
}

/// The screen's strip between the header's foot and the footer's top, left to right.
inline ScreenBox uncoveredBox(Common* screen) {
    const ScreenBox footer = screenBox(screen->getChildByTag(Common::kFooterTag));
    const ScreenBox header = screenBox(screen->getChildByTag(Common::kHeaderTag));
    const kumo::Size window = kumo::Director::getInstance()->getWinSize();
    return {0, footer.top, window.width, header.bottom};
}

/// Scrolls the screen's page so that the node shows whole between the header and the
/// footer; false (the page left at its top) when no scroll position shows it so.
inline bool scrollIntoView(Common* screen, kumo::Node* node) {
    kumo::ui::ScrollView* page = screen->getScreenList();
    const ScreenBox free = uncoveredBox(screen);
    page->jumpToTop();
    const ScreenBox atTop = screenBox(node);
    const float range = page->getInnerContainerSize().height - page->getContentSize().height;
    // Scrolling by s raises the node by s, for s from 0 (top) to the range (bottom).
    const float lowest = std::max(0.0f, free.bottom - atTop.bottom);
    const float highest = std::min(range, free.top - atTop.top);
    if (lowest > highest + 0.5f) {
        return false;
    }
    page->jumpToDestination(kumo::Vec2(0, page->getContentSize().height - page->getInnerContainerSize().height + lowest));
    return screenBox(node).inside(free);
}

/// Expects every tappable button under `root` to show whole, inside the window and
/// between the header and the footer, at some scroll position of the page.
inline void expectButtonsReachable(Common* screen, kumo::Node* root) {
    const std::vector<kumo::ui::Button*> buttons = tappableButtons(root);
    EXPECT_FALSE(buttons.empty()) << pathOf(root);
    for (kumo::ui::Button* button : buttons) {
        if (!shownWithAncestors(button)) {
            continue;
        }
        EXPECT_TRUE(scrollIntoView(screen, button))
            << pathOf(button) << " at " << screenBox(button) << " never shows whole in " << uncoveredBox(screen);
    }
    screen->getScreenList()->jumpToTop();
}

/// Expects every shown text under `panel` to draw inside `card`, clear of the card's border
/// (the cards' outline and shade take their outer 10 units).
inline void expectTextsInside(kumo::Node* panel, kumo::Node* card, float border = 10) {
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(card, nullptr);
    const ScreenBox outer = screenBox(card).inset(border);
    const std::vector<kumo::Node*> texts = shownTexts(panel);
    EXPECT_FALSE(texts.empty()) << pathOf(panel);
    for (kumo::Node* text : texts) {
        const ScreenBox drawn = drawnBox(labelOf(text));
        EXPECT_TRUE(drawn.inside(outer)) << "\"" << labelOf(text)->getString() << "\" draws at " << drawn
                                         << ", out of " << pathOf(card) << " at " << outer;
    }
}

}  // namespace gametest
