#include "kumo/platform/host/store/Defaults.h"

#include "kumo/platform/host/AtomicFile.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/platform/host/store/Plist.h"
#include "kumo/platform/host/store/PlistShared.h"
#include "PlistSamples.h"
#include "PlistValuePrinter.h"
#include "platform/host/ChildProcess.h"
#include "platform/host/ScratchDirectory.h"
#include "kumo/platform/host/Clock.h"
#include "support/BinaryPlistWriter.h"
#include "support/CostlySaves.h"
#include "support/Occurrences.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

using host::Defaults;
using host::PlistValue;
using hosttest::ScratchDirectory;

class DefaultsTest : public testing::Test {
protected:
    void TearDown() override { host::setAtomicWriteHookForTesting({}); }

    std::string file() const { return dir / "Defaults.plist"; }

    // Takes every name the store may give an unreadable file kept aside at 11:30:15 UTC on
    // 2024-05-10, but for the last, which it answers.
    std::string takeEveryNameOfTheUnreadableCopy() const {
        const std::string stamp = file() + ".unreadable-20240510T113015Z";
        hosttest::writeText(stamp, "");
        for (int i = 2; i <= 1000; ++i) {
            hosttest::writeText(stamp + "-" + std::to_string(i), "");
        }
        return stamp + "-1000";
    }

    // Sets a value and saves, the store's log kept out of the test's output.
    static bool setAndSaveQuietly(Defaults& defaults) {
        defaults.setBool("ok", true);
        testing::internal::CaptureStdout();
        const bool saved = defaults.synchronize();
        testing::internal::GetCapturedStdout();
        return saved;
    }

    ScratchDirectory dir;
};

TEST_F(DefaultsTest, MissingKeysHaveNoObjectAndTypedReadsGiveZero) {
    Defaults defaults(file());
    EXPECT_FALSE(defaults.objectForKey("none").has_value());
    EXPECT_FALSE(defaults.boolForKey("none"));
    EXPECT_EQ(defaults.integerForKey("none"), 0);
    EXPECT_EQ(defaults.doubleForKey("none"), 0.0);
    EXPECT_FALSE(defaults.stringForKey("none").has_value());
    EXPECT_FALSE(defaults.dataForKey("none").has_value());
    EXPECT_TRUE(defaults.lastError().empty());
}

TEST_F(DefaultsTest, ValuesPersistAcrossInstancesWithTheirKinds) {
    {
        Defaults defaults(file());
        defaults.setBool("tutorial_end", true);
        defaults.setObject("fecundity_level", PlistValue(7));
        defaults.setInteger("big", 1LL << 40);
        defaults.setFloat("volume", 0.25f);
        defaults.setDouble("rate", 0.1);
        defaults.setString("current_count", "12345678901234567890");
        defaults.setData("blob", {1, 2, 3});
        defaults.setString("日本語キー", "値");
        defaults.setString("\f", "\v");
        ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
    }
    Defaults again(file());
    EXPECT_EQ(again.objectForKey("tutorial_end"), PlistValue(true));
    EXPECT_EQ(again.objectForKey("fecundity_level"), PlistValue(7));
    EXPECT_EQ(again.integerForKey("big"), 1LL << 40);
    EXPECT_EQ(again.floatForKey("volume"), 0.25f);
    EXPECT_EQ(again.doubleForKey("rate"), 0.1);
    EXPECT_EQ(again.stringForKey("current_count"), "12345678901234567890");
    EXPECT_EQ(again.dataForKey("blob"), (PlistValue::Bytes{1, 2, 3}));
    EXPECT_EQ(again.stringForKey("日本語キー"), "値");
    EXPECT_EQ(again.stringForKey("\f"), "\v");
    EXPECT_EQ(again.dictionaryRepresentation().size(), 9u);
}

TEST_F(DefaultsTest, NothingReachesTheFileBeforeSynchronize) {
    Defaults defaults(file());
    defaults.setInteger("a", 1);
    EXPECT_FALSE(host::Paths::fileExistsAtPath(file()));
    EXPECT_EQ(Defaults(file()).objectForKey("a"), std::nullopt);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(Defaults(file()).integerForKey("a"), 1);
}

// The load number tells a reader whether what was set and not synchronised is still there:
// it changes at every load, of any database, and at nothing else.
TEST_F(DefaultsTest, TheLoadNumberChangesAtEveryLoadOnly) {
    Defaults defaults(file());
    const uint64_t first = defaults.loadNumber();
    defaults.setInteger("a", 1);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.loadNumber(), first);
    const Defaults other(file());
    EXPECT_NE(other.loadNumber(), first);
    defaults.open(file());
    EXPECT_NE(defaults.loadNumber(), first);
    EXPECT_NE(defaults.loadNumber(), other.loadNumber());
}

TEST_F(DefaultsTest, SettingTheSameValueAgainWritesNothing) {
    Defaults defaults(file());
    defaults.setString("current_count", "12.000000");
    ASSERT_TRUE(defaults.synchronize());
    std::filesystem::remove(file());
    defaults.setString("current_count", "12.000000");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_FALSE(host::Paths::fileExistsAtPath(file())) << "nothing had changed";
    defaults.setString("current_count", "13.000000");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(Defaults(file()).stringForKey("current_count"), "13.000000");
}

TEST_F(DefaultsTest, RemovedKeysStayRemoved) {
    {
        Defaults defaults(file());
        defaults.setString("a", "x");
        defaults.setString("b", "y");
        ASSERT_TRUE(defaults.synchronize());
        defaults.removeObjectForKey("a");
        defaults.removeObjectForKey("never");
        EXPECT_FALSE(defaults.objectForKey("a").has_value());
        ASSERT_TRUE(defaults.synchronize());
    }
    Defaults again(file());
    EXPECT_FALSE(again.objectForKey("a").has_value());
    EXPECT_EQ(again.stringForKey("b"), "y");
}

TEST_F(DefaultsTest, TypedReadsConvertAsThePhoneDoes) {
    Defaults defaults(file());
    defaults.setObject("int", PlistValue(7));
    defaults.setObject("bool", PlistValue(true));
    defaults.setObject("real", PlistValue(2.75));
    defaults.setObject("text", PlistValue("  -12abc"));
    defaults.setObject("yes", PlistValue("YES"));
    defaults.setObject("data", PlistValue(PlistValue::Bytes{1}));
    defaults.setObject("huge", PlistValue(1LL << 33 | 5));

    EXPECT_EQ(defaults.stringForKey("int"), "7");
    EXPECT_EQ(defaults.stringForKey("bool"), "1");
    EXPECT_EQ(defaults.stringForKey("real"), "2.75");
    EXPECT_FALSE(defaults.stringForKey("data").has_value());
    EXPECT_EQ(defaults.integerForKey("real"), 2);
    EXPECT_EQ(defaults.integerForKey("text"), -12);
    EXPECT_EQ(defaults.integerForKey("bool"), 1);
    EXPECT_EQ(defaults.integerForKey("data"), 0);
    EXPECT_TRUE(defaults.boolForKey("yes"));
    EXPECT_TRUE(defaults.boolForKey("text"));
    EXPECT_TRUE(defaults.boolForKey("real"));
    EXPECT_FALSE(defaults.boolForKey("data"));
    EXPECT_FALSE(defaults.dataForKey("text").has_value());
    // A 32-bit read of a wider number keeps its low bits.
    EXPECT_EQ(defaults.objectForKey("huge")->intValue(), 5);
}

