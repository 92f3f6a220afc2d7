/*
 * Pins down the reference-counted base class: its count, its running ids, the hand-over to the
 * autorelease pool, and the request to a script engine to forget a dying object. The counting
 * tests use TrackedRef objects and a destruction counter. The script tests install a
 * RecordingEngine in the ScriptEngineManager singleton, release an object and look at the
 * addresses the engine received. They destroy that singleton afterwards so that no engine stays
 * installed for other tests.
 */
#include "kumo/foundation/Ref.h"

#include "foundation/TrackedRef.h"
#include "kumo/foundation/AutoreleasePool.h"
#include "kumo/foundation/PoolManager.h"
#include "kumo/scene/nodes/ScriptSupport.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

using kumo::test::TrackedRef;

static_assert(!std::is_constructible_v<kumo::Ref>, "Ref is made only through subclasses");
// Deleting a subclass object through a Ref pointer would be undefined without this.
static_assert(std::has_virtual_destructor_v<kumo::Ref>);

TEST(Ref, StartsWithCountOneAndNoScriptProxy) {
    TrackedRef* object = new TrackedRef();
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_EQ(object->getScriptID(), 0);
    EXPECT_EQ(object->getScriptObject(), nullptr);
    object->release();
}

TEST(Ref, RetainAndReleaseMoveTheCountAndTheLastReleaseDestroys) {
    int destroyed = 0;
    TrackedRef* object = new TrackedRef(&destroyed);
    object->retain();
    object->retain();
    EXPECT_EQ(object->getReferenceCount(), 3u);
    object->release();
    object->release();
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_EQ(destroyed, 0);
    object->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(Ref, IdsIncreaseByOneAndAreNeverReused) {
    TrackedRef* first = new TrackedRef();
    const unsigned firstId = first->getID();
    EXPECT_GE(firstId, 1u);
    first->release();
    TrackedRef* second = new TrackedRef();
    TrackedRef* third = new TrackedRef();
    // first is already destroyed here, so a recycled id would show up as second having firstId.
    // The exact steps hold only while no other Ref is created in between.
    EXPECT_EQ(second->getID(), firstId + 1);
    EXPECT_EQ(third->getID(), firstId + 2);
    EXPECT_EQ(second->_ID, second->getID());
    second->release();
    third->release();
}

TEST(Ref, AutoreleaseKeepsTheCountAndReturnsTheObject) {
    auto* pool = kumo::PoolManager::getInstance()->getCurrentPool();
    // The pool is shared with other tests, so their leftovers are released before this one starts.
    pool->clear();
    int destroyed = 0;
    TrackedRef* object = new TrackedRef(&destroyed);
    EXPECT_EQ(object->autorelease(), object);
    // Autorelease only postpones a release: the count stays 1 until clear() drops it to 0 and
    // destroys the object.
    EXPECT_EQ(object->getReferenceCount(), 1u);
    EXPECT_TRUE(pool->contains(object));
    pool->clear();
    EXPECT_EQ(destroyed, 1);
}

// A stand-in engine that records which objects it was asked to forget.
class RecordingEngine : public kumo::ScriptEngineProtocol {
public:
    // The vector is borrowed and must outlive any call to this engine.
    RecordingEngine(int type, std::vector<const kumo::Ref*>* removed) : _type(type), _removed(removed) {}
    int getScriptType() override { return _type; }
    // Only the address is kept. The object is being destroyed, so the pointer may be compared
    // later but not followed.
    void removeScriptObjectByObject(kumo::Ref* object) override { _removed->push_back(object); }
    void removeScriptHandler(int) override {}
    int sendEvent(kumo::ScriptEvent*) override { return 0; }
    void setCalledFromScript(bool) override {}
    bool isCalledFromScript() const override { return false; }

private:
    int _type;
    std::vector<const kumo::Ref*>* _removed;
};

TEST(RefScriptHook, WithoutAnEngineDestructionAsksNothingAndMakesNoManager) {
    kumo::ScriptEngineManager::destroyInstance();
    (new TrackedRef())->release();
    // Asked before getInstance, which makes a new manager; that one too starts without an engine.
    EXPECT_EQ(kumo::ScriptEngineManager::getInstalledScriptEngine(), nullptr);
    EXPECT_EQ(kumo::ScriptEngineManager::getInstance()->getScriptEngine(), nullptr);
    kumo::ScriptEngineManager::destroyInstance();
}

struct HookCase {
    int scriptType;
    int scriptID;
    bool asked;
};

class RefScriptHookCases : public testing::TestWithParam<HookCase> {
protected:
    // The engine points to a vector local to the test body, so it must not stay installed where
    // releases in later tests would reach it.
    void TearDown() override { kumo::ScriptEngineManager::destroyInstance(); }
};

TEST_P(RefScriptHookCases, AsksTheEngineToDropTheProxyOnlyWhenItShould) {
    const HookCase c = GetParam();
    std::vector<const kumo::Ref*> removed;
    kumo::ScriptEngineManager::getInstance()->setScriptEngine(new RecordingEngine(c.scriptType, &removed));
    TrackedRef* object = new TrackedRef();
    object->_scriptID = c.scriptID;
    // Taken before the release, since object must not be used afterwards.
    const kumo::Ref* address = object;
    object->release();
    if (c.asked) {
        ASSERT_EQ(removed.size(), 1u);
        EXPECT_EQ(removed[0], address);
    } else {
        EXPECT_TRUE(removed.empty());
    }
}

// With script type 1 the engine is asked only if the object has a script id. With type 2 it is
// asked whatever the id, and with type 0 and no id it is not asked.
INSTANTIATE_TEST_SUITE_P(Ref, RefScriptHookCases,
                         testing::Values(HookCase{1, 0, false}, HookCase{1, 7, true},
                                         HookCase{2, 0, true}, HookCase{2, 7, true},
                                         HookCase{0, 0, false}));

}  // namespace
