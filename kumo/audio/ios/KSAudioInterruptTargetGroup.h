#pragma once

#include "kumo/audio/ios/KSAudioInterruptProtocol.h"

#include <vector>

/// Fans the mute and enable switches out to its members. Members that are reference
/// counted are retained while they belong; others must outlive their membership.
class KSAudioInterruptTargetGroup : public KSAudioInterruptProtocol {
public:
    KSAudioInterruptTargetGroup();
    ~KSAudioInterruptTargetGroup() override;
    KSAudioInterruptTargetGroup(const KSAudioInterruptTargetGroup&) = delete;
    KSAudioInterruptTargetGroup& operator=(const KSAudioInterruptTargetGroup&) = delete;

    /// The member first takes the group's mute and enable values, then joins.
    void addAudioInterruptTarget(KSAudioInterruptProtocol* target);
    /// Removes every entry that is this very object.
    void removeAudioInterruptTarget(KSAudioInterruptProtocol* target);
    const std::vector<KSAudioInterruptProtocol*>& children() const { return children_; }

    bool mute() const override { return mute_; }
    void setMute(bool mute) override;
    bool enabled() const override { return enabled_; }
    void setEnabled(bool enabled) override;

private:
    bool isMember(KSAudioInterruptProtocol* target) const;

    bool mute_ = false;
    bool enabled_ = true;
    std::vector<KSAudioInterruptProtocol*> children_;
};
