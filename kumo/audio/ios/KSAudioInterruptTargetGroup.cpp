/*
 * Keeps a list of targets on the same mute and enable values as the group. Both setters ignore an
 * unchanged value, store a new one and then pass it to the members. As the group is itself a
 * target, groups can be nested.
 */
#include "kumo/audio/ios/KSAudioInterruptTargetGroup.h"

#include "kumo/foundation/Ref.h"

#include <algorithm>

namespace {

// The interface is not a Ref itself, so the cast asks the actual object whether it is one.
void retainMember(KSAudioInterruptProtocol* target) {
    if (auto* ref = dynamic_cast<kumo::Ref*>(target)) {
        ref->retain();
    }
}

void releaseMember(KSAudioInterruptProtocol* target) {
    if (auto* ref = dynamic_cast<kumo::Ref*>(target)) {
        ref->release();
    }
}

}  // namespace

bool KSAudioInterruptTargetGroup::isMember(KSAudioInterruptProtocol* target) const {
    return std::find(children_.begin(), children_.end(), target) != children_.end();
}

KSAudioInterruptTargetGroup::KSAudioInterruptTargetGroup() { children_.reserve(32); }

KSAudioInterruptTargetGroup::~KSAudioInterruptTargetGroup() {
    for (KSAudioInterruptProtocol* child : children_) {
        releaseMember(child);
    }
}

// Duplicates are allowed: a target added twice is retained twice and told twice.
void KSAudioInterruptTargetGroup::addAudioInterruptTarget(KSAudioInterruptProtocol* target) {
    if (target == nullptr) {
        return;
    }
    target->setMute(mute_);
    target->setEnabled(enabled_);
    retainMember(target);
    children_.push_back(target);
}

void KSAudioInterruptTargetGroup::removeAudioInterruptTarget(KSAudioInterruptProtocol* target) {
    const auto removed = std::remove(children_.begin(), children_.end(), target);
    const auto count = std::distance(removed, children_.end());
    children_.erase(removed, children_.end());
    // One release for each entry removed, matching the retains. They come after the erase because
    // the last one may destroy the target.
    for (auto i = count; i > 0; --i) {
        releaseMember(target);
    }
}

void KSAudioInterruptTargetGroup::setMute(bool mute) {
    if (mute == mute_) {
        return;
    }
    // Stored before the members are told, so a target that joins meanwhile takes the new value.
    mute_ = mute;
    // A snapshot: a member may leave the group while it is told, and is not told after.
    const std::vector<KSAudioInterruptProtocol*> members = children_;
    for (KSAudioInterruptProtocol* child : members) {
        // Compares addresses only, so a member that left and was destroyed is not touched.
        if (isMember(child)) {
            child->setMute(mute);
        }
    }
}

void KSAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == enabled_) {
        return;
    }
    enabled_ = enabled;
    const std::vector<KSAudioInterruptProtocol*> members = children_;
    for (KSAudioInterruptProtocol* child : members) {
        if (isMember(child)) {
            child->setEnabled(enabled);
        }
    }
}