TEST_F(DefaultsTest, MalformedOrForeignFilesGiveAnEmptyDatabaseAndAReason) {
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"torn XML", "<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>1</inte"},
        {"binary", std::string("bplist00\0\x01", 10)},
        {"not a dictionary", "<plist><array/></plist>"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        hosttest::writeText(file(), c.content);
        testing::internal::CaptureStdout();
        Defaults defaults(file());
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(defaults.dictionaryRepresentation().empty()) << c.name;
        EXPECT_FALSE(defaults.lastError().empty()) << c.name;
        EXPECT_NE(log.find("host: defaults start empty"), std::string::npos) << c.name;
        // The next write replaces the bad file with a good one.
        defaults.setBool("ok", true);
        ASSERT_TRUE(defaults.synchronize()) << c.name;
        EXPECT_TRUE(Defaults(file()).boolForKey("ok")) << c.name;
    }
}

// The files beside the database whose names start with "Defaults.plist." and the kind.
std::vector<std::string> keptBeside(const std::string& dir, const std::string& kind) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Defaults.plist." + kind + "-", 0) == 0) {
            names.push_back(entry.path().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

const std::string kGoodEntries = "<key>tutorial_end</key><true/><key>class01_count</key><integer>12</integer>"
                                 "<key>current_count</key><string>1234.5</string>";

// No file that cannot be read whole is lost: its bytes stay beside the database under a
// name of its own, named in the log, before any write replaces it; what can be read is kept.
// A file that could not be read at all moves aside at once; one that was read in part, or
// in a form the write changes, stays in place until the first write, which copies it first.
TEST_F(DefaultsTest, AFileThatCannotBeReadWholeIsKeptBesideTheNewOne) {
    kumo::test::BinaryPlistWriter w;
    const std::string binary = w.finish(w.dictionary({{w.ascii("tutorial_end"), w.boolean(true)},
                                                      {w.ascii("class01_count"), w.integer(12)},
                                                      {w.ascii("current_count"), w.ascii("1234.5")}}));
    const std::string good = "<?xml version=\"1.0\"?><plist><dict>" + kGoodEntries + "</dict></plist>\n";
    struct Case {
        const char* name;
        std::string content;
        const char* kind;
        std::size_t keysKept;
    };
    const Case cases[] = {
        {"cut short inside its first entry", good.substr(0, good.find("<true/>")), "unreadable", 0},
        {"cut short inside its last entry", "<plist><dict>" + kGoodEntries + "<key>x</key><string>unfinished",
         "damaged", 3},
        {"a NUL byte", good.substr(0, 60) + std::string(1, '\0') + good.substr(60), "unreadable", 0},
        {"a damaged binary form", binary.substr(0, binary.size() - 3), "unreadable", 0},
        {"an integer beyond 64 bits",
         "<plist><dict>" + kGoodEntries + "<key>x</key><integer>18446744073709551616</integer></dict></plist>",
         "damaged", 3},
        {"a real beyond the double range",
         "<plist><dict><key>y</key><real>1e999</real>" + kGoodEntries + "</dict></plist>", "damaged", 3},
        {"the binary form", binary, "binary", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        hosttest::writeText(file(), c.content);
        testing::internal::CaptureStdout();
        Defaults defaults(file());
        std::string log = testing::internal::GetCapturedStdout();

        EXPECT_EQ(defaults.dictionaryRepresentation().size(), c.keysKept);
        if (c.keysKept > 0) {
            EXPECT_TRUE(defaults.boolForKey("tutorial_end"));
            EXPECT_EQ(defaults.integerForKey("class01_count"), 12);
            EXPECT_EQ(defaults.stringForKey("current_count"), "1234.5");
            EXPECT_TRUE(defaults.lastError().empty()) << defaults.lastError();
            // Nothing is copied before a write needs it.
            EXPECT_TRUE(keptBeside(dir.path(), c.kind).empty());
            EXPECT_EQ(defaults.keptAsidePath(), "");
            EXPECT_EQ(hosttest::readText(file()), c.content);
        } else {
            EXPECT_NE(log.find("host: defaults start empty"), std::string::npos) << log;
        }
        if (std::string(c.kind) == "damaged") {
            EXPECT_NE(log.find("host: defaults leave out "), std::string::npos) << log;
        }

        // The next write replaces the file, kept beside it first as it was; the next launch
        // reads what was written and keeps nothing more.
        defaults.setBool("ok", true);
        testing::internal::CaptureStdout();
        const bool saved = defaults.synchronize();
        log += testing::internal::GetCapturedStdout();
        ASSERT_TRUE(saved) << defaults.lastError();
        const std::vector<std::string> kept = keptBeside(dir.path(), c.kind);
        ASSERT_EQ(kept.size(), 1u) << log;
        EXPECT_EQ(defaults.keptAsidePath(), kept[0]);
        EXPECT_NE(log.find("host: defaults keep "), std::string::npos) << log;
        EXPECT_NE(log.find(" as " + kept[0]), std::string::npos) << log;
        EXPECT_EQ(hosttest::readText(kept[0]), c.content);
        testing::internal::CaptureStdout();
        Defaults again(file());
        again.setBool("again", true);
        const bool savedAgain = again.synchronize();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_TRUE(savedAgain) << again.lastError();
        EXPECT_TRUE(again.boolForKey("ok"));
        EXPECT_EQ(again.dictionaryRepresentation().size(), c.keysKept + 2);
        EXPECT_EQ(again.keptAsidePath(), "");
        EXPECT_EQ(keptBeside(dir.path(), c.kind).size(), 1u);
    }
}

// A file kept beside is never replaced by a later one, even within the same second.
TEST_F(DefaultsTest, KeptFilesAreNeverOverwritten) {
    host::VirtualClockScope clock(1715340615LL * 1000000000LL);
    std::vector<std::string> paths;
    for (const char* content : {"first <plist", "second <plist", "third <plist"}) {
        hosttest::writeText(file(), content);
        testing::internal::CaptureStdout();
        Defaults defaults(file());
        testing::internal::GetCapturedStdout();
        paths.push_back(defaults.keptAsidePath());
    }
    EXPECT_EQ(paths, (std::vector<std::string>{file() + ".unreadable-20240510T113015Z",
                                               file() + ".unreadable-20240510T113015Z-2",
                                               file() + ".unreadable-20240510T113015Z-3"}));
    EXPECT_EQ(hosttest::readText(paths[0]), "first <plist");
    EXPECT_EQ(hosttest::readText(paths[2]), "third <plist");
}

// A copy found by its bytes may stand under any name beside the saved state, one holding a
// line break too: the log names it within one line, and the report by its name as it is.
TEST_F(DefaultsTest, ACopyFoundUnderANameWithALineBreakIsLoggedWithinOneLine) {
    const std::string damaged =
        "<plist><dict>" + kGoodEntries + "<key>x</key><integer>18446744073709551616</integer></dict></plist>";
    hosttest::writeText(file(), damaged);
    const std::string copy = file() + ".damaged-x\nhost: \\ forged";
    hosttest::writeText(copy, damaged);
    testing::internal::CaptureStdout();
    Defaults defaults(file());
    defaults.setBool("ok", true);
    const bool saved = defaults.synchronize();
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved) << defaults.lastError();

    EXPECT_EQ(defaults.loadReport().keptAs, copy);
    EXPECT_NE(log.find("kept already as " + file() + ".damaged-x\\nhost: \\\\ forged\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("\nhost: \\ forged"), std::string::npos) << log;
}

// The load's report says what the launch made of the file, in the player's terms (the file
// named as "the file", not by its path), and where the file as it stood is before and after
// the first write: an unreadable file is kept aside at once, one read in part at that write,
// one read whole in either form is nothing to tell.
TEST_F(DefaultsTest, TheLoadReportSaysWhatTheLoadMadeOfTheFile) {
    using Read = Defaults::LoadReport::Read;
    host::VirtualClockScope clock(1715340615LL * 1000000000LL);
    const std::string stamp = "-20240510T113015Z";
    kumo::test::BinaryPlistWriter w;
    const std::string binary = w.finish(w.dictionary({{w.ascii("tutorial_end"), w.boolean(true)}}));
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;  // nothing: no file
        Read read;
        std::string reason;
        size_t leftOut;
        std::string firstLeftOut;
        std::string keptAtLoad;   // the kind of copy, "" for none
        std::string keptAtWrite;  // the same after the first write
    };
    const auto text = [](std::string content) {
        return [content](const std::string& path) { hosttest::writeText(path, content); };
    };
    const Case cases[] = {
        {"no file", nullptr, Read::NoFile, "", 0, "", "", ""},
        {"torn XML", text("<plist><dict><key>a</key>"), Read::Unreadable, "line 1: ", 0, "", "unreadable",
         "unreadable"},
        {"not a dictionary", text("<plist><array/></plist>"), Read::Unreadable,
         "the property list is not a dictionary", 0, "", "unreadable", "unreadable"},
        {"too large",
         [](const std::string& path) { std::filesystem::resize_file(path, host::Plist::kMaxFileSize + 1); },
         Read::Unreadable, "the file is larger than " + std::to_string(host::Plist::kMaxFileSize) + " bytes", 0, "",
         "unreadable", "unreadable"},
        {"two entries left out",
         text("<plist><dict><key>x</key><integer>18446744073709551616</integer>" + kGoodEntries +
              "<key>y</key><real>1e999</real></dict></plist>"),
         Read::EntriesLeftOut, "", 2, "key \"x\"", "", "damaged"},
        {"XML broken after its entries", text("<plist><dict>" + kGoodEntries + "<key>z</key><string>x</dict>"),
         Read::EntriesLeftOut, "", 1, "", "", "damaged"},
        {"XML read whole", text("<plist><dict>" + kGoodEntries + "</dict></plist>"), Read::Whole, "", 0, "", "", ""},
        {"the binary form read whole", text(binary), Read::Whole, "", 0, "", "", "binary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        if (c.make) {
            hosttest::writeText(file(), "");
            c.make(file());
        }
        testing::internal::CaptureStdout();
        Defaults defaults(file());
        Defaults::LoadReport report = defaults.loadReport();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(report.read, c.read);
        EXPECT_EQ(report.path, file());
        EXPECT_EQ(report.reason.rfind(c.reason, 0), 0u) << report.reason;
        EXPECT_EQ(report.reason.find(file()), std::string::npos) << report.reason;
        EXPECT_EQ(report.leftOutCount, c.leftOut);
        EXPECT_EQ(report.firstLeftOut.rfind(c.firstLeftOut, 0), 0u) << report.firstLeftOut;
        const auto copy = [&](const std::string& kind) { return kind.empty() ? "" : file() + "." + kind + stamp; };
        EXPECT_EQ(report.keptAs, copy(c.keptAtLoad));
        // Read in part, the file stays where it is until the first write copies it.
        EXPECT_EQ(report.toBeKept, c.read == Read::EntriesLeftOut);

        ASSERT_TRUE(setAndSaveQuietly(defaults)) << defaults.lastError();
        report = defaults.loadReport();
        EXPECT_EQ(report.read, c.read) << "what the load made of the file stays";
        EXPECT_EQ(report.leftOutCount, c.leftOut);
        EXPECT_EQ(report.keptAs, copy(c.keptAtWrite));
        EXPECT_FALSE(report.toBeKept);
    }
}

// An unreadable file that cannot be moved aside stays where it is, still to be kept, until a
// later try keeps it.
TEST_F(DefaultsTest, TheLoadReportSaysAnUnreadableFileIsStillToBeKept) {
    host::VirtualClockScope clock(1715340615LL * 1000000000LL);
    takeEveryNameOfTheUnreadableCopy();
    hosttest::writeText(file(), "<plist><dict><key>a</key>");
    testing::internal::CaptureStdout();
    Defaults defaults(file());
    testing::internal::GetCapturedStdout();
    Defaults::LoadReport report = defaults.loadReport();
    EXPECT_EQ(report.read, Defaults::LoadReport::Read::Unreadable);
    EXPECT_EQ(report.keptAs, "");
    EXPECT_TRUE(report.toBeKept);

    clock.clock().advance(std::chrono::seconds(61));
    ASSERT_TRUE(setAndSaveQuietly(defaults)) << defaults.lastError();
    report = defaults.loadReport();
    EXPECT_EQ(report.keptAs, file() + ".unreadable-20240510T113116Z");
    EXPECT_FALSE(report.toBeKept);
}

// When the file cannot be kept aside, it is not replaced; the store does not try again at
// every write, and once a later try can keep it, the game is saved.
TEST_F(DefaultsTest, AFileThatCannotBeKeptAsideIsNotReplaced) {
    host::VirtualClockScope clock(1715340615LL * 1000000000LL);
    // Every name the store may choose is taken.
    const std::string last = takeEveryNameOfTheUnreadableCopy();
    hosttest::writeText(file(), "<plist><dict><key>a</key>");
    testing::internal::CaptureStdout();
    Defaults defaults(file());
    defaults.setBool("ok", true);
    const bool saved = defaults.synchronize();
    std::filesystem::remove(last);
    // Many writes later, within the minute: no new try, no new log line.
    bool savedLater = false;
    for (int i = 0; i < 100; ++i) {
        defaults.setInteger("tick", i);
        savedLater = savedLater || defaults.synchronize();
    }
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(saved);
    EXPECT_FALSE(savedLater);
    EXPECT_FALSE(std::filesystem::exists(last));
    auto count = [&log](std::string_view part) { return kumo::test::occurrences(log, part); };
    EXPECT_EQ(count("host: defaults cannot keep the unreadable file aside"), 1u) << log;
    EXPECT_EQ(count("host: defaults not saved"), 1u) << log;
    EXPECT_EQ(hosttest::readText(file()), "<plist><dict><key>a</key>");

    clock.clock().advance(std::chrono::seconds(61));
    testing::internal::CaptureStdout();
    EXPECT_TRUE(defaults.synchronize()) << defaults.lastError();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(defaults.keptAsidePath(), file() + ".unreadable-20240510T113116Z");
    EXPECT_EQ(hosttest::readText(defaults.keptAsidePath()), "<plist><dict><key>a</key>");
    EXPECT_TRUE(Defaults(file()).boolForKey("ok"));
    EXPECT_EQ(Defaults(file()).integerForKey("tick"), 99);
}

// Whatever stands where the save belongs (a link to a device or to a huge file, a huge
// sparse file, a directory, a named pipe), the launch waits on nothing and reads nothing it
// need not, the thing is moved aside as it is (nothing copied, so nothing written past
// the file-size limit), and the first write saves the game.
TEST_F(DefaultsTest, WhatIsNoSaveIsMovedAsideAsItIsAndTheGameSaves) {
    constexpr off_t kHuge = off_t{2} * 1024 * 1024 * 1024;  // 2 GiB, sparse
    auto sparse = [](const std::string& path, off_t size) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, size), 0);
        close(fd);
    };
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        mode_t type;
        const char* why;
    };
    const Case cases[] = {
        {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0); }, S_IFLNK,
         "not a regular file"},
        {"a link to a huge sparse file",
         [&](const std::string& p) {
             sparse(p + "-target", kHuge);
             ASSERT_EQ(symlink((p + "-target").c_str(), p.c_str()), 0);
         },
         S_IFLNK, "larger than"},
        {"a sparse file just past the limit",
         [&](const std::string& p) { sparse(p, static_cast<off_t>(host::Plist::kMaxFileSize) + 1); }, S_IFREG,
         "larger than"},
        {"a huge sparse file", [&](const std::string& p) { sparse(p, kHuge); }, S_IFREG, "larger than"},
        {"a directory", [](const std::string& p) { std::filesystem::create_directories(p + "/inside"); }, S_IFDIR,
         "not a regular file"},
        {"a named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, S_IFIFO,
         "not a regular file"},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir / ("case" + std::to_string(++round));
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/Defaults.plist";
        c.make(path);
        testing::internal::CaptureStdout();
        // A launch in a child that may write no file past 1 MiB (a write past it fails)
        // and is given up on when it waits.
        const int status = hosttest::exitStatusInChild([&] {
            const rlimit limit{1 << 20, 1 << 20};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_IGN);
            Defaults defaults(path);
            if (!defaults.dictionaryRepresentation().empty()) {
                return 1;
            }
            defaults.setBool("tutorial_end", true);
            defaults.setString("current_count", "1234");
            if (!defaults.synchronize()) {
                return 2;
            }
            Defaults next(path);
            return next.boolForKey("tutorial_end") && next.stringForKey("current_count") == "1234" &&
                           next.lastError().empty()
                       ? 0
                       : 3;
        });
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, 0) << log;
        EXPECT_NE(log.find("host: defaults start empty: " + path), std::string::npos) << log;
        EXPECT_NE(log.find(c.why), std::string::npos) << log;

        const std::vector<std::string> kept = keptBeside(folder, "unreadable");
        ASSERT_EQ(kept.size(), 1u) << log;
        EXPECT_NE(log.find("host: defaults keep the unreadable file as " + kept[0]), std::string::npos) << log;
        struct stat info {};
        ASSERT_EQ(lstat(kept[0].c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & S_IFMT, c.type);
        // Nothing was copied: every file here together takes less than the save's few blocks.
        blkcnt_t blocks = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            ASSERT_EQ(lstat(entry.path().c_str(), &info), 0);
            blocks += info.st_blocks;
        }
        EXPECT_LT(blocks * 512, 64 * 1024) << "bytes were written beside the save";
    }
}

