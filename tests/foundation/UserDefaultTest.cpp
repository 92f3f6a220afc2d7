#include "kumo/foundation/UserDefault.h"

#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/AtomicFile.h"
#include "kumo/platform/host/store/Defaults.h"
#include "kumo/platform/host/Paths.h"
#include "platform/host/ChildProcess.h"
#include "platform/host/ScratchDirectory.h"
#include "support/Occurrences.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace {

using hosttest::readText;
using hosttest::ScratchDirectory;
using hosttest::writeText;
using kumo::UserDefault;

namespace fs = std::filesystem;

class UserDefaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        host::Paths::setDataDirectory(_scratch / "data");
        _storePath = _scratch / "data/Defaults.plist";
        host::Defaults::setStandardPath(_storePath);
        UserDefault::destroyInstance();
        kumo::FileUtils::destroyInstance();
        _store = UserDefault::getInstance();
        _legacyPath = UserDefault::getLegacyFilePath();
    }
    void TearDown() override {
        UserDefault::destroyInstance();
        kumo::FileUtils::destroyInstance();
        host::setAtomicWriteHookForTesting({});
        host::Paths::reset();
    }

    void writeLegacy(const std::string& entries) {
        writeText(_legacyPath, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>" + entries +
                                   "</userDefaultRoot>\n");
    }

    // Makes the data directory an unprivileged user's, with its caches folder (the legacy
    // file's) read-only for that user: a child acting as them cannot rewrite the legacy file.
    void makeCachesReadOnlyForAnUnprivilegedUser() {
        const std::string data = fs::path(_storePath).parent_path();
        const std::string caches = fs::path(_legacyPath).parent_path();
        ASSERT_TRUE(hosttest::giveToUnprivilegedUser(data, _scratch.path()));
        if (geteuid() == 0) {
            ASSERT_EQ(chown(caches.c_str(), hosttest::kUnprivilegedUser, hosttest::kUnprivilegedUser), 0);
        }
        ASSERT_EQ(chmod(caches.c_str(), 0555), 0);
    }

    // Over the legacy entries <k>5</k><other>kept</other>, in a child acting as an
    // unprivileged user for whom the caches folder is read-only, sets "k" to 6 (the entry
    // cannot leave) and runs `rest`; the child's status (10 or more: the set-up failed),
    // with what it logged in `output`.
    int afterSettingKWithItsEntryStuck(const std::function<int()>& rest, std::string* output) {
        writeLegacy("<k>5</k><other>kept</other>");
        makeCachesReadOnlyForAnUnprivilegedUser();
        if (testing::Test::HasFatalFailure()) {
            return 11;
        }
        testing::internal::CaptureStdout();
        const int status = hosttest::exitStatusInChild([&] {
            if (!hosttest::actAsUnprivilegedUser()) {
                return 10;
            }
            _store->setIntegerForKey("k", 6);
            if (readText(_legacyPath).find("<k>5</k>") == std::string::npos) {
                return 12;  // the folder did not stop the rewrite: the test proves nothing
            }
            return rest();
        });
        *output = testing::internal::GetCapturedStdout();
        return status;
    }

    // A fresh store read from the file on disk, as the next run of the program sees it.
    UserDefault* reopened() {
        UserDefault::destroyInstance();
        host::Defaults::setStandardPath(_storePath);
        return UserDefault::getInstance();
    }

    ScratchDirectory _scratch;
    std::string _storePath;
    std::string _legacyPath;
    UserDefault* _store = nullptr;
};

TEST_F(UserDefaultTest, TheLegacyFileIsLookedForInTheCachesDirectory) {
    EXPECT_EQ(_legacyPath, host::Paths::dataDirectory() + "/Caches/UserDefault.xml");
}

