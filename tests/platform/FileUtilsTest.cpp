/*
 * Checks how file names become full paths and what reading them gives, with a scratch directory as
 * the resource root. A relative name is first renamed by the lookup dictionary, then tried under
 * the search paths and resolution orders in turn; the first hit is cached under the name that was
 * asked for. Missing and refused names come back unchanged, and reading them gives nothing. The
 * fixture sets the host paths before it makes the file object. The zip tests write their own
 * archives with minizip, alter some on disk, and read them back through the same object.
 */
#include "kumo/platform/FileUtils.h"

#include "kumo/platform/host/Paths.h"
#include "kumo/platform/ios/FileUtilsApple.h"
#include "platform/host/ChildProcess.h"
#include "platform/host/ScratchDirectory.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using hosttest::ScratchDirectory;
using hosttest::writeText;

namespace fs = std::filesystem;

// The platform's file access with its cache in view.
class InspectableFileUtils : public kumo::FileUtilsApple {
public:
    // The tests construct this object directly instead of through getInstance, so init has to be
    // called here.
    InspectableFileUtils() { init(); }
    const std::unordered_map<std::string, std::string>& cache() const { return _fullPathCache; }
};

// The default content is one byte, not none, because an empty file reads back as null data, just
// like a missing one.
void makeFile(const std::string& path, const std::string& bytes = "x") {
    fs::create_directories(fs::path(path).parent_path());
    writeText(path, bytes);
}

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        _resources = _scratch.path() + "/Resources";
        fs::create_directories(_resources);
        host::Paths::setResourceRoot(_resources);
        host::Paths::setDataDirectory(_scratch / "data");
        _files = std::make_unique<InspectableFileUtils>();
    }
    // The file objects go before the paths they were set up with are reset. Destroying the
    // singleton also drops any settings a test left in it.
    void TearDown() override {
        _files.reset();
        kumo::FileUtils::destroyInstance();
        host::Paths::reset();
    }

    // Joins without tidying the name, so ./b.png stays spelled as given; the tests compare paths
    // as exact strings.
    std::string resource(const std::string& name) const { return _resources + "/" + name; }

    ScratchDirectory _scratch;
    std::string _resources;
    std::unique_ptr<InspectableFileUtils> _files;
};

TEST_F(FileUtilsTest, TheSingletonIsThePlatformsFileAccessWithOneEmptySearchPathAndOrder) {
    kumo::FileUtils* files = kumo::FileUtils::getInstance();
    ASSERT_NE(files, nullptr);
    EXPECT_NE(dynamic_cast<kumo::FileUtilsApple*>(files), nullptr);
    EXPECT_EQ(files, kumo::FileUtils::getInstance());
    EXPECT_EQ(files->getSearchPaths(), std::vector<std::string>{""});
    EXPECT_EQ(files->getSearchResolutionsOrder(), std::vector<std::string>{""});
}

TEST_F(FileUtilsTest, EmptyAndAbsoluteNamesAreNotSearched) {
    EXPECT_EQ(_files->fullPathForFilename(""), "");
    // An absolute name is its own answer whether or not the file exists, so a returned path is no
    // proof of a file; isFileExist tells the two apart.
    EXPECT_EQ(_files->fullPathForFilename("/abs/x.png"), "/abs/x.png");
    const std::string existing = resource("x.png");
    makeFile(existing);
    EXPECT_EQ(_files->fullPathForFilename(existing), existing);
    EXPECT_TRUE(_files->cache().empty());
    EXPECT_TRUE(_files->isFileExist(existing));
    EXPECT_FALSE(_files->isFileExist("/abs/x.png"));
    EXPECT_FALSE(_files->isFileExist(""));
}

