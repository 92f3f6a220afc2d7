// What a salvaging read left out, counted as it goes: a mark taken at one moment rolls the
// count back to it, and never raises it, even where something counted before the mark was
// forgiven since (a key typed twice); what an entry left out inside it goes with the entry
// while spots counted after it stay.

#include "kumo/platform/host/store/PlistShared.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::plist::DropLog;

DropLog withDrops(const std::vector<std::string>& named, size_t unnamed = 0) {
    DropLog log;
    for (const std::string& description : named) {
        log.add(description);
    }
    log.count += unnamed;
    return log;
}

TEST(DropLog, ARollBackGoesBackToTheMarkAndNeverRaisesACount) {
    DropLog log = withDrops({"a"});
    log.readPastDescribedBy([] { return std::string("past a"); });
    const DropLog::Mark mark = log.mark();
    log.add("b");
    log.add("c");
    log.readPastDescribedBy([] { return std::string("past b"); });
    log.rollBackTo(mark);
    EXPECT_EQ(log.count, 1u);
    EXPECT_EQ(log.named, std::vector<std::string>{"a"});
    EXPECT_EQ(log.readPastCount, 1u);
    EXPECT_EQ(log.readPast, std::vector<std::string>{"past a"});

    // A mark taken before something counted was forgiven since holds more than is counted
    // now: going back to it gives back no more than it saw.
    DropLog forgiven = withDrops({"x", "y", "z"});
    forgiven.readPastDescribedBy([] { return std::string("past"); });
    const DropLog::Mark late = forgiven.mark();
    forgiven.rollBackTo(withDrops({"x"}).mark());
    forgiven.rollBackTo(late);
    EXPECT_EQ(forgiven.count, 1u);
    EXPECT_EQ(forgiven.named, std::vector<std::string>{"x"});
    EXPECT_EQ(forgiven.readPastCount, 0u);
}

TEST(DropLog, ForgettingWhatAnEntryLeftOutKeepsWhatWasCountedAfterIt) {
    DropLog log = withDrops({"before"});
    const DropLog::Mark entryBegan = log.mark();
    log.add("inside the entry");
    log.count += 2;  // past what is described
    log.readPastDescribedBy([] { return std::string("a key typed twice inside it"); });
    const DropLog::Mark entryEnded = log.mark();
    log.add("a spot after it");
    log.forget(entryBegan, entryEnded);
    EXPECT_EQ(log.count, 2u);
    EXPECT_EQ(log.named, (std::vector<std::string>{"before", "a spot after it"}));
    EXPECT_EQ(log.readPastCount, 0u);
    EXPECT_TRUE(log.readPast.empty());
    // Forgetting a stretch twice takes no more.
    log.forget(entryEnded, entryEnded);
    EXPECT_EQ(log.count, 2u);
}

}  // namespace
