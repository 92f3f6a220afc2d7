/*
 * Converts text between UTF-8 and UTF-16 and answers questions about characters for layout code.
 * The two conversions check their input and report failure, and the legality test is built on one
 * of them. Counting and prefix cutting only look for lead bytes, so they accept malformed text
 * without complaint. The classifiers and the trimming work on single UTF-16 units.
 */
#include "kumo/foundation/StringUtilsUnicode.h"

#include "kumo/foundation/ConvertUTF.h"

#include <cstdint>
#include <memory>

namespace kumo {
namespace StringUtils {

bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16) {
    if (utf8.empty()) {
        outUtf16.clear();
        return true;
    }
    // Every UTF-16 unit comes from at least one UTF-8 byte.
    const std::size_t capacity = utf8.size();
    // Converting into a scratch buffer first is what leaves outUtf16 untouched when the input
    // turns out to be illegal.
    auto buffer = std::make_unique<char16_t[]>(capacity);
    std::size_t written = 0;
    const auto result = unicode::convertUTF8ToWide(
        sizeof(char16_t), reinterpret_cast<const unsigned char*>(utf8.data()), utf8.size(), buffer.get(),
        capacity, &written);
    if (result != unicode::conversionOK) {
        return false;
    }
    // Every converted unit is kept, an embedded NUL character included: cutting the text
    // there while answering true would lose the rest of it unnoticed.
    outUtf16.assign(buffer.get(), written);
    return true;
}

bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8) {
    if (utf16.empty()) {
        outUtf8.clear();
        return true;
    }
    std::u16string swapped;
    const std::u16string* source = &utf16;
    // A first unit of 0xFFFE is a byte-order mark read in the wrong byte order. Swapping turns
    // 0x4100 into 0x0041 and the mark itself into 0xFEFF, which the check below then skips.
    if (utf16[0] == 0xFFFE) {
        swapped = utf16;
        for (char16_t& unit : swapped) {
            unit = static_cast<char16_t>(((unit & 0xFF) << 8) | (unit >> 8));
        }
        source = &swapped;
    }
    const char16_t* begin = source->data();
    const char16_t* end = begin + source->size();
    if (*begin == 0xFEFF) {
        ++begin;
    }
    // Four bytes per unit is more than enough: a lone unit needs at most three and a surrogate
    // pair four. The surplus is cut off after the conversion.
    outUtf8.assign(source->size() * 4 + 1, '\0');
    auto* targetBegin = reinterpret_cast<unsigned char*>(outUtf8.data());
    unsigned char* target = targetBegin;
    const auto result = unicode::convertUTF16toUTF8(&begin, end, &target, targetBegin + outUtf8.size(),
                                                    unicode::strictConversion);
    if (result != unicode::conversionOK) {
        outUtf8.clear();
        return false;
    }
    outUtf8.resize(static_cast<std::size_t>(target - targetBegin));
    return true;
}

namespace {

bool isContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

bool isLegalUTF8String(const std::string& utf8) {
    std::u16string ignored;
    return UTF8ToUTF16(utf8, ignored);
}

std::size_t getCharacterCountInUTF8String(const std::string& utf8) {
    std::size_t count = 0;
    for (char byte : utf8) {
        count += isContinuationByte(byte) ? 0 : 1;
    }
    return count;
}

std::string getUTF8Prefix(const std::string& utf8, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        // The count moves only on lead bytes. For "é!" and 1 character, byte 0 raises seen to 1,
        // byte 1 is skipped, and byte 2 matches, so the two bytes of "é" are returned.
        if (!isContinuationByte(utf8[i]) && seen++ == characters) {
            return utf8.substr(0, i);
        }
    }
    return utf8;
}

int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c) {
    // i stays one past the element tested, so the unsigned index cannot wrap below zero.
    for (std::size_t i = str.size(); i > 0; --i) {
        if (str[i - 1] != c) {
            return static_cast<int>(i - 1);
        }
    }
    return -1;
}

bool isUnicodeSpace(char16_t ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 || ch == 0x1680 ||
           (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 || ch == 0x202F || ch == 0x205F ||
           ch == 0x3000;
}

// Surrogate halves fall outside these ranges, so ideographs stored as pairs answer false.
bool isCJKUnicode(char16_t ch) {
    return (ch >= 0x4E00 && ch <= 0x9FBF) || (ch >= 0x2E80 && ch <= 0x2FDF) || (ch >= 0x2FF0 && ch <= 0x30FF) ||
           (ch >= 0x3100 && ch <= 0x31BF) || (ch >= 0x31C0 && ch <= 0x4DFF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F);
}

void trimUTF16Vector(std::vector<char16_t>& str) {
    while (!str.empty() && isUnicodeSpace(str.back())) {
        str.pop_back();
    }
}

}  // namespace StringUtils
}  // namespace kumo
