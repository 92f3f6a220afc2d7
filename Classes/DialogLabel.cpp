/*
 * Gives a dialog label its whole look in one call, with the wrapping width set before alignment,
 * colour, line height, anchor and position.
 */
#include "Classes/DialogLabel.h"

#include "Classes/GameState.h"
#include "kumo/scene/text/Label.h"

#include <cmath>

const kumo::Color3B DialogLabel::kTitleColour(237, 60, 25);
const kumo::Color3B DialogLabel::kBodyColour(0, 0, 0);
const kumo::Color3B DialogLabel::kRefusalColour(255, 0, 0);

float DialogLabel::lineHeight() { return GameState::getInstance()->useBitmapFont == 1 ? 91.0f : 36.0f; }

void DialogLabel::setWidth(kumo::Label* label, float width) {
    // The label wraps in its own units; a label drawn at size 70 and scaled to 28 would
    // otherwise wrap at 40 % of the panel.
    const float scale = std::fabs(label->getScaleX());
    // A width of 640 at scale 0.4 becomes 1600; a scale of 0 cannot be divided by, so the width is
    // then used unchanged.
    const float ownWidth = scale > 0.0f ? width / scale : width;
    label->setDimensions(static_cast<unsigned int>(ownWidth), label->getHeight());
}

// Null passes straight through, so a label that could not be created may be handed in unchecked.
kumo::Label* DialogLabel::apply(kumo::Label* label, const Style& style) {
    if (label == nullptr) {
        return nullptr;
    }
    if (style.width > 0.0f) {
        setWidth(label, style.width);
    }
    label->setAlignment(style.alignment);
    label->setColor(style.colour);
    if (style.spaced) {
        label->setLineHeight(lineHeight());
    }
    label->setAnchorPoint(style.anchor);
    label->setPosition(style.position);
    return label;
}
