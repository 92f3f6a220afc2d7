#pragma once
// A small writer of binary studio trees for the tests: the JSON value given becomes the
// same tree in the binary form (objects with class descriptors, their members as
// attributes, arrays of plain values as typed elements, every value a text).

#include <rapidjson/document.h>

#include <cstdint>
#include <string>
#include <vector>

namespace studio::test {

/// Offsets of the header fields of a binary tree file.
struct KsbHeader {
    static constexpr size_t kBodySize = 64;
    static constexpr size_t kCompressedSize = 68;
    static constexpr size_t kAttributeArea = 76;
    static constexpr size_t kNodeArea = 80;
    static constexpr size_t kStringArea = 84;
    static constexpr size_t kSize = 88;
};

/// The tree of `root` as a binary file; its body deflated with zlib when `compress`. No
/// bytes when a node would hold more than 255 children.
std::vector<unsigned char> writeKsb(const rapidjson::Value& root, bool compress = false);
/// The same from JSON text; no bytes when the text does not parse.
std::vector<unsigned char> writeKsbFromJson(const std::string& json, bool compress = false);

uint32_t readU32(const std::vector<unsigned char>& bytes, size_t at);
void writeU32(std::vector<unsigned char>& bytes, size_t at, uint32_t value);

}  // namespace studio::test
