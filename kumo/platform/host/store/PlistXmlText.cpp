/*
 * Turns the leaf values of an XML property list into text and back: dates, integers, reals and
 * base64 data. Incoming text may arrive in pieces, so three collector classes take runs through
 * add and keep what they need between calls in their own members. ShortText holds a bounded copy
 * meant for the integer and date parsers, while RealText and Base64Decoder run character by
 * character and keep a reduced form of the number or the decoded bytes. Results are asked for
 * after the last run, through text, value or finish. The formatting functions go the other way and
 * keep no state.
 */
#include "kumo/platform/host/store/PlistXmlText.h"

#include "kumo/platform/host/store/PlistShared.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace host::plist {

namespace {

// --- dates -------------------------------------------------------------------------------

void civilFromDays(int64_t days, int64_t* year, int64_t* month, int64_t* day) {
    // Moves day zero from 1970-01-01 to 0000-03-01. Counting years from March puts the leap day at
    // the very end of a year, so the month arithmetic below needs no leap case.
    days += 719468;
    // An era is 400 years, 146097 days. Division truncates towards zero, so negative days are
    // first lowered by 146096 to round down: day -1 gives -146097 / 146097 = -1, not 0, and
    // dayOfEra stays within 0 to 146096.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days so that dividing by 365 gives the year. For the era's last day,
    // 146096 - 100 + 4 - 1 = 145999, and 145999 / 365 = 399; without the last term it would still
    // have to stay below 400 for the year to be right.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months count from March as 0, so January is 10 and February 11. Day 306 gives 1532 / 153 =
    // 10, and then 306 - 1532 / 5 + 1 = 1: the first of January, which belongs to the next civil
    // year.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

bool isLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t daysInMonth(int64_t year, int64_t month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, as it indexes the table; parseDate checks that before it calls.
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// --- base64 --------------------------------------------------------------------------------

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives the six-bit value, or -1 for any other character. That includes '=', which the decoder
// takes out before it asks.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

char lowered(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool isLetter(char c) { return lowered(c) >= 'a' && lowered(c) <= 'z'; }

bool startsHexadecimal(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

}  // namespace

std::string_view trimmed(std::string_view text) {
    // The result is a view into the caller's characters, so it lives only as long as they do. Text
    // of white space alone comes back empty.
    while (!text.empty() && isXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// "YYYY-MM-DDTHH:MM:SSZ"
bool parseDate(std::string_view text, PlistValue::Date* out) {
    if (!text.empty() && isXmlSpace(text.front())) {
        return false;  // a date is read from the text's first character, as other readers do
    }
    text = trimmed(text);
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kShape.size()) {
        return false;
    }
    // In the shape 'd' stands for any digit, and every other character must match exactly, so a
    // lower-case 't' or 'z' is refused. Past this loop the fields hold digits only, which number
    // relies on.
    for (size_t i = 0; i < kShape.size(); ++i) {
        if (kShape[i] == 'd' ? !isDigit(text[i]) : text[i] != kShape[i]) {
            return false;
        }
    }
    auto number = [&](size_t at, size_t length) {
        int64_t value = 0;
        for (size_t i = at; i < at + length; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int64_t year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int64_t hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // The order matters: the month is known to be in range before daysInMonth uses it. 2000-02-29
    // passes, 1900-02-29 does not, and a leap second written as 60 is refused.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59) {
        return false;
    }
    out->secondsSinceEpoch = daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    return true;
}

bool formatDate(PlistValue::Date date, std::string* out) {
    const int64_t t = date.secondsSinceEpoch;
    // Checked first because the format below has room for four-digit years only; on failure the
    // output is left untouched.
    if (t < kFirstDate || t > kLastDate) {
        return false;
    }
    int64_t days = t / kSecondsPerDay;
    int64_t rest = t % kSecondsPerDay;
    // The remainder of a negative time is negative, so a day is borrowed. For t = -1, days is 0
    // and rest is -1; they become day -1 and its last second.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    int64_t year = 0, month = 0, day = 0;
    civilFromDays(days, &year, &month, &day);
    char buffer[80];  // room for any int in each field, as the compiler counts it
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(day), static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    *out = buffer;
    return true;
}

bool parseInteger(std::string_view text, int64_t* out) {
    // Hexadecimal only where "0x" starts the text, as other readers have it: they read
    // "-0x10" and " 0x10" as decimals, and refuse them.
    const bool hexadecimal = startsHexadecimal(text);
    // Trimming comes after the hexadecimal test, since it would otherwise turn " 0x10" into text
    // that starts with "0x".
    text = trimmed(text);
    bool negative = false;
    int base = 10;
    if (hexadecimal) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Refuses an empty rest, as in "-" or "0x", and a second sign, as in "+-5" or "0x-5".
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return false;
    }
    uint64_t magnitude = 0;
    // from_chars stops at the first character that is no digit of the base, so the end pointer
    // must be compared too: "12a" and "12 3" would otherwise read as 12. A magnitude beyond 64
    // bits comes back as an error.
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return false;
    }
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        // The negative range reaches one further than the positive. That one magnitude,
        // 9223372036854775808, is mapped to the minimum directly, because it has no positive
        // int64_t to negate.
        if (magnitude > kMaxPositive + 1) {
            return false;
        }
        *out = magnitude == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
    } else {
        if (magnitude > kMaxPositive) {
            return false;
        }
        *out = static_cast<int64_t>(magnitude);
    }
    return true;
}

bool hexadecimalAfterSignOrSpace(std::string_view text) {
    if (startsHexadecimal(text)) {
        return false;
    }
    // Only the prefix is looked at, not the digits after it: " 0x10" and "-0x10" give true, and so
    // does "-0xyz".
    text = trimmed(text);
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        text.remove_prefix(1);
    }
    return startsHexadecimal(text);
}

std::string formatReal(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+infinity" : "-infinity";
    }
    char buffer[64];
    // Without a precision, to_chars writes the shortest digits that read back as the same double,
    // at most 24 characters, so the buffer suffices. It adds no terminating zero, hence the string
    // is built from the end pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string encodeBase64(const PlistValue::Bytes& bytes) {
    std::string text;
    // Four characters for each group of three bytes, a partial one included: 4 bytes give 6 / 3 *
    // 4 = 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text += kBase64Alphabet[v >> 18];
        text += kBase64Alphabet[(v >> 12) & 63];
        text += kBase64Alphabet[(v >> 6) & 63];
        text += kBase64Alphabet[v & 63];
    }
    // One byte fills two digits, with the low four bits of the second zero: 0x4D becomes "TQ==".
    // Two bytes fill three digits, with two zero bits at the end.
    if (bytes.size() - i == 1) {
        const uint32_t v = uint32_t{bytes[i]} << 16;
        text += kBase64Alphabet[v >> 18];
        text += kBase64Alphabet[(v >> 12) & 63];
        text += "==";
    } else if (bytes.size() - i == 2) {
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
        text += kBase64Alphabet[v >> 18];
        text += kBase64Alphabet[(v >> 12) & 63];
        text += kBase64Alphabet[(v >> 6) & 63];
        text += '=';
    }
    return text;
}

