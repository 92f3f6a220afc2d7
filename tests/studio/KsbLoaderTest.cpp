/*
 * Tests a loader for a binary tree format on files made in memory, either written from JSON text
 * or put together byte by byte. Good files are read back node by node, both stored and compressed.
 * Bad ones are good files with chosen bytes changed, and must be refused with a logged reason and
 * no root node. Nodes refer to their names, values and children by offsets and indexes, so most
 * node calls need the loader that read them. A loader keeps the first body it reads, so a test
 * needs a new loader for another file.
 */
#include "kumo/studio/KsbLoader.h"

#include "studio/support/KsbWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>

namespace {

using studio::KsbLoader;
using studio::KsbNode;
using studio::test::KsbHeader;
using studio::test::readU32;
using studio::test::writeKsbFromJson;
using studio::test::writeU32;

// Has a member of each kind the reader tells apart, plus the text "null", which reads back as an
// empty value. The changed files below count on the first member being a plain value, and the tree
// test on there being eight members.
const char* const kTree = R"({"name": "root", "flag": true, "off": false, "none": "null", "count": 12,
  "list": ["a", 7, true], "child": {"x": 1.5}, "items": [{"k": "v"}, []]})";

// Returns the first match in child order, or null when there is none. Callers use the result
// without a check, so they must ask for a name that exists.
const KsbNode* childNamed(const KsbLoader& loader, const KsbNode* node, const char* name) {
    for (int i = 0; i < node->getChildNum(); ++i) {
        const KsbNode* child = node->getChild(&loader, i);
        if (std::strcmp(child->getName(&loader), name) == 0) {
            return child;
        }
    }
    return nullptr;
}

// The writer's bytes read by hand against the format: header fields, a descriptor, an
// attribute and the root node with its first child.
TEST(KsbWriterTest, LaysOutTheHeaderDescriptorsNodesAndStrings) {
    const auto file = writeKsbFromJson(R"({"a": "x", "n": [1]})");
    const uint32_t attributes = readU32(file, KsbHeader::kAttributeArea);
    const uint32_t nodes = readU32(file, KsbHeader::kNodeArea);
    const uint32_t strings = readU32(file, KsbHeader::kStringArea);
    // Area offsets count from the end of the header, so the body size leaves the header out. This
    // stops the test on a mismatch, because the reads below index the bytes directly.
    ASSERT_EQ(readU32(file, KsbHeader::kBodySize), file.size() - KsbHeader::kSize);
    // Zero marks a body stored as it is; otherwise this field holds the length of the compressed
    // stream.
    EXPECT_EQ(readU32(file, KsbHeader::kCompressedSize), 0u);
    const size_t body = KsbHeader::kSize;
    // Text offsets count from the start of the string area, and a text runs up to its zero byte.
    auto text = [&](uint32_t offset) { return std::string(reinterpret_cast<const char*>(&file[body + strings + offset])); };
    // Descriptor 0 (the root object): class name, then its attribute list.
    EXPECT_EQ(text(readU32(file, body + 4)), "object");
    // The descriptor gives the offset of its first attribute within the attribute area. Attributes
    // take 8 bytes: a type letter, then the name's offset at byte 4. The second one's name offset
    // is therefore at 8 + 4 = 12.
    const size_t attribute = body + attributes + readU32(file, body + 8);
    EXPECT_EQ(file[attribute], 'S');
    EXPECT_EQ(text(readU32(file, attribute + 4)), "a");
    EXPECT_EQ(file[attribute + 8], 'R');
    EXPECT_EQ(text(readU32(file, attribute + 12)), "n");
    // Root node: descriptor 0, no attribute, two children right after it.
    const size_t root = body + nodes;
    // Indexes are 16-bit with the low byte first, and 0xFFFF stands for none.
    EXPECT_EQ(file[root] | (file[root + 1] << 8), 0);
    EXPECT_EQ(file[root + 2] | (file[root + 3] << 8), 0xFFFF);
    EXPECT_EQ(file[root + 4], 2);
    // Child offsets count from the start of the node area. The root takes the first 16 bytes, so
    // its children begin at 16.
    EXPECT_EQ(readU32(file, root + 12), 16u);
    // First child: attribute 0 of descriptor 0, value "x".
    EXPECT_EQ(file[root + 16] | (file[root + 17] << 8), 0);
    EXPECT_EQ(file[root + 18] | (file[root + 19] << 8), 0);
    EXPECT_EQ(text(readU32(file, root + 16 + 8)), "x");
    // The array's element: no descriptor, attribute 0, its type code (number) in the count byte.
    const size_t element = root + 48;
    // Nodes are 16 bytes each: the root at 0, "a" at 16 and "n" at 32, which puts the only element
    // of "n" at 48.
    EXPECT_EQ(file[element] | (file[element + 1] << 8), 0xFFFF);
    EXPECT_EQ(file[element + 4], rapidjson::kNumberType);
    EXPECT_EQ(text(readU32(file, element + 8)), "1");
}

