/*
 * Checks how the object factory turns a name into a new object through a registered create
 * function. Constructing a TypeInfo is what registers it, and the tests share one factory
 * instance, so each test uses names of its own. The objects come back with a reference the caller
 * must release, which kindOf does after reading the kind.
 */
#include "kumo/studio/ObjectFactory.h"

#include <gtest/gtest.h>

namespace {

class Probe : public kumo::Ref {
public:
    explicit Probe(int kind) : kind(kind) {}
    int kind;
};

int g_made = 0;
kumo::Ref* makeFirst() {
    ++g_made;
    return new Probe(1);
}
kumo::Ref* makeSecond() { return new Probe(2); }

// Releases what the registry made, whatever the test asserts.
int kindOf(kumo::Ref* made) {
    // Zero is no probe's kind, so a failed creation shows as a mismatch instead of a crash.
    if (made == nullptr) {
        return 0;
    }
    const int kind = static_cast<Probe*>(made)->kind;
    made->release();
    return kind;
}

TEST(ObjectFactoryTest, FirstRegistrationOfANameWins) {
    kumo::ObjectFactory::TypeInfo first("ProbeFirstWins", makeFirst);
    kumo::ObjectFactory::TypeInfo second("ProbeFirstWins", makeSecond);
    EXPECT_EQ(kindOf(kumo::ObjectFactory::getInstance()->createObject("ProbeFirstWins")), 1);
}

TEST(ObjectFactoryTest, EachLookupCallsTheCreateFunctionAgain) {
    kumo::ObjectFactory::TypeInfo record("ProbeCalls", makeFirst);
    // Counted from here because makeFirst also runs in another test.
    const int before = g_made;
    kumo::Ref* a = kumo::ObjectFactory::getInstance()->createObject("ProbeCalls");
    kumo::Ref* b = kumo::ObjectFactory::getInstance()->createObject("ProbeCalls");
    EXPECT_NE(a, b);
    EXPECT_EQ(g_made, before + 2);
    kindOf(a);
    kindOf(b);
}

TEST(ObjectFactoryTest, AnUnknownNameGivesNullAndStaysOpenForALaterRegistration) {
    auto* factory = kumo::ObjectFactory::getInstance();
    EXPECT_EQ(factory->createObject("ProbeLate"), nullptr);
    // A miss that stored an empty entry would block the registration below, since the first one
    // wins.
    EXPECT_EQ(factory->createObject("ProbeLate"), nullptr);
    kumo::ObjectFactory::TypeInfo late("ProbeLate", makeSecond);
    EXPECT_EQ(kindOf(factory->createObject("ProbeLate")), 2);
}

TEST(ObjectFactoryTest, ARecordWithoutFunctionCreatesNothing) {
    kumo::ObjectFactory::TypeInfo empty("ProbeEmpty", nullptr);
    EXPECT_EQ(kumo::ObjectFactory::getInstance()->createObject("ProbeEmpty"), nullptr);
}

}  // namespace
