/*
 * Reads property lists, XML or binary, into PlistValue trees and writes such trees back. Parsing
 * looks at the first bytes: binary input goes to BinaryReader, anything else is first rewritten as
 * text (too deep elements cut, blank strings protected), parsed by tinyxml2 and walked by Reader.
 * Both readers share a DropLog when the caller asks for salvage, so that an unreadable dictionary
 * entry can be left out alone. For writing, encode picks Writer's XML unless some text in the tree
 * cannot be carried by it, and BinaryWriter then. Results are built aside and reach the caller's
 * `out` on success alone, while failures travel as false plus a message.
 */
#include "kumo/platform/host/Plist.h"

#include "kumo/platform/host/AtomicFile.h"
#include "kumo/platform/host/HostLog.h"

#include <sys/stat.h>
#include <tinyxml2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <unordered_map>

namespace host {

namespace {

// Shorter than kBinaryHeader below: a list of another binary version is still sent to BinaryReader
// and refused there for its version, instead of being reported as malformed XML.
constexpr std::string_view kBinaryMagic = "bplist";

// Answers false so that callers can fail and return in one statement. A caller that passed no
// `error` loses the message, nothing else.
bool failWith(std::string* error, const std::string& message) {
    if (error != nullptr) {
        *error = message;
    }
    return false;
}

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The answer is a view into the same storage, so it must not outlive the text given. A text of
// nothing but white space comes back empty.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isXmlSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isXmlSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// --- dates -------------------------------------------------------------------------------

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from 1 March, so January and February belong to the year before and the
    // leap day falls at the very end, where it shifts no other month.
    year -= month <= 2 ? 1 : 0;
    // Rounds down for negative years too: year -1 gives (-1 - 399) / 400 = -1, where a plain
    // division would give era 0 and a negative year of the era.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    // Days since 1 March. The 153 stands for the days of five months from March on: 1 March gives
    // 2 / 5 + 1 - 1 = 0, and 1 January, as month 10, gives 1532 / 5 = 306.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 itself: era 4, day 135080 of the era, 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

// The inverse of daysFromCivil, by way of the same eras and years starting in March. The three
// results must be separate variables, since the year is worked out from the month just stored.
void civilFromDays(int64_t days, int64_t* year, int64_t* month, int64_t* day) {
    days += 719468;
    // Rounds down as above: day -1 gives (-1 - 146096) / 146097 = -1, so dayOfEra stays within 0
    // to 146096.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    // Takes out the leap days passed so far before dividing by 365. On the last day of an era,
    // 146096 - 100 + 4 - 1 = 145999 gives year 399; without the corrections it would give 400, a
    // year that the era does not have.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months from March = 0, so 10 and 11 are January and February of the next calendar year. Day
    // 306 gives 1532 / 153 = 10, which becomes month 1, day 306 - 306 + 1 = 1.
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

// 1900 is no leap year, 2000 is one, and so is year 0, which makes 0000-02-29 a date that
// parseDate takes.
bool isLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// `month` must be 1 to 12: it indexes the table without a check, so callers test it first.
int64_t daysInMonth(int64_t year, int64_t month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

constexpr int64_t kSecondsPerDay = 86400;
// 0000-01-01T00:00:00Z and 9999-12-31T23:59:59Z.
const int64_t kFirstDate = daysFromCivil(0, 1, 1) * kSecondsPerDay;
// The bound is itself a valid date, hence the 86399 seconds added to the start of the last day.
const int64_t kLastDate = daysFromCivil(9999, 12, 31) * kSecondsPerDay + kSecondsPerDay - 1;

// "YYYY-MM-DDTHH:MM:SSZ"
bool parseDate(std::string_view text, PlistValue::Date* out) {
    // White space around the date is allowed, within it none.
    text = trimmed(text);
    // A 'd' stands for one digit and every other character must match exactly. The equal length is
    // what makes the fixed positions used further down valid.
    static constexpr std::string_view kShape = "dddd-dd-ddTdd:dd:ddZ";
    if (text.size() != kShape.size()) {
        return false;
    }
    for (size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) {
            return false;
        }
    }
    // Sees digits alone, as the shape was checked before, and at most four of them, so it needs no
    // test for bad characters or overflow. The positions passed below are those of the digit
    // groups in kShape.
    auto number = [&](size_t at, size_t length) {
        int64_t value = 0;
        for (size_t i = at; i < at + length; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int64_t year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int64_t hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    // The tests of the month stand before the call of daysInMonth, which would otherwise index
    // outside its table. A second of 60 is refused, so a leap second does not parse.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59) {
        return false;
    }
    // For 2001-01-01T00:00:00Z this is 11323 days * 86400 = 978307200, the start of the binary
    // form's dates.
    out->secondsSinceEpoch = daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    return true;
}

// Refuses what would need a sign or a fifth digit in the year, as parseDate could not read such a
// text back.
bool formatDate(PlistValue::Date date, std::string* out) {
    const int64_t t = date.secondsSinceEpoch;
    if (t < kFirstDate || t > kLastDate) {
        return false;
    }
    int64_t days = t / kSecondsPerDay;
    int64_t rest = t % kSecondsPerDay;
    // Division rounds towards zero, so a time before 1970 leaves a negative rest. For t = -1, day
    // 0 and rest -1 become day -1 and rest 86399: 1969-12-31T23:59:59Z.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    int64_t year = 0, month = 0, day = 0;
    civilFromDays(days, &year, &month, &day);
    // The range check above keeps the year at four digits, so the text is 20 characters and its
    // terminator.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", static_cast<int>(year),
                  static_cast<int>(month), static_cast<int>(day), static_cast<int>(rest / 3600),
                  static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    *out = buffer;
    return true;
}

// --- base64 of <data> ----------------------------------------------------------------------

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The value of a digit, 0 to 63, or -1 for any other character. The padding sign counts as foreign
// here, so decodeBase64 deals with it before asking.
int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Accepts white space anywhere, as long data is commonly broken into lines, and padding that is
// left out. `out` keeps its old content when the text is refused.
bool decodeBase64(std::string_view text, PlistValue::Bytes* out) {
    PlistValue::Bytes bytes;
    // Four characters make three bytes; the extra three leave room for an unfinished last group.
    bytes.reserve(text.size() / 4 * 3 + 3);
    uint32_t accumulator = 0;
    int pending = 0;
    int padding = 0;
    for (char c : text) {
        if (isXmlSpace(c)) {
            continue;
        }
        // Counted, not compared with the digits pending: "QQ==" and "QQ" both give the single byte
        // 0x41.
        if (c == '=') {
            ++padding;
            continue;
        }
        const int digit = base64Digit(c);
        if (digit < 0 || padding > 0) {
            return false;  // a foreign character, or data after the padding
        }
        // Each digit adds six bits at the bottom, so four of them fill 24 bits, which are taken
        // apart below into three bytes. "TWFu" has the digits 19, 22, 5 and 46, which give
        // 0x4D616E, the text "Man".
        accumulator = (accumulator << 6) | static_cast<uint32_t>(digit);
        if (++pending == 4) {
            bytes.push_back(static_cast<uint8_t>(accumulator >> 16));
            bytes.push_back(static_cast<uint8_t>(accumulator >> 8));
            bytes.push_back(static_cast<uint8_t>(accumulator));
            accumulator = 0;
            pending = 0;
        }
    }
    // One digit left over holds six bits, too few for a byte, so no encoder can have made it.
    if (padding > 2 || pending == 1) {
        return false;
    }
    // Two digits hold 12 bits, a byte and 4 bits of filling; three hold 18, two bytes and 2 bits
    // of filling. The shifts drop the filling without looking at it.
    if (pending == 2) {
        bytes.push_back(static_cast<uint8_t>(accumulator >> 4));
    } else if (pending == 3) {
        bytes.push_back(static_cast<uint8_t>(accumulator >> 10));
        bytes.push_back(static_cast<uint8_t>(accumulator >> 2));
    }
    *out = std::move(bytes);
    return true;
}

// Gives one unbroken line with full padding, and an empty text for no bytes. decodeBase64 reads
// the result back to the same bytes.
std::string encodeBase64(const PlistValue::Bytes& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        // Needs no mask, unlike the next three: `v` has 24 bits, so the shift leaves 0 to 63.
        text += kBase64Alphabet[v >> 18];
        text += kBase64Alphabet[(v >> 12) & 63];
        text += kBase64Alphabet[(v >> 6) & 63];
        text += kBase64Alphabet[v & 63];
    }
    // The missing bytes count as zero bits and their digits are replaced by padding. A single byte
    // 0x4D gives the digits 19 and 16, so "TQ==".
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

// --- numbers -------------------------------------------------------------------------------

bool parseInteger(std::string_view text, int64_t* out) {
    // The form is: white space, at most one sign, decimal digits or "0x" with hexadecimal ones,
    // white space. The sign is taken off by hand so that "-0x10" works and reads as -16.
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // Needs a character after the prefix: "0x" alone stays decimal and fails at its 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    // Refuses a text with nothing after its sign, and a second sign as in "--5" or "0x-5".
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return false;
    }
    uint64_t magnitude = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    // The number must use up the whole text: "12abc" stops at 'a' and is refused. A magnitude
    // beyond 64 bits sets the error code.
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return false;
    }
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
        // The negative side reaches one further than the positive. -9223372036854775808 has a
        // magnitude that no int64_t holds, so it cannot be made by negating and is named directly
        // below.
        if (magnitude > kMaxPositive + 1) {
            return false;
        }
        *out = magnitude == kMaxPositive + 1 ? std::numeric_limits<int64_t>::min()
                                             : -static_cast<int64_t>(magnitude);
    } else {
        if (magnitude > kMaxPositive) {
            return false;
        }
        *out = static_cast<int64_t>(magnitude);
    }
    return true;
}

// Folds the case of `a` alone, and ASCII letters alone: `b` must be given in lower case, as the
// callers below do.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        if (x != b[i]) {
            return false;
        }
    }
    return true;
}

