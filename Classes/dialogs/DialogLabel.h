#pragma once

#include "kumo/foundation/Color3B.h"
#include "kumo/foundation/Vec2.h"
#include "kumo/scene/text/Label.h"
#include "kumo/scene/text/TextAlignment.h"

/// How a dialog shows a text: its wrapping width, alignment, colour, line spacing, anchor
/// and place inside the panel. Labels come from `Common::createLabel`, which draws the
/// bitmap font at size 70 and scales it down; widths and positions here are in the
/// panel's units whatever that scale.
class DialogLabel {
public:
    static constexpr const char* kFont = "fonts/pawdle_70.fnt";
    static constexpr const char* kCounterFont = "fonts/pawdle_toso.fnt";
    static const kumo::Color3B kTitleColour;
    static const kumo::Color3B kBodyColour;
    static const kumo::Color3B kRefusalColour;

    /// The spacing of dialog lines: 91 in the bitmap font's own size, 36 with TrueType.
    static float lineHeight();

    struct Style {
        float width = 0;  // 0: no wrapping
        kumo::TextHAlignment alignment = kumo::TextHAlignment::CENTER;
        kumo::Color3B colour = kumo::Color3B::BLACK;
        kumo::Vec2 anchor{0.5f, 0.5f};
        kumo::Vec2 position;
        bool spaced = false;  // the dialog line spacing
    };

    /// Applies the style to the label and returns it (null stays null).
    static kumo::Label* apply(kumo::Label* label, const Style& style);

    /// Wraps the label at `width` units of its parent.
    static void setWidth(kumo::Label* label, float width);
};
