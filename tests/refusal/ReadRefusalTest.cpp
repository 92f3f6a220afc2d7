// Memory refused to the readers themselves, not to expat's own allocator (which has a
// budget and a refusal of its own): the growth of a long text as it is read. The read fails
// for want of memory, not for anything the file holds, and the store leaves such a file as
// one it cannot open: where it is, untouched, nothing written over it.

#include "refusal/RefusedMemory.h"

#include "kumo/platform/host/Defaults.h"
#include "kumo/platform/host/Plist.h"
#include "platform/host/PlistValuePrinter.h"
#include "platform/host/ScratchDirectory.h"
#include "support/BinaryPlistWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

using host::Defaults;
using host::Plist;
using host::PlistValue;
using kumo::test::RefusedMemory;

// Larger than any allocation a read makes before the text grows to it, but the file's own.
constexpr size_t kLarge = 64u << 10;
const std::string kLongText(1u << 20, 't');

struct LongTextFile {
    const char* name;
    std::string bytes;
};

void PrintTo(const LongTextFile& file, std::ostream* out) { *out << file.name; }

std::string xmlWithALongText() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
           "\t<key>class01_count</key>\n\t<integer>10</integer>\n\t<key>name</key>\n\t<string>" +
           kLongText + "</string>\n</dict>\n</plist>\n";
}

std::string binaryWithALongText() {
    kumo::test::BinaryPlistWriter w;
    return w.finish(w.dictionary({{w.ascii("class01_count"), w.integer(10)}, {w.ascii("name"), w.ascii(kLongText)}}));
}

const PlistValue::Dictionary kRead{{"class01_count", PlistValue(10)}, {"name", PlistValue(kLongText)}};

class ReadRefusalTest : public testing::TestWithParam<LongTextFile> {};

TEST_P(ReadRefusalTest, AReadRefusedMemoryIsNoDamagedFile) {
    const std::string& bytes = GetParam().bytes;
    PlistValue value("untouched");
    Plist::Salvage salvage;
    std::string error;
    bool read = true;
    {
        // Every large allocation: the only one is the text's as it grows.
        const RefusedMemory refused(0, kLarge);
        read = Plist::parse(bytes, &value, &error, &salvage);
        EXPECT_GT(refused.refused(), 0u);
    }
    EXPECT_FALSE(read);
    EXPECT_TRUE(salvage.outOfMemory) << error;
    EXPECT_NE(error.find("no memory to read it"), std::string::npos) << error;
    EXPECT_EQ(value, PlistValue("untouched"));

    hosttest::ScratchDirectory dir;
    const std::string path = dir / "Defaults.plist";
    hosttest::writeText(path, bytes);
    {
        std::unique_ptr<Defaults> defaults;
        {
            // The file's bytes, read whole first, are let through: the text's growth is not.
            const RefusedMemory refused(1, kLarge);
            defaults = std::make_unique<Defaults>(path);
            EXPECT_GT(refused.refused(), 0u);
        }
        EXPECT_TRUE(defaults->cannotOpenFile());
        EXPECT_NE(defaults->lastError().find("no memory to read it"), std::string::npos) << defaults->lastError();
        defaults->setBool("did_finish_launching", true);
        EXPECT_FALSE(defaults->synchronize());
    }
    EXPECT_TRUE(hosttest::readText(path) == bytes) << "the file is not as it was";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "something beside it";
    // With memory, the next launch reads it whole.
    EXPECT_EQ(Defaults(path).dictionaryRepresentation(), kRead);
}

INSTANTIATE_TEST_SUITE_P(Files, ReadRefusalTest,
                         testing::Values(LongTextFile{"Xml", xmlWithALongText()},
                                         LongTextFile{"Binary", binaryWithALongText()}),
                         [](const testing::TestParamInfo<LongTextFile>& info) { return std::string(info.param.name); });

}  // namespace
