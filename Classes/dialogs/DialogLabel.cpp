#include "Classes/dialogs/DialogLabel.h"

#include "Classes/rules/GameState.h"
#include "kumo/scene/text/Label.h"

#include <algorithm>

const kumo::Color3B DialogLabel::kTitleColour(237, 60, 25);
const kumo::Color3B DialogLabel::kBodyColour(0, 0, 0);
const kumo::Color3B DialogLabel::kRefusalColour(255, 0, 0);

float DialogLabel::lineHeight() { return GameState::getInstance()->useBitmapFont == 1 ? 91.0f : 36.0f; }

void DialogLabel::setWidth(kumo::Label* label, float width) {
    // The label measures its lines with its scale applied, so the width is the panel's own
    // whatever size the bitmap font is drawn at.
    label->setDimensions(static_cast<unsigned int>(std::max(width, 0.0f)), label->getHeight());
}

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
