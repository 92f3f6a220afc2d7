#pragma once

#include "kumo/scene/nodes/Component.h"

namespace kumo {
class Node;
}

namespace studio {

/// A component that a timeline puts on each widget it acts on, and on the root of each
/// layout whose timelines it keeps. The timelines do not own their widgets; when such a
/// widget goes (its components leave with it), this tells the timeline store, which lets
/// go of the widget, or of the whole layout's timelines when the root goes.
class TimelineTargetWatch : public kumo::Component {
public:
    static constexpr const char* kName = "studio.TimelineTargetWatch";

    /// Puts a watch on the node unless it carries one.
    static void watch(kumo::Node* node);

    /// The node is going or the watch is taken off: the store forgets the node.
    void onExit() override;

private:
    TimelineTargetWatch();
};

}  // namespace studio