// --- ShortText -----------------------------------------------------------------------------

void ShortText::add(std::string_view run) {
    for (const char c : run) {
        if (isXmlSpace(c)) {
            if (_text.empty()) {
                _text.push_back(' ');  // white space before the text, however long
            } else if (!onlySpaceSoFar() && _spaces.size() <= kMostHeld) {
                // Held back until more text shows that it lies inside the value; dropped if none
                // comes. Holding may stop just past the limit, as any character that follows is
                // then too long anyway.
                _spaces.push_back(c);
            }
            continue;
        }
        if (_integer && c == '0' && leadingZeros()) {
            continue;
        }
        if (_text.size() + _spaces.size() + 1 > kMostHeld) {
            _tooLong = true;
        } else {
            // Inner white space is put back, so that "12 3" reaches the parser as it is and is
            // refused rather than read as 123.
            _text.append(_spaces).push_back(c);
        }
        _spaces.clear();
    }
}

std::optional<std::string_view> ShortText::text() const {
    // The view points into this object and holds until the next add. A leading space is still in
    // it, which lets the parsers refuse a date or a "0x" that does not start the text.
    return _tooLong ? std::nullopt : std::optional<std::string_view>(_text);
}

std::string ShortText::shown() const { return shownText(trimmed(_text), _tooLong); }

// Whether a '0' now would lengthen a run of leading zeros already two long.
bool ShortText::leadingZeros() const {
    const size_t n = _text.size();
    if (!_spaces.empty() || n < 2 || _text[n - 1] != '0' || _text[n - 2] != '0') {
        return false;
    }
    // The two zeros must open the number: "-00007" is held as "-007", but "1000" keeps all its
    // zeros because a '1' stands before them. Two are kept rather than one so that "00x10", which
    // does not read, is not shortened to "0x10", which does.
    return n == 2 || std::string_view(" +-xX").find(_text[n - 3]) != std::string_view::npos;
}

