/*
 * Turns a JSON tree into the bytes of a binary tree file. The tree is walked breadth first while
 * four byte areas grow side by side: class descriptors, their attributes, fixed-size node records
 * and zero-ended texts. Records point to each other and to texts by byte offsets within an area,
 * so the areas can simply be joined at the end, behind a header that says where each begins. All
 * numbers are stored low byte first, and the body may be deflated as a whole.
 */
#include "studio/support/KsbWriter.h"

#include <zlib.h>

#include <cstdio>
#include <deque>
#include <map>

namespace studio::test {

namespace {

// Relies on the order of rapidjson's Type enum, null 0 to number 6: null gives 'N', false 'O',
// true 'P', object 'Q', array 'R', string 'S' and number 'T'.
char typeLetter(const rapidjson::Value& value) { return static_cast<char>('N' + value.GetType()); }

std::string valueText(const rapidjson::Value& value) {
    switch (value.GetType()) {
    case rapidjson::kNullType:
        return "null";
    case rapidjson::kFalseType:
        return "0";
    case rapidjson::kTrueType:
        return "1";
    case rapidjson::kStringType:
        return value.GetString();
    case rapidjson::kNumberType: {
        // Integers that fit 64 signed bits are written exactly; other numbers get nine significant
        // digits, enough to bring a float back unchanged.
        if (value.IsInt64()) {
            return std::to_string(value.GetInt64());
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.9g", value.GetDouble());
        return text;
    }
    default:
        return "";
    }
}

// Negative values keep their two's complement bits, so -1 becomes FF FF.
void put16(std::vector<unsigned char>& out, int value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void put32(std::vector<unsigned char>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
    }
}

// Good for one file only: the areas and the text offsets are never reset between calls of write.
class Writer {
public:
    std::vector<unsigned char> write(const rapidjson::Value& root, bool compress) {
        string("");
        // Nodes in breadth-first order: each node's children are laid out together, after it.
        struct Pending {
            const rapidjson::Value* value;
            int descriptor;  // of the object this node is a member of, or -1
            int attribute;   // its member index, or -1; 0 for a plain array element
        };
        std::deque<Pending> queue{{&root, -1, -1}};
        // Slot 0 is the root's. A record takes 16 bytes (2 + 2 + 1 + 3 + 4 + 4), so a slot times
        // 16 is its offset in the node area. In {"a": 1, "b": {"c": 2}} the root's children start
        // at 16, and "c", in slot 3, at 48. This holds because nodes leave the queue in the order
        // their slots were handed out.
        uint32_t nextSlot = 1;
        while (!queue.empty()) {
            const Pending node = queue.front();
            queue.pop_front();
            const rapidjson::Value& value = *node.value;
            int descriptor = node.descriptor;
            int attribute = node.attribute;
            int count = 0;
            uint32_t children = 0;
            std::string text = valueText(value);
            if (value.IsObject()) {
                const int own = describe(value);
                if (attribute < 0) {
                    descriptor = own;  // a root or an array element names its own class
                }
                count = static_cast<int>(value.MemberCount());
                children = nextSlot * 16;
                int index = 0;
                for (const auto& member : value.GetObject()) {
                    queue.push_back({&member.value, own, index++});
                }
            } else if (value.IsArray()) {
                count = static_cast<int>(value.Size());
                children = nextSlot * 16;
                for (const auto& element : value.GetArray()) {
                    // Plain elements get the pair -1 and 0, nested objects and arrays -1 and -1;
                    // the pair is how the record below tells them apart.
                    const bool plain = !element.IsObject() && !element.IsArray();
                    queue.push_back({&element, -1, plain ? 0 : -1});
                }
            }
            if (count > 255) {
                return {};  // a node holds at most 255 children: no file
            }
            nextSlot += static_cast<uint32_t>(count);
            // Members carry their object's descriptor and the root has attribute -1, so only plain
            // array elements match.
            const bool plainElement = descriptor < 0 && attribute >= 0;
            put16(_nodes, descriptor);
            put16(_nodes, attribute);
            // A plain element has no children, so this byte holds its rapidjson type instead of a
            // count.
            _nodes.push_back(static_cast<unsigned char>(plainElement ? value.GetType() : count));
            _nodes.insert(_nodes.end(), 3, 0);
            put32(_nodes, string(text));
            // Without children the offset is 0, since the next free slot will belong to some other
            // node.
            put32(_nodes, plainElement ? string("") : (count > 0 ? children : 0));
        }
        std::vector<unsigned char> body = _descriptors;
        const auto attributeArea = static_cast<uint32_t>(body.size());
        body.insert(body.end(), _attributes.begin(), _attributes.end());
        const auto nodeArea = static_cast<uint32_t>(body.size());
        body.insert(body.end(), _nodes.begin(), _nodes.end());
        const auto stringArea = static_cast<uint32_t>(body.size());
        body.insert(body.end(), _strings.begin(), _strings.end());

        std::vector<unsigned char> file(KsbHeader::kSize, 0);
        writeU32(file, KsbHeader::kBodySize, static_cast<uint32_t>(body.size()));
        writeU32(file, KsbHeader::kAttributeArea, attributeArea);
        writeU32(file, KsbHeader::kNodeArea, nodeArea);
        writeU32(file, KsbHeader::kStringArea, stringArea);
        if (compress) {
            // compress2 takes the room available in packedSize and puts the length used there,
            // hence the resize. The body size in the header stays that of the unpacked body.
            uLongf packedSize = compressBound(body.size());
            std::vector<unsigned char> packed(packedSize);
            compress2(packed.data(), &packedSize, body.data(), body.size(), Z_BEST_COMPRESSION);
            packed.resize(packedSize);
            writeU32(file, KsbHeader::kCompressedSize, static_cast<uint32_t>(packedSize));
            file.insert(file.end(), packed.begin(), packed.end());
        } else {
            file.insert(file.end(), body.begin(), body.end());
        }
        return file;
    }

private:
    // One class descriptor per object: its members, in order, are the attributes.
    int describe(const rapidjson::Value& object) {
        // Descriptors are 12 bytes each, so the size before adding one gives its index. Its
        // attributes follow in member order, which must match the indices that write gives the
        // members.
        const auto index = static_cast<int>(_descriptors.size() / 12);
        put32(_descriptors, 0);
        put32(_descriptors, string("object"));
        put32(_descriptors, static_cast<uint32_t>(_attributes.size()));
        for (const auto& member : object.GetObject()) {
            _attributes.push_back(static_cast<unsigned char>(typeLetter(member.value)));
            _attributes.insert(_attributes.end(), 3, 0);
            put32(_attributes, string(member.name.GetString()));
        }
        return index;
    }

    // Equal texts share one entry, so a repeated member name costs only its offset.
    uint32_t string(const std::string& text) {
        const auto found = _offsets.find(text);
        if (found != _offsets.end()) {
            return found->second;
        }
        const auto offset = static_cast<uint32_t>(_strings.size());
        _strings.insert(_strings.end(), text.begin(), text.end());
        _strings.push_back(0);
        _offsets.emplace(text, offset);
        return offset;
    }

    std::vector<unsigned char> _descriptors;
    std::vector<unsigned char> _attributes;
    std::vector<unsigned char> _nodes;
    std::vector<unsigned char> _strings;
    std::map<std::string, uint32_t> _offsets;
};

}  // namespace

std::vector<unsigned char> writeKsb(const rapidjson::Value& root, bool compress) {
    return Writer().write(root, compress);
}

std::vector<unsigned char> writeKsbFromJson(const std::string& json, bool compress) {
    rapidjson::Document document;
    document.Parse(json.c_str());
    if (document.HasParseError()) {
        return {};
    }
    return writeKsb(document, compress);
}

// A byte is promoted to int before shifting; the top one is cast first because 0x80 or more
// shifted by 24 would not fit a signed int. Reading past the end throws from at().
uint32_t readU32(const std::vector<unsigned char>& bytes, size_t at) {
    return bytes.at(at) | (bytes.at(at + 1) << 8) | (bytes.at(at + 2) << 16) |
           (static_cast<uint32_t>(bytes.at(at + 3)) << 24);
}

// Overwrites in place and never grows the vector, so the header must have its full size
// beforehand.
void writeU32(std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.at(at + i) = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
    }
}

}  // namespace studio::test
