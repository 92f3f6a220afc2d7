#pragma once

#include "kumo/ui/Widget.h"

#include <string>

namespace kumo::ui {

/// A new image renderer: a nine-slice sprite or a plain sprite (autoreleased).
Node* createImageRenderer(bool scale9);

/// Loads a file or sprite frame into a renderer made by createImageRenderer with the same
/// scale9 flag; another type loads nothing. A missing image leaves it as it was, with a
/// log line. Nine-slice renderers get the cap insets.
void loadImageRenderer(Node* renderer, bool scale9, const std::string& name, Widget::TextureResType type,
                       const Rect& capInsets);

}  // namespace kumo::ui
