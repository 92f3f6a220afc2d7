/*
 * Turns the bytes of a .fnt file into glyphs, kerning amounts, padding, line height and an atlas
 * path. The static create makes the object, lets parseConfigFile fill it and then adopts the
 * returned set of character ids. parseConfigFile picks the binary or the text parser by the first
 * three bytes; both fill the same members and return a heap set that the caller must own. The text
 * parser recognises lines by their opening words and finds values by key, while the binary parser
 * walks sized blocks of little-endian numbers. In either form, a file that yields no character
 * gives null.
 */
#include "kumo/scene/text/BMFontConfiguration.h"

#include "kumo/foundation/Data.h"
#include "kumo/platform/FileUtils.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace kumo {

namespace {

// A line shorter than the prefix compares unequal, so empty and cut-off lines need no length
// check.
bool startsWith(const std::string& line, const char* prefix) {
    return line.compare(0, std::strlen(prefix), prefix) == 0;
}

// The value text of `key` in the line: from after the key to the next space or the end.
// False when the line lacks the key.
bool valueOf(const std::string& line, const char* key, std::string& value) {
    // This is a plain substring search that takes the first hit, so the callers include the "=" in
    // the key: "x=" then does not match the start of "xoffset=".
    const std::size_t at = line.find(key);
    if (at == std::string::npos) {
        return false;
    }
    const std::size_t begin = at + std::strlen(key);
    const std::size_t end = line.find(' ', begin);
    // For the line "x=12 y=7" and the key "x=", begin is 2 and end is 4, which gives "12". The
    // last field of a line has no space after it and runs to the end.
    value = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return true;
}

// Integer text the way the file writes it: optional sign, decimal digits. False when no digits
// are there; the callers fit the value to their field.
bool readInteger(const std::string& text, long long& out) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const long long value = std::strtoll(begin, &end, 10);
    // strtoll leaves end at begin when it converts nothing. Characters after the digits are
    // ignored, so a carriage return left at the end of a line does no harm.
    if (end == begin) {
        return false;
    }
    out = value;
    return true;
}

// Leaves out untouched when the key or its digits are absent, so the caller's preset value acts as
// the default. Values beyond int are clamped: 3000000000 becomes 2147483647.
void readInt(const std::string& line, const char* key, int& out) {
    std::string text;
    long long value = 0;
    if (valueOf(line, key, text) && readInteger(text, value)) {
        out = static_cast<int>(value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : value));
    }
}

// Keeps the low 16 bits and reads them as signed instead of clamping, so 65535 becomes -1, just as
// readS16 turns the bytes FF FF into -1.
void readShort(const std::string& line, const char* key, std::int16_t& out) {
    std::string text;
    long long value = 0;
    if (valueOf(line, key, text) && readInteger(text, value)) {
        out = static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<unsigned long long>(value) & 0xFFFFu));
    }
}

// Keeps the low 32 bits, so "-1" becomes 4294967295. As with the other readers, out stays as it
// was when there is nothing to read.
void readUnsigned(const std::string& line, const char* key, unsigned int& out) {
    std::string text;
    long long value = 0;
    if (valueOf(line, key, text) && readInteger(text, value)) {
        out = static_cast<unsigned int>(static_cast<unsigned long long>(value) & 0xFFFFFFFFu);
    }
}

void readFloat(const std::string& line, const char* key, float& out) {
    std::string text;
    if (!valueOf(line, key, text)) {
        return;
    }
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    if (end != begin) {
        out = value;
    }
}

// The low byte comes first: the bytes 34 12 give 0x1234. These three readers check no bounds, so
// the caller must have made sure the bytes exist.
std::uint16_t readU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::int16_t readS16(const unsigned char* p) {
    return static_cast<std::int16_t>(readU16(p));
}

// Each byte is widened to 32 unsigned bits before the shift; as a plain int, a top byte of 0x80 or
// more would be shifted into the sign bit.
std::uint32_t readU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

// Packs the first id into the high half and the second into the low half: 65 and 86 give 65 *
// 65536 + 86 = 4259926. Only the low 16 bits of each id take part, and lookups must build their
// key here to match the stored ones.
int BMFontConfiguration::kerningKey(unsigned int first, unsigned int second) {
    return static_cast<int>((static_cast<std::uint32_t>(first) << 16) | (static_cast<std::uint32_t>(second) & 0xFFFFu));
}

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile) {
    auto* configuration = new BMFontConfiguration();
    std::set<unsigned int>* characters = configuration->parseConfigFile(fntFile);
    if (characters == nullptr) {
        configuration->release();
        return nullptr;
    }
    // The set arrives as a raw owning pointer; from here the configuration frees it.
    configuration->_characterSet.reset(characters);
    configuration->autorelease();
    return configuration;
}

