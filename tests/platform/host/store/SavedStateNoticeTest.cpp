/*
 * Checks the wording that host::savedStateNotice makes out of a Defaults::LoadReport. Small
 * builders fill in reports by hand, and each NoticeCase row pairs one report with the exact
 * one-line message, fragments the box text must hold, and fragments that neither text may hold.
 * One parameterised test body runs every row, and a row with an empty line expects no notice at
 * all. The paths are only text here: no file is opened, moved or written.
 */
#include "kumo/platform/host/store/SavedStateNotice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using host::Defaults;
using host::SavedStateNotice;
using Read = Defaults::LoadReport::Read;

const std::string kFile = "/home/player/.local/share/kumo-cats/Defaults.plist";

Defaults::LoadReport unreadable(const std::string& keptAs, bool toBeKept) {
    Defaults::LoadReport report;
    report.read = Read::Unreadable;
    report.path = kFile;
    report.reason = "line 185: malformed XML: mismatched tag";
    report.keptAs = keptAs;
    report.toBeKept = toBeKept;
    return report;
}

// firstLeftOut is the same text whatever the count, so rows differ only in number and wording: 3
// gives "3 entries or spots ... were left out (the first: ...)", while 1 gives "1 entry or spot
// ... was left out (...)" without "the first".
Defaults::LoadReport leftOut(size_t count, const std::string& keptAs, bool toBeKept) {
    Defaults::LoadReport report;
    report.read = Read::EntriesLeftOut;
    report.path = kFile;
    report.leftOutCount = count;
    report.firstLeftOut = "key \"boost_time\": line 3: an integer beyond 64 bits";
    report.keptAs = keptAs;
    report.toBeKept = toBeKept;
    return report;
}

// Expected word for word, semicolon included, inside the parentheses of the line and on a row of
// its own in the box.
const std::string kBreak = "line 150: malformed XML: mismatched tag; nothing from line 149 on is read";

// The rest of the file left out where its XML breaks, one of `count` things left out; the
// others before it.
// `count` left out in all, `rest` of them the entries of the rest from the break.
Defaults::LoadReport broken(size_t count, const std::string& keptAs, size_t rest = 1) {
    // toBeKept is fixed to false, so the rows built here pass the path of a copy that already
    // exists.
    Defaults::LoadReport report = leftOut(count, keptAs, false);
    report.broken = kBreak;
    // Counted within leftOutCount, not on top of it: broken(7, copy, 5) means 7 - 5 = 2 things
    // lost before the break, which the message words as "2 more entries or spots".
    report.brokenCount = rest;
    // With count equal to rest, as in broken(1, copy) or broken(5, copy, 5), nothing was lost
    // before the break, so there is no first entry to name. Those rows also forbid "Before it" and
    // "boost_time" in both texts.
    if (count == rest) {
        report.firstLeftOut.clear();
    }
    return report;
}

// Sets just the kind of read and the path, for the outcomes where no notice is expected; the other
// fields keep the defaults of LoadReport.
Defaults::LoadReport readAs(Read read) {
    Defaults::LoadReport report;
    report.read = read;
    report.path = kFile;
    return report;
}

// One row of the table. The name becomes the last part of the test's name, so it must be unique
// among the rows and hold only letters, digits and underscores, as GoogleTest requires. The line
// is compared whole, the box only by fragments.
struct NoticeCase {
    const char* name;
    Defaults::LoadReport report;
    std::string line;  // empty: nothing is said
    std::vector<std::string> boxSays;
    std::vector<std::string> neitherSays;
};

class SavedStateNoticeTest : public testing::TestWithParam<NoticeCase> {};

// The line is pinned exactly because it is a single message; the box is searched for pieces, many
// of which include their line breaks, so that its layout is checked where it matters.
TEST_P(SavedStateNoticeTest, SaysWhatWasLostAndWhereTheFileIs) {
    const NoticeCase& c = GetParam();
    const std::optional<SavedStateNotice> notice = host::savedStateNotice(c.report);
    if (c.line.empty()) {
        // The streamed text is evaluated only if the expectation fails, which is when a notice
        // exists, so reading notice->line here never touches an empty optional.
        EXPECT_FALSE(notice.has_value()) << notice->line;
        return;
    }
    // ASSERT rather than EXPECT: it leaves the test at once, and the lines below read through the
    // optional.
    ASSERT_TRUE(notice.has_value());
    EXPECT_EQ(notice->line, c.line);
    for (const std::string& part : c.boxSays) {
        EXPECT_NE(notice->box.find(part), std::string::npos) << "missing \"" << part << "\" in:\n" << notice->box;
    }
    // Matching is by plain substring, so a short fragment rules out a whole wording. "entries" and
    // "were" in the row for one lost entry catch a plural form, and "kept" in the row for a file
    // that is gone catches either promise of a copy.
    for (const std::string& part : c.neitherSays) {
        EXPECT_EQ(notice->line.find(part), std::string::npos) << part;
        EXPECT_EQ(notice->box.find(part), std::string::npos) << part;
    }
}