// The parameter selects a compressed body. The expectations are the same for both, so compression
// must not show in the tree.
class KsbTreeTest : public ::testing::TestWithParam<bool> {};

TEST_P(KsbTreeTest, ReadsTypesNamesValuesAndChildren) {
    const auto file = writeKsbFromJson(kTree, GetParam());
    KsbLoader loader;
    // Must stop the test on failure, since a refused file leaves the root null and the next lines
    // use it.
    ASSERT_TRUE(loader.readBinaryBuffer(file.data(), file.size()));
    const KsbNode* root = loader.getRootNode();
    EXPECT_EQ(root->getType(&loader), rapidjson::kObjectType);
    EXPECT_EQ(root->getChildNum(), 8);
    EXPECT_STREQ(childNamed(loader, root, "name")->getValue(&loader), "root");
    EXPECT_EQ(childNamed(loader, root, "name")->getType(&loader), rapidjson::kStringType);
    EXPECT_EQ(childNamed(loader, root, "flag")->getType(&loader), rapidjson::kTrueType);
    EXPECT_EQ(childNamed(loader, root, "off")->getType(&loader), rapidjson::kFalseType);
    EXPECT_STREQ(childNamed(loader, root, "none")->getValue(&loader), "");
    EXPECT_EQ(childNamed(loader, root, "count")->getType(&loader), rapidjson::kNumberType);
    EXPECT_STREQ(childNamed(loader, root, "count")->getValue(&loader), "12");

    const KsbNode* list = childNamed(loader, root, "list");
    ASSERT_EQ(list->getType(&loader), rapidjson::kArrayType);
    ASSERT_EQ(list->getChildNum(), 3);
    const KsbNode* element = list->getChild(&loader, 1);
    EXPECT_EQ(element->getType(&loader), rapidjson::kNumberType);
    EXPECT_STREQ(element->getValue(&loader), "7");
    // A plain element's count byte holds its type: it has no children.
    EXPECT_EQ(element->getChildNum(), 0);
    EXPECT_EQ(element->getChildArray(&loader), nullptr);
    EXPECT_EQ(list->getChild(&loader, 2)->getType(&loader), rapidjson::kTrueType);
    // The valid indexes of three children are 0 to 2; one past the end and a negative index both
    // give null instead of a neighbouring node.
    EXPECT_EQ(list->getChild(&loader, 3), nullptr);
    EXPECT_EQ(list->getChild(&loader, -1), nullptr);

    const KsbNode* child = childNamed(loader, root, "child");
    EXPECT_EQ(child->getType(&loader), rapidjson::kObjectType);
    EXPECT_STREQ(childNamed(loader, child, "x")->getValue(&loader), "1.5");
    const KsbNode* items = childNamed(loader, root, "items");
    EXPECT_EQ(items->getChild(&loader, 0)->getType(&loader), rapidjson::kObjectType);
    // An object in an array has no member name, so what comes back is "object", the class name the
    // writer gives its descriptors.
    EXPECT_STREQ(items->getChild(&loader, 0)->getName(&loader), "object");
    EXPECT_EQ(items->getChild(&loader, 1)->getType(&loader), rapidjson::kArrayType);
}

INSTANTIATE_TEST_SUITE_P(StoredAndCompressed, KsbTreeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Compressed" : "Stored");
                         });