// Reads with from_chars, which takes a point as the decimal sign whatever the locale. The words
// for infinity and not-a-number are handled by hand, so that they work in any case and with a
// leading '+'.
bool parseReal(std::string_view text, double* out) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A sign before "nan" is accepted and has no effect.
    if (equalsIgnoringCase(text, "nan")) {
        *out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (equalsIgnoringCase(text, "inf") || equalsIgnoringCase(text, "infinity")) {
        *out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    // from_chars would take a minus of its own here, and "--1" would then be read as 1.
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return false;
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // Comes before the look at the error code, because a number out of range still moves the
    // pointer past its digits. "1,5" and "1.5x" end here.
    if (result.ptr != text.data() + text.size()) {
        return false;
    }
    if (result.ec == std::errc::result_out_of_range) {
        // Too small to hold is zero; too large to hold is refused.
        const size_t e = text.find_first_of("eE");
        if (e == std::string_view::npos || e + 1 >= text.size() || text[e + 1] != '-') {
            return false;
        }
        value = 0.0;
    } else if (result.ec != std::errc()) {
        return false;
    }
    *out = negative ? -value : value;
    return true;
}

// to_chars picks the shortest digits that read back as the same double, so 0.1 is written "0.1"
// and nothing is lost. The three special words are spelled in a way that parseReal accepts.
std::string formatReal(double value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value > 0 ? "+infinity" : "-infinity";
    }
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// --- reading -------------------------------------------------------------------------------

// The entries a salvaging read left out: all counted, the first few described.
struct DropLog {
    size_t count = 0;
    std::vector<std::string> named;

    void add(std::string description) {
        ++count;
        if (named.size() < Plist::Salvage::kNamedDrops) {
            named.push_back(std::move(description));
        }
    }
};

// The name of what stands in for elements nested too deeply for the XML reader.
constexpr std::string_view kCutElement = "cut-too-deep";

// Walks a parsed XML tree and builds the value. value() chooses by element name and hands
// containers to dictionary() and array(), which call it again one level deeper. The first failure
// stores its message and false travels up, either to the top or to a dictionary that may leave the
// entry out.
class Reader {
public:
    /// With `dropped`, an entry of a dictionary whose value cannot be read is left out and
    /// counted there instead of failing the whole document.
    explicit Reader(DropLog* dropped) : _dropped(dropped) {}

    // Meaningful after value() or failAt() answered false.
    const std::string& message() const { return _message; }

    // `depth` is the number of containers around the element, 0 for the top value. `out` is
    // assigned on success alone.
    bool value(const tinyxml2::XMLElement* element, int depth, PlistValue* out) {
        const std::string_view name = element->Name();
        if (name == kCutElement) {
            return failAt(element, "nested too deeply");
        }
        // Containers go their own way before text() is called, as that refuses any element inside.
        if (name == "dict") {
            return dictionary(element, depth, out);
        }
        if (name == "array") {
            return array(element, depth, out);
        }
        std::string content;
        if (!text(element, &content)) {
            return false;
        }
        if (name == "string") {
            *out = PlistValue(std::move(content));
        } else if (name == "integer") {
            int64_t number = 0;
            if (!parseInteger(content, &number)) {
                return failAt(element, "not an integer in range: \"" + shortened(content) + "\"");
            }
            *out = PlistValue(static_cast<long long>(number));
        } else if (name == "real") {
            double number = 0.0;
            if (!parseReal(content, &number)) {
                return failAt(element, "not a real number in range: \"" + shortened(content) + "\"");
            }
            *out = PlistValue(number);
        } else if (name == "true" || name == "false") {
            // Blank content passes, so a <true> that is opened and closed on two lines is still a
            // boolean.
            if (!trimmed(content).empty()) {
                return failAt(element, "a boolean holds no text");
            }
            *out = PlistValue(name == "true");
        } else if (name == "date") {
            PlistValue::Date date;
            if (!parseDate(content, &date)) {
                return failAt(element, "not a date of the form YYYY-MM-DDTHH:MM:SSZ: \"" + shortened(content) + "\"");
            }
            *out = PlistValue(date);
        } else if (name == "data") {
            PlistValue::Bytes bytes;
            if (!decodeBase64(content, &bytes)) {
                return failAt(element, "data that is not base64");
            }
            *out = PlistValue(std::move(bytes));
        } else {
            return failAt(element, "unknown element <" + std::string(name) + ">");
        }
        return true;
    }

    // Puts the node's line in front of the message and answers false. Public because Plist::parse
    // reports faults of <plist> itself through it.
    bool failAt(const tinyxml2::XMLNode* node, const std::string& message) {
        _message = "line " + std::to_string(node->GetLineNum()) + ": " + message;
        return false;
    }

private:
    // Keeps a long content from filling the message: at most 40 bytes of it are quoted.
    static std::string shortened(const std::string& text) {
        return text.size() <= 40 ? text : text.substr(0, 40) + "...";
    }

    // The text of a leaf element; it may hold text, CDATA and comments, no elements.
    bool text(const tinyxml2::XMLElement* element, std::string* out) {
        // Several pieces may follow each other, as when a comment splits a text, and they are
        // joined in order.
        for (const tinyxml2::XMLNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
            // In tinyxml2 a CDATA section is a text node as well, so both arrive here. Comments
            // match neither test and are passed over.
            if (const tinyxml2::XMLText* t = child->ToText()) {
                *out += t->Value();
            } else if (child->ToElement() != nullptr) {
                // Appended piece by piece: GCC 12 misreads a chain of + here (-Wrestrict).
                std::string message = "<";
                message.append(element->Name()).append("> cannot hold the element <");
                message.append(child->Value()).append(">");
                return failAt(child, message);
            }
        }
        return true;
    }

    // Children of a container: elements, with nothing but white space and comments between.
    bool elements(const tinyxml2::XMLElement* container, std::vector<const tinyxml2::XMLElement*>* out) {
        for (const tinyxml2::XMLNode* child = container->FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            if (const tinyxml2::XMLElement* e = child->ToElement()) {
                out->push_back(e);
            } else if (const tinyxml2::XMLText* t = child->ToText()) {
                // Blank text is mere layout, but anything else here would be lost silently if it
                // were skipped.
                if (!trimmed(t->Value()).empty()) {
                    return failAt(child, "text outside a value in <" + std::string(container->Name()) + ">");
                }
            }
        }
        return true;
    }

    bool dictionary(const tinyxml2::XMLElement* element, int depth, PlistValue* out) {
        // Containers are refused at this depth, empty ones too, while a plain value is still read
        // there. The limit also bounds the recursion through value().
        if (depth >= Plist::kMaxDepth) {
            return failAt(element, "nested too deeply");
        }
        std::vector<const tinyxml2::XMLElement*> children;
        if (!elements(element, &children)) {
            return false;
        }
        PlistValue::Dictionary dictionary;
        // Children are taken in pairs, a <key> and the value that follows.
        for (size_t i = 0; i < children.size(); i += 2) {
            // This failure and the next are not salvaged at this level: once the pairs are out of
            // step, it is unclear which value belongs to which key. A dictionary further out may
            // still drop the whole entry.
            if (std::string_view(children[i]->Name()) != "key") {
                return failAt(children[i], "<dict> holds <" + std::string(children[i]->Name()) +
                                               "> where a <key> belongs");
            }
            if (i + 1 >= children.size()) {
                return failAt(children[i], "a <key> without a value");
            }
            std::string key;
            PlistValue item;
            // The key is read first, so its name is there to describe a value that fails. When the
            // key itself fails, its value is not looked at.
            if (!text(children[i], &key) || !value(children[i + 1], depth + 1, &item)) {
                if (_dropped == nullptr) {
                    return false;
                }
                _dropped->add("key \"" + shortened(key) + "\": " + _message);
                // The failure has been recorded, so its message must not linger once the reading
                // goes on.
                _message.clear();
                continue;
            }
            // With a repeated key the later readable value replaces the earlier. A later one that
            // was dropped leaves the earlier in place.
            dictionary.insert_or_assign(std::move(key), std::move(item));
        }
        *out = PlistValue(std::move(dictionary));
        return true;
    }

    bool array(const tinyxml2::XMLElement* element, int depth, PlistValue* out) {
        if (depth >= Plist::kMaxDepth) {
            return failAt(element, "nested too deeply");
        }
        std::vector<const tinyxml2::XMLElement*> children;
        if (!elements(element, &children)) {
            return false;
        }
        PlistValue::Array array;
        array.reserve(children.size());
        // An item that cannot be read fails the whole array even when salvaging, as leaving it out
        // would shift the items after it. The entry that holds the array is then what gets
        // dropped.
        for (const tinyxml2::XMLElement* child : children) {
            PlistValue item;
            if (!value(child, depth + 1, &item)) {
                return false;
            }
            array.push_back(std::move(item));
        }
        *out = PlistValue(std::move(array));
        return true;
    }

    // Null when not salvaging. Owned by the caller and must outlive the reader.
    DropLog* _dropped;
    std::string _message;
};

// The XML reader refuses a whole document nested deeper than its own limit, before an entry
// too deep could be left out alone. Elements deeper than any a property list may hold
// (values under <plist> at the deepest nesting read) are cut out here, each with all it
// holds, and one empty stand-in element put in their place: the container that held them
// is too deep itself, so the entry that holds it is left out as nested too deeply, as it
// was before. Anything malformed is left for the XML reader to report.
constexpr int kDeepestElement = Plist::kMaxDepth + 2;

// Scans tags alone, keeping the number of open elements, and answers nothing when no cut was
// needed, so that the caller goes on with its own text. With <plist> as element 1, the top value
// is element 2 and a value at depth kMaxDepth is element kMaxDepth + 2, the deepest that is kept.
std::optional<std::string> withTooDeepElementsCut(std::string_view text) {
    std::string out;
    // How far the input has been dealt with: what lies before it is either in `out` or cut away.
    size_t copied = 0;
    int depth = 0;
    size_t cutFrom = std::string_view::npos;  // where the element being cut starts
    // Answers the position after `end`, or npos when it is missing, which stops the scan below.
    auto skipPast = [&](size_t from, std::string_view end) {
        const size_t at = text.find(end, from);
        return at == std::string_view::npos ? at : at + end.size();
    };
    size_t i = 0;
    while ((i = text.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = text.substr(i);
        size_t next = std::string_view::npos;
        int change = 0;
        // Comments, CDATA sections and processing instructions are stepped over whole, since tags
        // written inside them open and close nothing.
        if (rest.substr(0, 4) == "<!--") {
            next = skipPast(i + 4, "-->");
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            next = skipPast(i + 9, "]]>");
        } else if (rest.substr(0, 2) == "<?") {
            next = skipPast(i + 2, "?>");
        } else if (rest.substr(0, 2) == "<!") {
            // A declaration, perhaps with an internal subset in brackets.
            int brackets = 0;
            char quote = 0;
            // A '>' ends the declaration only outside quotes and brackets: in <!DOCTYPE a
            // [<!ELEMENT b ANY>]> the first one closes the inner declaration and the second is the
            // end.
            for (size_t j = i + 2; j < text.size(); ++j) {
                const char c = text[j];
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++brackets;
                } else if (c == ']') {
                    --brackets;
                } else if (c == '>' && brackets <= 0) {
                    next = j + 1;
                    break;
                }
            }
        } else {
            // An attribute value may hold a '>', which does not end the tag.
            char quote = 0;
            for (size_t j = i + 1; j < text.size(); ++j) {
                const char c = text[j];
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    next = j + 1;
                    break;
                }
            }
            if (next != std::string_view::npos) {
                // `next` is found, so at least one character follows the '<' and both looks stay
                // inside the text. An empty element such as <a/> opens and closes at once and
                // leaves the depth alone.
                if (rest[1] == '/') {
                    change = -1;
                } else if (text[next - 2] != '/') {
                    change = 1;
                }
                // The element starting here would be number depth + 1. Once a cut has begun,
                // deeper tags move the depth but do not begin another.
                if (cutFrom == std::string_view::npos && depth + 1 > kDeepestElement && change >= 0 &&
                    rest[1] != '/') {
                    cutFrom = i;
                }
            }
        }
        // Leaving the loop with a cut still open discards that cut, so the broken part reaches the
        // XML reader as it was written.
        if (next == std::string_view::npos) {
            break;  // unterminated: the XML reader says so
        }
        depth += change;
        if (cutFrom != std::string_view::npos && depth <= kDeepestElement) {
            out.append(text.substr(copied, cutFrom - copied));
            out.append("<").append(kCutElement).append("/>");
            copied = next;
            cutFrom = std::string_view::npos;
        }
        i = next;
    }
    // A cut ends after at least one tag, so zero can only mean that there was none.
    if (copied == 0) {
        return std::nullopt;
    }
    out.append(text.substr(copied));
    return out;
}