// A small binary save whose one dictionary is used by every entry of another, and whose
// every key leads nowhere: it is salvaged once, the log counts what was left out (the outer
// entries under one key but the last too) and names only the first few.
TEST_F(DefaultsTest, ASharedDamagedDictionaryIsSalvagedAndLoggedOnce) {
    constexpr int kUses = 1000;
    constexpr int kBadEntries = 1000;
    using Ref = kumo::test::BinaryPlistWriter::Ref;
    kumo::test::BinaryPlistWriter w;
    // Three objects: the top dictionary, its key, the dictionary every entry uses.
    const Ref outer = w.dictionary(std::vector<std::pair<Ref, Ref>>(kUses, {1, 2}));
    w.ascii("tutorial_end");
    w.dictionary(std::vector<std::pair<Ref, Ref>>(kBadEntries, {3, 3}));  // object 3 does not exist
    hosttest::writeText(file(), w.finish(outer));

    testing::internal::CaptureStdout();
    Defaults defaults(file());
    const std::string log = testing::internal::GetCapturedStdout();
    size_t lines = 0;
    for (char c : log) {
        lines += c == '\n' ? 1 : 0;
    }
    EXPECT_LE(lines, host::Plist::Salvage::kNamedDrops + 4) << log.substr(0, 2000);
    EXPECT_NE(log.find("host: defaults leave out an entry they cannot read: key \"?\": a reference to object 3 of 3"),
              std::string::npos)
        << log.substr(0, 2000);
    EXPECT_NE(log.find("more entries they cannot read (" + std::to_string(kBadEntries + kUses - 1) + " in all)"),
              std::string::npos)
        << log.substr(0, 2000);
    EXPECT_EQ(defaults.objectForKey("tutorial_end"), PlistValue(PlistValue::Dictionary{}));
}

