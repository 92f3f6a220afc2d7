#include "kumo/platform/host/PlistXml.h"

#include "kumo/platform/host/PlistLimits.h"
#include "kumo/platform/host/PlistXmlPrepass.h"
#include "kumo/platform/host/PlistXmlReferences.h"

#include <tinyxml2.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace host {

namespace {

using plist::daysFromCivil;
using plist::DropLog;
using plist::failWith;
using plist::kFirstDate;
using plist::kLastDate;
using plist::kSecondsPerDay;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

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

void civilFromDays(int64_t days, int64_t* year, int64_t* month, int64_t* day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t dayOfEra = days - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * mp + 2) / 5 + 1;
    *month = mp < 10 ? mp + 3 : mp - 9;
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

bool isLeap(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int64_t daysInMonth(int64_t year, int64_t month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// "YYYY-MM-DDTHH:MM:SSZ"
bool parseDate(std::string_view text, PlistValue::Date* out) {
    text = trimmed(text);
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
    auto number = [&](size_t at, size_t length) {
        int64_t value = 0;
        for (size_t i = at; i < at + length; ++i) {
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const int64_t year = number(0, 4), month = number(5, 2), day = number(8, 2);
    const int64_t hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 ||
        second > 59) {
        return false;
    }
    out->secondsSinceEpoch = daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
    return true;
}

bool formatDate(PlistValue::Date date, std::string* out) {
    const int64_t t = date.secondsSinceEpoch;
    if (t < kFirstDate || t > kLastDate) {
        return false;
    }
    int64_t days = t / kSecondsPerDay;
    int64_t rest = t % kSecondsPerDay;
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

// --- base64 of <data> ----------------------------------------------------------------------

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// The base64 of a <data>, taken in runs, with white space anywhere between its digits.
class Base64Reader {
public:
    /// Counts the digits, and notes a character that has no place in base64.
    void count(std::string_view run) {
        for (const char c : run) {
            if (isXmlSpace(c) || c == '=') {
                continue;
            }
            if (base64Digit(c) < 0) {
                _foreign = true;
            } else {
                ++_digits;
            }
        }
    }
    /// The bytes the digits counted make; nothing when they make none.
    std::optional<uint64_t> size() const {
        if (_foreign || _digits % 4 == 1) {
            return std::nullopt;
        }
        return _digits / 4 * 3 + (_digits % 4 == 0 ? 0 : _digits % 4 - 1);
    }

    void decode(std::string_view run) {
        for (const char c : run) {
            if (isXmlSpace(c)) {
                continue;
            }
            if (c == '=') {
                ++_padding;
                continue;
            }
            const int digit = base64Digit(c);
            if (digit < 0 || _padding > 0) {
                _foreign = true;  // a foreign character, or data after the padding
                continue;
            }
            _accumulator = (_accumulator << 6) | static_cast<uint32_t>(digit);
            if (++_pending == 4) {
                _bytes.push_back(static_cast<uint8_t>(_accumulator >> 16));
                _bytes.push_back(static_cast<uint8_t>(_accumulator >> 8));
                _bytes.push_back(static_cast<uint8_t>(_accumulator));
                _accumulator = 0;
                _pending = 0;
            }
        }
    }
    void reserve(uint64_t size) { _bytes.reserve(static_cast<size_t>(size)); }
    /// The bytes decoded; false when the text was no base64.
    bool finish(PlistValue::Bytes* out) {
        if (_foreign || _padding > 2 || _pending == 1) {
            return false;
        }
        if (_pending == 2) {
            _bytes.push_back(static_cast<uint8_t>(_accumulator >> 4));
        } else if (_pending == 3) {
            _bytes.push_back(static_cast<uint8_t>(_accumulator >> 10));
            _bytes.push_back(static_cast<uint8_t>(_accumulator >> 2));
        }
        *out = std::move(_bytes);
        return true;
    }

private:
    uint64_t _digits = 0;
    bool _foreign = false;
    PlistValue::Bytes _bytes;
    uint32_t _accumulator = 0;
    int _pending = 0;
    int _padding = 0;
};

std::string encodeBase64(const PlistValue::Bytes& bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
        text += kBase64Alphabet[v >> 18];
        text += kBase64Alphabet[(v >> 12) & 63];
        text += kBase64Alphabet[(v >> 6) & 63];
        text += kBase64Alphabet[v & 63];
    }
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
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return false;
    }
    uint64_t magnitude = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) {
        return false;
    }
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (negative) {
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

bool parseReal(std::string_view text, double* out) {
    text = trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (equalsIgnoringCase(text, "nan")) {
        *out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (equalsIgnoringCase(text, "inf") || equalsIgnoringCase(text, "infinity")) {
        *out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (text.empty() || text.front() == '+' || text.front() == '-') {
        return false;
    }
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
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


// The text of a number or a date without the white space around it, of which at most
// `kMostHeld` bytes are held: no number or date in range is longer. A number's runs of
// leading zeros (of the whole, after a sign, "0x" or an exponent's 'e') are held as two
// zeros, which read as the run does, so that any number of them still reads.
class ShortText {
public:
    static constexpr size_t kMostHeld = 1024;

    explicit ShortText(bool number) : _number(number) {}

    void add(std::string_view run) {
        for (const char c : run) {
            if (isXmlSpace(c)) {
                if (!_text.empty() && _spaces.size() <= kMostHeld) {
                    _spaces.push_back(c);
                }
                continue;
            }
            if (_number && c == '0' && leadingZeros()) {
                continue;
            }
            if (_text.size() + _spaces.size() + 1 > kMostHeld) {
                _tooLong = true;
            } else {
                _text.append(_spaces).push_back(c);
            }
            _spaces.clear();
        }
    }
    /// The text, or nothing when it was longer than any that reads.
    std::optional<std::string_view> text() const {
        return _tooLong ? std::nullopt : std::optional<std::string_view>(_text);
    }
    /// What a message shows of it.
    std::string shown() const { return _text.size() <= 40 && !_tooLong ? _text : _text.substr(0, 40) + "..."; }

private:
    // Whether a '0' now would lengthen a run of leading zeros already two long.
    bool leadingZeros() const {
        const size_t n = _text.size();
        if (!_spaces.empty() || n < 2 || _text[n - 1] != '0' || _text[n - 2] != '0') {
            return false;
        }
        return n == 2 || std::string_view("+-xXeE").find(_text[n - 3]) != std::string_view::npos;
    }

    bool _number;
    std::string _text;
    std::string _spaces;  // white space after the text, which is held only when more text follows
    bool _tooLong = false;
};

class Reader {
public:
    /// With `dropped`, an entry of a dictionary whose value cannot be read is left out and
    /// counted there instead of failing the whole document.
    explicit Reader(DropLog* dropped) : _dropped(dropped) {}

    const std::string& message() const { return _message; }

    bool value(const tinyxml2::XMLElement* element, int depth, PlistValue* out) {
        if (!keep(element, 1, 0)) {
            return false;
        }
        const std::string_view name = element->Name();
        if (name == PlistXmlPrepass::kCutElementName) {
            return failAt(element, "nested too deeply");
        }
        if (name == "dict") {
            return dictionary(element, depth, out);
        }
        if (name == "array") {
            return array(element, depth, out);
        }
        if (name == "string") {
            std::string text;
            if (!readText(element, 0, &text)) {
                return false;
            }
            *out = PlistValue(std::move(text));
        } else if (name == "integer" || name == "real" || name == "date") {
            ShortText content(name != "date");
            if (!eachRun(element, [&content](std::string_view run) { content.add(run); })) {
                return false;
            }
            const std::optional<std::string_view> text = content.text();
            int64_t integer = 0;
            double real = 0.0;
            PlistValue::Date date;
            if (name == "integer") {
                if (!text || !parseInteger(*text, &integer)) {
                    return failAt(element, "not an integer in range: \"" + content.shown() + "\"");
                }
                *out = PlistValue(static_cast<long long>(integer));
            } else if (name == "real") {
                if (!text || !parseReal(*text, &real)) {
                    return failAt(element, "not a real number in range: \"" + content.shown() + "\"");
                }
                *out = PlistValue(real);
            } else {
                if (!text || !parseDate(*text, &date)) {
                    return failAt(element, "not a date of the form YYYY-MM-DDTHH:MM:SSZ: \"" + content.shown() + "\"");
                }
                *out = PlistValue(date);
            }
        } else if (name == "true" || name == "false") {
            bool blank = true;
            if (!eachRun(element, [&blank](std::string_view run) { blank = blank && trimmed(run).empty(); })) {
                return false;
            }
            if (!blank) {
                return failAt(element, "a boolean holds no text");
            }
            *out = PlistValue(name == "true");
        } else if (name == "data") {
            // Measured before anything is made: what it decodes to, and nothing of its white space.
            Base64Reader base64;
            if (!eachRun(element, [&base64](std::string_view run) { base64.count(run); })) {
                return false;
            }
            const std::optional<uint64_t> size = base64.size();
            if (!size) {
                return failAt(element, "data that is not base64");
            }
            if (*size > _keeping.textBytesLeft) {
                return failAt(element, _keeping.refusal(0));
            }
            base64.reserve(*size);
            eachRun(element, [&base64](std::string_view run) { base64.decode(run); });
            PlistValue::Bytes bytes;
            if (!base64.finish(&bytes)) {
                return failAt(element, "data that is not base64");
            }
            if (!keep(element, 0, bytes.size())) {
                return false;
            }
            *out = PlistValue(std::move(bytes));
        } else {
            return failAt(element, "unknown element <" + std::string(name) + ">");
        }
        return true;
    }

    bool failAt(const tinyxml2::XMLNode* node, const std::string& message) {
        _message = "line " + std::to_string(node->GetLineNum()) + ": " + message;
        return false;
    }

private:
    // Takes what a value keeps from what the read may keep (see `PlistLimits`).
    bool keep(const tinyxml2::XMLNode* node, uint64_t values, uint64_t textBytes) {
        return _keeping.take(values, textBytes) || failAt(node, _keeping.refusal(values));
    }

    static std::string shortened(const std::string& text) {
        return text.size() <= 40 ? text : text.substr(0, 40) + "...";
    }

    // Hands `run` the text of a leaf element in runs, as the parser holds it: character data
    // with its references decoded, CDATA as it is. A leaf holds text, CDATA and comments,
    // no elements.
    template <typename Run>
    bool eachRun(const tinyxml2::XMLElement* element, Run&& run) {
        for (const tinyxml2::XMLNode* child = element->FirstChild(); child != nullptr; child = child->NextSibling()) {
            if (const tinyxml2::XMLText* t = child->ToText()) {
                if (!characters(t, run)) {
                    return false;
                }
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

    template <typename Run>
    bool characters(const tinyxml2::XMLText* text, Run&& run) {
        const std::string_view held = text->Value();
        if (text->CData()) {
            run(held);
            return true;
        }
        std::string_view refused;
        return plist::decodeCharacterData(held, run, &refused) || failAt(text, plist::refusedReference(refused));
    }

    // The text of a <string> or a <key>, held as the writers write it, so that what is read
    // is what is written back; it takes `values` values besides its text. Measured as it
    // lies in the parser's text before anything is made, then as written before it is
    // turned into that: it never costs more than a few times what may still be kept.
    bool readText(const tinyxml2::XMLElement* element, uint64_t values, std::string* out) {
        // Nearly every text is one run of character data without references, read as it lies.
        const tinyxml2::XMLNode* only = element->FirstChild();
        const tinyxml2::XMLText* plain = only != nullptr && only->NextSibling() == nullptr ? only->ToText() : nullptr;
        std::string_view lying;
        if (plain != nullptr) {
            lying = plain->Value();
            plain = plain->CData() || lying.find('&') == std::string_view::npos ? plain : nullptr;
        }
        uint64_t size = plain != nullptr ? lying.size() : 0;
        if (plain == nullptr && !eachRun(element, [&size](std::string_view run) { size += run.size(); })) {
            return false;
        }
        if (values > _keeping.valuesLeft || size > _keeping.textBytesLeft) {
            return failAt(element, _keeping.refusal(values));
        }
        std::string text;
        if (plain != nullptr) {
            text.assign(lying);
        } else {
            text.reserve(static_cast<size_t>(size));
            eachRun(element, [&text](std::string_view run) { text.append(run); });
        }
        const uint64_t written = plist::writtenTextSize(text);
        if (!keep(element, values, written)) {
            return false;
        }
        if (written != text.size()) {
            plist::toWrittenForm(&text);
        }
        *out = std::move(text);
        return true;
    }

    // Children of a container: elements, with nothing but white space and comments between.
    bool elements(const tinyxml2::XMLElement* container, std::vector<const tinyxml2::XMLElement*>* out) {
        for (const tinyxml2::XMLNode* child = container->FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            if (const tinyxml2::XMLElement* e = child->ToElement()) {
                out->push_back(e);
            } else if (const tinyxml2::XMLText* t = child->ToText()) {
                bool blank = true;
                if (!characters(t, [&blank](std::string_view run) { blank = blank && trimmed(run).empty(); })) {
                    return false;
                }
                if (!blank) {
                    return failAt(child, "text outside a value in <" + std::string(container->Name()) + ">");
                }
            }
        }
        return true;
    }

    bool dictionary(const tinyxml2::XMLElement* element, int depth, PlistValue* out) {
        if (!PlistLimits::containerFitsAt(depth)) {
            return failAt(element, "nested too deeply");
        }
        std::vector<const tinyxml2::XMLElement*> children;
        if (!elements(element, &children)) {
            return false;
        }
        PlistValue::Dictionary dictionary;
        for (size_t i = 0; i < children.size(); i += 2) {
            if (std::string_view(children[i]->Name()) != "key") {
                return failAt(children[i], "<dict> holds <" + std::string(children[i]->Name()) +
                                               "> where a <key> belongs");
            }
            if (i + 1 >= children.size()) {
                return failAt(children[i], "a <key> without a value");
            }
            std::string key;
            PlistValue item;
            const plist::Keeping keptBefore = _keeping;
            const bool read = readText(children[i], 1, &key) && value(children[i + 1], depth + 1, &item);
            if (!read) {
                if (_dropped == nullptr) {
                    return false;
                }
                // What the entry took is given back: what follows it may still be kept.
                _keeping = keptBefore;
                _dropped->add("key \"" + shortened(key) + "\": " + _message);
                _message.clear();
                continue;
            }
            // One value a key, the last as in a plain read; the others are counted.
            const auto [at, added] = dictionary.insert_or_assign(std::move(key), std::move(item));
            if (!added && _dropped != nullptr) {
                _dropped->add("key \"" + shortened(at->first) + "\": " + plist::kRepeatedKey);
            }
        }
        *out = PlistValue(std::move(dictionary));
        return true;
    }

    bool array(const tinyxml2::XMLElement* element, int depth, PlistValue* out) {
        if (!PlistLimits::containerFitsAt(depth)) {
            return failAt(element, "nested too deeply");
        }
        std::vector<const tinyxml2::XMLElement*> children;
        if (!elements(element, &children)) {
            return false;
        }
        PlistValue::Array array;
        array.reserve(children.size());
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

    DropLog* _dropped;
    std::string _message;
    plist::Keeping _keeping;
};

// --- writing -------------------------------------------------------------------------------

// Whether XML text can carry the text: no control characters but tab, line feed and carriage
// return, and neither U+FFFE nor U+FFFF (EF BF BE, EF BF BF in UTF-8).
bool xmlCanHoldText(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t length = text.size();
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = p[i];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            return false;
        }
        if (c == 0xEF && i + 2 < length && p[i + 1] == 0xBF && (p[i + 2] & 0xFE) == 0xBE) {
            return false;
        }
    }
    return true;
}

bool xmlCanHoldValue(const PlistValue& value, int depth) {
    if (depth > PlistLimits::kMaxDepth) {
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

// The text as XML character data. A byte that is no part of valid UTF-8 is written as
// U+FFFD, as the binary form writes it: strict readers refuse a document that is not UTF-8.
void appendEscaped(std::string* out, std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t length = text.size();
    size_t copied = 0;
    for (size_t i = 0; i < length;) {
        const unsigned char c = p[i];
        const char* replacement = nullptr;
        if (c >= 0x80) {
            const size_t sequence = plist::utf8SequenceAt(p + i, length - i).length;
            if (sequence > 0) {
                i += sequence;
                continue;
            }
            replacement = "\xEF\xBF\xBD";
        } else if (c == '&') {
            replacement = "&amp;";
        } else if (c == '<') {
            replacement = "&lt;";
        } else if (c == '>') {
            replacement = "&gt;";
        } else if (c == '\r') {
            replacement = "&#13;";  // a raw carriage return would be read back as a line feed
        } else {
            ++i;
            continue;
        }
        out->append(text.data() + copied, i - copied).append(replacement);
        copied = ++i;
    }
    out->append(text.data() + copied, length - copied);
}

// The bytes `appendEscaped` makes of the text.
uint64_t escapedSize(std::string_view text) {
    uint64_t size = plist::writtenTextSize(text);
    for (const char c : text) {
        size += c == '&' || c == '\r' ? 4 : c == '<' || c == '>' ? 3 : 0;
    }
    return size;
}

// What the document holds around its value: the head, and the end of the root element.
constexpr std::string_view kDocumentHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr std::string_view kDocumentEnd = "</plist>\n";

class Writer {
public:
    explicit Writer(std::string* error) : _error(error) {}

    /// Whether the document stopped where the binary form would go on: at a text XML
    /// cannot hold, or past the largest file a read takes.
    bool binaryWouldDo() const { return _binaryWouldDo; }

    // Each line is measured before it is written, with the end tags that must follow it: the
    // document stops before it would be larger than a read takes.
    bool value(const PlistValue& v, int depth, std::string* out) {
        const std::string indent(static_cast<size_t>(depth), '\t');
        switch (v.type()) {
            case PlistValue::Type::Dictionary:
            case PlistValue::Type::Array: {
                if (!PlistLimits::containerFitsAt(depth)) {
                    return failWith(_error, plist::kNestedTooDeeply);
                }
                const bool isDictionary = v.type() == PlistValue::Type::Dictionary;
                const std::string_view name = isDictionary ? "dict" : "array";
                if (isDictionary ? v.asDictionary()->empty() : v.asArray()->empty()) {
                    return line(out, indent + "<" + std::string(name) + "/>\n");
                }
                const std::string closing = indent + "</" + std::string(name) + ">\n";
                _closing += closing.size();
                if (!line(out, indent + "<" + std::string(name) + ">\n")) {
                    return false;
                }
                if (isDictionary) {
                    for (const auto& [key, item] : *v.asDictionary()) {
                        if (!xmlCanHoldText(key)) {
                            return cannotHold();
                        }
                        if (!roomForText(*out, key, indent.size() + std::string_view("\t<key></key>\n").size())) {
                            return false;
                        }
                        *out += indent + "\t<key>";
                        appendEscaped(out, key);
                        *out += "</key>\n";
                        if (!value(item, depth + 1, out)) {
                            return false;
                        }
                    }
                } else {
                    for (const PlistValue& item : *v.asArray()) {
                        if (!value(item, depth + 1, out)) {
                            return false;
                        }
                    }
                }
                _closing -= closing.size();
                *out += closing;
                return true;
            }
            case PlistValue::Type::String:
                if (!xmlCanHoldText(*v.asString())) {
                    return cannotHold();
                }
                if (!roomForText(*out, *v.asString(), indent.size() + std::string_view("<string></string>\n").size())) {
                    return false;
                }
                *out += indent + "<string>";
                appendEscaped(out, *v.asString());
                *out += "</string>\n";
                return true;
            case PlistValue::Type::Integer:
                return line(out, indent + "<integer>" + std::to_string(*v.asInteger()) + "</integer>\n");
            case PlistValue::Type::Real:
                return line(out, indent + "<real>" + formatReal(*v.asReal()) + "</real>\n");
            case PlistValue::Type::Boolean:
                return line(out, indent + (*v.asBoolean() ? "<true/>\n" : "<false/>\n"));
            case PlistValue::Type::Date: {
                std::string text;
                if (!formatDate(*v.asDate(), &text)) {
                    return failWith(_error, plist::kDateOutOfRange);
                }
                return line(out, indent + "<date>" + text + "</date>\n");
            }
            case PlistValue::Type::Data:
                if (!room(*out, (v.asData()->size() + 2) / 3 * 4 + indent.size() +
                                    std::string_view("<data></data>\n").size())) {
                    return false;
                }
                *out += indent + "<data>" + encodeBase64(*v.asData()) + "</data>\n";
                return true;
        }
        return failWith(_error, "a value of no known type");
    }

    /// Past the largest file a read takes: stops where the binary form would go on.
    bool tooLarge() {
        _binaryWouldDo = true;
        return failWith(_error, "the XML form would take more than the " + std::to_string(PlistLimits::kMaxFileSize) +
                                    " bytes a read takes");
    }

private:
    bool cannotHold() {
        _binaryWouldDo = true;
        return failWith(_error, kNoXmlText);
    }

    bool line(std::string* out, const std::string& text) {
        if (!room(*out, text.size())) {
            return false;
        }
        *out += text;
        return true;
    }

    // Room for a line around an escaped text: measured only near the limit, as no text
    // grows more than five times escaped.
    bool roomForText(const std::string& out, std::string_view text, uint64_t around) {
        return out.size() + 5 * text.size() + around + _closing <= PlistLimits::kMaxFileSize ||
               room(out, escapedSize(text) + around);
    }

    bool room(const std::string& out, uint64_t more) {
        return out.size() + more + _closing <= PlistLimits::kMaxFileSize || tooLarge();
    }

    std::string* _error;
    bool _binaryWouldDo = false;
    // The end tags that must still follow what is written: the containers' and the root's.
    uint64_t _closing = kDocumentEnd.size();
};

}  // namespace

bool PlistXml::read(std::string_view text, PlistValue* out, std::string* error, plist::DropLog* dropped) {
    if (text.find('\0') != std::string_view::npos) {
        return failWith(error, "a NUL byte in the text");
    }
    // References are read here, not by the parser: it would end a text at "&#0;" unseen.
    tinyxml2::XMLDocument document(false, tinyxml2::PRESERVE_WHITESPACE);
    {
        PlistXmlPrepass prepass(text, dropped);
        if (!prepass.run(error)) {
            return false;
        }
        // The parser keeps its own copy: a rewritten one goes before the values are made.
        const std::string_view source = prepass.text();
        if (document.Parse(source.data(), source.size()) != tinyxml2::XML_SUCCESS) {
            const char* message = document.ErrorStr();
            return failWith(error, std::string("malformed XML: ") + (message != nullptr ? message : "unknown error"));
        }
    }
    const tinyxml2::XMLElement* root = document.RootElement();
    if (root == nullptr) {
        return failWith(error, "no root element");
    }
    Reader reader(dropped);
    const tinyxml2::XMLElement* top = root;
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
    if (!reader.value(top, 0, out)) {
        return failWith(error, reader.message());
    }
    return true;
}

bool PlistXml::canHold(const PlistValue& value) { return xmlCanHoldValue(value, 0); }

bool PlistXml::write(const PlistValue& value, std::string* out, std::string* error, bool* binaryWouldDo) {
    if (binaryWouldDo != nullptr) {
        *binaryWouldDo = false;
    }
    // Nothing is built for a value a read would not keep whole.
    plist::Extent extent;
    if (!plist::measureForWriting(value, &extent, error)) {
        return false;
    }
    std::string text(kDocumentHead);
    Writer writer(error);
    const bool written = writer.value(value, 0, &text) &&
                         (text.append(kDocumentEnd).size() <= PlistLimits::kMaxFileSize || writer.tooLarge());
    if (!written) {
        if (binaryWouldDo != nullptr) {
            *binaryWouldDo = writer.binaryWouldDo();
        }
        return false;
    }
    *out = std::move(text);
    return true;
}

}  // namespace host