TEST_F(FileUtilsTest, ARelativeNameResolvesInTheResourcesAndIsCachedUnderTheRequestedName) {
    makeFile(resource("fonts/a.ttf"));
    makeFile(resource("b.png"));
    EXPECT_EQ(_files->fullPathForFilename("fonts/a.ttf"), resource("fonts/a.ttf"));
    EXPECT_EQ(_files->fullPathForFilename("b.png"), resource("b.png"));
    // Two names of one file are two entries.
    EXPECT_EQ(_files->fullPathForFilename("./b.png"), resource("./b.png"));
    EXPECT_EQ(_files->cache().size(), 3u);
    EXPECT_EQ(_files->cache().at("fonts/a.ttf"), resource("fonts/a.ttf"));
}

TEST_F(FileUtilsTest, AFoundNameIsAnsweredFromTheCacheUntilPurged) {
    makeFile(resource("gone.png"));
    ASSERT_EQ(_files->fullPathForFilename("gone.png"), resource("gone.png"));
    fs::remove(resource("gone.png"));
    EXPECT_EQ(_files->fullPathForFilename("gone.png"), resource("gone.png"));
    // The cached entry also answers isFileExist, so after deleting a file under a cached name
    // callers must purge to see that it is gone.
    EXPECT_TRUE(_files->isFileExist("gone.png"));
    _files->purgeCachedEntries();
    EXPECT_EQ(_files->fullPathForFilename("gone.png"), "gone.png");
    EXPECT_FALSE(_files->isFileExist("gone.png"));
}

TEST_F(FileUtilsTest, ReplacingASearchListEmptiesTheCacheButAddingAnOrderDoesNot) {
    makeFile(resource("a.png"));
    _files->fullPathForFilename("a.png");
    // The a.png entry was found before hd was in the list, and it stays. Replacing a list or the
    // dictionary empties the cache, so a lookup refills it before the next setter is tried.
    _files->addSearchResolutionsOrder("hd", true);
    EXPECT_EQ(_files->cache().size(), 1u);
    _files->setSearchResolutionsOrder({"hd"});
    EXPECT_TRUE(_files->cache().empty());
    _files->fullPathForFilename("a.png");
    _files->setSearchPaths({""});
    EXPECT_TRUE(_files->cache().empty());
    _files->fullPathForFilename("a.png");
    _files->setFilenameLookupDictionary({});
    EXPECT_TRUE(_files->cache().empty());
}

TEST_F(FileUtilsTest, AMissingNameComesBackUnchangedUncachedAndIsNeverOpenedFromTheWorkingDirectory) {
    // The working directory holds a file of that name; it is no resource.
    const std::string elsewhere = _scratch / "cwd";
    makeFile(elsewhere + "/stray.txt", "not a resource");
    const fs::path previous = fs::current_path();
    // The working directory belongs to the whole process. The answers are gathered first and
    // checked after it is restored, so a failing check cannot leave it changed.
    fs::current_path(elsewhere);
    const std::string answer = _files->fullPathForFilename("stray.txt");
    const bool exists = _files->isFileExist("stray.txt");
    const kumo::Data data = _files->getDataFromFile("stray.txt");
    const std::string text = _files->getStringFromFile("stray.txt");
    ssize_t size = 99;
    unsigned char* bytes = _files->getFileData("stray.txt", "rb", &size);
    const kumo::ValueMap map = _files->getValueMapFromFile("stray.txt");
    fs::current_path(previous);

    EXPECT_EQ(answer, "stray.txt");
    EXPECT_TRUE(_files->cache().empty());
    EXPECT_FALSE(exists);
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(text, "");
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_TRUE(map.empty());
}

