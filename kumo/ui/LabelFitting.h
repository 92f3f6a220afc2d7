#pragma once

#include "kumo/foundation/Size.h"

namespace kumo {
class Node;
}

namespace kumo::ui {

/// Scales a text renderer to fill `size` (scale 1 while the size is ignored or the text is
/// empty) and centres it. The bitmap-font and char-map texts fit this way.
void fitTextRenderer(Node* renderer, const Size& size, bool ignoreSize);

}  // namespace kumo::ui
