#pragma once

#include "kumo/foundation/Color3B.h"
#include "kumo/foundation/Vec2.h"

#include <functional>
#include <string>

namespace kumo {
class Label;
class Node;
class Sprite;
namespace ui {
class Button;
class Widget;
}  // namespace ui
}  // namespace kumo

/// What the shop, class and record screens build their pages from: panels loaded from
/// layouts, square boxes with an icon in their middle, and texts in the game's font. A
/// missing layout, frame or widget is logged by the engine and leaves that part out.
class ScreenParts {
public:
    /// Tags and orders of the boxes' icons.
    static constexpr int kIconTag = 2014;
    static constexpr int kIconOrder = 1;

    /// A panel from a layout, anchored at its top left at height y of `page`, at order z.
    static kumo::ui::Widget* loadPanel(kumo::Node* page, const std::string& file, float y, int z = 10);

    /// A sprite of the frame anchored at `anchor` at `position` (null when there is no such frame).
    static kumo::Sprite* frame(const std::string& name, const kumo::Vec2& anchor, const kumo::Vec2& position);

    /// A box (the "?" box button) anchored at its top middle at `position` of `parent`.
    static kumo::ui::Button* addBox(kumo::Node* parent, const std::string& name, const kumo::Vec2& position, int z = 0);

    /// Puts the frame in the middle of the box (order 1, tag 2014); `clear` first removes
    /// everything the box carries (the "?" included).
    static kumo::Sprite* setIcon(kumo::Node* box, const std::string& frame, bool clear);
    /// The box's normal image, a frame of the sheets ("box_on.png").
    static void setBoxImage(kumo::ui::Button* box, const std::string& frame);

    /// How a text is set on a screen: size in the game's font, wrapping width (0 none),
    /// anchor, place, colour, centred unless `left`, and a line height (0 the font's own).
    struct Text {
        float size = 28;
        float width = 0;
        kumo::Vec2 anchor{0.5f, 0.5f};
        kumo::Vec2 position;
        kumo::Color3B colour = kumo::Color3B::BLACK;
        enum Align { Centre, Left, Right } align = Centre;
        float lineHeight = 0;
    };
    /// A label of the text added to `parent` at order z with the tag (-1 none).
    static kumo::Label* addText(kumo::Node* parent, const std::string& text, const Text& style, int z = 2, int tag = -1);

    /// The text of the label with that tag under `parent`; false, changing nothing, when
    /// there is no such label.
    static bool setText(kumo::Node* parent, int tag, const std::string& text);

    /// The widgets of a dialog layout ("studio/Dialog.json"): its root pinned to the top
    /// left of the window, the panel "imgDialog", its name card "imgLabel" and its close
    /// button "btnClose". A dialog already on the scene (tag 2005) is removed first.
    struct Dialog {
        kumo::ui::Widget* root = nullptr;
        kumo::ui::Widget* panel = nullptr;
        kumo::ui::Widget* nameCard = nullptr;
        kumo::ui::Button* close = nullptr;
    };
    static Dialog openDialog(kumo::Node* scene, const std::string& file);

    /// Calls `action` when a touch on the widget ends on it.
    static void onTap(kumo::ui::Widget* widget, const std::function<void()>& action);
};