TEST(KsbLoaderTest, BooleanTextsDecideFalseAndTrue) {
    auto file = writeKsbFromJson(R"({"b": true})");
    KsbLoader loader;
    // Rewrite the value text "1" as "0": the attribute's letter says true, the text decides.
    const size_t strings = KsbHeader::kSize + readU32(file, KsbHeader::kStringArea);
    // Works on the stored body, where texts can be changed in place. Starting at the string area
    // keeps offsets and counts out of reach, and looking for '1' before a zero byte finds the end
    // of a text.
    for (size_t i = strings; i + 1 < file.size(); ++i) {
        if (file[i] == '1' && file[i + 1] == 0) {
            file[i] = '0';
        }
    }
    ASSERT_TRUE(loader.readBinaryBuffer(file.data(), file.size()));
    EXPECT_EQ(loader.getRootNode()->getChild(&loader, 0)->getType(&loader), rapidjson::kFalseType);
}

// The second read reports success but changes nothing: the root still has the one child of the
// first file, not the two of the second.
TEST(KsbLoaderTest, ASecondReadKeepsTheFirstBody) {
    const auto first = writeKsbFromJson(R"({"a": "1"})");
    const auto second = writeKsbFromJson(R"({"b": "2", "c": "3"})");
    KsbLoader loader;
    ASSERT_TRUE(loader.readBinaryBuffer(first.data(), first.size()));
    EXPECT_TRUE(loader.readBinaryBuffer(second.data(), second.size()));
    EXPECT_EQ(loader.getRootNode()->getChildNum(), 1);
}

// Nodes built by hand: `levels` pairs of arrays, both of a pair pointing at the next pair,
// so that a walk that follows every edge visits 2^levels nodes; `padding` zero bytes after
// them leave room for many more nodes than are there.
std::vector<unsigned char> sharedSubtrees(int levels, size_t padding = 0) {
    std::vector<unsigned char> body;
    auto node = [&](int count, uint32_t children) {
        // One node: no descriptor, no attribute, the count byte, a value offset of 0, then the
        // children's offset. Only the low two bytes of that offset are filled in, so the nodes
        // must stay below 65536 bytes.
        const unsigned char bytes[16] = {0xFF, 0xFF, 0xFF, 0xFF, static_cast<unsigned char>(count), 0, 0, 0, 0, 0, 0, 0,
                                         static_cast<unsigned char>(children & 0xFF),
                                         static_cast<unsigned char>((children >> 8) & 0xFF), 0, 0};
        body.insert(body.end(), bytes, bytes + 16);
    };
    node(2, 16);
    for (int level = 0; level < levels; ++level) {
        const bool last = level == levels - 1;
        // The root takes 16 bytes and each pair 32, so pair 0 is at 16 and the pair after it at 16
        // + 32 * 1 = 48. The last pair has no children, which ends the chain.
        const uint32_t next = static_cast<uint32_t>(16 + 32 * (level + 1));
        node(last ? 0 : 2, last ? 0 : next);
        node(last ? 0 : 2, last ? 0 : next);
    }
    // The padding goes before the string area starts, so it counts as room for nodes.
    body.resize(body.size() + padding, 0);
    const auto strings = static_cast<uint32_t>(body.size());
    // A single zero byte is the whole string area, so the value offset 0 in the nodes names an
    // empty text.
    body.push_back(0);
    // Fields left at zero have a meaning here: the nodes start at the front of the body, and the
    // body is not compressed.
    std::vector<unsigned char> file(KsbHeader::kSize, 0);
    writeU32(file, KsbHeader::kBodySize, static_cast<uint32_t>(body.size()));
    writeU32(file, KsbHeader::kStringArea, strings);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

// The root object adds a level of its own: nestedArrays(2) is {"a": [[]]}, three levels deep.
std::string nestedArrays(int depth) { return "{\"a\": " + std::string(depth, '[') + std::string(depth, ']') + "}"; }

struct BadFileRow {
    const char* name;
    // Builds the file when the test runs, not when the table is set up.
    std::function<std::vector<unsigned char>()> make;
    const char* logged;
};

std::vector<unsigned char> tree(bool compress = false) { return writeKsbFromJson(kTree, compress); }

// Position of the root in the whole file. It holds for stored bodies only, since the nodes of a
// compressed one are inside the stream.
size_t rootAt(const std::vector<unsigned char>& file) { return KsbHeader::kSize + readU32(file, KsbHeader::kNodeArea); }

class KsbBadInputTest : public ::testing::TestWithParam<BadFileRow> {};

TEST_P(KsbBadInputTest, FailsWithALogLine) {
    const auto file = GetParam().make();
    KsbLoader loader;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(loader.readBinaryBuffer(file.data(), file.size()));
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find(GetParam().logged), std::string::npos) << output;
    // A refused file must not leave a partly checked tree for callers to reach.
    EXPECT_EQ(loader.getRootNode(), nullptr);
}