BMFontConfiguration::BMFontConfiguration() = default;

BMFontConfiguration::~BMFontConfiguration() {
    purgeFontDefDictionary();
    purgeKerningDictionary();
    _atlasName.clear();
}

// The tables are not cleared first, so parsing again on the same object adds to the earlier glyphs
// and kerning. The caller owns the returned set.
std::set<unsigned int>* BMFontConfiguration::parseConfigFile(const std::string& fntFile) {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(fntFile);
    const Data data = files->getDataFromFile(fullPath);
    if (data.isNull()) {
        return nullptr;
    }
    const unsigned char* bytes = data.getBytes();
    const auto size = static_cast<unsigned long>(data.getSize());
    // The length test comes first so that memcmp never reads past a file shorter than three bytes.
    if (size >= 3 && std::memcmp(bytes, "BMF", 3) == 0) {
        return parseBinaryConfigFile(bytes, size, fntFile);
    }
    // The length is passed explicitly because the file's bytes need not end in a zero.
    return parseTextConfigFile(std::string(reinterpret_cast<const char*>(bytes), size), fntFile);
}

std::set<unsigned int>* BMFontConfiguration::parseTextConfigFile(const std::string& contents,
                                                                 const std::string& fntFile) {
    if (contents.empty()) {
        return nullptr;
    }
    // Held by a unique_ptr while parsing, so the null return below frees the set.
    auto characters = std::make_unique<std::set<unsigned int>>();
    std::size_t position = 0;
    while (position < contents.size()) {
        std::size_t end = contents.find('\n', position);
        if (end == std::string::npos) {
            end = contents.size();
        }
        const std::string line = contents.substr(position, end - position);
        // Steps over the newline. After a last line without one, position becomes size + 1, which
        // also ends the loop.
        position = end + 1;

        // The order of the tests matters: "chars c" must come before "char", or the count line
        // would be taken for a glyph with id 0. Lines that match nothing are ignored.
        if (startsWith(line, "info face")) {
            parseInfoArguments(line);
        } else if (startsWith(line, "common lineHeight")) {
            parseCommonArguments(line);
        } else if (startsWith(line, "page id")) {
            parseImageFileName(line, fntFile);
        } else if (startsWith(line, "chars c")) {
            // The count line: the records themselves tell.
        } else if (startsWith(line, "char")) {
            BMFontDef definition;
            parseCharacterDefinition(line, definition);
            _glyphEntries.push_back(definition);
            characters->insert(definition.charID);
        } else if (startsWith(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
    if (characters->empty()) {
        return nullptr;
    }
    return characters.release();
}

void BMFontConfiguration::parseInfoArguments(const std::string& line) {
    std::string text;
    if (!valueOf(line, "padding=", text)) {
        return;
    }
    // Up to four comma-separated values: top, right, bottom, left; reading stops at the first
    // that is not a number.
    int* fields[4] = {&_padding.top, &_padding.right, &_padding.bottom, &_padding.left};
    // start moves past each comma in turn. With "1,2" top becomes 1 and right becomes 2, then the
    // missing comma ends the reading and bottom and left keep their values.
    std::size_t start = 0;
    for (int* field : fields) {
        const std::size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long long value = 0;
        if (!readInteger(item, value)) {
            return;
        }
        *field = static_cast<int>(value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : value));
        if (comma == std::string::npos) {
            return;
        }
        start = comma + 1;
    }
}

void BMFontConfiguration::parseCommonArguments(const std::string& line) {
    readInt(line, "lineHeight=", _commonHeight);
}

void BMFontConfiguration::parseImageFileName(const std::string& line, const std::string& fntFile) {
    const std::size_t open = line.find('"');
    if (open == std::string::npos) {
        return;
    }
    const std::size_t close = line.find('"', open + 1);
    if (close == std::string::npos) {
        return;
    }
    // In page id=0 file="a.png" the quotes are at 15 and 21, so 5 characters are taken. A line
    // without both quotes leaves the atlas name alone, and a later page line replaces an earlier
    // one.
    const std::string name = line.substr(open + 1, close - open - 1);
    _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, fntFile);
}

// A field missing from the line keeps the zero that BMFontDef starts with, so a partial record
// still becomes a glyph.
void BMFontConfiguration::parseCharacterDefinition(const std::string& line, BMFontDef& characterDefinition) {
    readUnsigned(line, "id=", characterDefinition.charID);
    readFloat(line, "x=", characterDefinition.x);
    readFloat(line, "y=", characterDefinition.y);
    readFloat(line, "width=", characterDefinition.width);
    readFloat(line, "height=", characterDefinition.height);
    readShort(line, "xoffset=", characterDefinition.xOffset);
    readShort(line, "yoffset=", characterDefinition.yOffset);
    readShort(line, "xadvance=", characterDefinition.xAdvance);
}

// A missing number counts as 0, and the entry is stored all the same, replacing an amount already
// held under that key.
void BMFontConfiguration::parseKerningEntry(const std::string& line) {
    int first = 0;
    int second = 0;
    int amount = 0;
    readInt(line, "first=", first);
    readInt(line, "second=", second);
    readInt(line, "amount=", amount);
    _kerningEntries[kerningKey(static_cast<unsigned int>(first), static_cast<unsigned int>(second))] = amount;
}

std::set<unsigned int>* BMFontConfiguration::parseBinaryConfigFile(const unsigned char* data, unsigned long size,
                                                                   const std::string& fntFile) {
    auto characters = std::make_unique<std::set<unsigned int>>();
    constexpr unsigned long kHeaderSize = 4;
    constexpr unsigned long kBlockHeaderSize = 5;
    // Data no longer than the header leaves nothing remaining, so the loop below does not run.
    // Throughout the loop, cursor plus remaining is the end of the data.
    unsigned long remaining = size > kHeaderSize ? size - kHeaderSize : 0;
    const unsigned char* cursor = data + (size > kHeaderSize ? kHeaderSize : size);

    while (remaining >= kBlockHeaderSize) {
        const unsigned char blockType = cursor[0];
        const std::uint32_t blockSize = readU32(cursor + 1);
        cursor += kBlockHeaderSize;
        remaining -= kBlockHeaderSize;
        // A block that claims more bytes than are left ends the parse, but what earlier blocks
        // delivered is kept. This check also keeps the subtraction at the end of the loop from
        // wrapping.
        if (blockSize > remaining) {
            break;
        }
        const unsigned char* block = cursor;

        switch (blockType) {
        case 1:
            // The last byte read is block[10], hence at least 11 bytes; a shorter block leaves the
            // padding unchanged.
            if (blockSize >= 11) {
                _padding.top = block[7];
                _padding.right = block[8];
                _padding.bottom = block[9];
                _padding.left = block[10];
            }
            break;
        case 2:
            if (blockSize >= 2) {
                _commonHeight = readU16(block);
            }
            break;
        case 3: {
            // The search is limited to the block, and a name without a terminating zero takes the
            // whole block. Only the first name in the block is used.
            const void* terminator = std::memchr(block, 0, blockSize);
            const std::size_t length =
                terminator != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(terminator) - block)
                                      : blockSize;
            const std::string name(reinterpret_cast<const char*>(block), length);
            _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, fntFile);
            break;
        }
        case 4: {
            // Each record takes 20 bytes, and the division drops an incomplete one at the end: 45
            // bytes hold 2 records and 5 unused bytes.
            const std::uint32_t count = blockSize / 20;
            for (std::uint32_t i = 0; i < count; ++i) {
                const unsigned char* record = block + 20 * static_cast<std::size_t>(i);
                BMFontDef definition;
                definition.charID = readU32(record);
                definition.x = static_cast<float>(readU16(record + 4));
                definition.y = static_cast<float>(readU16(record + 6));
                definition.width = static_cast<float>(readU16(record + 8));
                definition.height = static_cast<float>(readU16(record + 10));
                definition.xOffset = readS16(record + 12);
                definition.yOffset = readS16(record + 14);
                definition.xAdvance = readS16(record + 16);
                _glyphEntries.push_back(definition);
                characters->insert(definition.charID);
            }
            break;
        }
        case 5: {
            // Records here are 10 bytes: two 32-bit ids, then a signed 16-bit amount.
            const std::uint32_t count = blockSize / 10;
            for (std::uint32_t i = 0; i < count; ++i) {
                const unsigned char* record = block + 10 * static_cast<std::size_t>(i);
                _kerningEntries[kerningKey(readU32(record), readU32(record + 4))] = readS16(record + 8);
            }
            break;
        }
        default:
            break;
        }
        // Advances by the declared size, not by what the case read, so unknown block types and
        // leftover bytes are skipped and the next header lines up.
        cursor += blockSize;
        remaining -= blockSize;
    }
    if (characters->empty()) {
        return nullptr;
    }
    return characters.release();
}

}  // namespace kumo