// The store never writes a state the next launch would not read back whole, and never
// takes a value that would make every later write fail: a value nested deeper than a read
// takes, a date the forms cannot write, or one that takes the values set since the load past
// what a read keeps, alone or with the others, is refused when it is set. The key keeps its
// value, the refusal is logged once for the key however often it is tried, and the rest of
// the session is saved. A state that only the XML form would make too large is saved in the
// binary form.
TEST_F(DefaultsTest, AValueTheFileCannotHoldIsRefusedWhenSet) {
    using host::PlistLimits;
    struct Case {
        const char* name;
        // Sets the refused value, `over` past what is refused, after what it needs first.
        std::function<bool(Defaults&, uint64_t over)> set;
        const char* reason;
    };
    const Case cases[] = {
        {"a text past the limit",
         [](Defaults& d, uint64_t over) { return d.setString("name", std::string((25u << 20) + over, '&')); },
         "the values set since the load would hold more than the 25165824 bytes of text and data a read keeps"},
        {"values past the limit",
         [](Defaults& d, uint64_t over) {
             return d.setObject("name", PlistValue(PlistValue::Array(PlistLimits::kMaxValues + over, PlistValue(1))));
         },
         "the values set since the load would hold more than the 250000 values a read keeps"},
        {"texts past the limit together",
         [](Defaults& d, uint64_t over) {
             // 23 MiB under other keys: one MiB more is too much.
             for (int i = 0; i < 23; ++i) {
                 if (!d.setString("piece" + std::to_string(i), std::string(1u << 20, 'x'))) {
                     return true;
                 }
             }
             return d.setString("name", std::string((1u << 20) + over, 'x'));
         },
         "the values set since the load would hold more than the 25165824 bytes of text and data a read keeps"},
        {"nesting past the limit",
         [](Defaults& d, uint64_t over) {
             return d.setObject("name", hosttest::nestedValue(PlistLimits::kMaxDepth + static_cast<int>(over % 64),
                                                              over % 2 == 0, PlistValue(1)));
         },
         "a value nested too deeply to write"},
        {"a date past the years the forms write",
         [](Defaults& d, uint64_t over) {
             const int64_t past = host::plist::kLastDate + 1 + static_cast<int64_t>(over);
             return d.setObject("name", PlistValue(PlistValue::Date{past}));
         },
         "a date outside the years 0 to 9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        {
            Defaults defaults(file());
            defaults.setString("current_count", "1234");
            defaults.setString("name", "Tama");
            ASSERT_TRUE(defaults.synchronize());
        }
        Defaults defaults(file());
        testing::internal::CaptureStdout();
        for (uint64_t over : {0u, 1u, 4096u}) {
            EXPECT_FALSE(c.set(defaults, over));
            EXPECT_EQ(defaults.stringForKey("name"), "Tama") << "the value from before is gone";
        }
        defaults.setString("current_count", "1235");
        const bool saved = defaults.synchronize();
        const std::string log = testing::internal::GetCapturedStdout();
        ASSERT_TRUE(saved) << defaults.lastError() << "\n" << log.substr(0, 2000);
        EXPECT_EQ(kumo::test::occurrences(log, "host: defaults refuse the value set for \"name\" (" +
                                                   std::string(c.reason) + "): the key keeps what it held"),
                  1u)
            << log.substr(0, 2000);
        EXPECT_EQ(kumo::test::occurrences(log, "host: defaults refuse"), 1u) << "logged once\n" << log.substr(0, 2000);
        EXPECT_EQ(log.find("not saved"), std::string::npos) << log.substr(0, 2000);
        Defaults again(file());
        EXPECT_EQ(again.stringForKey("name"), "Tama");
        EXPECT_EQ(again.stringForKey("current_count"), "1235");
    }

    // Keys refused in a loop are logged for the first few keys only.
    {
        Defaults looped(file());
        testing::internal::CaptureStdout();
        const PlistValue deep = hosttest::nestedValue(PlistLimits::kMaxDepth, false, PlistValue(1));
        for (int i = 0; i < 1000; ++i) {
            looped.setObject("deep" + std::to_string(i), deep);
        }
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(kumo::test::occurrences(log, "host: defaults refuse the value set for \"deep"), 16u)
            << log.substr(0, 2000);
        EXPECT_EQ(kumo::test::occurrences(log, "values refused for other keys are not logged"), 1u);
        EXPECT_TRUE(looped.setObject("deep", hosttest::nestedValue(PlistLimits::kMaxDepth - 1, false, PlistValue(1))))
            << "nested to the limit is taken";
    }

    // 14 MiB of '&' is 70 MiB once written as XML, and 14 MiB in the binary form.
    Defaults defaults(file());
    defaults.setString("name", std::string(14u << 20, '&'));
    ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
    EXPECT_TRUE(host::Plist::isBinary(hosttest::readText(file()).substr(0, 8)));
    EXPECT_EQ(Defaults(file()).stringForKey("name")->size(), 14u << 20);
}