// From the root's position, byte 12 is its children's offset, 16 + 8 the first child's value
// offset and 18 that child's attribute index. Writing 0 as the children's offset makes the root
// its own first child, hence the cycle. Bad indexes use 0x7FFF because 0xFFFF would mean none.
// Offsets such as 0xFFFFFFF0 would wrap to small ones if added up in 32 bits. In the padded case,
// 7 nodes are visited 1 + 2 + 4 + 8 = 15 times, while 4096 bytes add room for 256 more, so
// comparing visits with room would not catch the sharing.
INSTANTIATE_TEST_SUITE_P(
    Rows, KsbBadInputTest,
    ::testing::Values(
        BadFileRow{"TruncatedHeader", [] { auto f = tree(); f.resize(87); return f; }, "shorter than its"},
        BadFileRow{"NoBytes", [] { return std::vector<unsigned char>(); }, "shorter than its"},
        BadFileRow{"NodeAreaPastTheEnd", [] { auto f = tree(); writeU32(f, KsbHeader::kNodeArea, 1u << 30); return f; }, "outside"},
        BadFileRow{"StringAreaPastTheEnd", [] { auto f = tree(); writeU32(f, KsbHeader::kStringArea, 0xFFFFFFF0u); return f; }, "outside"},
        BadFileRow{"AttributeAreaPastTheEnd", [] { auto f = tree(); writeU32(f, KsbHeader::kAttributeArea, 0xFFFFFFFFu); return f; }, "outside"},
        BadFileRow{"ValueOffsetPastTheEnd", [] { auto f = tree(); writeU32(f, rootAt(f) + 16 + 8, 0xFFFFFFF0u); return f; }, "value text"},
        BadFileRow{"TextWithoutEnd", [] { auto f = tree(); f.back() = 'x'; return f; }, "bad"},
        BadFileRow{"ChildrenPastTheEnd", [] { auto f = tree(); writeU32(f, rootAt(f) + 12, 0x7FFFFFF0u); return f; }, "outside the body"},
        BadFileRow{"ACycle", [] { auto f = tree(); writeU32(f, rootAt(f) + 12, 0); return f; }, "cycle"},
        BadFileRow{"DescriptorPastTheEnd", [] { auto f = tree(); f[rootAt(f)] = 0xFF; f[rootAt(f) + 1] = 0x7F; return f; }, "class descriptor"},
        BadFileRow{"AttributePastTheEnd", [] { auto f = tree(); f[rootAt(f) + 18] = 0xFF; f[rootAt(f) + 19] = 0x7F; return f; }, "attribute"},
        BadFileRow{"UnknownAttributeLetter", [] { auto f = tree(); f[KsbHeader::kSize + readU32(f, KsbHeader::kAttributeArea)] = 'Z'; return f; }, "attribute type"},
        BadFileRow{"DeepNest", [] { return writeKsbFromJson(nestedArrays(KsbLoader::kMaxDepth)); }, "nests deeper"},
        BadFileRow{"SharedSubtrees", [] { return sharedSubtrees(40); }, "twice"},
        // Room enough for every visit: shared children are refused all the same.
        BadFileRow{"SharedChildrenInAPaddedBody", [] { return sharedSubtrees(3, 4096); }, "twice"},
        BadFileRow{"CompressedSizePastTheEnd", [] { auto f = tree(true); writeU32(f, KsbHeader::kCompressedSize, 1u << 20); return f; }, "runs past"},
        BadFileRow{"CompressedSizeOneBytePastTheEnd", [] {
            auto f = tree(true);
            // The stream ends where the file ends, so its true length plus one is the smallest
            // size that runs past.
            writeU32(f, KsbHeader::kCompressedSize, static_cast<uint32_t>(f.size() - KsbHeader::kSize + 1));
            return f; }, "runs past"},
        BadFileRow{"HugeStatedSize", [] { auto f = tree(true); writeU32(f, KsbHeader::kBodySize, 0xFFFFFFF0u); return f; }, "refused"},
        BadFileRow{"StatedSizeOverTheRatio", [] {
            auto f = tree(true);
            // One byte more than 1000 times the compressed size is refused from the header fields.
            // The rows below are off by a single byte, so there it is inflating that shows the
            // stated size to be wrong.
            writeU32(f, KsbHeader::kBodySize, readU32(f, KsbHeader::kCompressedSize) * 1000 + 1);
            return f; }, "refused"},
        BadFileRow{"StatedSizeTooLarge", [] { auto f = tree(true); writeU32(f, KsbHeader::kBodySize, readU32(f, KsbHeader::kBodySize) + 1); return f; }, "does not inflate"},
        BadFileRow{"StatedSizeTooSmall", [] { auto f = tree(true); writeU32(f, KsbHeader::kBodySize, readU32(f, KsbHeader::kBodySize) - 1); return f; }, "does not inflate"},
        BadFileRow{"CorruptStream", [] { auto f = tree(true); for (size_t i = KsbHeader::kSize + 2; i < f.size(); ++i) f[i] ^= 0x5A; return f; }, "does not inflate"}),
    [](const ::testing::TestParamInfo<BadFileRow>& info) { return std::string(info.param.name); });