// --- RealText ------------------------------------------------------------------------------

void RealText::add(std::string_view run) {
    for (const char c : run) {
        // Held past what is shown by a character's length, so that the cut finds it whole.
        if (_shown.size() < kShownBytes + 4) {
            if (!_shown.empty() || !isXmlSpace(c)) {
                _shown.push_back(c);
            }
        } else if (_part == Part::Wrong) {
            // Wrong is never left, so once the text for the message is full the remaining
            // characters can change nothing.
            return;
        }
        take(c);
    }
}

void RealText::take(char c) {
    const bool space = isXmlSpace(c);
    switch (_part) {
        case Part::Before:
            if (space) {
                return;
            }
            if (c == '+' || c == '-') {
                _negative = c == '-';
                _part = Part::Sign;
                return;
            }
            // A number without a sign starts just as one does after its sign.
            [[fallthrough]];
        case Part::Sign:
            if (isDigit(c)) {
                _part = Part::Whole;
                digit(c);
            } else if (c == '.') {
                _part = Part::Fraction;
            } else if (isLetter(c)) {
                _part = Part::Word;
                _word.push_back(lowered(c));
            } else {
                _part = Part::Wrong;
            }
            return;
        case Part::Word:
            if (space) {
                _part = Part::After;
            } else if (isLetter(c) && _word.size() < 8) {
                // Eight letters is the length of "infinity"; a longer word can match none of those
                // accepted.
                _word.push_back(lowered(c));
            } else {
                _part = Part::Wrong;
            }
            return;
        case Part::Whole:
        case Part::Fraction:
            if (isDigit(c)) {
                digit(c);
            } else if (c == '.' && _part == Part::Whole) {
                _part = Part::Fraction;
            } else if ((c == 'e' || c == 'E') && _anyDigit) {
                // The exponent needs a digit before it, so ".e5" is wrong, while "5.e5" reads.
                _part = Part::ExponentSign;
            } else if (space) {
                _part = Part::After;
            } else {
                _part = Part::Wrong;
            }
            return;
        case Part::ExponentSign:
            if (c == '+' || c == '-') {
                _exponentNegative = c == '-';
                _part = Part::Exponent;
                return;
            }
            [[fallthrough]];
        case Part::Exponent:
            if (isDigit(c)) {
                _part = Part::Exponent;
                _exponentDigit = true;
                // Far beyond any exponent a double holds, and far from overflowing.
                _exponent = std::min<int64_t>(_exponent * 10 + (c - '0'), int64_t{1} << 40);
            } else if (space && _exponentDigit) {
                _part = Part::After;
            } else {
                _part = Part::Wrong;
            }
            return;
        case Part::After:
            if (!space) {
                _part = Part::Wrong;
            }
            return;
        case Part::Wrong:
            return;
    }
}

// A digit of the significand: value = 0.<digits> x 10^(point shift + exponent).
void RealText::digit(char c) {
    _anyDigit = true;
    const bool whole = _part == Part::Whole;
    if (_digits.empty() && c == '0') {
        if (!whole) {
            // For "0.0025" the shift ends at -2 with digits "25": 0.25 x 10^-2.
            --_pointShift;  // a zero between the point and the first significant digit
        }
        return;
    }
    if (whole) {
        ++_pointShift;
    }
    if (c == '0') {
        // Zeros are only counted until another digit follows, so "1000000" holds just "1" with a
        // shift of 7, and a long run of zeros takes no memory.
        ++_zeros;
        return;
    }
    // The point shift above is still counted for digits no longer held, as they still set the size
    // of the number.
    if (_sticky) {
        return;
    }
    // The zeros waiting count as well, since they would have to be written before this digit. When
    // it does not fit, the text is filled to the limit and ends in a '1' standing for the whole
    // nonzero tail, enough to tell a value just above a halfway point from one exactly on it.
    if (_digits.size() + _zeros + 1 > kMostDigits) {
        // Only whether the rest is zero still changes how it rounds.
        _digits.append(kMostDigits - _digits.size(), '0');
        _digits.push_back('1');
        _sticky = true;
    } else {
        _digits.append(static_cast<size_t>(_zeros), '0');
        _digits.push_back(c);
    }
    _zeros = 0;
}