TEST_F(FileUtilsTest, NamesThatLeaveTheirRootAreRefusedWithALogLine) {
    makeFile(_scratch / "secret.txt", "secret");
    makeFile(_scratch / "outside/file.txt", "outside");
    // Each target exists, so an empty text is a refusal and not a miss. From Resources,
    // ../secret.txt climbs to the scratch directory, a/../../secret.txt goes down one and up two
    // to the same place, and the third case climbs out of a search path instead of the resource
    // root.
    const struct {
        const char* name;
        std::vector<std::string> searchPaths;
    } cases[] = {
        {"../secret.txt", {""}},
        {"a/../../secret.txt", {""}},
        {"../secret.txt", {_scratch / "outside"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _files->setSearchPaths(c.searchPaths);
        // Refusals are logged on stdout. The capture spans the three calls and must be ended by
        // GetCapturedStdout before the next round starts another.
        testing::internal::CaptureStdout();
        const std::string answer = _files->fullPathForFilename(c.name);
        const bool exists = _files->isFileExist(c.name);
        const std::string text = _files->getStringFromFile(c.name);
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_EQ(answer, c.name);
        EXPECT_FALSE(exists);
        EXPECT_EQ(text, "");
        EXPECT_TRUE(_files->cache().empty());
        EXPECT_NE(output.find("refused resource"), std::string::npos) << output;
    }
}

TEST_F(FileUtilsTest, ARenameToAnAbsolutePathIsRefused) {
    const std::string target = _scratch / "secret.txt";
    makeFile(target, "secret");
    // The requested name is relative and only its replacement is absolute, so the check must fall
    // on the name after renaming. The target exists, so a plain miss would not explain the empty
    // text.
    _files->setFilenameLookupDictionary({{"a.txt", kumo::Value(target)}});
    testing::internal::CaptureStdout();
    EXPECT_EQ(_files->fullPathForFilename("a.txt"), "a.txt");
    EXPECT_EQ(_files->getStringFromFile("a.txt"), "");
    EXPECT_NE(testing::internal::GetCapturedStdout().find("refused resource"), std::string::npos);
}

TEST_F(FileUtilsTest, SettingTheSearchListsNormalisesTheirEntries) {
    // A non-empty entry gets a trailing slash if it lacks one, and an empty entry is added at the
    // end when the list has none: x becomes x/ followed by the empty entry. An empty entry already
    // given keeps its place, as in the third case.
    const struct {
        std::vector<std::string> given;
        std::vector<std::string> paths;
        std::vector<std::string> orders;
    } cases[] = {
        {{"x"}, {"x/", ""}, {"x/", ""}},
        {{""}, {""}, {""}},
        {{"a/", "", "b"}, {"a/", "", "b/"}, {"a/", "", "b/"}},
        {{"/abs"}, {"/abs/", ""}, {"/abs/", ""}},
        {{}, {""}, {""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.given));
        _files->setSearchPaths(c.given);
        EXPECT_EQ(_files->getSearchPaths(), c.paths);
        _files->setSearchResolutionsOrder(c.given);
        EXPECT_EQ(_files->getSearchResolutionsOrder(), c.orders);
    }
    // Setting hd gives hd/ and the empty entry. The flag true puts ipad/ in front, while the plain
    // call puts low/ after the empty entry, without a second slash.
    _files->setSearchResolutionsOrder({"hd"});
    _files->addSearchResolutionsOrder("ipad", true);
    _files->addSearchResolutionsOrder("low/");
    EXPECT_EQ(_files->getSearchResolutionsOrder(), (std::vector<std::string>{"ipad/", "hd/", "", "low/"}));
}

TEST_F(FileUtilsTest, EverySearchPathIsTriedWithEveryOrderInTurn) {
    const std::string outside = _scratch / "outside";
    for (const char* name : {"img.png", "hd/img.png", "extra/hd/img.png", "extra/img.png", "sub/hd/img.png",
                             "sub/img.png", "only-root.png"}) {
        makeFile(resource(name));
    }
    makeFile(outside + "/img.png");
    // The setters add an empty entry to both lists where none is given. For only-root.png with
    // extra and hd the tries are extra/hd/, extra/, hd/ and then the resource root itself, where
    // the file is.
    const struct {
        std::vector<std::string> searchPaths;
        std::vector<std::string> orders;
        const char* name;
        std::string expected;
    } cases[] = {
        {{""}, {""}, "img.png", resource("img.png")},
        {{""}, {"hd"}, "img.png", resource("hd/img.png")},
        {{""}, {"", "hd"}, "img.png", resource("img.png")},
        {{""}, {"missing", "hd"}, "img.png", resource("hd/img.png")},
        // The search path is the outer loop: its orders all go before the next path.
        {{"extra"}, {"hd"}, "img.png", resource("extra/hd/img.png")},
        {{"extra", ""}, {"missing"}, "img.png", resource("extra/img.png")},
        {{"extra"}, {"hd"}, "only-root.png", resource("only-root.png")},
        // The name's own directory comes before the resolution order.
        {{""}, {"hd"}, "sub/img.png", resource("sub/hd/img.png")},
        {{outside}, {"hd"}, "img.png", outside + "/img.png"},
        {{outside}, {""}, "only-root.png", resource("only-root.png")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.searchPaths) + " " + testing::PrintToString(c.orders) + " " + c.name);
        _files->setSearchPaths(c.searchPaths);
        _files->setSearchResolutionsOrder(c.orders);
        EXPECT_EQ(_files->fullPathForFilename(c.name), c.expected);
        EXPECT_TRUE(_files->isFileExist(c.name));
    }
}

TEST_F(FileUtilsTest, TheLookupDictionaryRenamesWhatIsSearchedButNotTheCacheKey) {
    makeFile(resource("b.png"));
    makeFile(resource("a.png"));
    _files->setFilenameLookupDictionary({{"a.png", kumo::Value("b.png")}});
    EXPECT_EQ(_files->fullPathForFilename("a.png"), resource("b.png"));
    EXPECT_EQ(_files->cache().at("a.png"), resource("b.png"));
    EXPECT_EQ(_files->cache().count("b.png"), 0u);
    // The directory of the second argument is joined with the renamed first one, and the file need
    // not exist: nothing is made at /dir/b.png. Without a slash in the second argument there is no
    // directory to add.
    EXPECT_EQ(_files->fullPathFromRelativeFile("a.png", "/dir/sheet.plist"), "/dir/b.png");
    EXPECT_EQ(_files->fullPathFromRelativeFile("c.png", "sheet.plist"), "c.png");
}

TEST_F(FileUtilsTest, ALookupDictionaryFileIsTakenOnlyAtVersionOne) {
    makeFile(resource("b.png"));
    const auto table = [](int version) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>metadata</key><dict><key>version</key><integer>" +
               std::to_string(version) +
               "</integer></dict>"
               "<key>filenames</key><dict><key>a.png</key><string>b.png</string></dict>"
               "</dict></plist>\n";
    };
    makeFile(resource("v2.plist"), table(2));
    makeFile(resource("v1.plist"), table(1));
    // Version 2 is loaded first, while no dictionary is set, so an unchanged a.png shows it was
    // ignored. No a.png file exists, so only the rename can lead to b.png.
    _files->loadFilenameLookupDictionaryFromFile("v2.plist");
    EXPECT_EQ(_files->fullPathForFilename("a.png"), "a.png");
    _files->loadFilenameLookupDictionaryFromFile("v1.plist");
    EXPECT_EQ(_files->fullPathForFilename("a.png"), resource("b.png"));
}

