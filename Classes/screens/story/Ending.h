#pragma once

#include "Classes/screens/Common.h"

namespace kumo {
class EventListenerTouchOneByOne;
class Scene;
namespace ui {
class Widget;
}  // namespace ui
}  // namespace kumo

/// The story told once the boss is beaten, and again from the record screen: its text
/// scrolls up while the story music plays; a tap or the end of the scroll leaves it, and
/// leaving it after the boss fight ends the game's run.
class Ending : public Common {
public:
    static kumo::Scene* createScene();
    static Ending* create();

    void onEnterTransitionDidFinish() override;
    void onExit() override;
    bool init() override;

    void addTouchListener();
    bool touchBegan(kumo::Touch* touch, kumo::Event* event);
    void touchMoved(kumo::Touch* touch, kumo::Event* event);
    void touchEnded(kumo::Touch* touch, kumo::Event* event);
    /// The run is over: no boss battle, a reincarnation on offer, the ending seen; the home
    /// screen is told to greet the player back.
    void finishGame();

    bool isStoryFinished() const { return storyFinished; }

private:
    void endOfScroll();

    kumo::ui::Widget* storyRoot = nullptr;
    /// The scene is being left; later taps and the scroll's end do nothing.
    bool storyFinished = false;
    kumo::EventListenerTouchOneByOne* storyListener = nullptr;
};