TEST_F(UserDefaultTest, KeysNeverSetGiveTheDefaultAndSetValuesReadBack) {
    EXPECT_EQ(_store->getIntegerForKey("n"), 0);
    EXPECT_EQ(_store->getIntegerForKey("n", 5), 5);
    EXPECT_FALSE(_store->getBoolForKey("b"));
    EXPECT_TRUE(_store->getBoolForKey("b", true));
    EXPECT_EQ(_store->getStringForKey("s"), "");
    EXPECT_EQ(_store->getStringForKey("s", "dflt"), "dflt");

    _store->setIntegerForKey("n", 7);
    _store->setBoolForKey("b", true);
    _store->setStringForKey("s", "caf\xc3\xa9");
    EXPECT_EQ(_store->getIntegerForKey("n", 5), 7);
    EXPECT_TRUE(_store->getBoolForKey("b"));
    EXPECT_EQ(_store->getStringForKey("s", "dflt"), "caf\xc3\xa9");
    // The database's text for a number.
    EXPECT_EQ(_store->getStringForKey("n"), "7");

    EXPECT_EQ(_store->getIntegerForKey(nullptr, 3), 3);
    _store->setIntegerForKey(nullptr, 9);
    EXPECT_EQ(_store->getIntegerForKey(nullptr, 3), 3);
}

TEST_F(UserDefaultTest, FlushedValuesSurviveANewInstanceAndUnflushedOnesDoNot) {
    _store->setIntegerForKey("coins", -123456);
    _store->setBoolForKey("sound", true);
    _store->setStringForKey("name", "Tama");
    ASSERT_TRUE(_store->flush());
    _store->setIntegerForKey("coins", 1);
    _store->setStringForKey("late", "lost");

    UserDefault* next = reopened();
    EXPECT_EQ(next->getIntegerForKey("coins"), -123456);
    EXPECT_TRUE(next->getBoolForKey("sound"));
    EXPECT_EQ(next->getStringForKey("name"), "Tama");
    EXPECT_EQ(next->getStringForKey("late", "absent"), "absent");
}

TEST_F(UserDefaultTest, FlushReportsAFailedWrite) {
    // The store's file cannot be created in a directory that is a file.
    writeText(_scratch / "blocker", "a file, not a directory");
    _storePath = _scratch / "blocker/Defaults.plist";
    host::Defaults::setStandardPath(_storePath);
    _store->setIntegerForKey("n", 1);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(_store->flush());
    testing::internal::GetCapturedStdout();
}

