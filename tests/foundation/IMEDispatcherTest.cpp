/*
 * Checks how the input method dispatcher hands text and keyboard notices to its delegates. Text
 * goes to the one attached delegate, while keyboard notices go to every registered one. Attaching
 * and detaching first ask the delegates concerned for permission, then notify them. The dispatcher
 * is shared by the whole process, so the tests rely on a delegate's destructor to unregister it,
 * and they read the outcome from a common log.
 */
#include "kumo/foundation/IMEDispatcher.h"

#include "kumo/foundation/IMEDelegate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kumo {
namespace {

// Shared by the editors of a test, so the order of entries shows the order of calls between
// different delegates. SetUp empties it.
std::vector<std::string> g_log;

// A delegate that may attach and detach as told, and records what reaches it.
class Editor : public IMEDelegate {
public:
    explicit Editor(std::string name, bool mayAttach = true, bool mayDetach = true)
        : name(std::move(name)), mayAttach(mayAttach), mayDetach(mayDetach) {}

    std::string name;
    bool mayAttach;
    bool mayDetach;

protected:
    bool canAttachWithIME() override { return mayAttach; }
    bool canDetachWithIME() override { return mayDetach; }
    void didAttachWithIME() override { g_log.push_back(name + " attached"); }
    void didDetachWithIME() override { g_log.push_back(name + " detached"); }
    void insertText(const char* text, std::size_t len) override {
        // The length decides how much is taken, not a terminating zero.
        g_log.push_back(name + " insert " + std::string(text, len));
    }
    void deleteBackward() override { g_log.push_back(name + " delete"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override {
        // The height is cut to a whole number to keep the log text simple.
        g_log.push_back(name + " will show " + std::to_string(static_cast<int>(info.end.size.height)));
    }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { g_log.push_back(name + " did hide"); }
};

// Overrides nothing, so it shows the default answers of the base class, which refuse to attach.
class PlainDelegate : public IMEDelegate {};

class IMEDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    IMEDispatcher* dispatcher = IMEDispatcher::sharedDispatcher();
};

TEST_F(IMEDispatcherTest, APlainDelegateCannotAttach) {
    PlainDelegate plain;
    EXPECT_FALSE(plain.attachWithIME());
    EXPECT_EQ(dispatcher->getAttachedDelegate(), nullptr);
}

TEST_F(IMEDispatcherTest, AttachingASecondTellsTheFirstBeforeTheSecond) {
    Editor a("a");
    Editor b("b");
    ASSERT_TRUE(a.attachWithIME());
    ASSERT_TRUE(b.attachWithIME());
    // The old delegate is told it has lost the input before the new one is told it has it, so the
    // two never both believe they are attached.
    EXPECT_EQ(g_log, (std::vector<std::string>{"a attached", "a detached", "b attached"}));
    EXPECT_EQ(dispatcher->getAttachedDelegate(), &b);
}

TEST_F(IMEDispatcherTest, ReattachingTheAttachedOneDetachesItFirst) {
    Editor a("a");
    a.attachWithIME();
    g_log.clear();
    EXPECT_TRUE(a.attachWithIME());
    EXPECT_EQ(g_log, (std::vector<std::string>{"a detached", "a attached"}));
}

TEST_F(IMEDispatcherTest, ARefusalOnEitherSideChangesNothing) {
    Editor stubborn("s", true, false);
    Editor other("o");
    Editor shy("shy", false);
    ASSERT_TRUE(stubborn.attachWithIME());
    EXPECT_FALSE(other.attachWithIME());
    EXPECT_FALSE(stubborn.detachWithIME());
    // Detaching is allowed again here so that the next refusal can only come from the newcomer.
    // Before this, the attached delegate's own refusal blocked both the takeover and its own
    // detach.
    stubborn.mayDetach = true;
    EXPECT_FALSE(shy.attachWithIME());
    EXPECT_EQ(dispatcher->getAttachedDelegate(), &stubborn);
    EXPECT_FALSE(other.detachWithIME()) << "only the attached delegate detaches";
}

TEST_F(IMEDispatcherTest, TextGoesToTheAttachedDelegateOnlyAndEmptyTextNowhere) {
    Editor a("a");
    Editor b("b");
    dispatcher->dispatchInsertText("x", 1);  // nothing attached
    b.attachWithIME();
    g_log.clear();
    // The length counts bytes: the accented letter takes two in UTF-8, so five letters make 6.
    dispatcher->dispatchInsertText("héllo", 6);
    dispatcher->dispatchInsertText("ignored", 0);
    // A null text is dropped even though its length says 3.
    dispatcher->dispatchInsertText(nullptr, 3);
    dispatcher->dispatchDeleteBackward();
    EXPECT_EQ(g_log, (std::vector<std::string>{"b insert héllo", "b delete"}));
}

TEST_F(IMEDispatcherTest, KeyboardNotificationsReachEveryDelegateNewestFirst) {
    Editor first("first");
    Editor second("second");
    IMEKeyboardNotificationInfo info;
    info.end.size.height = 216;
    dispatcher->dispatchKeyboardWillShow(info);
    dispatcher->dispatchKeyboardDidHide(info);
    // The editors were never attached or added by hand; constructing them registered them. The one
    // built last is told first.
    EXPECT_EQ(g_log, (std::vector<std::string>{"second will show 216", "first will show 216", "second did hide",
                                               "first did hide"}));
}

TEST_F(IMEDispatcherTest, ADestroyedDelegateIsForgottenSilently) {
    {
        Editor gone("gone");
        gone.attachWithIME();
        g_log.clear();
    }
    EXPECT_EQ(dispatcher->getAttachedDelegate(), nullptr);
    // No "detached" entry is expected: by the time the base destructor runs, the derived part is
    // gone and could not receive the call.
    EXPECT_TRUE(g_log.empty());
    dispatcher->dispatchInsertText("x", 1);
    IMEKeyboardNotificationInfo info;
    dispatcher->dispatchKeyboardWillShow(info);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(IMEDispatcherTest, RegisteringTwiceKeepsOneEntry) {
    Editor a("a");
    // The constructor has already registered this editor, so this is its second registration. A
    // duplicate entry would log the notice twice. The null on the next line must be ignored, or
    // the dispatch would call through it.
    dispatcher->addDelegate(&a);
    dispatcher->addDelegate(nullptr);
    IMEKeyboardNotificationInfo info;
    dispatcher->dispatchKeyboardWillShow(info);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a will show 0"}));
}

}  // namespace
}  // namespace kumo