TEST_F(FileUtilsTest, WholeFileReadsGiveTheBytesAndTextUpToTheFirstNul) {
    // The length is given because a plain literal would end at the NUL, after two characters.
    makeFile(resource("nul.bin"), std::string("ab\0cd", 5));
    makeFile(resource("empty.bin"), "");

    const kumo::Data data = _files->getDataFromFile("nul.bin");
    ASSERT_EQ(data.getSize(), 5);
    EXPECT_EQ(std::memcmp(data.getBytes(), "ab\0cd", 5), 0);
    EXPECT_EQ(_files->getStringFromFile("nul.bin"), "ab");

    // An empty file and a missing one give the same null data, so callers needing the difference
    // must ask isFileExist.
    EXPECT_TRUE(_files->getDataFromFile("empty.bin").isNull());
    EXPECT_EQ(_files->getStringFromFile("empty.bin"), "");
    EXPECT_TRUE(_files->getDataFromFile("").isNull());

    ssize_t size = -1;
    unsigned char* bytes = _files->getFileData("nul.bin", "rb", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(std::memcmp(bytes, "ab\0cd", 5), 0);
    // The buffer is the caller's and is released with free, not delete.
    std::free(bytes);

    bytes = _files->getFileData("missing.bin", "rb", &size);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilsTest, WhatHasNoLengthToTakeReadsAsNothing) {
    // A directory seeks to an absurd end; a pipe cannot seek at all.
    fs::create_directories(resource("adir"));
    // Nor is a pipe waited on: no writer ever comes to this one (in a child, so that a
    // read that waits fails the test instead of hanging it).
    const std::string fifo = _scratch / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The child reports by its exit status: 0 only if all three reads gave nothing and size became
    // 0. Expectations made inside the child would not reach this process's results.
    const int status = hosttest::exitStatusInChild([&] {
        ssize_t size = -1;
        return _files->getDataFromFile(fifo).isNull() && _files->getStringFromFile(fifo).empty() &&
                       _files->getFileData(fifo, "rb", &size) == nullptr && size == 0
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);

    // A directory exists but has no bytes to read, so isFileExist does not promise that a read
    // succeeds.
    EXPECT_TRUE(_files->isFileExist("adir"));
    EXPECT_TRUE(_files->getDataFromFile("adir").isNull());
    EXPECT_EQ(_files->getStringFromFile("adir"), "");
    ssize_t size = -1;
    EXPECT_EQ(_files->getFileData("adir", "rb", &size), nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(FileUtilsTest, ThePopupNotifyFlagIsProcessWide) {
    EXPECT_TRUE(_files->isPopupNotify());
    kumo::FileUtils::getInstance()->setPopupNotify(false);
    EXPECT_FALSE(_files->isPopupNotify());
    _files->setPopupNotify(true);
    EXPECT_TRUE(kumo::FileUtils::getInstance()->isPopupNotify());
}

// --- zip archives -------------------------------------------------------------------------

struct ZipMember {
    std::string name;
    std::string bytes;
    bool stored;
};

// An ASSERT that fails here ends only this helper; the calling test is marked failed but goes on.
// Members must be opened, written and closed one at a time, because a zip being written has one
// current member.
void writeZip(const std::string& path, const std::vector<ZipMember>& members) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const ZipMember& member : members) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip(zip, member.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                      member.stored ? 0 : Z_DEFLATED, member.stored ? 0 : Z_DEFAULT_COMPRESSION),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, member.bytes.data(), static_cast<unsigned>(member.bytes.size())), ZIP_OK);
        ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Zip numbers are little-endian, so the bytes are taken from the highest down: 50 4b 05 06 reads
// as 0x06054b50. The cast to unsigned char keeps a byte above 0x7f from being sign-extended over
// the others.
uint32_t read32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
    }
    return v;
}

