/*
 * Tests the store of saved settings: what it keeps in memory, what it writes on synchronize and
 * what a new instance reads back from the file. Most tests save through one instance and check
 * through a second one on the same path, so that the answer comes from disk and not from the first
 * one's memory. The crash tests write in a forked child that is killed during the write, and the
 * parent then loads what is left. The final test covers the shared standard instance, which
 * depends on process-wide paths.
 */
#include "kumo/platform/host/Defaults.h"

#include "kumo/platform/host/AtomicFile.h"
#include "kumo/platform/host/Paths.h"
#include "kumo/platform/host/Plist.h"
#include "PlistValuePrinter.h"
#include "ScratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using host::Defaults;
using host::PlistValue;
using hosttest::ScratchDirectory;

// Gives each test a scratch directory of its own, since the framework builds a new fixture per
// test; the file does not exist until a test writes it. The write hook is process-wide, so it is
// cleared after each test to keep one from reaching the next.
class DefaultsTest : public testing::Test {
protected:
    void TearDown() override { host::setAtomicWriteHookForTesting({}); }

    std::string file() const { return dir / "Defaults.plist"; }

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
        // Twenty digits are more than a 64-bit integer holds, so this value survives only if it
        // stays text.
        defaults.setString("current_count", "12345678901234567890");
        defaults.setData("blob", {1, 2, 3});
        defaults.setString("日本語キー", "値");
        // XML 1.0 does not allow form feed or vertical tab in a document, even escaped, so this
        // pair checks that the store still brings such text back.
        defaults.setString("\f", "\v");
        ASSERT_TRUE(defaults.synchronize()) << defaults.lastError();
    }
    Defaults again(file());
    EXPECT_EQ(again.objectForKey("tutorial_end"), PlistValue(true));
    EXPECT_EQ(again.objectForKey("fecundity_level"), PlistValue(7));
    EXPECT_EQ(again.integerForKey("big"), 1LL << 40);
    EXPECT_EQ(again.floatForKey("volume"), 0.25f);
    // 0.1 has no exact binary form, so equality here needs a saved form precise enough to give
    // back the very same double; 0.25 above is exact.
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

TEST_F(DefaultsTest, SettingTheSameValueAgainWritesNothing) {
    Defaults defaults(file());
    defaults.setString("current_count", "12.000000");
    ASSERT_TRUE(defaults.synchronize());
    // With the file gone, a write would show by bringing it back. The equal value must leave it
    // missing, and the changed one must write it again.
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
        // The key is already in the file at this point, so the removal has to count as a change
        // that the next synchronize writes. Removing a key that was never set must do no harm.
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
    // The shift binds tighter than the bitwise or, so this is 2^33 + 5 = 8,589,934,597, whose low
    // 32 bits are 5.
    defaults.setObject("huge", PlistValue(1LL << 33 | 5));

    EXPECT_EQ(defaults.stringForKey("int"), "7");
    EXPECT_EQ(defaults.stringForKey("bool"), "1");
    EXPECT_EQ(defaults.stringForKey("real"), "2.75");
    EXPECT_FALSE(defaults.stringForKey("data").has_value());
    EXPECT_EQ(defaults.integerForKey("real"), 2);
    // Leading spaces are skipped and reading stops at the first character that is no digit, so "
    // -12abc" gives -12.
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
    // The binary case passes its length because the bytes contain a zero, at which a string built
    // from the literal alone would end: 8 bytes of signature and 2 more make 10.
    const Case cases[] = {
        {"torn XML", "<?xml version=\"1.0\"?><plist><dict><key>a</key><integer>1</inte"},
        {"binary", std::string("bplist00\0\x01", 10)},
        {"not a dictionary", "<plist><array/></plist>"},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        hosttest::writeText(file(), c.content);
        // The load happens in the constructor and prints its reason there, so the capture has to
        // start before the object is built.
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

TEST_F(DefaultsTest, SynchronizeCreatesTheDirectoryAndReportsFailure) {
    Defaults nested(dir / "a/b/Defaults.plist");
    nested.setInteger("x", 1);
    EXPECT_TRUE(nested.synchronize()) << nested.lastError();
    EXPECT_EQ(Defaults(dir / "a/b/Defaults.plist").integerForKey("x"), 1);

    // An ordinary file where a directory is needed makes the save fail even for root, which
    // missing write permission would not.
    hosttest::writeText(dir / "blocker", "a file, not a directory");
    Defaults blocked(dir / "blocker/Defaults.plist");
    blocked.setInteger("x", 1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(blocked.synchronize());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("host: defaults not saved"), std::string::npos);
    EXPECT_FALSE(blocked.lastError().empty());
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
    // Both names pointed to one inode. A rename moves only the main name to a new inode, so the
    // link still shows the old text.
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
    // The two are the saved file and the hard link made above.
    EXPECT_EQ(entries, 2);
}

TEST_F(DefaultsTest, LeftoverTemporaryFilesDoNotCorruptAndAreCleanedAway) {
    {
        Defaults defaults(file());
        defaults.setString("state", "good");
        ASSERT_TRUE(defaults.synchronize());
    }
    // The name follows the pattern of the store's temporary files, and the content is cut off
    // midway. Loading must take the state from the real file and delete this one.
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
        // The hook is set after the fork, so it exists only in the child. SIGKILL cannot be
        // caught, so no destructor or cleanup runs, as in a real crash.
        host::setAtomicWriteHookForTesting([stage](host::AtomicWriteStage reached) {
            if (reached == stage) {
                raise(SIGKILL);
            }
        });
        Defaults defaults(path);
        defaults.setString("state", std::string(100000, 'n'));
        defaults.setInteger("generation", 2);
        defaults.synchronize();
        // Reached only if the chosen step never came. The child then exits normally and the
        // parent's check for death by SIGKILL fails; _exit also keeps the child from running the
        // rest of the tests.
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
    // The rename is the point of commitment: a death at any step before it must leave generation
    // 1, and a death just after it generation 2.
    const Case cases[] = {
        {host::AtomicWriteStage::TemporaryCreated, 1},
        {host::AtomicWriteStage::HalfWritten, 1},
        {host::AtomicWriteStage::Written, 1},
        {host::AtomicWriteStage::Synced, 1},
        {host::AtomicWriteStage::Renamed, 2},
    };
    for (const Case& c : cases) {
        {
            // Puts generation 1 in place before each crash. Old and new state are both 100,000
            // characters long, so the generation tells them apart and the length shows that the
            // text is whole.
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
            // Alternating the values matters, since setting an equal value writes nothing. The
            // loop has no end, so the child leaves it only by being killed.
            for (int i = 0;; ++i) {
                defaults.setString("state", i % 2 == 0 ? a : b);
                defaults.synchronize();
            }
        }
        // The delay grows from 2 ms to 12.5 ms over the eight rounds, so that the kill lands at
        // different points of the write.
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
        // The states differ in letter and length, so a mixed or shortened text equals neither.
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
    // The address stays the same, so references taken before the change remain valid and now read
    // the other file.
    EXPECT_EQ(&Defaults::standard(), &standard);
    EXPECT_FALSE(standard.objectForKey("did_finish_launching").has_value());

    Defaults::setStandardPath("");
    // The data directory is process-wide, so it is reset here rather than left pointing into this
    // test's scratch directory.
    host::Paths::reset();
}

}  // namespace
