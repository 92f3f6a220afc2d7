#pragma once

#include <functional>

namespace kumo {
class Event;
class EventListenerTouchOneByOne;
class Node;
class Touch;
namespace ui {
class Widget;
}  // namespace ui
}  // namespace kumo

/// What the two story scenes (the prologue and the ending) share: a layout whose text
/// image scrolls up the screen while the story music plays, and a touch listener that lets
/// a tap leave the scene early.
namespace StoryScene {

constexpr int kStoryMusic = 3;
constexpr float kScrollDelay = 1.0f;
constexpr float kScrollTime = 28.0f;
constexpr float kScrollDistance = 1200;

/// Plays the story music, loads the layout, pins it to the top left and adds it to the
/// layer; null (logged) when the layout cannot be loaded.
kumo::ui::Widget* build(kumo::Node* layer, const char* file);

/// After a second the root's "imgText" scrolls up for 28 s; then `atEnd` runs. Without a
/// text image the scene still ends when the scroll would have.
void scroll(kumo::Node* layer, kumo::ui::Widget* root, const std::function<void()>& atEnd);

using TouchBegan = std::function<bool(kumo::Touch*, kumo::Event*)>;
using TouchStep = std::function<void(kumo::Touch*, kumo::Event*)>;

/// A one-by-one touch listener at fixed priority -100 that lets the touches through to
/// the widgets, with the scene's operations for each phase.
kumo::EventListenerTouchOneByOne* listen(kumo::Node* layer, const TouchBegan& began, const TouchStep& moved,
                                         const TouchStep& ended, const TouchStep& cancelled);

/// Removes the listener (when there is one) and forgets it.
void stopListening(kumo::Node* layer, kumo::EventListenerTouchOneByOne*& listener);

/// A black fade of `duration` into a new record screen, the record tab current.
void returnToRecord(float duration);

}  // namespace StoryScene