void write32(std::string* bytes, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) {
        (*bytes)[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
    }
}

// Rewrites the size the only member of an archive claims, in its local and central headers.
void claimUncompressedSize(const std::string& path, uint32_t size) {
    std::string bytes = hosttest::readText(path);
    const size_t end = bytes.size() - 22;  // no archive comment
    ASSERT_EQ(read32(bytes, end), 0x06054b50u);
    // The end record holds the central directory's offset at byte 16. The claimed size sits at
    // byte 24 of the central header and byte 22 of the local one, which starts the file because
    // there is one member. The compressed size and checksum are left as they were.
    const size_t central = read32(bytes, end + 16);
    ASSERT_EQ(read32(bytes, central), 0x02014b50u);
    write32(&bytes, central + 24, size);
    ASSERT_EQ(read32(bytes, 0), 0x04034b50u);
    write32(&bytes, 22, size);
    writeText(path, bytes);
}

TEST_F(FileUtilsTest, AZipMemberIsReadByItsExactName) {
    const std::string archive = resource("pack.zip");
    const std::string big(100000, 'k');
    writeZip(archive, {{"a.txt", "hello zip", false}, {"dir/Big.bin", big, false}, {"s.txt", "stored", true}});

    // expected is measured with strlen and big.c_str() is borrowed, so contents must hold no NUL
    // and big must outlive the table. Names that differ only in case find nothing.
    const struct {
        const char* name;
        const char* expected;  // null: no member
    } cases[] = {
        {"a.txt", "hello zip"}, {"s.txt", "stored"}, {"dir/Big.bin", big.c_str()},
        {"A.TXT", nullptr},     {"dir/big.bin", nullptr}, {"none", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ssize_t size = -1;
        // A resource name of the archive resolves like any other.
        unsigned char* bytes = _files->getFileDataFromZip("pack.zip", c.name, &size);
        if (c.expected == nullptr) {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(size, 0);
            continue;
        }
        ASSERT_NE(bytes, nullptr);
        ASSERT_EQ(size, static_cast<ssize_t>(std::strlen(c.expected)));
        EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)), c.expected);
        std::free(bytes);
    }
}