std::optional<double> RealText::value() const {
    const double sign = _negative ? -1.0 : 1.0;
    if (!_word.empty()) {
        // A word followed by anything but white space has ended in Wrong and gives nothing. The
        // sign counts for infinity but not for nan.
        const bool ended = _part == Part::Word || _part == Part::After;
        if (ended && _word == "nan") {
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (ended && (_word == "inf" || _word == "infinity")) {
            return sign * std::numeric_limits<double>::infinity();
        }
        return std::nullopt;
    }
    const bool ended = _part == Part::Whole || _part == Part::Fraction || _part == Part::Exponent ||
                       _part == Part::After;
    // Turns away texts that stop too early: "." has no digit, "1e+" no exponent digit, and "1e" or
    // "+" stop in a part that cannot end a number.
    if (!ended || !_anyDigit || (_part == Part::Exponent && !_exponentDigit)) {
        return std::nullopt;
    }
    // Only zeros were read, so the exponent does not matter: "0e999" is zero, and "-0.0" keeps its
    // sign.
    if (_digits.empty()) {
        return sign * 0.0;
    }
    // "1500e-2" holds "15" with a shift of 4, so the exponent is 4 - 2 = 2, and 0.15 x 10^2 is 15.
    const int64_t exponent = _pointShift + (_exponentNegative ? -_exponent : _exponent);
    const std::string text = "0." + _digits + "e" + std::to_string(exponent);
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars reports too large and too small alike. The first digit held is not zero, so a
        // positive exponent means at least 1, which can only be too large; otherwise the value is
        // below 1 and can only be too small.
        if (exponent > 0) {
            return std::nullopt;  // too large to hold
        }
        value = 0.0;
    } else if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return sign * value;
}

std::string RealText::shown() const { return shownText(_shown, false); }

// --- Base64Decoder -------------------------------------------------------------------------

void Base64Decoder::add(std::string_view run) {
    for (const char c : run) {
        if (failed()) {
            return;
        }
        if (isXmlSpace(c)) {
            continue;
        }
        if (c == '=') {
            // Only counted here; whether the number of '=' suits the last group is judged in
            // finish.
            ++_padding;
            continue;
        }
        const int digit = base64Digit(c);
        if (digit < 0 || _padding > 0) {
            _foreign = true;  // a foreign character, or data after the padding
            return;
        }
        _accumulator = (_accumulator << 6) | static_cast<uint32_t>(digit);
        if (++_pending == 4) {
            // Checked before the bytes are added, so the buffer never passes the limit; finish
            // makes the same check for the last, partial group.
            if (_bytes.size() + 3 > _mostBytes) {
                _tooLarge = true;
                return;
            }
            _bytes.push_back(static_cast<uint8_t>(_accumulator >> 16));
            _bytes.push_back(static_cast<uint8_t>(_accumulator >> 8));
            _bytes.push_back(static_cast<uint8_t>(_accumulator));
            _accumulator = 0;
            _pending = 0;
        }
    }
}

bool Base64Decoder::finish(PlistValue::Bytes* out) {
    // A single digit left over carries six bits, too few for a byte.
    if (failed() || _padding > 2 || _pending == 1) {
        return false;
    }
    // Unpadded, the last group is refused by other readers: it may be what is left of a
    // text cut short.
    if ((_pending == 2 && _padding < 2) || (_pending == 3 && _padding < 1)) {
        _unpadded = true;
        return false;
    }
    // Two digits left over give one byte, three give two.
    const size_t tail = _pending == 0 ? 0 : static_cast<size_t>(_pending - 1);
    if (_bytes.size() + tail > _mostBytes) {
        _tooLarge = true;
        return false;
    }
    if (_pending == 2) {
        // Two digits are 12 bits, of which the low four are filler: "TQ==" gives 19 * 64 + 16 =
        // 1232, and 1232 >> 4 = 77, or 0x4D. Three digits are 18 bits with two of filler, and the
        // cast keeps the low eight bits of each shift.
        _bytes.push_back(static_cast<uint8_t>(_accumulator >> 4));
    } else if (_pending == 3) {
        _bytes.push_back(static_cast<uint8_t>(_accumulator >> 10));
        _bytes.push_back(static_cast<uint8_t>(_accumulator >> 2));
    }
    *out = std::move(_bytes);
    return true;
}

}  // namespace host::plist