TEST_F(UserDefaultTest, LegacyEntriesMoveAsTheirTextAndReadAsTheKindAsked) {
    enum Kind { Bool, Integer, String };
    const struct {
        const char* text;
        Kind kind;
        bool asBool;
        int asInteger;
    } cases[] = {
        {"true", Bool, true, 0},   {"TRUE", Bool, true, 0},       {"false", Bool, false, 0},
        {"12abc", Integer, true, 12}, {"-7", Integer, true, -7},  {"hello world", String, false, 0},
        {"0", Integer, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeLegacy(std::string("<other>kept</other><key>") + c.text + "</key>");
        switch (c.kind) {
            case Bool:
                EXPECT_EQ(_store->getBoolForKey("key", !c.asBool), c.asBool);
                break;
            case Integer:
                EXPECT_EQ(_store->getIntegerForKey("key", 99), c.asInteger);
                break;
            case String:
                EXPECT_EQ(_store->getStringForKey("key", "dflt"), c.text);
                break;
        }
        // Gone from the legacy file, the rest left there; on disk in the database.
        const std::string legacy = readText(_legacyPath);
        EXPECT_EQ(legacy.find("<key>"), std::string::npos) << legacy;
        EXPECT_NE(legacy.find("<other>kept</other>"), std::string::npos) << legacy;
        host::Defaults onDisk(_storePath);
        EXPECT_EQ(onDisk.stringForKey("key").value_or("<none>"), c.text);

        // Any later read converts the same text.
        EXPECT_EQ(_store->getBoolForKey("key", !c.asBool), c.asBool);
        EXPECT_EQ(_store->getIntegerForKey("key", 99), c.asInteger);
        EXPECT_EQ(_store->getStringForKey("key"), c.text);
    }
}

TEST_F(UserDefaultTest, ALegacyEntryStaysWhileTheStoreCannotBeWritten) {
    writeLegacy("<key>kept</key>");
    // The store's file cannot be written in a directory that is a file.
    writeText(_scratch / "blocker", "a file, not a directory");
    _storePath = _scratch / "blocker/Defaults.plist";
    host::Defaults::setStandardPath(_storePath);
    testing::internal::CaptureStdout();
    EXPECT_EQ(_store->getStringForKey("key"), "kept");
    testing::internal::GetCapturedStdout();
    EXPECT_NE(readText(_legacyPath).find("<key>kept</key>"), std::string::npos)
        << "the only copy on disk was deleted";
    // Once the store can be written, the entry moves.
    fs::remove(_scratch / "blocker");
    EXPECT_EQ(_store->getStringForKey("key"), "kept");
    EXPECT_EQ(readText(_legacyPath).find("<key>"), std::string::npos);
    EXPECT_EQ(reopened()->getStringForKey("key"), "kept");
}

TEST_F(UserDefaultTest, SettingAKeyTheLegacyFileStillHoldsDropsTheLegacyEntryForGood) {
    writeLegacy("<name>old</name><keep>1</keep>");
    _store->setStringForKey("name", "new");
    EXPECT_EQ(readText(_legacyPath).find("<name>"), std::string::npos);
    EXPECT_EQ(_store->getStringForKey("name"), "new");
    // The new value reached the disk before the old one left the legacy file.
    EXPECT_EQ(reopened()->getStringForKey("name"), "new");
}

// Runs `body` with what it logs (a write that fails, or succeeds again) kept off the output.
template <typename Body>
void quietly(Body&& body) {
    testing::internal::CaptureStdout();
    body();
    testing::internal::GetCapturedStdout();
}

// The four setters, each over a key the legacy file holds, with how the key reads back.
struct Setter {
    const char* name;
    const char* legacyText;  // the old entry as the legacy file holds it
    const char* older;       // the old entry, read back
    const char* newer;       // the value set, read back
    void (*set)(UserDefault*, const char* key);
    // The value as text; "<absent>" when the store holds none.
    std::string (*read)(UserDefault*, const char* key);
};

const Setter kSetters[] = {
    {"setBoolForKey", "true", "true", "false", [](UserDefault* s, const char* k) { s->setBoolForKey(k, false); },
     [](UserDefault* s, const char* k) -> std::string {
         const bool value = s->getBoolForKey(k, false);
         return value != s->getBoolForKey(k, true) ? "<absent>" : value ? "true" : "false";
     }},
    {"setIntegerForKey", "5", "5", "6", [](UserDefault* s, const char* k) { s->setIntegerForKey(k, 6); },
     [](UserDefault* s, const char* k) {
         const int value = s->getIntegerForKey(k, -1);
         return value != s->getIntegerForKey(k, -2) ? "<absent>" : std::to_string(value);
     }},
    {"setInteger64ForKey", "5", "5", "1099511627776",
     [](UserDefault* s, const char* k) { s->setInteger64ForKey(k, std::int64_t{1} << 40); },
     [](UserDefault* s, const char* k) {
         const std::int64_t value = s->getInteger64ForKey(k, -1);
         return value != s->getInteger64ForKey(k, -2) ? "<absent>" : std::to_string(value);
     }},
    {"setStringForKey", "old", "old", "new", [](UserDefault* s, const char* k) { s->setStringForKey(k, "new"); },
     [](UserDefault* s, const char* k) { return s->getStringForKey(k, "<absent>"); }},
};

// A value set while the store cannot be written (as when the save is another user's)
// leaves the old entry in the legacy file, the only copy on disk: the next launch finds it.
// The session itself reads the newer value, never the entry brought back over it, and the
// entry leaves once the newer value is on disk.
TEST_F(UserDefaultTest, AValueSetThatCannotBeWrittenLeavesTheOldEntryUntilItIs) {
    for (const Setter& s : kSetters) {
        SCOPED_TRACE(s.name);
        const std::string oldEntry = std::string("<k>") + s.legacyText + "</k>";
        // The store's file cannot be written in a directory that is a file.
        const std::string blocker = _scratch / (std::string("blocker-") + s.name);
        writeText(blocker, "a file, not a directory");
        _storePath = blocker + "/Defaults.plist";
        _store = reopened();
        writeLegacy(oldEntry + "<other>kept</other>");

        quietly([&] { s.set(_store, "k"); });
        EXPECT_NE(readText(_legacyPath).find(oldEntry), std::string::npos) << "the only copy on disk was dropped";
        EXPECT_EQ(s.read(_store, "k"), s.newer);
        EXPECT_FALSE(_store->flush());
        EXPECT_EQ(s.read(_store, "k"), s.newer);
        // A new store object over the same database still answers the newer value.
        UserDefault::destroyInstance();
        _store = UserDefault::getInstance();
        EXPECT_EQ(s.read(_store, "k"), s.newer);
        EXPECT_NE(readText(_legacyPath).find(oldEntry), std::string::npos);

        // The next launch, had the program ended here, finds the old value.
        _store = reopened();
        std::string older;
        quietly([&] { older = s.read(_store, "k"); });
        EXPECT_EQ(older, s.older);
        EXPECT_NE(readText(_legacyPath).find(oldEntry), std::string::npos);

        // Once the store can be written, the newer value is saved and the entry leaves.
        s.set(_store, "k");
        EXPECT_EQ(s.read(_store, "k"), s.newer);
        fs::remove(blocker);
        bool flushed = false;
        quietly([&] { flushed = _store->flush(); });
        EXPECT_TRUE(flushed);
        const std::string legacy = readText(_legacyPath);
        EXPECT_EQ(legacy.find("<k>"), std::string::npos) << legacy;
        EXPECT_NE(legacy.find("<other>kept</other>"), std::string::npos) << legacy;
        _store = reopened();
        EXPECT_EQ(s.read(_store, "k"), s.newer);
    }
}

// Whichever write succeeds next takes out every entry still waiting: a flush, a set or a
// get that moves another entry. What the write does not cover stays.
TEST_F(UserDefaultTest, TheNextSuccessfulWriteTakesEveryWaitingEntryOut) {
    const struct {
        const char* name;
        bool (*write)(UserDefault*);  // false when it did not do as it should
        bool otherLeft;               // the entry "m" is still in the legacy file
        int otherValue;               // "m" at the next launch
    } writes[] = {
        {"flush", [](UserDefault* s) { return s->flush(); }, true, 7},
        {"a set", [](UserDefault* s) { s->setIntegerForKey("m", 8); return true; }, false, 8},
        {"a get that moves an entry", [](UserDefault* s) { return s->getIntegerForKey("m") == 7; }, false, 7},
    };
    int run = 0;
    for (const auto& w : writes) {
        SCOPED_TRACE(w.name);
        const std::string blocker = _scratch / ("blocker" + std::to_string(++run));
        writeText(blocker, "a file, not a directory");
        _storePath = blocker + "/Defaults.plist";
        _store = reopened();
        writeLegacy("<k>5</k><j>true</j><m>7</m><other>kept</other>");

        quietly([&] {
            _store->setIntegerForKey("k", 6);
            _store->setBoolForKey("j", false);
        });
        std::string legacy = readText(_legacyPath);
        ASSERT_NE(legacy.find("<k>5</k>"), std::string::npos) << legacy;
        ASSERT_NE(legacy.find("<j>true</j>"), std::string::npos) << legacy;

        fs::remove(blocker);
        bool wrote = false;
        quietly([&] { wrote = w.write(_store); });
        EXPECT_TRUE(wrote);
        legacy = readText(_legacyPath);
        EXPECT_EQ(legacy.find("<k>"), std::string::npos) << legacy;
        EXPECT_EQ(legacy.find("<j>"), std::string::npos) << legacy;
        EXPECT_EQ(legacy.find("<m>7</m>") != std::string::npos, w.otherLeft) << legacy;
        EXPECT_NE(legacy.find("<other>kept</other>"), std::string::npos) << legacy;
        _store = reopened();
        EXPECT_EQ(_store->getIntegerForKey("k"), 6);
        EXPECT_FALSE(_store->getBoolForKey("j", true));
        EXPECT_EQ(_store->getIntegerForKey("m"), w.otherValue);
    }
}

// The newer value is on disk but its old entry cannot leave the legacy file (its folder is
// read-only): the entry keeps waiting, never read back over the newer value, and leaves at
// the next successful write once it can. Run as an unprivileged user, for whom the folder's
// mode holds.
TEST_F(UserDefaultTest, AnEntryThatCannotLeaveTheLegacyFileWaitsWithoutComingBack) {
    const std::string caches = fs::path(_legacyPath).parent_path();
    std::string output;
    const int status = afterSettingKWithItsEntryStuck([&] {
        if (host::Defaults(_storePath).integerForKey("k") != 6) {
            return 1;
        }
        if (_store->getIntegerForKey("k") != 6 || host::Defaults(_storePath).integerForKey("k") != 6) {
            return 3;
        }
        // Set again while the entry waits, as the game sets a count many times a second:
        // the value waits for the next flush, with no write of its own.
        for (int value = 7; value <= 9; ++value) {
            _store->setIntegerForKey("k", value);
        }
        if (_store->getIntegerForKey("k") != 9 || host::Defaults(_storePath).integerForKey("k") != 6) {
            return 4;
        }
        // Each flush writes the save and tries the old-format file again, which stays
        // unwritable: the failure is logged once.
        for (int i = 0; i < 3; ++i) {
            if (!_store->flush()) {
                return 8;
            }
        }
        if (chmod(caches.c_str(), 0755) != 0) {
            return 5;
        }
        if (!_store->flush()) {
            return 6;
        }
        return readText(_legacyPath).find("<k>") == std::string::npos ? 0 : 7;
    }, &output);
    ASSERT_EQ(status, 0) << output;
    // One line for the lasting failure, however often it was tried; one when it is over.
    auto count = [&output](std::string_view line) { return kumo::test::occurrences(output, line); };
    EXPECT_EQ(count("kumo: can not write xml file"), 1u) << output;
    EXPECT_EQ(count("kumo: xml file written again: " + _legacyPath), 1u) << output;
    EXPECT_NE(readText(_legacyPath).find("<other>kept</other>"), std::string::npos);
    EXPECT_EQ(reopened()->getIntegerForKey("k"), 9);
}

// An entry that could not leave the legacy file when its newer value was saved is still
// there at the next launch, beside that value: it never moves over it, and leaves once it
// can. Run as an unprivileged user, for whom the read-only folder's mode holds.
TEST_F(UserDefaultTest, AnEntryLeftBehindByAFailedRemovalNeverComesBackAtTheNextLaunch) {
    const std::string caches = fs::path(_legacyPath).parent_path();
    std::string output;
    const int status = afterSettingKWithItsEntryStuck([&] {
        // The next launches, the folder still read-only, read the value saved, and save it.
        for (int launch = 0; launch < 2; ++launch) {
            _store = reopened();
            if (_store->getIntegerForKey("k") != 6 || !_store->flush() ||
                host::Defaults(_storePath).integerForKey("k") != 6) {
                return 2 + launch;
            }
        }
        // Once the folder can be written, the entry leaves at the next access.
        if (chmod(caches.c_str(), 0755) != 0) {
            return 5;
        }
        _store = reopened();
        if (_store->getIntegerForKey("k") != 6) {
            return 6;
        }
        return readText(_legacyPath).find("<k>") == std::string::npos ? 0 : 7;
    }, &output);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(readText(_legacyPath).find("<other>kept</other>"), std::string::npos);
    EXPECT_EQ(reopened()->getIntegerForKey("k"), 6);
}

// A legacy file holding one key twice: the first entry is the key's value, and once the key
// leaves, no later entry of the same name comes back in its place.
TEST_F(UserDefaultTest, AKeyTheLegacyFileHoldsTwiceLeavesWhole) {
    writeLegacy("<k>5</k><other>kept</other><k>7</k>");
    _store->setIntegerForKey("k", 6);
    EXPECT_EQ(_store->getIntegerForKey("k"), 6);
    const std::string legacy = readText(_legacyPath);
    EXPECT_EQ(legacy.find("<k>"), std::string::npos) << legacy;
    EXPECT_NE(legacy.find("<other>kept</other>"), std::string::npos) << legacy;
    EXPECT_EQ(reopened()->getIntegerForKey("k"), 6);

    writeLegacy("<m>5</m><m>7</m>");
    EXPECT_EQ(_store->getIntegerForKey("m"), 5);
    EXPECT_EQ(_store->getIntegerForKey("m"), 5);
    EXPECT_EQ(reopened()->getIntegerForKey("m"), 5);
}

TEST_F(UserDefaultTest, TheEmptiedLegacyFileIsDeletedAtTheNextAccess) {
    writeLegacy("<only>5</only>");
    EXPECT_EQ(_store->getIntegerForKey("only"), 5);
    EXPECT_TRUE(fs::exists(_legacyPath));
    EXPECT_EQ(_store->getIntegerForKey("other", 4), 4);
    EXPECT_FALSE(fs::exists(_legacyPath));
    EXPECT_EQ(_store->getIntegerForKey("only"), 5);
}

TEST_F(UserDefaultTest, ALegacyEntryWithoutValueIsDroppedAndTheDatabaseAnswers) {
    _store->setIntegerForKey("n", 3);
    writeLegacy("<n/><m>1</m>");
    EXPECT_EQ(_store->getIntegerForKey("n"), 3);
    EXPECT_EQ(readText(_legacyPath).find("<n"), std::string::npos);
}

TEST_F(UserDefaultTest, AnUnusableLegacyFileIsLoggedLeftInPlaceAndIgnored) {
    const struct {
        const char* contents;
        const char* message;
    } cases[] = {
        {"", "can not read xml file"},
        {"just text, no element", "read root node error"},
        {"<root><a>1</a>", "read root node error"},
    };
    _store->setIntegerForKey("a", 8);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        writeText(_legacyPath, c.contents);
        testing::internal::CaptureStdout();
        EXPECT_EQ(_store->getIntegerForKey("a"), 8);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find(std::string("kumo: ") + c.message), std::string::npos) << output;
        EXPECT_EQ(readText(_legacyPath), c.contents);
    }
}

