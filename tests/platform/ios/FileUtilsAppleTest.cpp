/*
 * Runs kumo::FileUtils against a scratch directory to pin how property lists turn into Value
 * containers and back, and how file names are resolved. The fixture points host::Paths at scratch
 * folders and makes a new FileUtils instance for each test. The tests then put files under the
 * resource root or write through writeToFile, read them back, and compare both contents and value
 * types. Failed reads are expected to give empty containers, and failed writes to return false.
 */
#include "kumo/platform/ios/FileUtilsApple.h"

#include "kumo/platform/host/Paths.h"
#include "platform/host/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using hosttest::ScratchDirectory;
using hosttest::writeText;
using kumo::Value;
using kumo::ValueMap;
using kumo::ValueVector;

namespace fs = std::filesystem;

// Both FileUtils and host::Paths hold process-wide state, so each test sets them up and puts them
// back; otherwise a test would see the folders of the one before it.
class FileUtilsAppleTest : public ::testing::Test {
protected:
    void SetUp() override {
        _resources = _scratch / "Resources";
        fs::create_directories(_resources);
        // Both folders are set before the instance is made, so that nothing it takes from
        // host::Paths at creation can come from an earlier setting.
        host::Paths::setResourceRoot(_resources);
        host::Paths::setDataDirectory(_scratch / "data");
        // Drops an instance that may be left from before, so getInstance below has to make a new
        // one.
        kumo::FileUtils::destroyInstance();
        _files = kumo::FileUtils::getInstance();
    }
    void TearDown() override {
        // _files points at this instance without owning it and must not be used after this call.
        kumo::FileUtils::destroyInstance();
        host::Paths::reset();
    }

    // The name may include folders, as in "conf/kinds.plist"; the missing ones are made first. The
    // body is the root element alone, since the XML header and the plist tags are added here.
    std::string plistFile(const std::string& name, const std::string& body) {
        const std::string path = _resources + "/" + name;
        fs::create_directories(fs::path(path).parent_path());
        writeText(path,
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                  "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                  "<plist version=\"1.0\">\n" +
                      body + "\n</plist>\n");
        return path;
    }

    ScratchDirectory _scratch;
    std::string _resources;
    kumo::FileUtils* _files = nullptr;
};

TEST_F(FileUtilsAppleTest, ThePlistKindsBecomeTheseValues) {
    // The date and the data have no matching Value and are expected to vanish. That holds inside
    // the array too: its three elements come back as two, so "x" moves from index 2 to index 1.
    plistFile("conf/kinds.plist",
              "<dict>"
              "<key>text</key><string>caf\xc3\xa9</string>"
              "<key>yes</key><true/>"
              "<key>no</key><false/>"
              "<key>int</key><integer>-42</integer>"
              "<key>wide</key><integer>4294967297</integer>"
              "<key>real</key><real>2.5</real>"
              "<key>when</key><date>2020-01-02T03:04:05Z</date>"
              "<key>blob</key><data>AAEC</data>"
              "<key>list</key><array><integer>1</integer><date>2020-01-02T03:04:05Z</date><string>x</string></array>"
              "<key>map</key><dict><key>inner</key><true/></dict>"
              "</dict>");
    const ValueMap map = _files->getValueMapFromFile("conf/kinds.plist");

    // There is no "when" and no "blob" here, so the comparison of whole maps also proves that they
    // were dropped. 4294967297 is 2^32 + 1, whose low 32 bits are 1.
    const ValueMap expected{
        {"text", Value("caf\xc3\xa9")},
        {"yes", Value(1)},
        {"no", Value(0)},
        {"int", Value(-42)},
        {"wide", Value(1)},  // the int value keeps the low 32 bits
        {"real", Value(2.5)},
        {"list", Value(ValueVector{Value(1), Value("x")})},
        {"map", Value(ValueMap{{"inner", Value(1)}})},
    };
    EXPECT_EQ(Value(map), Value(expected)) << Value(map).getDescription();
    // The types are checked on their own, so the result does not depend on how == treats an
    // integer beside a boolean or a double.
    EXPECT_EQ(map.at("yes").getType(), Value::Type::INTEGER);
    EXPECT_EQ(map.at("real").getType(), Value::Type::DOUBLE);
}

