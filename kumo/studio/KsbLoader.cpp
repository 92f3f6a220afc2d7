/*
 * Turns the raw bytes of a binary studio tree into a body that nodes can be read from in place.
 * `readBinaryBuffer` picks the stored or inflated body, reads the three area offsets, finds where
 * texts stop being terminated and then has `checkTree` walk every node reachable from the root. A
 * failure after the body is set goes through `clear`, so the lookups answer null again. Those
 * lookups share `_body`, `_bodySize` and the area offsets, and the checking pass uses them too,
 * which is why these fields are filled in before the walk starts.
 */
#include "kumo/studio/KsbLoader.h"

#include "kumo/foundation/Log.h"

#include <zlib.h>

#include <cstring>

namespace studio {

namespace {

// Little-endian: the bytes 10 01 00 00 (hex) give 272. The top byte is widened to unsigned first,
// because shifting a value of 128 or more by 24 does not fit in an int.
uint32_t readU32(const unsigned char* bytes) {
    return bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

// Inflates a zlib stream into exactly `out.size()` bytes; a stream that ends early, runs
// longer or is damaged fails.
bool inflateExactly(const unsigned char* in, size_t inLength, std::vector<unsigned char>& out) {
    // Zeroed fields make zlib use its default allocator.
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return false;
    }
    stream.next_in = const_cast<unsigned char*>(in);
    stream.avail_in = static_cast<uInt>(inLength);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // With Z_FINISH the whole stream must end in this one call. A stream that wants more room than
    // `out` never reaches Z_STREAM_END, and one that ends early leaves `avail_out` above 0, so
    // both tests are needed.
    const int result = inflate(&stream, Z_FINISH);
    const bool exact = result == Z_STREAM_END && stream.avail_out == 0;
    // Runs on success and failure alike, since zlib's internal state is freed only here.
    inflateEnd(&stream);
    return exact;
}

}  // namespace

// A null `_body` is what marks the loader as empty, so another read may be tried afterwards. The
// area offsets keep their old values; that does no harm because the lookups test `_body`,
// `_descriptors` or `_textLimit` first.
void KsbLoader::clear() {
    _fileBytes = nullptr;
    _rootNode = nullptr;
    _descriptors = nullptr;
    _body = nullptr;
    _bodySize = 0;
    _textLimit = 0;
    _inflated.clear();
    // `clear` on a vector keeps its capacity, which can be as large as kMaxBodySize; this asks for
    // the memory back.
    _inflated.shrink_to_fit();
}

bool KsbLoader::readBinaryBuffer(const unsigned char* fileBytes, size_t length) {
    if (_body != nullptr) {
        return true;
    }
    if (fileBytes == nullptr || length < kHeaderSize) {
        kumo::log("studio: binary file of %zu bytes is shorter than its %zu-byte header", length, kHeaderSize);
        return false;
    }
    const uint32_t statedSize = readU32(fileBytes + 64);
    const uint32_t compressedSize = readU32(fileBytes + 68);
    const size_t available = length - kHeaderSize;
    // A compressed size of 0 means the body is stored as it is. `_body` then points into the
    // caller's bytes, and the stated size is not consulted.
    if (compressedSize == 0) {
        _body = fileBytes + kHeaderSize;
        _bodySize = available;
    } else {
        if (compressedSize > available) {
            kumo::log("studio: binary file's compressed body (%u bytes) runs past its end (%zu bytes)",
                      compressedSize, available);
            return false;
        }
        // Tested before the resize, so a small file cannot ask for a huge buffer: 100 compressed
        // bytes may state at most 100000. The product is formed in 64 bits and cannot wrap.
        if (statedSize == 0 || statedSize > kMaxBodySize ||
            statedSize > static_cast<uint64_t>(compressedSize) * kMaxInflateRatio) {
            kumo::log("studio: binary file's stated body size %u is refused (compressed %u bytes)", statedSize,
                      compressedSize);
            return false;
        }
        _inflated.resize(statedSize);
        if (!inflateExactly(fileBytes + kHeaderSize, compressedSize, _inflated)) {
            kumo::log("studio: binary file's body does not inflate to its stated %u bytes", statedSize);
            clear();
            return false;
        }
        // From here on nodes and texts point into `_inflated`, so it must not be resized while the
        // body is in use.
        _body = _inflated.data();
        _bodySize = _inflated.size();
    }
    _fileBytes = fileBytes;
    _descriptors = _body;
    _attributeArea = readU32(fileBytes + 76);
    _nodeArea = readU32(fileBytes + 80);
    _stringArea = readU32(fileBytes + 84);
    // The node area must have room for at least the root, while the other two may be empty.
    // `checkTree` subtracts `_nodeArea` from `_bodySize` and relies on this test to keep the
    // result from wrapping.
    if (!inBody(_attributeArea, 0) || !inBody(_stringArea, 0) || !inBody(_nodeArea, KsbNode::kSize)) {
        kumo::log("studio: binary file's areas lie outside its %zu-byte body", _bodySize);
        clear();
        return false;
    }
    _textLimit = 0;
    // Searches backwards for the last NUL. With a string area at 100 and the last NUL at 115 the
    // limit is 116: offset 15 is an empty text, offset 16 is refused. Without a NUL the limit
    // stays 0 and every text is refused.
    for (size_t at = _bodySize; at > _stringArea; --at) {
        if (_body[at - 1] == '\0') {
            _textLimit = at;
            break;
        }
    }
    _rootNode = reinterpret_cast<const KsbNode*>(_body + _nodeArea);
    if (!checkTree()) {
        clear();
        return false;
    }
    return true;
}

// Walks depth first with its own stack instead of recursion, so nesting in the file costs no call
// stack. A node is checked before its children are located, and only children that lie inside the
// body are pushed.
bool KsbLoader::checkTree() const {
    struct Pending {
        const KsbNode* node;
        int depth;
    };
    // Children lie after their parent, so a genuine tree has at most one node per slot of
    // the node area, and reaches each node once: a node reached again belongs to shared
    // children, which a few kilobytes can multiply into millions of widgets.
    size_t budget = (_bodySize - _nodeArea) / KsbNode::kSize;
    // One flag per byte rather than per 16-byte slot, since a children offset need not be a
    // multiple of the node size.
    std::vector<bool> reached(_bodySize - _nodeArea, false);  // by offset into the node area
    std::vector<Pending> pending{{_rootNode, 1}};
    while (!pending.empty()) {
        const Pending current = pending.back();
        pending.pop_back();
        if (budget == 0) {
            kumo::log("studio: binary file's tree has more nodes than its node area holds");
            return false;
        }
        --budget;
        const auto at = static_cast<size_t>(reinterpret_cast<const unsigned char*>(current.node) - _body) - _nodeArea;
        if (reached[at]) {
            kumo::log("studio: binary file's tree reaches the node at %zu twice (shared children)", at + _nodeArea);
            return false;
        }
        reached[at] = true;
        if (!checkNode(current.node)) {
            return false;
        }
        const int count = current.node->getChildNum();
        if (count == 0) {
            continue;
        }
        // The root is level 1. A node on level 256 passes as long as it has no children.
        if (current.depth >= kMaxDepth) {
            kumo::log("studio: binary file's tree nests deeper than %d levels", kMaxDepth);
            return false;
        }
        const uint64_t self = static_cast<uint64_t>(reinterpret_cast<const unsigned char*>(current.node) - _body);
        const uint64_t first = static_cast<uint64_t>(_nodeArea) + current.node->childrenOffset();
        // Both operands are 64 bits wide, so a children offset near the 32-bit limit fails here
        // instead of wrapping back into the body.
        if (!inBody(first, static_cast<uint64_t>(count) * KsbNode::kSize)) {
            kumo::log("studio: binary file's node at %llu has children outside the body",
                      static_cast<unsigned long long>(self));
            return false;
        }
        // A node at 160 may have children from 176 on. Every step therefore moves forward, and no
        // path can return to an ancestor.
        if (first < self + KsbNode::kSize) {
            kumo::log("studio: binary file's node at %llu has children that do not follow it (a cycle)",
                      static_cast<unsigned long long>(self));
            return false;
        }
        const KsbNode* children = reinterpret_cast<const KsbNode*>(_body + first);
        // Pushed last to first, so that the first child is popped next and the nodes are checked
        // in tree order.
        for (int i = count - 1; i >= 0; --i) {
            pending.push_back({children + i, current.depth + 1});
        }
    }
    return true;
}

// The signs of the two indices decide the node's kind and so which fields are offsets: both set is
// an attribute, only the descriptor an object, only the attribute index a plain array element,
// neither an array. The value text must be readable for every kind; the children are left to
// `checkTree`.
bool KsbLoader::checkNode(const KsbNode* node) const {
    const auto at = static_cast<unsigned long long>(reinterpret_cast<const unsigned char*>(node) - _body);
    const int descriptorIndex = node->descriptorIndex();
    const int attributeIndex = node->attributeIndex();
    const char* problem = nullptr;
    if (stringAt(node->valueOffset()) == nullptr) {
        problem = "value text";
    } else if (descriptorIndex >= 0 && attributeIndex >= 0) {
        char letter = 0;
        const char* name = nullptr;
        if (!attribute(descriptorIndex, attributeIndex, &letter, &name) || name == nullptr) {
            problem = "attribute";
        } else if (letter < 'N' || letter > 'T') {
            problem = "attribute type";
        }
    } else if (descriptorIndex >= 0) {
        if (className(descriptorIndex) == nullptr) {
            problem = "class descriptor";
        }
    } else if (attributeIndex >= 0) {
        // For a plain element the count byte is a type code, and the children field is an offset
        // into the string area.
        if (node->countByte() > rapidjson::kNumberType) {
            problem = "element type";
        } else if (stringAt(node->childrenOffset()) == nullptr) {
            problem = "element name";
        }
    }
    if (problem != nullptr) {
        kumo::log("studio: binary file's node at %llu has a bad %s", at, problem);
        return false;
    }
    return true;
}

const char* KsbLoader::stringAt(uint32_t offset) const {
    const uint64_t at = static_cast<uint64_t>(_stringArea) + offset;
    return _body != nullptr && at < _textLimit ? reinterpret_cast<const char*>(_body + at) : nullptr;
}

const unsigned char* KsbLoader::descriptor(int index) const {
    constexpr uint64_t kDescriptorSize = 12;
    // The table starts at the body's first byte, so descriptor 3 takes bytes 36 to 47.
    if (_descriptors == nullptr || index < 0 || !inBody(kDescriptorSize * static_cast<uint64_t>(index), kDescriptorSize)) {
        return nullptr;
    }
    return _descriptors + kDescriptorSize * static_cast<size_t>(index);
}

const char* KsbLoader::className(int descriptorIndex) const {
    const unsigned char* entry = descriptor(descriptorIndex);
    return entry != nullptr ? stringAt(readU32(entry + 4)) : nullptr;
}

bool KsbLoader::attribute(int descriptorIndex, int attributeIndex, char* typeLetter, const char** name) const {
    constexpr uint64_t kAttributeSize = 8;
    const unsigned char* entry = descriptor(descriptorIndex);
    if (entry == nullptr || attributeIndex < 0) {
        return false;
    }
    // The descriptor's third number says where its attributes begin within the attribute area.
    // With the area at 200, a start of 16 and index 2, the entry lies at 200 + 16 + 16 = 232, its
    // letter at 232 and its name offset at 236.
    const uint64_t at = static_cast<uint64_t>(_attributeArea) + readU32(entry + 8) +
                        kAttributeSize * static_cast<uint64_t>(attributeIndex);
    if (!inBody(at, kAttributeSize)) {
        return false;
    }
    *typeLetter = static_cast<char>(_body[at]);
    *name = stringAt(readU32(_body + at + 4));
    return *name != nullptr;
}

const KsbNode* KsbLoader::nodesAt(uint32_t offset, int count) const {
    const uint64_t at = static_cast<uint64_t>(_nodeArea) + offset;
    if (_body == nullptr || count <= 0 || !inBody(at, static_cast<uint64_t>(count) * KsbNode::kSize)) {
        return nullptr;
    }
    return reinterpret_cast<const KsbNode*>(_body + at);
}

}  // namespace studio
