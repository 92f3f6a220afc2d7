/*
 * Checks how observers on the shared notification center are matched, ordered and removed,
 * including changes made while a post is being delivered. The tests register Listener objects with
 * addObserver, post a name, and read back the senders the listeners recorded. The center is a
 * singleton that outlives each test, so the fixture notes its observer count beforehand and
 * expects the same count after clearing its three listeners. The whenCalled hook lets a test alter
 * the registrations from inside a running post.
 */
#include "kumo/foundation/NotificationCenter.h"

#include "kumo/scene/nodes/Array.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using kumo::__NotificationCenter;
using kumo::Ref;

// An object that records the senders it was called with.
class Listener : public Ref {
public:
    void onNotice(Ref* sender) {
        received.push_back(sender);
        // The sender is recorded before the hook runs, so a listener that removes itself still
        // shows this call. The hook is empty by default, and calling an empty std::function
        // throws.
        if (whenCalled) {
            whenCalled();
        }
    }
    void onOther(Ref* sender) { other.push_back(sender); }

    std::vector<Ref*> received;
    std::vector<Ref*> other;
    std::function<void()> whenCalled;
};

class Sender : public Ref {};

// The center takes selectors of one common type, so the Listener members are cast to it. They may
// be registered only with targets that really are Listeners.
const auto kNotice = static_cast<kumo::SEL_CallFuncO>(&Listener::onNotice);
const auto kOther = static_cast<kumo::SEL_CallFuncO>(&Listener::onOther);

class NotificationCenterTest : public ::testing::Test {
protected:
    void TearDown() override {
        // The listeners are fixture members and die after this, so no observer in the singleton
        // may still name them.
        for (Listener* l : {&a, &b, &c}) {
            center->removeAllObservers(l);
        }
        EXPECT_EQ(center->getObservers()->count(), _observersBefore);
    }

    __NotificationCenter* center = __NotificationCenter::getInstance();
    // Declared after center because members are initialized in declaration order and this one
    // reads center.
    std::ptrdiff_t _observersBefore = center->getObservers()->count();
    Listener a, b, c;
    Sender one, two;
};

TEST_F(NotificationCenterTest, ObserversAreMatchedByNameAndSender) {
    const struct {
        const char* what;
        Ref* registered;
        const char* postedName;
        Ref* posted;
        bool called;
        Ref* received;
    } cases[] = {
        {"any sender, posted without one", nullptr, "ev", nullptr, true, nullptr},
        {"any sender, posted by one", nullptr, "ev", &one, true, &one},
        {"its sender, posted by it", &one, "ev", &one, true, &one},
        {"its sender, posted without one: gets its own", &one, "ev", nullptr, true, &one},
        {"its sender, posted by another", &one, "ev", &two, false, nullptr},
        {"another name", nullptr, "ev2", nullptr, false, nullptr},
        {"names match exactly", nullptr, "EV", nullptr, false, nullptr},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        // One listener serves all rows, so the senders of the previous row must go first.
        a.received.clear();
        center->addObserver(&a, kNotice, "ev", t.registered);
        center->postNotification(t.postedName, t.posted);
        if (t.called) {
            EXPECT_EQ(a.received, std::vector<Ref*>{t.received});
        } else {
            EXPECT_TRUE(a.received.empty());
        }
        // A result of 1 shows that the row registered exactly one observer, and removing it keeps
        // it from hearing the next row's post.
        EXPECT_EQ(center->removeAllObservers(&a), 1);
    }
}

TEST_F(NotificationCenterTest, OneObserverPerTargetNameAndSender) {
    center->addObserver(&a, kNotice, "ev", nullptr);
    center->addObserver(&a, kOther, "ev", nullptr);  // same triple: ignored
    center->addObserver(&a, kNotice, "ev", &one);    // another sender: a second observer
    // Both observers match: the one without a sender accepts any, the other names &one. So
    // onNotice runs twice, and an empty a.other shows that the ignored call did not replace the
    // first selector.
    center->postNotification("ev", &one);
    EXPECT_EQ(a.received, (std::vector<Ref*>{&one, &one}));
    EXPECT_TRUE(a.other.empty());
    EXPECT_EQ(center->removeAllObservers(&a), 2);
    EXPECT_EQ(center->removeAllObservers(&a), 0);
}