// A text XML cannot carry keeps the file in the binary form, which strict readers accept;
// it reads back whole and is not kept aside as a foreign binary file.
TEST_F(DefaultsTest, TextsWithControlCharactersSurviveInTheBinaryForm) {
    const std::string texts[] = {std::string("a\x01" "b"), "\x1b[0m", std::string("nul\0inside", 11), "\xEF\xBF\xBF"};
    {
        Defaults defaults(file());
        for (size_t i = 0; i < std::size(texts); ++i) {
            defaults.setString("text" + std::to_string(i), texts[i]);
        }
        defaults.setString(std::string("key\x02"), "plain");
        ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
    }
    EXPECT_TRUE(host::Plist::isBinary(hosttest::readText(file())));
    testing::internal::CaptureStdout();
    Defaults again(file());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    for (size_t i = 0; i < std::size(texts); ++i) {
        EXPECT_EQ(again.stringForKey("text" + std::to_string(i)), texts[i]) << i;
    }
    EXPECT_EQ(again.stringForKey(std::string("key\x02")), "plain");
    EXPECT_EQ(again.keptAsidePath(), "");

    // Without such texts, the file is XML again.
    for (size_t i = 0; i < std::size(texts); ++i) {
        again.setString("text" + std::to_string(i), "plain");
    }
    again.removeObjectForKey(std::string("key\x02"));
    ASSERT_TRUE(again.synchronize());
    EXPECT_EQ(hosttest::readText(file()).rfind("<?xml", 0), 0u);
}

