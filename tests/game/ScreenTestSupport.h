#pragma once
// Looks into a game screen: the header's labels, the footer, a tap on the screen.

#include "Classes/screens/Common.h"
#include "game/GameSceneFixture.h"
#include "kumo/scene/text/Label.h"
#include "kumo/ui/Button.h"
#include "kumo/ui/ScrollView.h"

#include <string>

namespace gametest {

class ScreenTest : public GameSceneTest {
protected:
    kumo::Label* headerLabel(Common* screen, int tag) {
        kumo::Node* header = screen != nullptr ? screen->getChildByTag(Common::kHeaderTag) : nullptr;
        kumo::Node* layout = header != nullptr ? header->getChildByName("layoutHeader") : nullptr;
        return layout != nullptr ? dynamic_cast<kumo::Label*>(layout->getChildByTag(tag)) : nullptr;
    }

    std::string headerText(Common* screen, int tag) {
        kumo::Label* label = headerLabel(screen, tag);
        return label != nullptr ? label->getString() : "(no label)";
    }

    /// A finger down and up at (x, y) in points from the bottom left, then a frame.
    void tap(float x, float y) {
        intptr_t ids[] = {1};
        float xs[] = {x};
        float ys[] = {static_cast<float>(kHeight) - y};
        view->handleTouchesBegin(1, ids, xs, ys);
        view->handleTouchesEnd(1, ids, xs, ys);
        frames(1);
    }

    /// A tap on the middle of a tab's button.
    void tapTab(Common* screen, int tab) {
        kumo::ui::Button* button = screen->getTabButton(tab);
        ASSERT_NE(button, nullptr);
        const kumo::Vec2 centre = button->convertToWorldSpace(
            kumo::Vec2(button->getContentSize().width / 2, button->getContentSize().height / 2));
        tap(centre.x, centre.y);
    }

    void finishTutorial() { store()->setBoolForKey("tutorial_end", true); }

    /// Where a node shows on the screen, in points from the bottom.
    struct Extent {
        float bottom;
        float top;
    };
    static Extent screenExtent(kumo::Node* node) {
        const float height = node->getContentSize().height;
        return {node->convertToWorldSpace(kumo::Vec2(0, 0)).y, node->convertToWorldSpace(kumo::Vec2(0, height)).y};
    }
    /// The screen's strip between the header and the footer that neither covers.
    static Extent uncovered(Common* screen) {
        return {screenExtent(screen->getChildByTag(Common::kFooterTag)).top,
                screenExtent(screen->getChildByTag(Common::kHeaderTag)).bottom};
    }
    /// Expects the node wholly inside the screen's strip between its header and footer.
    static void expectUncovered(Common* screen, kumo::Node* node) {
        ASSERT_NE(node, nullptr);
        const Extent free = uncovered(screen);
        const Extent shown = screenExtent(node);
        EXPECT_LE(shown.top, free.top) << node->getName();
        EXPECT_GE(shown.bottom, free.bottom) << node->getName();
    }
};

}  // namespace gametest