// What the XML reader takes for white space: the C library's, with vertical tab and form
// feed besides XML's own four.
bool isReaderSpace(char c) { return isXmlSpace(c) || c == '\v' || c == '\f'; }

// The XML reader drops text made only of white space, which would turn <string> </string>
// into an empty string. Such text in <string> and <key> is spelled as character
// references first, which the reader keeps.
std::string keepWhiteSpaceOnlyText(std::string_view text) {
    // `out` receives pieces of the input up to `copied`, with the blanks respelled between them.
    // For example <string> </string> becomes <string>&#32;</string>.
    std::string out;
    size_t copied = 0;
    size_t position = 0;
    while ((position = text.find('<', position)) != std::string_view::npos) {
        std::string_view closing;
        size_t start = 0;
        if (text.substr(position, 8) == "<string>") {
            closing = "</string>";
            start = position + 8;
        } else if (text.substr(position, 5) == "<key>") {
            closing = "</key>";
            start = position + 5;
        } else {
            ++position;
            continue;
        }
        size_t end = start;
        while (end < text.size() && isReaderSpace(text[end])) {
            ++end;
        }
        // An empty element has nothing to keep, and blanks next to other characters are not
        // dropped by the reader, so both are left as they are. The closing tag must follow
        // directly.
        if (end > start && text.substr(end, closing.size()) == closing) {
            out.append(text.substr(copied, start - copied));
            for (size_t i = start; i < end; ++i) {
                if (text[i] == '\r') {
                    // Line ends read as a single line feed, as XML has them.
                    out += "&#10;";
                    // A carriage return and line feed together make one line feed, so the second
                    // is stepped over.
                    if (i + 1 < end && text[i + 1] == '\n') {
                        ++i;
                    }
                } else {
                    out += "&#" + std::to_string(static_cast<int>(text[i])) + ";";
                }
            }
            // Stops before the closing tag, which is copied along with the next piece.
            copied = end;
        }
        // Going on at `end` always moves forward, as it lies beyond the opening tag, and it skips
        // no '<'.
        position = end;
    }
    if (copied == 0) {
        return std::string(text);
    }
    out.append(text.substr(copied));
    return out;
}