// An XML save nested as deep as a save may be, and a text set that only the binary form
// carries (a control character): the next write turns it binary, and the next launch reads
// every entry of it back.
TEST_F(DefaultsTest, ASaveNestedToTheLimitReadsBackWholeInTheBinaryForm) {
    // Under the top dictionary, containers down to the deepest depth, which holds a value.
    const int below = host::Plist::kMaxDepth - 1;
    const PlistValue deep = hosttest::nestedValue(below, true, PlistValue("leaf"));
    const PlistValue deepest = hosttest::nestedValue(below, false, PlistValue(7));
    hosttest::writeText(file(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                "<key>deep</key>" +
                                    hosttest::nestedXml(below, true, "<string>leaf</string>") +
                                    "<key>deepest</key>" + hosttest::nestedXml(below, false, "<integer>7</integer>") +
                                    "<key>name</key><string>Tama</string></dict></plist>\n");
    testing::internal::CaptureStdout();
    {
        Defaults defaults(file());
        ASSERT_EQ(defaults.dictionaryRepresentation().size(), 3u) << defaults.lastError();
        defaults.setBool("tutorial_end", true);
        defaults.setString("name", "Tama\x01");  // which XML cannot hold
        ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_TRUE(host::Plist::isBinary(hosttest::readText(file())));

    testing::internal::CaptureStdout();
    Defaults again(file());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing is left out";
    EXPECT_EQ(again.keptAsidePath(), "");
    EXPECT_EQ(again.objectForKey("deep"), deep);
    EXPECT_EQ(again.objectForKey("deepest"), deepest);
    EXPECT_EQ(again.stringForKey("name"), "Tama\x01");
    EXPECT_TRUE(again.boolForKey("tutorial_end"));
}

// A binary save whose shared dictionary leaves an entry out only where it lies deeper: the
// entry is counted, the file kept beside the new one as damaged, and the log says so.
TEST_F(DefaultsTest, AnEntryLeftOutOnlyAtADeeperUseKeepsTheFileAside) {
    const std::string bytes = hosttest::sharedDictionaryUsedTooDeep(false);
    hosttest::writeText(file(), bytes);
    testing::internal::CaptureStdout();
    Defaults defaults(file());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("host: defaults leave out an entry they cannot read: key \"x\": nested too deeply"),
              std::string::npos)
        << log;
    EXPECT_EQ(PlistValue(defaults.dictionaryRepresentation()), hosttest::sharedDictionaryUsedTooDeepAsRead());

    defaults.setBool("tutorial_end", true);
    testing::internal::CaptureStdout();
    const bool saved = defaults.synchronize();
    log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(saved) << defaults.lastError();
    const std::vector<std::string> kept = keptBeside(dir.path(), "damaged");
    ASSERT_EQ(kept.size(), 1u) << log;
    EXPECT_EQ(defaults.keptAsidePath(), kept[0]);
    EXPECT_EQ(hosttest::readText(kept[0]), bytes);
    testing::internal::CaptureStdout();
    Defaults again(file());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_TRUE(again.boolForKey("tutorial_end"));
    EXPECT_EQ(again.objectForKey("b"), hosttest::sharedDictionaryUsedTooDeepAsRead().asDictionary()->at("b"));
}

// A text (or key) that is not UTF-8 is saved as strict readers read it, each stray byte as
// U+FFFD, and reads back so from either form.
TEST_F(DefaultsTest, TextsThatAreNotUtf8AreSavedAsStrictReadersReadThem) {
    const std::string kFffd = "\xEF\xBF\xBD";
    for (const std::string marker : {"", "\x01"}) {
        SCOPED_TRACE(marker.empty() ? "XML" : "binary");
        {
            Defaults defaults(file());
            defaults.setString("name", "Tama \xe9\xff" + marker);
            defaults.setString("key \xc0\xaf", "value");
            ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
        }
        const std::string saved = hosttest::readText(file());
        EXPECT_EQ(host::Plist::isBinary(saved), !marker.empty());
        if (marker.empty()) {
            EXPECT_TRUE(hosttest::isWellFormedUtf8(saved)) << saved;
        }
        testing::internal::CaptureStdout();
        Defaults again(file());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(again.stringForKey("name"), "Tama " + kFffd + kFffd + marker);
        EXPECT_EQ(again.stringForKey("key " + kFffd + kFffd), "value");
        std::filesystem::remove(file());
    }
}

// A save at the limit of the text a read keeps, counted in UTF-8 while a binary file holds
// UTF-16, and within the file's size. At the limit it reads back; one byte past it, the
// store refuses the value when it is set, and the key and the file keep what they held.
struct TextLimitCase {
    const char* name;
    const char* character;  // the text's character, of 1, 2 or 3 bytes in UTF-8
    bool binary;            // a control character keeps the file binary
    const char* refusal;    // a part of the reason one byte more is refused
};

void PrintTo(const TextLimitCase& c, std::ostream* out) { *out << c.name; }

class DefaultsTextLimitTest : public DefaultsTest, public testing::WithParamInterface<TextLimitCase> {};

TEST_P(DefaultsTextLimitTest, ATextAtTheLimitReadsBackAndOneByteMoreIsRefused) {
    const TextLimitCase& c = GetParam();
    const std::string prefix = c.binary ? "\x01" : "";
    const std::string character = c.character;
    // The prefix, `fillers` ASCII letters, and `count` of the character.
    auto textOf = [&](size_t fillers, size_t count) {
        std::string text = prefix + std::string(fillers, 'a');
        const size_t size = text.size() + count * character.size();
        text.reserve(size);
        if (count > 0) {
            const size_t from = text.size();
            text += character;
            while (text.size() < size) {
                text.append(text, from, std::min(text.size() - from, size - text.size()));
            }
        }
        return text;
    };
    // The file's bytes for a character, for an ASCII filler among such characters, and
    // beyond the characters (measured on a smaller file, whose widths are the same).
    const bool ascii = character.size() == 1;
    const uint64_t perCharacter = c.binary ? (ascii ? 1 : 2) : character.size();
    const uint64_t perFiller = c.binary && !ascii ? 2 : 1;
    constexpr size_t kSample = 70000;
    std::string sample;
    bool binary = false;
    ASSERT_TRUE(host::Plist::encode(PlistValue(PlistValue::Dictionary{{"k", PlistValue(textOf(0, kSample))}}),
                                    &sample, nullptr, &binary));
    ASSERT_EQ(binary, c.binary);
    const uint64_t overhead = sample.size() - kSample * perCharacter;
    // As many characters as both limits allow, then as many fillers.
    const uint64_t fileRoom = host::PlistLimits::kMaxFileSize - overhead;
    const uint64_t textRoom = host::PlistLimits::kMaxTextBytes - 1 - prefix.size();  // "k", the prefix
    const uint64_t characters = std::min(fileRoom / perCharacter, textRoom / character.size());
    const uint64_t fillers =
        std::min((fileRoom - characters * perCharacter) / perFiller, textRoom - characters * character.size());

    {
        Defaults defaults(file());
        defaults.setString("k", "old");
        ASSERT_TRUE(defaults.synchronize());
    }
    const std::string before = hosttest::readText(file());
    Defaults defaults(file());
    std::string text = textOf(fillers + 1, characters);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(defaults.setString("k", text));
    EXPECT_TRUE(defaults.synchronize()) << "nothing changed";
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find(c.refusal), std::string::npos) << log;
    EXPECT_EQ(defaults.stringForKey("k"), "old");
    EXPECT_TRUE(hosttest::readText(file()) == before) << "the file from before is replaced";

    text.erase(prefix.size(), 1);
    defaults.setString("k", text);
    ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
    EXPECT_LE(std::filesystem::file_size(file()), host::PlistLimits::kMaxFileSize);
    char magic[6] = {};
    std::ifstream(file(), std::ios::binary).read(magic, sizeof magic);
    EXPECT_EQ(host::Plist::isBinary(std::string_view(magic, sizeof magic)), c.binary);
    testing::internal::CaptureStdout();
    Defaults again(file());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(again.lastError(), "");
    const std::optional<PlistValue> back = again.objectForKey("k");
    ASSERT_TRUE(back.has_value() && back->asString() != nullptr);
    EXPECT_EQ(back->asString()->size(), text.size());
    EXPECT_TRUE(*back->asString() == text) << "the text read back differs";
}

INSTANTIATE_TEST_SUITE_P(
    TextsAndForms, DefaultsTextLimitTest,
    testing::Values(TextLimitCase{"BinaryOneByte", "a", true, "bytes of text and data a read keeps"},
                    TextLimitCase{"BinaryTwoBytes", "\xc3\xa9", true, "bytes of text and data a read keeps"},
                    TextLimitCase{"BinaryThreeBytes", "\xe3\x81\x82", true, "bytes of text and data a read keeps"},
                    TextLimitCase{"XmlThreeBytes", "\xe3\x81\x82", false, "bytes of text and data a read keeps"}),
    [](const testing::TestParamInfo<TextLimitCase>& info) { return std::string(info.param.name); });

// Keys that differ only in bytes that are not UTF-8, and the key holding a real U+FFFD, are
// the one key the file can hold from the moment they are set: what the session reads after
// a write is what the next launch reads, and each such key is logged once.
TEST_F(DefaultsTest, KeysTheFileCannotTellApartAreOneKeyAtOnce) {
    const std::string kFffd = "\xEF\xBF\xBD";
    const std::string keys[] = {"cat\xFF", "cat\xFE", "cat" + kFffd};
    Defaults defaults(file());
    testing::internal::CaptureStdout();
    for (int i = 0; i < 3; ++i) {
        defaults.setInteger(keys[i], i + 1);
        defaults.setInteger(keys[i], i + 1);
    }
    defaults.setString("name", "Tama\xE9");
    // Inside a value too: the last in byte order keeps its value ("cat\xFF" after
    // "cat\xFE", both after "cat\xEF\xBF\xBD"), and the log names the key once.
    const PlistValue::Dictionary inside{{keys[0], PlistValue(1)}, {keys[1], PlistValue(2)}, {keys[2], PlistValue(3)}};
    for (int i = 0; i < 2; ++i) {
        defaults.setObject("inside", PlistValue(inside));
    }
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
    EXPECT_NE(log.find("host: defaults keep the key \"cat\\xFF\" as \"cat" + kFffd + "\""), std::string::npos) << log;
    EXPECT_NE(log.find("host: defaults keep the key \"cat\\xFE\""), std::string::npos) << log;
    EXPECT_EQ(kumo::test::occurrences(log, "defaults keep the key"), 2u) << log;
    EXPECT_EQ(kumo::test::occurrences(log, "host: defaults keep 2 fewer keys inside the value of \"inside\""), 1u)
        << log;
    EXPECT_EQ(defaults.objectForKey("inside"), PlistValue(PlistValue::Dictionary{{"cat" + kFffd, PlistValue(1)}}));

    testing::internal::CaptureStdout();
    Defaults again(file());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "nothing left out, nothing kept aside";
    EXPECT_EQ(again.dictionaryRepresentation(), defaults.dictionaryRepresentation());
    for (const std::string& key : keys) {
        EXPECT_EQ(defaults.integerForKey(key), 3);
        EXPECT_EQ(again.integerForKey(key), 3);
    }
    EXPECT_EQ(defaults.stringForKey("name"), "Tama" + kFffd);
    EXPECT_EQ(again.stringForKey("name"), "Tama" + kFffd);
    defaults.removeObjectForKey("cat\xFE");
    EXPECT_FALSE(defaults.objectForKey("cat" + kFffd).has_value());
}