// The legacy file is read once for as long as it stays as it is: a damaged one is reported
// once, not at every access, and a large one costs no more per access than a small one.
TEST_F(UserDefaultTest, TheLegacyFileIsReadOnceWhileItStaysAsItIs) {
    _store->setIntegerForKey("a", 8);
    writeText(_legacyPath, "<root><a>1</a>");
    testing::internal::CaptureStdout();
    for (int i = 0; i < 500; ++i) {
        EXPECT_EQ(_store->getIntegerForKey("a"), 8);
    }
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(kumo::test::occurrences(output, "read root node error"), 1u) << output.substr(0, 1000);

    // Mended (another file in its place), it is read again and its entries move.
    std::string entries;
    for (int i = 0; i < 20000; ++i) {
        entries += "<other" + std::to_string(i) + ">" + std::to_string(i) + "</other" + std::to_string(i) + ">";
    }
    const std::string mended = _legacyPath + ".new";
    writeText(mended, "<root>" + entries + "<b>41</b><b>42</b></root>");
    fs::rename(mended, _legacyPath);
    testing::internal::CaptureStdout();
    // The first element of the name is the key's value; the key leaves with all of them.
    const int first = _store->getIntegerForKey("b");
    const std::string afterFirst = readText(_legacyPath);
    const int second = _store->getIntegerForKey("b");
    int missing = 0;
    for (int i = 0; i < 500; ++i) {
        missing += _store->getIntegerForKey("missing", -1) == -1 ? 1 : 0;
    }
    output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(output.find("kumo: "), std::string::npos) << output.substr(0, 1000);
    EXPECT_EQ(first, 41);
    EXPECT_EQ(afterFirst.find("<b>"), std::string::npos);
    EXPECT_EQ(second, 41);
    EXPECT_EQ(missing, 500);
    const std::string legacy = readText(_legacyPath);
    EXPECT_EQ(legacy.find("<b>"), std::string::npos);
    EXPECT_NE(legacy.find("<other19999>19999</other19999>"), std::string::npos);
    EXPECT_EQ(reopened()->getIntegerForKey("other7"), 7);
}

