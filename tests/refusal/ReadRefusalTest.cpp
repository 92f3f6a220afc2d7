// Memory refused to the readers themselves, not to expat's own allocator (which has a
// budget and a refusal of its own): the growth of a long text as it is read. The read fails
// for want of memory, not for anything the file holds, and the store leaves such a file as
// one it cannot open: where it is, untouched, nothing written over it.

#include "refusal/RefusedMemory.h"

#include "kumo/platform/host/store/Defaults.h"
#include "kumo/platform/host/store/Plist.h"
#include "platform/host/store/PlistValuePrinter.h"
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

// Every allocation of a salvaging read refused in turn, of either form, the XML one with a
// spot to skip and an entry to leave out: the read fails for want of memory and leaves the
// value as it was, or reads what a read with memory reads; it never ends the program.
TEST(ReadRefusalSweepTest, EveryAllocationOfAReadRefusedInTurn) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
        "\t<key>class01_count</key>\n\t<integer>10</integer>\nx\n\t<key>bad</key>\n\t<integer>ten</integer>\n"
        "\t<key>list</key>\n\t<array><string>a &amp; b</string><real>1.5</real><data>QUJD</data></array>\n"
        "\t<key>when</key>\n\t<date>2024-05-10T11:30:15Z</date>\n\t<key>deep</key>\n\t<dict><key>yes</key><true/>"
        "</dict>\n</dict>\n</plist>\n";
    kumo::test::BinaryPlistWriter w;
    const std::string binary = w.finish(w.dictionary(
        {{w.ascii("class01_count"), w.integer(10)},
         {w.ascii("list"), w.array({w.ascii("a & b"), w.boolean(true)})},
         {w.ascii("deep"), w.dictionary({{w.ascii("yes"), w.boolean(true)}})}}));
    for (const std::string* bytes : {&xml, &binary}) {
        SCOPED_TRACE(bytes == &xml ? "XML" : "binary");
        PlistValue whole;
        Plist::Salvage wholeSalvage;
        ASSERT_TRUE(Plist::parse(*bytes, &whole, nullptr, &wholeSalvage));
        for (uint64_t from = 0;; ++from) {
            PlistValue value("untouched");
            Plist::Salvage salvage;
            std::string error;
            bool read = false;
            uint64_t refusedCount = 0;
            {
                const RefusedMemory refused(from);
                read = Plist::parse(*bytes, &value, &error, &salvage);
                refusedCount = refused.refused();
            }
            if (refusedCount == 0) {
                ASSERT_TRUE(read) << error;
                EXPECT_EQ(value, whole);
                break;
            }
            if (read) {
                EXPECT_EQ(value, whole) << "allocation " << from;
                EXPECT_EQ(salvage.droppedCount, wholeSalvage.droppedCount) << "allocation " << from;
            } else {
                EXPECT_TRUE(salvage.outOfMemory) << "allocation " << from << ": " << error;
                EXPECT_EQ(value, PlistValue("untouched")) << "allocation " << from;
            }
        }
    }
}

}  // namespace
