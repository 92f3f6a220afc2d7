/*
 * Hides the choice between plain and nine-slice sprites behind a Node pointer, so that a widget
 * can create and load either kind through the same two calls.
 */
#include "kumo/ui/ImageRenderer.h"

#include "kumo/extension/Scale9Sprite.h"
#include "kumo/scene/sprites/Sprite.h"

namespace kumo::ui {

Node* createImageRenderer(bool scale9) {
    if (scale9) {
        return extension::Scale9Sprite::create();
    }
    return Sprite::create();
}

void loadImageRenderer(Node* renderer, bool scale9, const std::string& name, Widget::TextureResType type,
                       const Rect& capInsets) {
    const bool local = type == Widget::TextureResType::LOCAL;
    const bool frame = type == Widget::TextureResType::PLIST;
    if (scale9) {
        // The cast is unchecked: the flag must be the one the renderer was created with. A widget
        // that switches modes has to replace the renderer before loading into it.
        auto* sprite = static_cast<extension::Scale9Sprite*>(renderer);
        if (local) {
            sprite->initWithFile(name);
        } else if (frame) {
            sprite->initWithSpriteFrameName(name);
        }
        sprite->setCapInsets(capInsets);
    } else {
        auto* sprite = static_cast<Sprite*>(renderer);
        if (local) {
            sprite->setTexture(name);
        } else if (frame) {
            sprite->setSpriteFrame(name);
        }
    }
}

}  // namespace kumo::ui