// A legacy file rewritten in place, keeping its inode, its size and its modification time
// (as a restore or a sync tool may leave it), is another file all the same: read again.
TEST_F(UserDefaultTest, ALegacyFileRewrittenInPlaceWithItsSizeAndTimeIsReadAgain) {
    writeLegacy("<c>1</c>");
    EXPECT_EQ(_store->getIntegerForKey("a", -1), -1);
    struct stat before {};
    ASSERT_EQ(stat(_legacyPath.c_str(), &before), 0);
    const std::string rewritten = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot><a>1</a></userDefaultRoot>\n";
    ASSERT_EQ(rewritten.size(), static_cast<size_t>(before.st_size));
    const int fd = open(_legacyPath.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, rewritten.data(), rewritten.size(), 0), static_cast<ssize_t>(rewritten.size()));
    close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, _legacyPath.c_str(), times, 0), 0);
    // Only the change time tells the two apart; it moves in the kernel's ticks of a few
    // milliseconds, so wait until it has.
    struct stat after {};
    for (;;) {
        ASSERT_EQ(stat(_legacyPath.c_str(), &after), 0);
        if (after.st_ctim.tv_sec != before.st_ctim.tv_sec || after.st_ctim.tv_nsec != before.st_ctim.tv_nsec) {
            break;
        }
        usleep(1000);
        ASSERT_EQ(utimensat(AT_FDCWD, _legacyPath.c_str(), times, 0), 0);
    }
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(_store->getIntegerForKey("a", -1), 1);
}

