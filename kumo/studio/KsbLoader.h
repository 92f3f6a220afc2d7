#pragma once

#include "kumo/studio/KsbNode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace studio {

/// Opens a binary studio tree (".ksb"): an 88-byte header, then a body that is stored as
/// it is or as a zlib stream. The body holds a table of class descriptors, an attribute
/// area, a node area and a string area; `KsbNode` reads the nodes.
///
/// The file is outside input. Opening it checks everything the nodes will later follow:
/// the header's full length, the area offsets, every descriptor, attribute, node and
/// string offset of every node reachable from the root, that each text ends inside the
/// body, that children lie after their parent (no cycles), that no node is reached twice
/// (no shared children), and that the tree nests at most kMaxDepth levels. A compressed
/// body may be at most kMaxBodySize bytes and at most kMaxInflateRatio times its
/// compressed size, and must inflate to exactly its stated size.
///
/// A loader serves one load on one thread. The file bytes stay the caller's and must
/// outlive the loader.
class KsbLoader {
public:
    static constexpr size_t kHeaderSize = 88;
    static constexpr size_t kMaxBodySize = 64u * 1024 * 1024;
    static constexpr size_t kMaxInflateRatio = 1000;
    static constexpr int kMaxDepth = 256;

    KsbLoader() = default;
    ~KsbLoader() = default;

    KsbLoader(const KsbLoader&) = delete;
    KsbLoader& operator=(const KsbLoader&) = delete;

    /// Opens the file's bytes. False, with a log line, when the file fails any check; the
    /// loader then stays empty. On a loader that already holds a body: true, no change.
    bool readBinaryBuffer(const unsigned char* fileBytes, size_t length);

    /// The root node, or null before a successful read.
    const KsbNode* getRootNode() const { return _rootNode; }

    // Reads behind KsbNode; each checks its offsets again and answers null when they fail.

    /// The text at an offset into the string area.
    const char* stringAt(uint32_t offset) const;
    /// The class name of a descriptor.
    const char* className(int descriptorIndex) const;
    /// The type letter and name of an attribute of a descriptor; false when they are not there.
    bool attribute(int descriptorIndex, int attributeIndex, char* typeLetter, const char** name) const;
    /// `count` nodes at an offset into the node area.
    const KsbNode* nodesAt(uint32_t offset, int count) const;

private:
    /// Walks the tree from the root and checks every node (see the class comment).
    bool checkTree() const;
    bool checkNode(const KsbNode* node) const;
    /// The body range [offset, offset + size) lies inside the body.
    bool inBody(uint64_t offset, uint64_t size) const { return offset <= _bodySize && size <= _bodySize - offset; }
    /// The descriptor's 12 bytes, or null.
    const unsigned char* descriptor(int index) const;
    void clear();

    const unsigned char* _fileBytes = nullptr;
    const KsbNode* _rootNode = nullptr;
    const unsigned char* _descriptors = nullptr;
    const unsigned char* _body = nullptr;
    size_t _bodySize = 0;
    uint32_t _attributeArea = 0;
    uint32_t _nodeArea = 0;
    uint32_t _stringArea = 0;
    /// Position of the body's last NUL byte plus one (0 without any): a text that starts
    /// below it ends inside the body.
    size_t _textLimit = 0;
    std::vector<unsigned char> _inflated;
};

}  // namespace studio