TEST_F(FileUtilsAppleTest, EveryValueKindRoundTripsAsThePlistCanHoldIt) {
    // Floats come back as doubles and booleans as integers 1 and 0. 1.25 and 2.5 are exact in
    // binary, so widening them from float changes nothing. The lowest int is written as
    // -2147483647 - 1 because 2147483648 does not fit an int. Nulls, bytes and maps with int keys
    // are left out, also when nested: the vector of four returns with three elements, and the map
    // loses "b".
    const struct {
        const char* name;
        Value written;
        Value readBack;  // NONE: left out
    } cases[] = {
        {"float", Value(1.25f), Value(1.25)},
        {"double", Value(0.1), Value(0.1)},
        {"true", Value(true), Value(1)},
        {"false", Value(false), Value(0)},
        {"integer", Value(-2147483647 - 1), Value(-2147483647 - 1)},
        {"string", Value("a <b> & \"c\""), Value("a <b> & \"c\"")},
        {"empty string", Value(""), Value("")},
        {"vector", Value(ValueVector{Value(1), Value(2.5f), Value(ValueVector{Value("deep")}), Value()}),
         Value(ValueVector{Value(1), Value(2.5), Value(ValueVector{Value("deep")})})},
        {"map", Value(ValueMap{{"k", Value(false)}, {"b", Value(static_cast<unsigned char>(3))}}),
         Value(ValueMap{{"k", Value(0)}})},
        {"none", Value(), Value()},
        {"byte", Value(static_cast<unsigned char>(7)), Value()},
        {"int key map", Value(kumo::ValueMapIntKey{{1, Value(1)}}), Value()},
    };
    // All the kinds go into a single file, so the kinds that cannot be held must neither fail the
    // write nor disturb their neighbours.
    ValueMap written;
    for (const auto& c : cases) {
        written.emplace(c.name, c.written);
    }
    const std::string path = _files->getWritablePath() + "round.plist";
    ASSERT_TRUE(_files->writeToFile(written, path));

    const ValueMap read = _files->getValueMapFromFile(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = read.find(c.name);
        // A null readBack means the key itself must be missing, not present with a null value.
        if (c.readBack.isNull()) {
            EXPECT_EQ(found, read.end());
            continue;
        }
        ASSERT_NE(found, read.end());
        EXPECT_EQ(found->second, c.readBack) << found->second.getDescription();
        EXPECT_EQ(found->second.getType(), c.readBack.getType());
    }
}

// A root element of the other kind is not an error to the caller: the reader just returns an empty
// container.
TEST_F(FileUtilsAppleTest, ArraysAndDictionariesAreReadOnlyByTheirOwnReader) {
    plistFile("array.plist", "<array><string>a</string><real>0.5</real></array>");
    plistFile("dict.plist", "<dict><key>a</key><string>b</string></dict>");

    EXPECT_EQ(Value(_files->getValueVectorFromFile("array.plist")), Value(ValueVector{Value("a"), Value(0.5)}));
    EXPECT_TRUE(_files->getValueMapFromFile("array.plist").empty());
    EXPECT_TRUE(_files->getValueVectorFromFile("dict.plist").empty());
    EXPECT_EQ(_files->getValueMapFromFile("dict.plist").size(), 1u);
}

TEST_F(FileUtilsAppleTest, UnreadablePlistsGiveEmptyContainers) {
    // The length 11 is the eight characters of "bplist00" plus three bytes.
    writeText(_resources + "/binary.plist", std::string("bplist00\xd1\x01\x02", 11));
    writeText(_resources + "/broken.plist", "<plist><dict><key>a</key>");
    writeText(_resources + "/empty.plist", "");
    // "missing.plist" is never written, so a file that is absent must look the same as one that
    // cannot be parsed.
    for (const char* name : {"binary.plist", "broken.plist", "empty.plist", "missing.plist"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(_files->getValueMapFromFile(name).empty());
        EXPECT_TRUE(_files->getValueVectorFromFile(name).empty());
    }
}

TEST_F(FileUtilsAppleTest, WriteToFileReportsAFailedWriteAndKeepsTheOldFile) {
    ValueMap dict{{"a", Value(1)}};
    // The capture spans both failing writes, and the search is met if either of them printed the
    // message.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(_files->writeToFile(dict, _scratch / "no/such/dir/x.plist"));
    EXPECT_FALSE(_files->writeToFile(dict, ""));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("can not write"), std::string::npos);
    // A failed write must not leave behind the parent folders it lacked.
    EXPECT_FALSE(fs::exists(_scratch / "no"));

    const std::string path = _scratch / "kept.plist";
    ASSERT_TRUE(_files->writeToFile(dict, path));
    // A directory where the file should go: the write fails, nothing is replaced.
    ValueMap other{{"b", Value(2)}};
    fs::create_directories(path + ".d");
    EXPECT_FALSE(_files->writeToFile(other, path + ".d"));
    EXPECT_EQ(_files->getValueMapFromFile(path), dict);
}

TEST_F(FileUtilsAppleTest, TheWritablePathIsTheDocumentsDirectory) {
    const std::string writable = _files->getWritablePath();
    // The closing slash is part of the contract: callers append a bare file name, as the
    // round-trip test does with "round.plist".
    EXPECT_EQ(writable, host::Paths::dataDirectory() + "/Documents/");
    // The folder must already exist when the path is handed out, since writeToFile does not make
    // missing parents.
    EXPECT_TRUE(fs::is_directory(writable));
}

TEST_F(FileUtilsAppleTest, RelativePathsAreBundleResourcesAndAbsoluteOnesFiles) {
    writeText(_resources + "/top.png", "t");
    fs::create_directories(_resources + "/sub");
    writeText(_resources + "/sub/in.png", "i");
    EXPECT_TRUE(_files->isFileExist("top.png"));
    EXPECT_TRUE(_files->isFileExist("sub/in.png"));
    // A bare name is looked up at the resource root only; subfolders are not searched for it.
    EXPECT_FALSE(_files->isFileExist("in.png"));
    EXPECT_TRUE(_files->isFileExist(_resources + "/sub/in.png"));
    EXPECT_FALSE(_files->isFileExist(_resources + "/sub/none.png"));
    EXPECT_EQ(_files->fullPathForFilename("sub/in.png"), _resources + "/sub/in.png");
    EXPECT_EQ(_files->getStringFromFile("sub/in.png"), "i");
}

}  // namespace