TEST_F(NotificationCenterTest, ObserversAreCalledInRegistrationOrder) {
    std::vector<char> order;
    a.whenCalled = [&] { order.push_back('a'); };
    b.whenCalled = [&] { order.push_back('b'); };
    c.whenCalled = [&] { order.push_back('c'); };
    // Registered as b, c, a so that neither the names nor the order of the members would give the
    // expected result by chance.
    center->addObserver(&b, kNotice, "ev", nullptr);
    center->addObserver(&c, kNotice, "ev", nullptr);
    center->addObserver(&a, kNotice, "ev", nullptr);
    center->postNotification("ev");
    EXPECT_EQ(order, (std::vector<char>{'b', 'c', 'a'}));
}

TEST_F(NotificationCenterTest, AnObserverRemovedDuringAPostIsNotCalledAfterItsRemoval) {
    // a removes b's observers; b comes after a and must not hear this post.
    a.whenCalled = [&] { center->removeAllObservers(&b); };
    // a comes before b, so the removal happens before b's turn. c stands behind the removed
    // observer and shows that the post carries on past it.
    center->addObserver(&a, kNotice, "ev", nullptr);
    center->addObserver(&b, kNotice, "ev", nullptr);
    center->addObserver(&c, kNotice, "ev", nullptr);
    center->postNotification("ev");
    EXPECT_EQ(a.received.size(), 1u);
    EXPECT_TRUE(b.received.empty());
    EXPECT_EQ(c.received.size(), 1u);
}

TEST_F(NotificationCenterTest, AnObserverRemovingItselfLetsTheOthersBeCalled) {
    a.whenCalled = [&] { center->removeAllObservers(&a); };
    center->addObserver(&a, kNotice, "ev", nullptr);
    center->addObserver(&b, kNotice, "ev", nullptr);
    // The first post reaches a and b, and a drops out during it. The second reaches b alone, which
    // gives the counts 1 and 2.
    center->postNotification("ev");
    center->postNotification("ev");
    EXPECT_EQ(a.received.size(), 1u);
    EXPECT_EQ(b.received.size(), 2u);
}

TEST_F(NotificationCenterTest, AnObserverAddedDuringAPostIsFirstCalledByTheNext) {
    // The hook runs in both posts. The second time it repeats a registered triple and is ignored,
    // so b has one call after the second post.
    a.whenCalled = [&] { center->addObserver(&b, kNotice, "ev", nullptr); };
    center->addObserver(&a, kNotice, "ev", nullptr);
    center->postNotification("ev");
    EXPECT_TRUE(b.received.empty());
    center->postNotification("ev");
    EXPECT_EQ(b.received.size(), 1u);
}

TEST_F(NotificationCenterTest, AnObserverWithoutTargetOrWithAScriptHandlerIsNotCalled) {
    // Never added to the center, so its selector is invoked directly instead of through a post.
    kumo::NotificationObserver orphan(nullptr, kNotice, "ev", nullptr);
    orphan.performSelector(&one);  // nothing to call, nothing happens

    center->addObserver(&a, kNotice, "ev", nullptr);
    // The center is shared, so only observers whose target is a are changed. With a handler set,
    // the post no longer calls the selector, although name and sender still match.
    for (Ref* member : *center->getObservers()) {
        auto* observer = static_cast<kumo::NotificationObserver*>(member);
        if (observer->getTarget() == &a) {
            observer->setHandler(5);
        }
    }
    center->postNotification("ev");
    EXPECT_TRUE(a.received.empty());
}

}  // namespace
