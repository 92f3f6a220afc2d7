#include "kumo/platform/host/store/PlistXml.h"

#include "kumo/platform/host/store/PlistLimits.h"
#include "kumo/platform/host/store/PlistXmlText.h"

#include <string>

namespace host {

namespace {

using plist::failWith;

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
                return line(out, indent + "<real>" + plist::formatReal(*v.asReal()) + "</real>\n");
            case PlistValue::Type::Boolean:
                return line(out, indent + (*v.asBoolean() ? "<true/>\n" : "<false/>\n"));
            case PlistValue::Type::Date: {
                std::string text;
                if (!plist::formatDate(*v.asDate(), &text)) {
                    return failWith(_error, plist::kDateOutOfRange);
                }
                return line(out, indent + "<date>" + text + "</date>\n");
            }
            case PlistValue::Type::Data:
                if (!room(*out, (v.asData()->size() + 2) / 3 * 4 + indent.size() +
                                    std::string_view("<data></data>\n").size())) {
                    return false;
                }
                *out += indent + "<data>" + plist::encodeBase64(*v.asData()) + "</data>\n";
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