TEST(KsbLoaderTest, ACompressedBodyFillingTheRestOfTheFileLoads) {
    const auto file = tree(true);
    // Confirms that the stream reaches the last byte, which makes this the accepted neighbour of
    // the row that is one byte too long.
    ASSERT_EQ(readU32(file, KsbHeader::kCompressedSize), file.size() - KsbHeader::kSize);
    KsbLoader loader;
    EXPECT_TRUE(loader.readBinaryBuffer(file.data(), file.size()));
}

// Uses one array fewer than the DeepNest row, so the two together pin the limit from both sides.
TEST(KsbLoaderTest, NestingUpToTheLimitLoads) {
    // The root object and its member array count as two levels.
    const auto file = writeKsbFromJson(nestedArrays(KsbLoader::kMaxDepth - 1));
    KsbLoader loader;
    EXPECT_TRUE(loader.readBinaryBuffer(file.data(), file.size()));
}

// Walks everything a reader could reach.
size_t walk(const KsbLoader& loader, const KsbNode* node) {
    // Measuring the texts reads them up to their zero byte, so a name or value without an end
    // inside the body would lead the walk outside it.
    size_t sum = std::strlen(node->getName(&loader)) + std::strlen(node->getValue(&loader)) + node->getType(&loader);
    for (int i = 0; i < node->getChildNum(); ++i) {
        // The recursion ends because the loader refuses cycles and too deep nests. It also relies
        // on a child existing for each index below the count.
        sum += walk(loader, node->getChild(&loader, i));
    }
    return sum;
}

// Damaged copies of a good file either fail to open or open into a tree that can be
// walked whole: never a read outside the bytes.
TEST(KsbLoaderTest, DamagedFilesNeverReadOutsideTheirBytes) {
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(1234);
    for (const bool compress : {false, true}) {
        const auto good = tree(compress);
        for (int round = 0; round < 3000; ++round) {
            auto file = good;
            const int flips = 1 + static_cast<int>(random() % 4);
            for (int i = 0; i < flips; ++i) {
                // The new byte can equal the old one, so some rounds may leave the file intact; it
                // then simply loads.
                file[random() % file.size()] = static_cast<unsigned char>(random());
            }
            // One round in seven also cuts the file to a random shorter length, which can be zero.
            if (round % 7 == 0) {
                file.resize(random() % file.size());
            }
            KsbLoader loader;
            // Keeps the log lines of thousands of refused files out of the test output. The
            // capture has to be ended in each round, since a second one cannot start while it is
            // open.
            testing::internal::CaptureStdout();
            // Either result is accepted, so nothing is expected of it. A stray read would show as
            // a crash or in a memory checker's report.
            if (loader.readBinaryBuffer(file.data(), file.size())) {
                walk(loader, loader.getRootNode());
            }
            testing::internal::GetCapturedStdout();
        }
    }
}

}  // namespace