// --- the binary form ("bplist00") ----------------------------------------------------------
//
// Eight bytes of header, the objects, a table of each object's offset, and a 32-byte
// trailer: six unused bytes, the width of an offset, the width of an object reference, the
// object count, the top object and where the offset table starts (big-endian, 8 bytes each).
// Each object starts with a marker byte: its kind in the high four bits, a size in the low
// four (15: the size follows as an integer object).

constexpr std::string_view kBinaryHeader = "bplist00";
constexpr size_t kTrailerSize = 32;
// Dates count from 2001-01-01T00:00:00Z.
constexpr int64_t kReferenceDate = 978307200;

// `c` must be a code point up to 0x10FFFF and no half of a surrogate pair; the caller replaces
// lone halves beforehand. 0xE9 takes the second form: 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void appendUtf8(std::string* out, uint32_t c) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (c >> 18));
        *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Reads the binary form by following references from the top object. read() checks the trailer,
// object() does the bookkeeping for one reference (budget, depth, cycles, kept copies) and
// objectAt() decodes the bytes, coming back to object() for what a container holds. An instance
// serves one reading, as budgets and marks are not reset, and the bytes must outlive it.
class BinaryReader {
public:
    BinaryReader(std::string_view bytes, DropLog* dropped) : _bytes(bytes), _dropped(dropped) {
        // Every use of a shared object costs as if it were written out again: a file whose
        // uses far outnumber its bytes is refused instead of growing without bound. Each
        // reference followed counts, whether or not it leads anywhere, and so does every
        // byte of text or data made.
        _valuesLeft = bytes.size() * 4 + 64;
        // A file of 1000 bytes may yield 4064 values and at most 4000 bytes of text and data.
        _textBytesLeft = std::min<uint64_t>(bytes.size() * 4, Plist::kMaxFileSize);
    }

    const std::string& message() const { return _message; }

    bool read(PlistValue* out) {
        // The least a file can be is the header, one byte and the trailer: 8 + 1 + 32 = 41 bytes.
        // Every fixed position used below relies on it.
        if (_bytes.size() < kBinaryHeader.size() + 1 + kTrailerSize) {
            return fail("too short for its trailer");
        }
        if (_bytes.substr(0, kBinaryHeader.size()) != kBinaryHeader) {
            return fail("not of version 00");
        }
        const size_t trailer = _bytes.size() - kTrailerSize;
        // These numbers come straight from the file. Nothing may be indexed or allocated with them
        // before the three tests below have passed.
        _offsetSize = byteAt(trailer + 6);
        _refSize = byteAt(trailer + 7);
        _count = number(trailer + 8, 8);
        const uint64_t top = number(trailer + 16, 8);
        _tableAt = number(trailer + 24, 8);
        // Must precede the table test, which divides by the offset width. More than 8 bytes would
        // not fit the 64 bits that number() builds.
        if (_offsetSize < 1 || _offsetSize > 8 || _refSize < 1 || _refSize > 8) {
            return fail("the trailer gives offsets or references of an impossible width");
        }
        if (_count == 0 || top >= _count) {
            return fail("the top object is not among the objects");
        }
        // The order and the division matter: the subtraction cannot wrap because the table's start
        // was compared first, and a huge count cannot overflow as it could in a product.
        if (_tableAt < kBinaryHeader.size() || _tableAt > trailer ||
            _count > (trailer - _tableAt) / _offsetSize) {
            return fail("the offset table lies outside the file");
        }
        // By now the count is bounded by the size of the table in the file, so these allocations
        // are too.
        _active.assign(static_cast<size_t>(_count), false);
        _readBefore.assign(static_cast<size_t>(_count), false);
        PlistValue value;
        if (!object(top, 0, &value)) {
            return false;
        }
        *out = std::move(value);
        return true;
    }

private:
    // Replaces any earlier message and answers false, for use in a return.
    bool fail(const std::string& message) {
        _message = message;
        return false;
    }

    // Checks no bounds; callers establish them, mostly with fits().
    uint8_t byteAt(uint64_t at) const { return static_cast<uint8_t>(_bytes[static_cast<size_t>(at)]); }

    // A big-endian unsigned number of `width` bytes (1 to 8) at `at`; the caller checks bounds.
    uint64_t number(uint64_t at, size_t width) const {
        // The first byte counts highest: 01 02 gives 1 * 256 + 2 = 258.
        uint64_t value = 0;
        for (size_t i = 0; i < width; ++i) {
            value = (value << 8) | byteAt(at + i);
        }
        return value;
    }

    // Whether `length` bytes from `at` lie among the objects (before the offset table).
    bool fits(uint64_t at, uint64_t length) const { return at <= _tableAt && length <= _tableAt - at; }

    // The size of an object: the marker's low four bits, or the integer that follows.
    bool sizeOf(uint64_t at, uint64_t* size, uint64_t* contentAt) {
        // `at` must point at a marker among the objects, which object() has made sure of.
        const uint8_t low = byteAt(at) & 0x0F;
        if (low != 0x0F) {
            *size = low;
            *contentAt = at + 1;
            return true;
        }
        // The size must be an integer object of 1, 2, 4 or 8 bytes, markers 0x10 to 0x13.
        if (!fits(at + 1, 1) || (byteAt(at + 1) & 0xF0) != 0x10 || (byteAt(at + 1) & 0x0F) > 3) {
            return fail("an object's size is not an integer");
        }
        // The low bits are a power of two. In 5F 10 14 the width is 1, the size 0x14 = 20, and the
        // content starts three bytes after the marker.
        const size_t width = size_t{1} << (byteAt(at + 1) & 0x0F);
        if (!fits(at + 2, width)) {
            return fail("an object's size runs past the objects");
        }
        *size = number(at + 2, width);
        *contentAt = at + 2 + width;
        return true;
    }

    // Takes `values` values and `textBytes` bytes of text from the budget; false, with the
    // read failed for good, when they are not there.
    bool charge(uint64_t values, uint64_t textBytes) {
        // Both amounts are compared before either is taken, so a refusal leaves the budget as it
        // was. The fatal mark keeps dictionary() from dropping the entry and carrying on without a
        // budget.
        if (values > _valuesLeft || textBytes > _textBytesLeft) {
            _fatal = true;
            return fail("it repeats its objects too often to be read");
        }
        _valuesLeft -= values;
        _textBytesLeft -= textBytes;
        return true;
    }

    // The values and the bytes of text and data a value holds.
    static void measure(const PlistValue& value, uint64_t* values, uint64_t* textBytes) {
        // Counts a key as a value of its own, because reading one is charged so. A copy therefore
        // costs what writing the value out again would.
        ++*values;
        if (const PlistValue::Dictionary* dictionary = value.asDictionary()) {
            for (const auto& [key, item] : *dictionary) {
                ++*values;
                *textBytes += key.size();
                measure(item, values, textBytes);
            }
        } else if (const PlistValue::Array* array = value.asArray()) {
            for (const PlistValue& item : *array) {
                measure(item, values, textBytes);
            }
        } else if (const std::string* text = value.asString()) {
            *textBytes += text->size();
        } else if (const PlistValue::Bytes* data = value.asData()) {
            *textBytes += data->size();
        }
    }

