// A value set while memory is refused is not set, and nothing else changes: the key keeps
// what it held, a key left out for room stays left out, and the next save writes what was
// there before. The set is refused at each of its allocations in turn.

#include "refusal/RefusedMemory.h"

#include "kumo/platform/host/store/Defaults.h"
#include "platform/host/store/PlistValuePrinter.h"
#include "platform/host/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace {

using host::Defaults;
using host::PlistValue;
using kumo::test::RefusedMemory;

TEST(SetRefusalTest, ASetRefusedMemoryLeavesTheStateAsItWas) {
    hosttest::ScratchDirectory dir;
    const std::string path = dir / "Defaults.plist";
    const PlistValue big(std::string(20u << 20, 'x'));
    {
        Defaults defaults(path);
        defaults.setObject("big", big);
        defaults.setInteger("from_file", 1);
        ASSERT_TRUE(defaults.synchronize());
    }
    // 20 MiB read and 5 MiB set: "big" is left out for room, and stays the session's.
    Defaults defaults(path);
    ASSERT_TRUE(defaults.setString("mine", std::string(5u << 20, 'y')));
    ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
    ASSERT_TRUE(defaults.holdsValueFromFile("big"));
    const PlistValue::Dictionary before = defaults.dictionaryRepresentation();

    for (const char* key : {"new_key", "from_file", "mine", "big"}) {
        SCOPED_TRACE(key);
        for (uint64_t from = 0;; ++from) {
            bool set = false;
            bool refusedAny = false;
            try {
                const RefusedMemory refused(from);
                set = defaults.setInteger(key, 7);
                refusedAny = refused.refused() > 0;
            } catch (const std::bad_alloc&) {
                refusedAny = true;
            }
            if (!refusedAny) {
                ASSERT_TRUE(set);
                break;
            }
            ASSERT_FALSE(set);
            EXPECT_EQ(defaults.dictionaryRepresentation(), before) << "allocation " << from;
            EXPECT_TRUE(defaults.holdsValueFromFile("big")) << "allocation " << from;
        }
        EXPECT_EQ(defaults.integerForKey(key), 7);
        // Set back as it was, for the next key's sweep.
        if (std::string(key) == "big") {
            EXPECT_FALSE(defaults.holdsValueFromFile("big"));
        } else if (before.count(key) != 0) {
            ASSERT_TRUE(defaults.setObject(key, before.at(key)));
        } else {
            defaults.removeObjectForKey(key);
        }
    }
}

}  // namespace
