/*
 * Searches a widget tree depth first by recursion; a child that is not a Widget is skipped with
 * its whole subtree, and the first match ends the search.
 */
#include "kumo/ui/Helper.h"

#include "kumo/ui/Widget.h"

namespace kumo::ui {

Widget* Helper::seekActionWidgetByActionTag(Widget* root, int tag) {
    if (root == nullptr) {
        return nullptr;
    }
    if (root->getActionTag() == tag) {
        return root;
    }
    for (Node* child : root->getChildren()) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            if (Widget* found = seekActionWidgetByActionTag(widget, tag)) {
                return found;
            }
        }
    }
    return nullptr;
}

}  // namespace kumo::ui