    // Reads the object that a reference names. The checks run in a fixed order: the index is
    // tested before it selects an offset or a mark, and the offset before the marker byte is read.
    bool object(uint64_t index, int depth, PlistValue* out) {
        // Paid before anything is looked at: a reference that leads nowhere costs as much
        // as one that leads somewhere.
        if (!charge(1, 0)) {
            return false;
        }
        if (index >= _count) {
            return fail("a reference to object " + std::to_string(index) + " of " + std::to_string(_count));
        }
        if (depth >= Plist::kMaxDepth) {
            // Noted apart from the message, since a dictionary may drop the entry and succeed, and
            // its result still depends on the depth.
            _nestedTooDeeply = true;
            return fail("nested too deeply");
        }
        // Lies inside the file, as the index is below the count and read() has checked the whole
        // table.
        const uint64_t at = number(_tableAt + index * _offsetSize, _offsetSize);
        if (at < kBinaryHeader.size() || at >= _tableAt) {
            return fail("object " + std::to_string(index) + " lies outside the objects");
        }
        const size_t slot = static_cast<size_t>(index);
        // Marked while it is still being read further up, so the reference closes a circle. Shared
        // objects that are not their own ancestors pass.
        if (_active[slot]) {
            return fail("object " + std::to_string(index) + " holds itself");
        }
        const uint8_t kind = byteAt(at) >> 4;
        // Arrays and dictionaries. Other objects hold no references, so they are decoded anew at
        // each use and not kept.
        const bool container = kind == 0xA || kind == 0xD;
        if (container) {
            const auto memo = _memos.find(index);
            // What was read no deeper than here reads the same here.
            if (memo != _memos.end() && memo->second.depth >= depth) {
                // A copy takes as much memory as a new reading, so it is charged in full.
                if (!charge(memo->second.values, memo->second.textBytes)) {
                    return false;
                }
                // Failures are kept as well, and each further use fails with the same message.
                if (!memo->second.read) {
                    return fail(memo->second.message);
                }
                *out = memo->second.value;
                return true;
            }
        }
        // A second reading finds what the first found: its entries left out are not told
        // again.
        const bool again = _readBefore[slot];
        // A counter and not a flag, because repeated objects can lie inside one another.
        _quiet += again ? 1 : 0;
        // The flag is set aside and cleared so that after the reading it speaks of this object
        // alone. It is then joined with the old value, which carries a depth failure up to the
        // containers around.
        const bool tooDeepBefore = _nestedTooDeeply;
        _nestedTooDeeply = false;
        _active[slot] = true;
        const bool read = objectAt(at, depth, out);
        _active[slot] = false;
        _quiet -= again ? 1 : 0;
        const bool tooDeep = _nestedTooDeeply;
        _nestedTooDeeply = tooDeepBefore || tooDeep;
        _readBefore[slot] = true;
        // A container used more than once is read again only where it sits deeper than
        // before; other uses copy the result, paying for the copy. The copy kept is paid
        // for too.
        if (container && again && !_fatal && !tooDeep) {
            // An older copy, made at a shallower place, must go first, as emplace would leave it
            // standing.
            _memos.erase(index);
            Memo memo;
            memo.read = read;
            memo.depth = depth;
            if (read) {
                measure(*out, &memo.values, &memo.textBytes);
                memo.value = *out;
            } else {
                memo.message = _message;
            }
            // Saved because a refused charge overwrites the message, which the caller needs if the
            // reading itself failed.
            const std::string message = _message;
            if (charge(memo.values, memo.textBytes)) {
                _memos.emplace(index, std::move(memo));
            } else {
                // The read itself stands; there is only no room to keep a copy.
                _fatal = false;
                _message = message;
            }
        }
        return read;
    }

    // Decodes one object by its marker and leaves depth, budget of values and cycles to object().
    bool objectAt(uint64_t at, int depth, PlistValue* out) {
        const uint8_t marker = byteAt(at);
        const uint8_t low = marker & 0x0F;
        switch (marker >> 4) {
            case 0x0:
                if (marker == 0x08 || marker == 0x09) {
                    *out = PlistValue(marker == 0x09);
                    return true;
                }
                return fail(marker == 0x00 ? "a null, which a property list cannot hold" : "an unknown marker");
            case 0x1:
                return integer(at, low, out);
            // The low bits give the width as a power of two: 2 for a float of 4 bytes, 3 for a
            // double of 8.
            case 0x2: {
                if (low != 2 && low != 3) {
                    return fail("a real of " + std::to_string(1u << low) + " bytes");
                }
                const size_t width = size_t{1} << low;
                if (!fits(at + 1, width)) {
                    return fail("a real runs past the objects");
                }
                *out = PlistValue(realAt(at + 1, width));
                return true;
            }
            case 0x3: {
                if (marker != 0x33 || !fits(at + 1, 8)) {
                    return fail("a date that is not 8 bytes");
                }
                // Seconds from the reference date, negative before it. Half a second before it,
                // -0.5 rounds down to -1 and gives 2000-12-31T23:59:59Z.
                const double seconds = realAt(at + 1, 8);
                // Whole seconds, as the XML form holds them; only years 0 to 9999 can be written.
                const double since1970 = std::floor(seconds) + static_cast<double>(kReferenceDate);
                // Written as a negated "inside" so that a NaN, which fails both comparisons, is
                // refused before the conversion to an integer.
                if (!(since1970 >= static_cast<double>(kFirstDate) && since1970 <= static_cast<double>(kLastDate))) {
                    return fail("a date outside the years 0 to 9999");
                }
                *out = PlistValue(PlistValue::Date{static_cast<int64_t>(since1970)});
                return true;
            }
            case 0x4:
            case 0x5:
            case 0x6:
                return bytesOrText(at, marker >> 4, out);
            case 0xA:
                return array(at, depth, out);
            case 0xD:
                return dictionary(at, depth, out);
            case 0x8:
                return fail("a keyed-archive reference (UID), which a property list cannot hold");
            case 0xC:
                return fail("a set, which a property list cannot hold");
            default:
                return fail("an unknown marker");
        }
    }

    bool integer(uint64_t at, uint8_t low, PlistValue* out) {
        // 4 stands for 16 bytes, the widest integer handled.
        if (low > 4) {
            return fail("an integer of " + std::to_string(uint64_t{1} << low) + " bytes");
        }
        const size_t width = size_t{1} << low;
        if (!fits(at + 1, width)) {
            return fail("an integer runs past the objects");
        }
        // One to four bytes hold no sign: a single FF is 255. Eight bytes of FF are -1, as the
        // next case takes them as two's complement.
        if (width <= 4) {
            *out = PlistValue(static_cast<long long>(number(at + 1, width)));  // unsigned
            return true;
        }
        if (width == 8) {
            *out = PlistValue(static_cast<long long>(static_cast<int64_t>(number(at + 1, 8))));
            return true;
        }
        // Sixteen bytes: kept when the high half only extends the sign of the low half.
        const uint64_t high = number(at + 1, 8);
        const int64_t lowHalf = static_cast<int64_t>(number(at + 9, 8));
        // The high half must be all zeros or all ones, to match the low half's sign. 2 to the
        // power of 63 fails: its high half is zero while its low half reads as negative.
        if (high != (lowHalf < 0 ? ~uint64_t{0} : 0)) {
            return fail("an integer beyond 64 bits");
        }
        *out = PlistValue(static_cast<long long>(lowHalf));
        return true;
    }