TEST_F(FileUtilsTest, AMissingOrDamagedZipGivesNothing) {
    ssize_t size = -1;
    EXPECT_EQ(_files->getFileDataFromZip("", "a.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(_files->getFileDataFromZip("missing.zip", "a.txt", &size), nullptr);
    makeFile(resource("junk.zip"), "this is no archive at all, but long enough to look at");
    EXPECT_EQ(_files->getFileDataFromZip("junk.zip", "a.txt", &size), nullptr);

    // Headers that promise more than the stream holds.
    const std::string shortStored = resource("short.zip");
    writeZip(shortStored, {{"a.txt", "12345", true}});
    // The member holds 5 bytes but now claims 50, so reading stops short of the promised size.
    claimUncompressedSize(shortStored, 50);
    size = -1;
    EXPECT_EQ(_files->getFileDataFromZip(shortStored, "a.txt", &size), nullptr);
    EXPECT_EQ(size, 0);

    // A size beyond the cap is refused before any memory is taken.
    const std::string huge = resource("huge.zip");
    writeZip(huge, {{"a.txt", std::string(1000, 'z'), false}});
    // 0xFFFFFFF0 is 16 bytes short of 4 GiB. The log line is checked as well, because null alone
    // could also come from the read failing later.
    claimUncompressedSize(huge, 0xFFFFFFF0u);
    testing::internal::CaptureStdout();
    EXPECT_EQ(_files->getFileDataFromZip(huge, "a.txt", &size), nullptr);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("refused zip member"), std::string::npos);

    // Damaged compressed bytes fail their check instead of coming back as content.
    const std::string damaged = resource("damaged.zip");
    writeZip(damaged, {{"a.txt", std::string(5000, 'q') + "tail", false}});
    std::string bytes = hosttest::readText(damaged);
    // 30 bytes of fixed local header, 5 of the name a.txt and 4 more give byte 39, the fifth of
    // the compressed data; no extra field lies between. The XOR changes four bits whatever the
    // byte was, and the headers stay intact, so the damage can only show while unpacking.
    bytes[30 + 5 + 4] ^= 0x55;  // inside the deflate stream, after the local header and name
    writeText(damaged, bytes);
    EXPECT_EQ(_files->getFileDataFromZip(damaged, "a.txt", &size), nullptr);
    EXPECT_EQ(size, 0);
}

}  // namespace