// Must stay below kFile: objects at namespace scope in one file are constructed in the order they
// are defined, and both copy names are built from it.
const std::string kUnreadableCopy = kFile + ".unreadable-20261214T152235Z";
const std::string kDamagedCopy = kFile + ".damaged-20261214T152235Z";

// The rows go from unreadable files to entries left out, broken XML, odd file names and loads with
// nothing to say. In the rows with odd names the line shows a line break as the two characters \n
// and a backslash as two, while the box keeps the raw characters. The function at the end takes
// each test's name from its row, so a failure names the case.
INSTANTIATE_TEST_SUITE_P(
    Loads, SavedStateNoticeTest,
    testing::Values(
        NoticeCase{"UnreadableKeptAside", unreadable(kUnreadableCopy, false),
                   "the saved game could not be read (line 185: malformed XML: mismatched tag); a new game starts, "
                   "and the old file is kept as it was, nothing in it changed, as " + kUnreadableCopy,
                   {"The saved game could not be read:\nline 185: malformed XML: mismatched tag\n",
                    "A new game starts.", "kept as it was, nothing in it changed, as\n" + kUnreadableCopy},
                   {"stays", "no longer"}},
        // It could not be moved aside (the first write tries again): it is still where it was.
        NoticeCase{"UnreadableNotMovedAside", unreadable("", true),
                   "the saved game could not be read (line 185: malformed XML: mismatched tag); a new game starts, "
                   "and the old file stays as it was at " + kFile +
                       ", and is kept beside it before the first save replaces it",
                   {"line 185: malformed XML: mismatched tag", "A new game starts.", "stays as it was at\n" + kFile,
                    "before the first save replaces it"},
                   {".unreadable-", "is kept as it was"}},
        NoticeCase{"UnreadableRemovedSince", unreadable("", false),
                   "the saved game could not be read (line 185: malformed XML: mismatched tag); a new game starts, "
                   "and the old file is no longer at " + kFile,
                   {"A new game starts.", "no longer at\n" + kFile},
                   {"kept"}},
        NoticeCase{"ANotDictionaryFile",
                   [] {
                       // A lambda called on the spot lets a row take a builder's report and change
                       // one field without another builder.
                       Defaults::LoadReport report = unreadable(kUnreadableCopy, false);
                       // A reason with no line number in it, to show that the text is passed on as
                       // it is and not taken apart.
                       report.reason = "the property list is not a dictionary";
                       return report;
                   }(),
                   "the saved game could not be read (the property list is not a dictionary); a new game starts, "
                   "and the old file is kept as it was, nothing in it changed, as " + kUnreadableCopy,
                   {"could not be read:\nthe property list is not a dictionary\n"},
                   {}},
        NoticeCase{"EntriesLeftOutAndCopied", leftOut(3, kDamagedCopy, false),
                   "the saved game was read in part: 3 entries or spots could not be read and were left out (the "
                   "first: key \"boost_time\": line 3: an integer beyond 64 bits); the game goes on with the rest, "
                   "and the file as it stood is kept as it was, nothing in it changed, as " + kDamagedCopy,
                   {"3 entries or spots were left out. The first:\nkey \"boost_time\": line 3: an integer beyond 64 "
                    "bits\n",
                    "The game goes on with the rest.", "nothing in it changed, as\n" + kDamagedCopy},
                   {"stays", "new game"}},
        // No save yet, or the copy failed: the file is where it was, and no save replaces it
        // before it is copied.
        NoticeCase{"EntriesLeftOutNotCopiedYet", leftOut(3, "", true),
                   "the saved game was read in part: 3 entries or spots could not be read and were left out (the "
                   "first: key \"boost_time\": line 3: an integer beyond 64 bits); the game goes on with the rest, "
                   "and the file as it stood stays as it was at " + kFile +
                       ", and is kept beside it before the first save replaces it",
                   {"3 entries or spots were left out.", "stays as it was at\n" + kFile,
                    "kept beside it before the first save replaces it."},
                   {".damaged-", "new game"}},
        NoticeCase{"OneEntryLeftOut", leftOut(1, kDamagedCopy, false),
                   "the saved game was read in part: 1 entry or spot could not be read and was left out (key "
                   "\"boost_time\": line 3: an integer beyond 64 bits); the game goes on with the rest, and the "
                   "file as it stood is kept as it was, nothing in it changed, as " + kDamagedCopy,
                   {"1 entry or spot was left out:\nkey \"boost_time\""},
                   {"entries", "were"}},
        // The XML broke: the line of the break and where the rest starts, and what was left out
        // before it besides.
        NoticeCase{"TheRestFromABreak", broken(1, kDamagedCopy),
                   "the saved game was read up to where its XML breaks (" + kBreak +
                       "); the game goes on with what came before, and the file as it stood is kept as it was, "
                       "nothing in it changed, as " + kDamagedCopy,
                   {"read up to where its XML breaks:\n" + kBreak + "\n", "The game goes on with what came before.",
                    "nothing in it changed, as\n" + kDamagedCopy},
                   {"Before it", "new game", "boost_time"}},
        NoticeCase{"TheRestFromABreakOfManyEntries", broken(5, kDamagedCopy, 5),
                   "the saved game was read up to where its XML breaks (" + kBreak +
                       "); the game goes on with what came before, and the file as it stood is kept as it was, "
                       "nothing in it changed, as " + kDamagedCopy,
                   {"read up to where its XML breaks:\n" + kBreak + "\n"},
                   {"Before it", "new game", "boost_time"}},
        NoticeCase{"TheRestFromABreakAndEntriesBefore", broken(7, kDamagedCopy, 5),
                   "the saved game was read up to where its XML breaks (" + kBreak +
                       "); before it, 2 more entries or spots could not be read and were left out (the first: key "
                       "\"boost_time\": line 3: an integer beyond 64 bits); the game goes on with what came before, "
                       "and the file as it stood is kept as it was, nothing in it changed, as " + kDamagedCopy,
                   {"\nBefore it, 2 more entries or spots were left out. The first:\nkey \"boost_time\""},
                   {"new game"}},
        // A copy found by its bytes has whatever name stood beside the save, and the data
        // directory whatever name it was given: the line stays one line, the box names them.
        NoticeCase{"ACopyNamedWithALineBreak", leftOut(1, kFile + ".damaged-x\nkumo-cats: \\ forged", false),
                   "the saved game was read in part: 1 entry or spot could not be read and was left out (key "
                   "\"boost_time\": line 3: an integer beyond 64 bits); the game goes on with the rest, and the "
                   "file as it stood is kept as it was, nothing in it changed, as " + kFile +
                       ".damaged-x\\nkumo-cats: \\\\ forged",
                   {"nothing in it changed, as\n" + kFile + ".damaged-x\nkumo-cats: \\ forged"},
                   {}},
        NoticeCase{"AFolderNamedWithALineBreak",
                   [] {
                       Defaults::LoadReport report = unreadable("", true);
                       // The \r is a real carriage return in the path. The line must show it as a
                       // backslash and an r, and the box must hold it unchanged.
                       report.path = "/tmp/a\rb/Defaults.plist";
                       return report;
                   }(),
                   "the saved game could not be read (line 185: malformed XML: mismatched tag); a new game starts, "
                   "and the old file stays as it was at /tmp/a\\rb/Defaults.plist, and is kept beside it before "
                   "the first save replaces it",
                   {"stays as it was at\n/tmp/a\rb/Defaults.plist\n"},
                   {}},
        // Nothing lost: nothing to say.
        NoticeCase{"NoFile", readAs(Read::NoFile), "", {}, {}},
        NoticeCase{"ReadWholeInEitherForm", readAs(Read::Whole), "", {}, {}},
        // The program refuses to start on it, and says so itself.
        NoticeCase{"CannotOpen",
                   [] {
                       Defaults::LoadReport report = readAs(Read::CannotOpen);
                       // The reason is filled in, yet no notice is expected: for this kind of
                       // read, having a reason to tell is not enough to produce one.
                       report.reason = "cannot open " + kFile + ": Permission denied";
                       return report;
                   }(),
                   "", {}, {}}),
    [](const testing::TestParamInfo<NoticeCase>& info) { return std::string(info.param.name); });

}  // namespace