    // number() has already put the bytes in order, so the bits are copied into the floating type
    // as they stand. `width` must be 4 or 8.
    double realAt(uint64_t at, size_t width) const {
        if (width == 4) {
            const uint32_t bits = static_cast<uint32_t>(number(at, 4));
            float value = 0;
            std::memcpy(&value, &bits, sizeof value);
            return static_cast<double>(value);
        }
        const uint64_t bits = number(at, 8);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    bool bytesOrText(uint64_t at, int kind, PlistValue* out) {
        uint64_t size = 0;
        uint64_t from = 0;
        if (!sizeOf(at, &size, &from)) {
            return false;
        }
        // The size counts units, which are two bytes each for UTF-16 and one byte for data and
        // eight-bit text.
        const uint64_t width = kind == 0x6 ? 2 : 1;
        // The division guards the product: with a huge size, size * width could wrap round to
        // something that fits.
        if (size > _tableAt / width || !fits(from, size * width)) {
            return fail("a text or data runs past the objects");
        }
        const std::string_view content = _bytes.substr(static_cast<size_t>(from), static_cast<size_t>(size * width));
        if (kind == 0x4) {
            // Data keeps its size, so it can be paid for before it is copied. Text is paid for
            // after conversion, once its UTF-8 size is known.
            if (!charge(0, content.size())) {
                return false;
            }
            *out = PlistValue(PlistValue::Bytes(content.begin(), content.end()));
            return true;
        }
        std::string text;
        if (kind == 0x5) {
            // Eight-bit text: ASCII as written, the rest read as Latin-1.
            for (char c : content) {
                // Without the cast a byte such as E9 would be sign-extended where char is signed,
                // and give a wrong code point.
                appendUtf8(&text, static_cast<uint8_t>(c));
            }
        } else {
            for (size_t i = 0; i < content.size(); i += 2) {
                uint32_t unit = number(from + i, 2);
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The size test keeps the look ahead inside the content.
                if (unit >= 0xD800 && unit <= 0xDBFF && i + 2 < content.size()) {
                    const uint32_t next = static_cast<uint32_t>(number(from + i + 2, 2));
                    if (next >= 0xDC00 && next <= 0xDFFF) {
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00);
                        // Steps over the low half; the loop's own step passes the high one.
                        i += 2;
                    }
                }
                // A lone half of a pair has no UTF-8 form.
                appendUtf8(&text, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
            }
        }
        // What is made counts, not what it is made from: eight-bit text grows in UTF-8.
        if (!charge(0, text.size())) {
            return false;
        }
        *out = PlistValue(std::move(text));
        return true;
    }

    // The references of a container: `count` of them (twice that for a dictionary) after
    // the marker.
    bool references(uint64_t at, uint64_t perEntry, uint64_t* count, uint64_t* from) {
        if (!sizeOf(at, count, from)) {
            return false;
        }
        // Divides before multiplying, as for texts. Since the count is then limited by the file's
        // size, array() can reserve room for it.
        if (*count > _tableAt / (perEntry * _refSize) || !fits(*from, *count * perEntry * _refSize)) {
            return fail("a container's references run past the objects");
        }
        return true;
    }

    bool array(uint64_t at, int depth, PlistValue* out) {
        uint64_t count = 0;
        uint64_t from = 0;
        if (!references(at, 1, &count, &from)) {
            return false;
        }
        PlistValue::Array items;
        items.reserve(static_cast<size_t>(count));
        for (uint64_t i = 0; i < count; ++i) {
            PlistValue item;
            // As in the XML reader, one unreadable item fails the array and not the item alone.
            if (!object(number(from + i * _refSize, _refSize), depth + 1, &item)) {
                return false;
            }
            items.push_back(std::move(item));
        }
        *out = PlistValue(std::move(items));
        return true;
    }

    bool dictionary(uint64_t at, int depth, PlistValue* out) {
        uint64_t count = 0;
        uint64_t from = 0;
        if (!references(at, 2, &count, &from)) {
            return false;
        }
        // All key references come first, then all value references. With three entries and
        // references of one byte, entry 1 has its key at from + 1 and its value at from + 4.
        PlistValue::Dictionary entries;
        for (uint64_t i = 0; i < count; ++i) {
            PlistValue key;
            PlistValue item;
            bool read = object(number(from + i * _refSize, _refSize), depth + 1, &key);
            if (read && key.asString() == nullptr) {
                read = fail("a key that is not a text");
            }
            // The value is read only after a usable key. Skipping it otherwise also saves its
            // share of the budget.
            read = read && object(number(from + (count + i) * _refSize, _refSize), depth + 1, &item);
            if (!read) {
                // With the budget gone each further entry would fail too, so the reading ends even
                // when salvaging.
                if (_dropped == nullptr || _fatal) {
                    return false;
                }
                // Inside a repeated reading the same entries fail again; they were counted the
                // first time.
                if (_quiet == 0) {
                    // The key may be the part that failed, and then there is no name to give.
                    const std::string* name = key.asString();
                    _dropped->add("key \"" + (name != nullptr ? *name : std::string("?")) + "\": " + _message);
                }
                _message.clear();
                continue;
            }
            // The later of two equal keys wins, as in the XML reader.
            entries.insert_or_assign(*key.asString(), std::move(item));
        }
        *out = PlistValue(std::move(entries));
        return true;
    }

    // The result of a container read a second time, for its later uses.
    struct Memo {
        bool read = false;
        PlistValue value;     // when read
        std::string message;  // when not
        // What a copy of the kept result costs, charged once for keeping it and again at each use.
        uint64_t values = 0;
        uint64_t textBytes = 0;
        // The depth of the reading that was kept. Uses at this depth or a shallower one can take
        // the copy.
        int depth = 0;
    };

    std::string_view _bytes;
    // Null when not salvaging; not owned.
    DropLog* _dropped;
    std::string _message;
    // Both widths are 1 to 8 once read() has checked the trailer.
    size_t _offsetSize = 0;
    size_t _refSize = 0;
    uint64_t _count = 0;
    // Where the offset table starts, which is also the end of the area that objects may occupy;
    // fits() measures against it.
    uint64_t _tableAt = 0;
    std::vector<bool> _active;      // objects being read, to catch one that holds itself
    std::vector<bool> _readBefore;  // objects read at least once
    std::unordered_map<uint64_t, Memo> _memos;
    int _quiet = 0;                 // inside a second reading
    bool _nestedTooDeeply = false;  // the object being read met the depth limit
    // Both budgets belong to the whole reading and are lowered by charge(), never raised.
    uint64_t _valuesLeft = 0;
    uint64_t _textBytesLeft = 0;
    // Set when a budget runs out. Cleared in one case, when it was merely a spare copy that could
    // not be afforded.
    bool _fatal = false;
};

// --- writing -------------------------------------------------------------------------------

// Whether XML text can carry the text: no control characters but tab, line feed and carriage
// return, and neither U+FFFE nor U+FFFF (EF BF BE, EF BF BF in UTF-8).
bool xmlCanHoldText(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes of 0x80 and above pass here: apart from the two forbidden sequences, the UTF-8
        // itself is not examined.
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
        // BE and BF differ in the lowest bit alone, so masking it tests for both. A sequence cut
        // off by the end of the text does not match.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            return false;
        }
    }
    return true;
}

// Looks at keys and strings throughout the tree. Other types answer true, including a date out of
// range, which both writers refuse alike.
bool xmlCanHoldValue(const PlistValue& value, int depth) {
    if (depth > Plist::kMaxDepth) {
        return true;  // the writer refuses it for its depth
    }
    if (const PlistValue::Dictionary* dictionary = value.asDictionary()) {
        for (const auto& [key, item] : *dictionary) {
            if (!xmlCanHoldText(key) || !xmlCanHoldValue(item, depth + 1)) {
                return false;
            }
        }
    } else if (const PlistValue::Array* array = value.asArray()) {
        for (const PlistValue& item : *array) {
            if (!xmlCanHoldValue(item, depth + 1)) {
                return false;
            }
        }
    } else if (const std::string* text = value.asString()) {
        return xmlCanHoldText(*text);
    }
    return true;
}

constexpr const char* kNoXmlText = "a text with a control character, which XML text cannot hold";

// '>' is escaped because "]]>" may not stand in XML text. Quotes stay as they are, since this text
// goes between tags and not into attributes. The text must have passed xmlCanHoldText, as escaping
// does not help a control character.
void appendEscaped(std::string* out, std::string_view text) {
    for (char c : text) {
        switch (c) {
            case '&': *out += "&amp;"; break;
            case '<': *out += "&lt;"; break;
            case '>': *out += "&gt;"; break;
            // A raw carriage return would be read back as a line feed.
            case '\r': *out += "&#13;"; break;
            default: *out += c; break;
        }
    }
}

// Appends XML for a value and what it holds, one line per tag or plain value. On failure `out` is
// left with a partial text, so Plist::write gives it one of its own.
class Writer {
public:
    explicit Writer(std::string* error) : _error(error) {}

    bool value(const PlistValue& v, int depth, std::string* out) {
        // One tab for each level; the top value stands at the margin.
        const std::string indent(static_cast<size_t>(depth), '\t');
        switch (v.type()) {
            case PlistValue::Type::Dictionary: {
                // The same limit as in the readers, so that nothing is written that could not be
                // read again.
                if (depth >= Plist::kMaxDepth) {
                    return failWith(_error, "a value nested too deeply to write");
                }
                const auto& dictionary = *v.asDictionary();
                if (dictionary.empty()) {
                    *out += indent + "<dict/>\n";
                    return true;
                }
                *out += indent + "<dict>\n";
                for (const auto& [key, item] : dictionary) {
                    // Checked here as well as in xmlCanHold, because write() can be called
                    // directly, without encode.
                    if (!xmlCanHoldText(key)) {
                        return failWith(_error, kNoXmlText);
                    }
                    *out += indent + "\t<key>";
                    appendEscaped(out, key);
                    *out += "</key>\n";
                    if (!value(item, depth + 1, out)) {
                        return false;
                    }
                }
                *out += indent + "</dict>\n";
                return true;
            }
            case PlistValue::Type::Array: {
                if (depth >= Plist::kMaxDepth) {
                    return failWith(_error, "a value nested too deeply to write");
                }
                const auto& array = *v.asArray();
                if (array.empty()) {
                    *out += indent + "<array/>\n";
                    return true;
                }
                *out += indent + "<array>\n";
                for (const PlistValue& item : array) {
                    if (!value(item, depth + 1, out)) {
                        return false;
                    }
                }
                *out += indent + "</array>\n";
                return true;
            }
            case PlistValue::Type::String:
                if (!xmlCanHoldText(*v.asString())) {
                    return failWith(_error, kNoXmlText);
                }
                *out += indent + "<string>";
                appendEscaped(out, *v.asString());
                *out += "</string>\n";
                return true;
            case PlistValue::Type::Integer:
                *out += indent + "<integer>" + std::to_string(*v.asInteger()) + "</integer>\n";
                return true;
            case PlistValue::Type::Real:
                *out += indent + "<real>" + formatReal(*v.asReal()) + "</real>\n";
                return true;
            case PlistValue::Type::Boolean:
                *out += indent + (*v.asBoolean() ? "<true/>\n" : "<false/>\n");
                return true;
            case PlistValue::Type::Date: {
                std::string text;
                if (!formatDate(*v.asDate(), &text)) {
                    return failWith(_error, "a date outside the years 0 to 9999");
                }
                *out += indent + "<date>" + text + "</date>\n";
                return true;
            }
            case PlistValue::Type::Data:
                *out += indent + "<data>" + encodeBase64(*v.asData()) + "</data>\n";
                return true;
        }
        // Reached only when type() answers something outside the cases above.
        return failWith(_error, "a value of no known type");
    }

private:
    std::string* _error;
};