// Saves a player could bring that cost far more to hold than their bytes: one small array
// shared millions of times in the binary form, and millions of tiny elements in XML, each
// beside a game. Opening one keeps the game, leaves the one entry out, keeps the file aside
// whole and saves again, and it costs no more memory than the file and a bounded read.
struct CostlySave {
    const char* name;
    std::function<std::string()> bytes;
};

void PrintTo(const CostlySave& c, std::ostream* out) { *out << c.name; }

class DefaultsCostlySaveTest : public DefaultsTest, public testing::WithParamInterface<CostlySave> {};

const PlistValue::Dictionary& costlySaveGame() {
    static const PlistValue::Dictionary game{{"class01_count", PlistValue(10)},
                                             {"current_count", PlistValue("1000")},
                                             {"tutorial_end", PlistValue(true)}};
    return game;
}

std::string sharedArraySave(size_t fileSize) {
    return kumo::test::sharedArraySave(fileSize, [](kumo::test::BinaryPlistWriter& w, kumo::test::PlistEntries& entries) {
        entries.emplace_back(w.ascii("class01_count"), w.integer(10));
        entries.emplace_back(w.ascii("current_count"), w.ascii("1000"));
        entries.emplace_back(w.ascii("tutorial_end"), w.boolean(true));
    });
}

std::string manyElementsSave() {
    return kumo::test::manyElementsSave(host::Plist::kMaxFileSize,
                                        "\t<key>class01_count</key>\n\t<integer>10</integer>\n\t<key>current_count</key>\n"
                                        "\t<string>1000</string>\n\t<key>tutorial_end</key>\n\t<true/>\n");
}

TEST_P(DefaultsCostlySaveTest, KeepsTheGameWithinABoundOfMemoryAndSavesAgain) {
    const std::string bytes = GetParam().bytes();
    ASSERT_LE(bytes.size(), host::Plist::kMaxFileSize);
    hosttest::writeText(file(), bytes);
    testing::internal::CaptureStdout();
    const int status = hosttest::exitStatusInChild(
        [&] {
            rusage before {};
            getrusage(RUSAGE_SELF, &before);
            Defaults defaults(file());
            if (defaults.dictionaryRepresentation() != costlySaveGame()) {
                return 1;
            }
            defaults.setInteger("class01_count", 11);
            if (!defaults.synchronize() || defaults.keptAsidePath().empty()) {
                return 2;
            }
            rusage after {};
            getrusage(RUSAGE_SELF, &after);
            // The file itself is held while it is read, and again while it is copied aside.
            const long grownKiB = after.ru_maxrss - before.ru_maxrss;
            std::printf("grew by %ld KiB\n", grownKiB);
            return grownKiB <= 400 * 1024 ? 0 : 3;
        },
        std::chrono::seconds(600));
    const std::string log = testing::internal::GetCapturedStdout();
    ASSERT_EQ(status, 0) << log;
    EXPECT_NE(log.find("host: defaults leave out an entry they cannot read: key \"aa_"), std::string::npos) << log;
    EXPECT_NE(log.find("values a read keeps"), std::string::npos) << log;

    // The saved state reads back whole; the file as it was is kept beside it.
    testing::internal::CaptureStdout();
    Defaults again(file());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(again.integerForKey("class01_count"), 11);
    EXPECT_EQ(again.stringForKey("current_count"), "1000");
    bool keptWhole = false;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        if (entry.path().filename().string().rfind("Defaults.plist.damaged-", 0) == 0) {
            keptWhole = hosttest::readText(entry.path().string()) == bytes;
        }
    }
    EXPECT_TRUE(keptWhole);
}

INSTANTIATE_TEST_SUITE_P(
    Saves, DefaultsCostlySaveTest,
    testing::Values(CostlySave{"SharedArray4MB", [] { return sharedArraySave(4'000'000); }},
                    CostlySave{"SharedArray16MB", [] { return sharedArraySave(16'000'000); }},
                    CostlySave{"SharedArray16MiB", [] { return sharedArraySave(16u << 20); }},
                    CostlySave{"SharedArrayAtTheReadCap", [] { return sharedArraySave(host::Plist::kMaxFileSize); }},
                    CostlySave{"ManyTinyElementsAtTheReadCap", manyElementsSave}),
    [](const testing::TestParamInfo<CostlySave>& info) { return std::string(info.param.name); });

