/*
 * Checks how a KSAudioInterruptTargetGroup passes mute and enabled states on to its members and
 * how it holds references to them. Member stands in for a real target and logs each setter call,
 * so a test can see which calls arrived and in what order.
 */
#include "kumo/audio/ios/KSAudioInterruptTargetGroup.h"
#include "kumo/foundation/Ref.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Logs each call even when the value stays the same, so a redundant notification from the group
// shows up in the log.
struct Member : kumo::Ref, KSAudioInterruptProtocol {
    bool mute() const override { return muted; }
    void setMute(bool m) override {
        muted = m;
        log.push_back(m ? "mute" : "unmute");
        if (onChange) {
            onChange();
        }
    }
    bool enabled() const override { return on; }
    void setEnabled(bool e) override {
        on = e;
        log.push_back(e ? "enable" : "disable");
    }
    bool muted = false;
    bool on = true;
    std::vector<std::string> log;
    std::function<void()> onChange;
};

TEST(KSAudioInterruptTargetGroupTest, NewMemberTakesTheGroupsState) {
    KSAudioInterruptTargetGroup group;
    Member first;
    group.addAudioInterruptTarget(&first);
    group.setMute(true);
    group.setMute(true);  // unchanged: nobody is told
    group.setEnabled(false);
    Member late;
    group.addAudioInterruptTarget(&late);
    EXPECT_TRUE(late.muted);
    EXPECT_FALSE(late.on);
    // Joining brings the group's current state, hence "unmute" and "enable" first. The repeated
    // setMute(true) adds nothing.
    EXPECT_EQ(first.log, (std::vector<std::string>{"unmute", "enable", "mute", "disable"}));
    // The members are declared after the group and so destroyed before it; they must leave first,
    // or the group would still refer to dead objects.
    group.removeAudioInterruptTarget(&first);
    group.removeAudioInterruptTarget(&late);
}

TEST(KSAudioInterruptTargetGroupTest, RemovalIsByIdentityAndReleasesMembers) {
    auto* member = new Member();
    Member other;
    {
        KSAudioInterruptTargetGroup group;
        group.addAudioInterruptTarget(member);
        group.addAudioInterruptTarget(member);
        group.addAudioInterruptTarget(&other);
        // One reference from new plus one for each of the two additions: a duplicate is kept as an
        // entry of its own.
        EXPECT_EQ(member->getReferenceCount(), 3u);
        // A single removal drops both entries, taking the count from 3 to 1.
        group.removeAudioInterruptTarget(member);
        EXPECT_EQ(member->getReferenceCount(), 1u);
        EXPECT_EQ(group.children().size(), 1u);
        group.setMute(true);
        EXPECT_FALSE(member->muted);
        EXPECT_TRUE(other.muted);
        group.addAudioInterruptTarget(member);
        EXPECT_EQ(member->getReferenceCount(), 2u);
        group.removeAudioInterruptTarget(&other);
    }
    // Destroying the group gave back the reference it still held, leaving the one from new.
    EXPECT_EQ(member->getReferenceCount(), 1u);
    member->release();
}

TEST(KSAudioInterruptTargetGroupTest, MemberRemovedDuringAWalkIsNotToldAfter) {
    KSAudioInterruptTargetGroup group;
    Member first;
    Member second;
    group.addAudioInterruptTarget(&first);
    group.addAudioInterruptTarget(&second);
    // Runs inside the group's own setMute, after first is told and before second's turn, so the
    // list changes during the walk.
    first.onChange = [&] { group.removeAudioInterruptTarget(&second); };
    group.setMute(true);
    EXPECT_TRUE(first.muted);
    EXPECT_FALSE(second.muted);
    first.onChange = nullptr;
    group.removeAudioInterruptTarget(&first);
}

}  // namespace