// The binary form: every value is an object of its own (nothing shared), numbered in the
// order written, the top object first.
class BinaryWriter {
public:
    explicit BinaryWriter(std::string* error) : _error(error) {}

    // Works in three steps: count the objects, encode them with references between them, then lay
    // them out with offsets and trailer. The count must come first, since the width of a reference
    // has to be known before any is written.
    bool write(const PlistValue& value, std::string* out) {
        uint64_t count = 0;
        if (!countObjects(value, 0, &count)) {
            return false;
        }
        // The highest number in use is count - 1: 256 objects still take one byte each, 257 take
        // two. The count is at least 1, as the value counts itself.
        _refSize = widthOf(count - 1);
        _objects.clear();
        _objects.reserve(static_cast<size_t>(count));
        if (!add(value)) {
            return false;
        }
        std::string bytes(kBinaryHeader);
        std::vector<uint64_t> offsets;
        offsets.reserve(_objects.size());
        for (const std::string& object : _objects) {
            // Taken before the object is appended, so it is the position of its marker. The first
            // is 8, right after the header.
            offsets.push_back(bytes.size());
            bytes += object;
        }
        const uint64_t tableAt = bytes.size();
        // The table starts after all objects, so a width that holds its position holds every
        // offset.
        const size_t offsetSize = widthOf(tableAt);
        for (uint64_t offset : offsets) {
            appendNumber(&bytes, offset, offsetSize);
        }
        // The trailer in the order BinaryReader::read expects: 6 unused bytes, 2 widths and 3
        // numbers of 8 bytes, 32 in all.
        bytes.append(6, '\0');
        bytes += static_cast<char>(offsetSize);
        bytes += static_cast<char>(_refSize);
        appendNumber(&bytes, _objects.size(), 8);
        appendNumber(&bytes, 0, 8);  // the top object
        appendNumber(&bytes, tableAt, 8);
        *out = std::move(bytes);
        return true;
    }

private:
    // Bytes needed for a number: 1, 2, 4 or 8.
    static size_t widthOf(uint64_t n) {
        // The widths are powers of two because the markers of integer objects can name no others.
        return n <= 0xFF ? 1 : n <= 0xFFFF ? 2 : n <= 0xFFFFFFFFu ? 4 : 8;
    }

    static void appendNumber(std::string* out, uint64_t n, size_t width) {
        // Highest byte first; testing before the decrement keeps the unsigned index from wrapping
        // at zero. 258 in two bytes gives 01 02.
        for (size_t i = width; i-- > 0;) {
            *out += static_cast<char>((n >> (8 * i)) & 0xFF);
        }
    }

    // A marker with a size: in its low four bits, or in the integer object that follows.
    static std::string header(int kind, uint64_t size) {
        std::string out;
        // 15 itself takes the long form, as that value in the low bits announces a size that
        // follows.
        if (size < 15) {
            out += static_cast<char>((kind << 4) | static_cast<int>(size));
            return out;
        }
        out += static_cast<char>((kind << 4) | 0x0F);
        // A text of 20 characters gets 5F 10 14: the kind with 15, an integer marker for one byte,
        // and the size.
        const size_t width = widthOf(size);
        const int low = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
        out += static_cast<char>(0x10 | low);
        appendNumber(&out, size, width);
        return out;
    }

    // Must count just what add() creates, one object for each value and one for each key, or the
    // references could come out too narrow. It also checks the depth, which add() relies on and
    // does not repeat.
    bool countObjects(const PlistValue& value, int depth, uint64_t* count) {
        ++*count;
        if (const PlistValue::Dictionary* dictionary = value.asDictionary()) {
            if (depth >= Plist::kMaxDepth) {
                return failWith(_error, "a value nested too deeply to write");
            }
            for (const auto& entry : *dictionary) {
                ++*count;
                if (!countObjects(entry.second, depth + 1, count)) {
                    return false;
                }
            }
        } else if (const PlistValue::Array* array = value.asArray()) {
            if (depth >= Plist::kMaxDepth) {
                return failWith(_error, "a value nested too deeply to write");
            }
            for (const PlistValue& item : *array) {
                if (!countObjects(item, depth + 1, count)) {
                    return false;
                }
            }
        }
        return true;
    }

    // Text as ASCII when it is, else as UTF-16 (big-endian); a byte that is no part of
    // UTF-8 becomes U+FFFD, as the form has no way to hold it.
    static std::string text(const std::string& value) {
        // The high bit marks a byte outside ASCII. For plain ASCII the size in the header is the
        // number of bytes.
        const bool ascii = std::all_of(value.begin(), value.end(), [](char c) { return (c & 0x80) == 0; });
        if (ascii) {
            return header(0x5, value.size()) + value;
        }
        std::string units;
        // Counts units of 16 bits, as the header wants: a character outside the first 65536 adds
        // two.
        uint64_t count = 0;
        auto unit = [&](uint32_t u) {
            units += static_cast<char>(u >> 8);
            units += static_cast<char>(u & 0xFF);
            ++count;
        };
        const auto* p = reinterpret_cast<const unsigned char*>(value.data());
        const size_t n = value.size();
        for (size_t i = 0; i < n;) {
            uint32_t c = p[i];
            // The length announced by the first byte, or 0 for one that cannot start a character.
            size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            // A sequence cut off by the end of the text is invalid, and the loop below then does
            // not read past it.
            bool valid = length > 0 && i + length <= n;
            if (valid && length > 1) {
                // Leaves the payload of the first byte: 5 bits of a two-byte form, 4 of three, 3
                // of four. C3 A9 gives (3 << 6) | 0x29 = 0xE9.
                c &= 0xFFu >> (length + 1);
                for (size_t k = 1; k < length; ++k) {
                    valid = valid && (p[i + k] & 0xC0) == 0x80;
                    c = (c << 6) | (p[i + k] & 0x3Fu);
                }
                // The smallest code point for each length. C0 80 decodes to 0, below 0x80, and is
                // refused as an overlong form.
                static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
                valid = valid && c >= kLeast[length] && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
            }
            if (!valid) {
                unit(0xFFFD);
                // Moves on by one byte and not by the announced length, so a good character right
                // after a bad byte is kept.
                ++i;
                continue;
            }
            // Splits into a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits give
            // D83D and lower ten DE00.
            if (c >= 0x10000) {
                c -= 0x10000;
                unit(0xD800 + (c >> 10));
                unit(0xDC00 + (c & 0x3FF));
            } else {
                unit(c);
            }
            i += length;
        }
        return header(0x6, count) + units;
    }