TEST_F(DefaultsTest, SynchronizeCreatesTheDirectoryAndReportsFailure) {
    Defaults nested(dir / "a/b/Defaults.plist");
    nested.setInteger("x", 1);
    EXPECT_TRUE(nested.synchronize()) << nested.lastError();
    EXPECT_EQ(Defaults(dir / "a/b/Defaults.plist").integerForKey("x"), 1);

    hosttest::writeText(dir / "blocker", "a file, not a directory");
    Defaults blocked(dir / "blocker/Defaults.plist");
    blocked.setInteger("x", 1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(blocked.synchronize());
    const std::string why = dir / "blocker is not a directory";
    EXPECT_NE(testing::internal::GetCapturedStdout().find("host: defaults not saved: " + why), std::string::npos);
    EXPECT_EQ(blocked.lastError(), why);
}

// A save that is there but cannot be opened (another user's, as a run under sudo leaves
// it) may hold the whole game: it is neither set aside nor written over, whatever is set,
// and the store says why.
TEST_F(DefaultsTest, AFileThatCannotBeOpenedIsLeftAsItIsAndNeverWrittenOver) {
    const std::string game = "<plist><dict><key>class01_count</key><integer>10</integer></dict></plist>";
    hosttest::writeText(file(), game);
    ASSERT_TRUE(hosttest::makeUnopenable(file(), dir.path()));
    struct stat before {};
    ASSERT_EQ(stat(file().c_str(), &before), 0);

    testing::internal::CaptureStdout();
    const int status = hosttest::exitStatusInChild([&] {
        if (!hosttest::actAsUnprivilegedUser()) {
            return 10;
        }
        Defaults defaults(file());
        if (!defaults.cannotOpenFile() || defaults.lastError().find("Permission denied") == std::string::npos) {
            return 1;
        }
        for (int i = 0; i < 3; ++i) {
            defaults.setInteger("tick", i);
            if (defaults.synchronize()) {
                return 2;
            }
        }
        return defaults.keptAsidePath().empty() ? 0 : 3;
    });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << log;
    EXPECT_NE(log.find("host: defaults cannot open the saved state (cannot open " + file() +
                       ": Permission denied): it is left as it is"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("defaults start empty"), std::string::npos) << log;

    struct stat after {};
    ASSERT_EQ(stat(file().c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    ASSERT_EQ(chmod(file().c_str(), 0600), 0);
    EXPECT_EQ(hosttest::readText(file()), game);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Defaults.plist"});
}

// A lasting cause (a full disk; here the file-size limit) is logged at the first failed
// write, not at every write after it; a write that succeeds again says so, and the next
// failure is logged afresh. The state on disk stays the last one saved whole.
TEST_F(DefaultsTest, ALastingFailureIsLoggedOnceUntilAWriteSucceeds) {
    {
        Defaults first(file());
        first.setString("state", "saved whole");
        ASSERT_TRUE(first.synchronize()) << first.lastError();
    }
    const std::string saved = hosttest::readText(file());
    const std::string large(8192, 'x');
    testing::internal::CaptureStdout();
    const int status = hosttest::exitStatusInChild([&] {
        signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
        rlimit limit {};
        getrlimit(RLIMIT_FSIZE, &limit);
        const rlim_t unlimited = limit.rlim_cur;
        auto setLimit = [&](rlim_t bytes) {
            limit.rlim_cur = bytes;
            return setrlimit(RLIMIT_FSIZE, &limit) == 0;
        };
        Defaults defaults(file());
        int failures = 0;
        auto writeMany = [&](int from) {
            for (int i = from; i < from + 40; ++i) {
                defaults.setString("large", large + std::to_string(i));
                failures += defaults.synchronize() ? 0 : 1;
            }
        };
        if (!setLimit(4096)) {
            return 10;
        }
        writeMany(0);
        if (!setLimit(unlimited) || !defaults.synchronize() || !setLimit(4096)) {
            return 11;
        }
        defaults.setString("large", large);
        writeMany(100);
        return failures == 80 ? 0 : 1;
    });
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << log;
    auto count = [&log](std::string_view part) { return kumo::test::occurrences(log, part); };
    EXPECT_EQ(count("host: defaults not saved: cannot write the new " + file() + ": File too large"), 2u) << log;
    EXPECT_EQ(count("host: defaults not saved"), 2u) << log;
    EXPECT_EQ(count("host: defaults saved again"), 1u) << log;
    // The last whole state: what the one write between the failures saved.
    EXPECT_NE(saved, hosttest::readText(file()));
    EXPECT_EQ(Defaults(file()).stringForKey("large"), large + "39");
}

TEST_F(DefaultsTest, TheFileIsReplacedByRenameNeverRewrittenInPlace) {
    Defaults defaults(file());
    defaults.setString("state", "old");
    ASSERT_TRUE(defaults.synchronize());
    // A second name for the old file: an in-place rewrite would change what it shows.
    ASSERT_EQ(link(file().c_str(), (dir / "old-link").c_str()), 0);
    const std::string oldText = hosttest::readText(dir / "old-link");

    defaults.setString("state", "new");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(hosttest::readText(dir / "old-link"), oldText);
    EXPECT_EQ(Defaults(file()).stringForKey("state"), "new");

    struct stat info {};
    ASSERT_EQ(stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 2);
}

TEST_F(DefaultsTest, LeftoverTemporaryFilesDoNotCorruptAndAreCleanedAway) {
    {
        Defaults defaults(file());
        defaults.setString("state", "good");
        ASSERT_TRUE(defaults.synchronize());
    }
    hosttest::writeText(file() + ".tmp.AbC123", "<plist><dict><key>state</key><string>to");
    Defaults defaults(file());
    EXPECT_EQ(defaults.stringForKey("state"), "good");
    EXPECT_FALSE(host::Paths::fileExistsAtPath(file() + ".tmp.AbC123"));
}

// Runs a synchronize in a child process that dies (SIGKILL) at the given step of the write.
void crashDuringSynchronize(const std::string& path, host::AtomicWriteStage stage) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        host::setAtomicWriteHookForTesting([stage](host::AtomicWriteStage reached) {
            if (reached == stage) {
                raise(SIGKILL);
            }
        });
        Defaults defaults(path);
        defaults.setString("state", std::string(100000, 'n'));
        defaults.setInteger("generation", 2);
        defaults.synchronize();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child did not die at the step";
}

TEST_F(DefaultsTest, ACrashBeforeTheRenameLeavesTheOldStateAndAfterItTheNew) {
    struct Case {
        host::AtomicWriteStage stage;
        int generation;
    };
    const Case cases[] = {
        {host::AtomicWriteStage::TemporaryCreated, 1},
        {host::AtomicWriteStage::HalfWritten, 1},
        {host::AtomicWriteStage::Written, 1},
        {host::AtomicWriteStage::Synced, 1},
        {host::AtomicWriteStage::Renamed, 2},
    };
    for (const Case& c : cases) {
        {
            Defaults defaults(file());
            defaults.setString("state", std::string(100000, 'o'));
            defaults.setInteger("generation", 1);
            ASSERT_TRUE(defaults.synchronize());
        }
        crashDuringSynchronize(file(), c.stage);
        Defaults after(file());
        EXPECT_TRUE(after.lastError().empty()) << static_cast<int>(c.stage) << ": " << after.lastError();
        EXPECT_EQ(after.integerForKey("generation"), c.generation) << static_cast<int>(c.stage);
        EXPECT_EQ(after.stringForKey("state")->size(), 100000u);
    }
}

TEST_F(DefaultsTest, KillingAWriterAtAnyMomentLeavesAWholeState) {
    // A child rewrites the database over and over with two alternating states; killing it
    // at arbitrary moments must always leave one of them whole on disk.
    const std::string a(50000, 'a');
    const std::string b(70000, 'b');
    for (int round = 0; round < 8; ++round) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Defaults defaults(file());
            for (int i = 0;; ++i) {
                defaults.setString("state", i % 2 == 0 ? a : b);
                defaults.synchronize();
            }
        }
        usleep(static_cast<useconds_t>(2000 + round * 1500));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (!host::Paths::fileExistsAtPath(file())) {
            continue;  // killed before its first write finished
        }
        Defaults after(file());
        EXPECT_TRUE(after.lastError().empty()) << after.lastError();
        const auto state = after.stringForKey("state");
        ASSERT_TRUE(state.has_value());
        EXPECT_TRUE(*state == a || *state == b) << "a torn state of " << state->size() << " bytes";
    }
}

TEST_F(DefaultsTest, StandardDatabaseLivesInTheDataDirectoryAndCanBeRepointed) {
    host::Paths::setDataDirectory(dir / "data");
    Defaults::setStandardPath("");
    EXPECT_EQ(Defaults::standardPath(), dir / "data/Defaults.plist");
    Defaults& standard = Defaults::standard();
    EXPECT_EQ(standard.path(), dir / "data/Defaults.plist");
    standard.setBool("did_finish_launching", true);
    ASSERT_TRUE(standard.synchronize());
    EXPECT_TRUE(Defaults(dir / "data/Defaults.plist").boolForKey("did_finish_launching"));

    // Repointing reopens the same object from the other file.
    Defaults::setStandardPath(dir / "other.plist");
    EXPECT_EQ(&Defaults::standard(), &standard);
    EXPECT_FALSE(standard.objectForKey("did_finish_launching").has_value());

    Defaults::setStandardPath("");
    host::Paths::reset();
}

}  // namespace
