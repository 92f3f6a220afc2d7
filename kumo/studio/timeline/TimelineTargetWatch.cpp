/*
 * Attaches a named component to a node and, when that component exits, has the timeline store
 * forget the node.
 */
#include "kumo/studio/timeline/TimelineTargetWatch.h"

#include "kumo/scene/nodes/Node.h"
#include "kumo/studio/timeline/ActionManagerEx.h"

#include <new>

namespace studio {

TimelineTargetWatch::TimelineTargetWatch() { setName(kName); }

void TimelineTargetWatch::watch(kumo::Node* node) {
    // The lookup by name keeps it to one watch per node, however often a timeline binds to it.
    if (node == nullptr || node->getComponent(kName) != nullptr) {
        return;
    }
    auto* watch = new (std::nothrow) TimelineTargetWatch();
    if (watch == nullptr) {
        return;
    }
    node->addComponent(watch);
    // Drops the reference from `new`, leaving the node as the holder.
    watch->release();
}

void TimelineTargetWatch::onExit() {
    if (_owner != nullptr) {
        ActionManagerEx::forgetTarget(_owner);
    }
    kumo::Component::onExit();
}

}  // namespace studio