    // Adds the value (and what it holds) and answers its number.
    bool add(const PlistValue& value) {
        // The slot is taken before the children are added, which gives the top value number 0, the
        // one written into the trailer. The bytes are built aside and stored at the end, once the
        // children's numbers are known.
        const size_t index = _objects.size();
        _objects.emplace_back();
        std::string object;
        switch (value.type()) {
            case PlistValue::Type::Dictionary: {
                const auto& dictionary = *value.asDictionary();
                std::vector<uint64_t> keys;
                std::vector<uint64_t> items;
                // Keys become objects first, then the values, each with all it holds. Both loops
                // run over the same unchanged dictionary, so key and value lists stay in step.
                for (const auto& [key, item] : dictionary) {
                    keys.push_back(_objects.size());
                    _objects.push_back(text(key));
                }
                for (const auto& entry : dictionary) {
                    items.push_back(_objects.size());
                    if (!add(entry.second)) {
                        return false;
                    }
                }
                // The size is the number of entries, although twice as many references follow: all
                // keys, then all values.
                object = header(0xD, dictionary.size());
                for (uint64_t ref : keys) {
                    appendNumber(&object, ref, _refSize);
                }
                for (uint64_t ref : items) {
                    appendNumber(&object, ref, _refSize);
                }
                break;
            }
            case PlistValue::Type::Array: {
                const auto& array = *value.asArray();
                std::vector<uint64_t> items;
                for (const PlistValue& item : array) {
                    items.push_back(_objects.size());
                    if (!add(item)) {
                        return false;
                    }
                }
                object = header(0xA, array.size());
                for (uint64_t ref : items) {
                    appendNumber(&object, ref, _refSize);
                }
                break;
            }
            case PlistValue::Type::String:
                object = text(*value.asString());
                break;
            case PlistValue::Type::Integer: {
                const int64_t n = *value.asInteger();
                // Widths below eight bytes are read as unsigned.
                const size_t width = n < 0 ? 8 : widthOf(static_cast<uint64_t>(n));
                const int low = width == 1 ? 0 : width == 2 ? 1 : width == 4 ? 2 : 3;
                object += static_cast<char>(0x10 | low);
                appendNumber(&object, static_cast<uint64_t>(n), width);
                break;
            }
            case PlistValue::Type::Real: {
                uint64_t bits = 0;
                const double real = *value.asReal();
                // Copies the bits, so that infinities and NaN are carried as well as ordinary
                // numbers.
                std::memcpy(&bits, &real, sizeof bits);
                object += '\x23';
                appendNumber(&object, bits, 8);
                break;
            }
            case PlistValue::Type::Boolean:
                object += *value.asBoolean() ? '\x09' : '\x08';
                break;
            case PlistValue::Type::Date: {
                const int64_t t = value.asDate()->secondsSinceEpoch;
                // countObjects does not look at dates, so this is where one out of range stops the
                // writing.
                if (t < kFirstDate || t > kLastDate) {
                    return failWith(_error, "a date outside the years 0 to 9999");
                }
                // Seconds from 2001. In the permitted years the difference is far below 2 to the
                // power of 53, so the double holds it exactly.
                const double seconds = static_cast<double>(t - kReferenceDate);
                uint64_t bits = 0;
                std::memcpy(&bits, &seconds, sizeof bits);
                object += '\x33';
                appendNumber(&object, bits, 8);
                break;
            }
            case PlistValue::Type::Data: {
                const auto& data = *value.asData();
                object = header(0x4, data.size());
                object.append(data.begin(), data.end());
                break;
            }
        }
        _objects[index] = std::move(object);
        return true;
    }

    std::string* _error;
    // Set by write() before the first add(), which writes references with it.
    size_t _refSize = 1;
    // The encoded objects; the position in the list is the number that references use.
    std::vector<std::string> _objects;
};
}  // namespace

// Input shorter than the magic compares unequal, so an empty input counts as XML.
bool Plist::isBinary(std::string_view bytes) { return bytes.substr(0, kBinaryMagic.size()) == kBinaryMagic; }

bool Plist::parse(std::string_view text, PlistValue* out, std::string* error, Salvage* salvage) {
    if (out == nullptr) {
        return failWith(error, "nowhere to put the value");
    }
    DropLog dropped;
    // A null pointer tells both readers to fail on the first unreadable entry.
    DropLog* dropping = salvage != nullptr ? &dropped : nullptr;
    PlistValue value;
    if (isBinary(text)) {
        BinaryReader reader(text, dropping);
        if (!reader.read(&value)) {
            return failWith(error, "a damaged binary property list: " + reader.message());
        }
    } else {
        // tinyxml2 takes a NUL for the end of its text, so whatever came after it would be ignored
        // without a word.
        if (text.find('\0') != std::string_view::npos) {
            return failWith(error, "a NUL byte in the text");
        }
        // Both rewritings must happen before the parse. `cut` has to stay alive while its view is
        // in use; the second step then makes a copy of its own.
        const std::optional<std::string> cut = withTooDeepElementsCut(text);
        const std::string source = keepWhiteSpaceOnlyText(cut ? std::string_view(*cut) : text);
        // The first argument has entities and character references resolved, which the respelled
        // blanks depend on. The second keeps blanks at the ends of a text that holds more than
        // blanks.
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        if (document.Parse(source.data(), source.size()) != tinyxml2::XML_SUCCESS) {
            const char* message = document.ErrorStr();
            return failWith(error, std::string("malformed XML: ") + (message != nullptr ? message : "unknown error"));
        }
        const tinyxml2::XMLElement* root = document.RootElement();
        if (root == nullptr) {
            return failWith(error, "no root element");
        }
        Reader reader(dropping);
        const tinyxml2::XMLElement* top = root;
        // A root with another name is taken as the value itself, so a bare <dict> can be read too.
        if (std::string_view(root->Name()) == "plist") {
            top = root->FirstChildElement();
            if (top == nullptr) {
                reader.failAt(root, "<plist> holds no value");
                return failWith(error, reader.message());
            }
            if (top->NextSiblingElement() != nullptr) {
                reader.failAt(top->NextSiblingElement(), "<plist> holds more than one value");
                return failWith(error, reader.message());
            }
        }
        if (!reader.value(top, 0, &value)) {
            return failWith(error, reader.message());
        }
    }
    *out = std::move(value);
    // Filled on success alone; after a failure the caller's record is as it was before.
    if (salvage != nullptr) {
        salvage->binary = isBinary(text);
        salvage->droppedCount = dropped.count;
        salvage->dropped = std::move(dropped.named);
    }
    return true;
}

bool Plist::readFile(const std::string& path, PlistValue* out, std::string* error, Salvage* salvage) {
    std::string bytes;
    std::string why;
    if (!readRegularFile(path, kMaxFileSize, &bytes, &why)) {
        // Looked at after the failure, just to log a path that exists but is a directory, a pipe
        // or the like. A missing file fails without this log line.
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            log("%s is not read: it is not a regular file", path.c_str());
        }
        return failWith(error, why);
    }
    std::string message;
    if (!parse(bytes, out, &message, salvage)) {
        // Faults of the content do not name the file themselves, so the path is put in front.
        return failWith(error, path + ": " + message);
    }
    return true;
}

bool Plist::xmlCanHold(const PlistValue& value) { return xmlCanHoldValue(value, 0); }

bool Plist::write(const PlistValue& value, std::string* out, std::string* error) {
    if (out == nullptr) {
        return failWith(error, "nowhere to put the text");
    }
    // Built aside, so that a value refused halfway leaves the caller's text alone.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    Writer writer(error);
    if (!writer.value(value, 0, &text)) {
        return false;
    }
    text += "</plist>\n";
    *out = std::move(text);
    return true;
}

bool Plist::writeBinary(const PlistValue& value, std::string* out, std::string* error) {
    if (out == nullptr) {
        return failWith(error, "nowhere to put the bytes");
    }
    BinaryWriter writer(error);
    return writer.write(value, out);
}

bool Plist::encode(const PlistValue& value, std::string* out, std::string* error, bool* binary) {
    if (out == nullptr) {
        return failWith(error, "nowhere to put the bytes");
    }
    // XML is the first choice. One text or key with a character it cannot hold turns the whole
    // list binary.
    const bool asBinary = !xmlCanHold(value);
    std::string bytes;
    if (!(asBinary ? writeBinary(value, &bytes, error) : write(value, &bytes, error))) {
        return false;
    }
    // The same limit that readFile applies, so a list that could be stored but not loaded again is
    // refused here.
    if (bytes.size() > kMaxFileSize) {
        return failWith(error, "the property list would take " + std::to_string(bytes.size()) +
                                   " bytes, more than the " + std::to_string(kMaxFileSize) +
                                   " a property list may have to be read again");
    }
    *out = std::move(bytes);
    if (binary != nullptr) {
        *binary = asBinary;
    }
    return true;
}

bool Plist::writeFile(const std::string& path, const PlistValue& value, std::string* error) {
    std::string bytes;
    // The file is not touched unless the encoding succeeded, so a value that cannot be written
    // leaves an existing file as it is.
    return encode(value, &bytes, error) && writeFileAtomically(path, bytes, error);
}

}  // namespace host