// A named pipe or a directory where the legacy file belongs stalls nothing.
TEST_F(UserDefaultTest, ALegacyFileThatIsNoFileIsIgnoredWithoutWaiting) {
    _store->setIntegerForKey("a", 8);
    fs::create_directories(fs::path(_legacyPath).parent_path());
    ASSERT_EQ(mkfifo(_legacyPath.c_str(), 0600), 0);
    testing::internal::CaptureStdout();
    const int status = hosttest::exitStatusInChild([&] { return _store->getIntegerForKey("a") == 8 ? 0 : 1; });
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("kumo: can not read xml file"), std::string::npos) << output;
}

// What an interrupted rewrite of the legacy file left beside it goes at the first access.
TEST_F(UserDefaultTest, LeftoversOfAnInterruptedLegacyRewriteAreCleared) {
    writeLegacy("<a>5</a><b>6</b>");
    writeText(_legacyPath + ".tmp.Q1w2E3", "<userDefaultRoot><a>5</a>");
    EXPECT_EQ(_store->getIntegerForKey("b"), 6);
    EXPECT_FALSE(fs::exists(_legacyPath + ".tmp.Q1w2E3"));
    EXPECT_NE(readText(_legacyPath).find("<a>5</a>"), std::string::npos);
}

// A store flushed by a child that dies at one step of the write: the file on disk is
// whole, and it is the old state before the rename and the new one after it.
TEST_F(UserDefaultTest, ACrashInTheMiddleOfAFlushLeavesTheOldOrTheNewStateNeverAMix) {
    const struct {
        host::AtomicWriteStage stage;
        bool expectNew;
    } cases[] = {
        {host::AtomicWriteStage::TemporaryCreated, false}, {host::AtomicWriteStage::HalfWritten, false},
        {host::AtomicWriteStage::Written, false},          {host::AtomicWriteStage::Synced, false},
        {host::AtomicWriteStage::Renamed, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.stage));
        UserDefault* store = reopened();
        for (int i = 0; i < 200; ++i) {
            store->setIntegerForKey(("key" + std::to_string(i)).c_str(), i);
        }
        store->setStringForKey("phase", "old");
        ASSERT_TRUE(store->flush());
        const host::PlistValue::Dictionary oldState = host::Defaults(_storePath).dictionaryRepresentation();

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0; i < 200; ++i) {
                store->setIntegerForKey(("key" + std::to_string(i)).c_str(), -i - 1);
            }
            store->setStringForKey("phase", "new");
            const host::AtomicWriteStage stage = c.stage;
            host::setAtomicWriteHookForTesting([stage](host::AtomicWriteStage reached) {
                if (reached == stage) {
                    raise(SIGKILL);
                }
            });
            store->flush();
            _exit(3);  // the hook did not fire
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

        host::Defaults onDisk(_storePath);
        EXPECT_EQ(onDisk.lastError(), "");
        const auto state = onDisk.dictionaryRepresentation();
        if (c.expectNew) {
            EXPECT_EQ(onDisk.stringForKey("phase").value_or(""), "new");
            EXPECT_EQ(onDisk.integerForKey("key199"), -200);
            EXPECT_EQ(state.size(), oldState.size());
        } else {
            EXPECT_EQ(state, oldState);
        }
        EXPECT_EQ(reopened()->getStringForKey("phase"), c.expectNew ? "new" : "old");
    }
}

}  // namespace
