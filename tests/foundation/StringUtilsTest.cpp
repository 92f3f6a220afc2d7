/*
 * Checks that format expands its arguments as printf does and caps the result at 102399
 * characters, dropping the tail instead of failing.
 */
#include "kumo/foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using kumo::StringUtils::format;

TEST(StringUtils, FormatsLikePrintf) {
    EXPECT_EQ(format("<Action | Tag = %d", 7), "<Action | Tag = 7");
    EXPECT_EQ(format("%s-%05.2f-%x", "a", 3.14159, 255), "a-03.14-ff");
    EXPECT_EQ(format("%s", ""), "");
}

TEST(StringUtils, FormatCutsLongResultsAt102399Characters) {
    const struct {
        const char* name;
        size_t length;
        size_t kept;
    } cases[] = {
        {"just under", 102398, 102398},
        {"at the limit", 102399, 102399},
        {"one over", 102400, 102399},
        {"far over", 300000, 102399},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text(c.length, 'q');
        const std::string result = format("%s", text.c_str());
        EXPECT_EQ(result.size(), c.kept);
        EXPECT_EQ(result, text.substr(0, c.kept));
    }
    // The cap covers the whole result, not each argument: the two literal letters leave 102399 - 2
    // = 102397 places for the c's.
    EXPECT_EQ(format("ab%s", std::string(200000, 'c').c_str()), "ab" + std::string(102397, 'c'));
}

}  // namespace
