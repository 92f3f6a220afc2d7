#pragma once
// kumo::StringUtils, text half: the UTF-8 / UTF-16 conversions the labels use and the
// character classes their line breaking and trimming rely on. Pure and reentrant.

#include <cstddef>
#include <string>
#include <vector>

namespace kumo {
namespace StringUtils {

/// Strict conversion. Empty input: empty output, true. On failure the output is left as it
/// was and the answer is false. An embedded NUL character is converted like any other (the
/// text goes on after it).
bool UTF8ToUTF16(const std::string& utf8, std::u16string& outUtf16);

/// Strict conversion; a leading byte-order mark is honoured (a swapped one swaps every unit)
/// and dropped. Empty input: empty output, true. On failure the output is emptied and the
/// answer is false.
bool UTF16ToUTF8(const std::u16string& utf16, std::string& outUtf8);

/// True when the text is legal UTF-8 by the strict rules of the conversions.
bool isLegalUTF8String(const std::string& utf8);

/// Characters of UTF-8 text, counted as the bytes that are not continuation bytes
/// (10xxxxxx): what text fields count against their limits.
std::size_t getCharacterCountInUTF8String(const std::string& utf8);

/// The first `characters` characters of UTF-8 text (all of it when it has fewer). The cut
/// falls before a lead byte, never inside a character's sequence.
std::string getUTF8Prefix(const std::string& utf8, std::size_t characters);

/// Index of the last element that is not `c`; -1 when there is none.
int getIndexOfLastNotChar16(const std::vector<char16_t>& str, char16_t c);

/// Unicode white space, including the line and paragraph separators and the ideographic space.
bool isUnicodeSpace(char16_t ch);

/// Characters that break lines like CJK ideographs: ideographs, kana, bopomofo, radicals,
/// Hangul syllables, CJK symbols and compatibility forms.
bool isCJKUnicode(char16_t ch);

/// Removes every trailing white-space element.
void trimUTF16Vector(std::vector<char16_t>& str);

}  // namespace StringUtils
}  // namespace kumo
