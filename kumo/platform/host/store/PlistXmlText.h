#pragma once
// The texts of the XML form's leaf values (numbers, dates, base64 data), as its reader takes
// them in pieces and as its writer writes them. Plist.h is the public face.

#include "kumo/platform/host/store/PlistShared.h"
#include "kumo/platform/host/store/PlistValue.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::plist {

/// White space as XML has it.
constexpr bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
/// The text without the white space around it.
std::string_view trimmed(std::string_view text);

/// "YYYY-MM-DDTHH:MM:SSZ" from the text's first character, white space after it allowed.
bool parseDate(std::string_view text, PlistValue::Date* out);
/// The text of a date; false outside the years 0 to 9999, which it cannot hold.
bool formatDate(PlistValue::Date date, std::string* out);

/// A decimal integer with an optional sign and white space around it, or a hexadecimal one
/// whose "0x" or "0X" is the text's first characters (no sign, no white space before it),
/// white space after it allowed; in the signed 64-bit range.
bool parseInteger(std::string_view text, int64_t* out);
/// Whether the text is a hexadecimal integer after a sign or white space, which does not
/// read: for the message that says so.
bool hexadecimalAfterSignOrSpace(std::string_view text);
/// The shortest text that reads back as the same real; "nan", "+infinity", "-infinity".
std::string formatReal(double value);

std::string encodeBase64(const PlistValue::Bytes& bytes);

/// The text of an integer or a date, of which at most `kMostHeld` bytes are held: no integer
/// or date in range is longer. White space before the text is held as one space, which
/// reads as any run of it does; white space after it is not held. An integer's runs of
/// leading zeros (of the whole, after a sign or "0x") are held as two zeros, which read as
/// the run does, so that any number of them still reads.
class ShortText {
public:
    static constexpr size_t kMostHeld = 1024;

    explicit ShortText(bool integer) : _integer(integer) {}

    void add(std::string_view run);
    /// The text as held, or nothing when it was longer than any that reads.
    std::optional<std::string_view> text() const;
    /// What a message shows of it: without the white space around it.
    std::string shown() const;

private:
    bool leadingZeros() const;
    bool onlySpaceSoFar() const { return _text.size() == 1 && _text[0] == ' '; }

    bool _integer;
    std::string _text;
    std::string _spaces;  // white space after the text, held only when more text follows
    bool _tooLong = false;
};

/// The text of a real, taken in pieces, of which only what decides its value is held,
/// however long it is: white space around it, zeros before its first significant digit and
/// after its last, and the digits of the exponent are counted rather than held, and past
/// `kMostDigits` significant digits (more than any decimal needs to round to the nearest
/// double as the whole text does) only whether a digit that is not zero follows is kept.
/// Reads as a strict reader does: an optional sign, digits with an optional point, an
/// optional exponent; "nan", "inf" and "infinity" in any case. Too small to hold is zero;
/// too large to hold is refused.
class RealText {
public:
    static constexpr size_t kMostDigits = 800;

    void add(std::string_view run);
    /// The real, or nothing when the text is none in range.
    std::optional<double> value() const;
    std::string shown() const;

private:
    enum class Part { Before, Sign, Word, Whole, Fraction, ExponentSign, Exponent, After, Wrong };

    void take(char c);
    void digit(char c);

    Part _part = Part::Before;
    bool _negative = false;
    bool _anyDigit = false;
    bool _exponentDigit = false;
    std::string _word;     // letters of "nan", "inf", "infinity"
    std::string _digits;   // significant digits, without zeros at either end
    uint64_t _zeros = 0;   // zeros after the digits held, held once a digit follows
    bool _sticky = false;  // a digit that is not zero follows the digits held
    int64_t _pointShift = 0;  // the decimal point's place after the first digit held
    int64_t _exponent = 0;    // saturated far beyond any that a double holds
    bool _exponentNegative = false;
    std::string _shown;
};

/// The base64 of a <data>, decoded as its pieces come, white space anywhere between its
/// digits; it stops (and `failed` says so) at a character with no place in base64, at a
/// digit after the padding, and once it would hold more than `mostBytes`. A last group of
/// two digits takes two '=', one of three one or two; after a whole group one or two '='
/// read as none. More than two never read.
class Base64Decoder {
public:
    explicit Base64Decoder(uint64_t mostBytes) : _mostBytes(mostBytes) {}

    void add(std::string_view run);
    bool tooLarge() const { return _tooLarge; }
    bool failed() const { return _foreign || _tooLarge; }
    /// The bytes decoded; false when the text was no base64.
    bool finish(PlistValue::Bytes* out);
    /// After `finish` failed: whether for a last group without its padding.
    bool unpadded() const { return _unpadded; }

private:
    uint64_t _mostBytes;
    PlistValue::Bytes _bytes;
    uint32_t _accumulator = 0;
    int _pending = 0;
    int _padding = 0;
    bool _foreign = false;
    bool _tooLarge = false;
    bool _unpadded = false;
};

}  // namespace host::plist
