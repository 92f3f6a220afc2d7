#include "kumo/platform/host/FailureLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::FailureLog;

// The log lines printed while `body` runs.
template <typename Body>
std::vector<std::string> linesLoggedBy(Body body) {
    testing::internal::CaptureStdout();
    body();
    const std::string out = testing::internal::GetCapturedStdout();
    std::vector<std::string> lines;
    for (size_t start = 0; start < out.size();) {
        const size_t end = out.find('\n', start);
        lines.push_back(out.substr(start, end - start));
        start = end == std::string::npos ? out.size() : end + 1;
    }
    return lines;
}

// A lasting failure is one line however often it is met; a new cause is another, the first
// success after a logged failure says so, and a failure after that is logged afresh.
TEST(FailureLog, ALastingFailureIsLoggedOnceAgainWhenItChangesAndItsEndIsLogged) {
    FailureLog failures;
    std::vector<bool> logged;
    const std::vector<std::string> lines = linesLoggedBy([&] {
        logged.push_back(failures.succeeded("works again"));  // nothing had failed
        for (int i = 0; i < 3; ++i) {
            logged.push_back(failures.failed("full disk"));
        }
        logged.push_back(failures.failed("read-only"));
        logged.push_back(failures.failed("full disk"));  // not the last one logged
        logged.push_back(failures.succeeded("works again"));
        logged.push_back(failures.succeeded("works again"));
        logged.push_back(failures.failed("full disk"));
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"host: full disk", "host: read-only", "host: full disk",
                                               "host: works again", "host: full disk"}));
    EXPECT_EQ(logged, (std::vector<bool>{false, true, false, false, true, true, true, false, true}));
    EXPECT_TRUE(failures.failing());
}

// What a try was for (a screenshot's frame) may change at every try: only the reason counts.
TEST(FailureLog, TheLineMayNameTheTryWhereTheReasonDoesNot) {
    FailureLog failures;
    const std::vector<std::string> lines = linesLoggedBy([&] {
        failures.failed("cannot write to shots: Permission denied", "frame-000001.png: Permission denied");
        failures.failed("cannot write to shots: Permission denied", "frame-000002.png: Permission denied");
        failures.clear();
        EXPECT_FALSE(failures.failing());
        EXPECT_FALSE(failures.succeeded("works again"));
        failures.failed("cannot write to shots: Permission denied", "frame-000003.png: Permission denied");
    });
    EXPECT_EQ(lines, (std::vector<std::string>{"host: frame-000001.png: Permission denied",
                                               "host: frame-000003.png: Permission denied"}));
}

}  // namespace
