/*
 * Derives each axis's scale from the unscaled text size, so a 50x20 text in a 100x20 box gets
 * scales 2 and 1; an empty text keeps its old position.
 */
#include "kumo/ui/LabelFitting.h"

#include "kumo/scene/nodes/Node.h"

namespace kumo::ui {

void fitTextRenderer(Node* renderer, const Size& size, bool ignoreSize) {
    if (ignoreSize) {
        renderer->setScale(1.0f);
    } else {
        const Size textSize = renderer->getContentSize();
        if (textSize.width <= 0.0f || textSize.height <= 0.0f) {
            renderer->setScale(1.0f);
            return;
        }
        renderer->setScaleX(size.width / textSize.width);
        renderer->setScaleY(size.height / textSize.height);
    }
    renderer->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
}

}  // namespace kumo::ui
