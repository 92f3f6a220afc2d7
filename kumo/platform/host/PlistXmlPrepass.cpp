#include "kumo/platform/host/PlistXmlPrepass.h"

#include "kumo/platform/host/PlistLimits.h"

namespace host {

namespace {

// The deepest element kept: values under <plist> at the deepest nesting a reader reads.
constexpr size_t kDeepestElement = PlistLimits::kMaxDepth + 2;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What the XML parser takes for white space: the C library's, with vertical tab and form
// feed besides XML's own four.
bool isParserSpace(char c) { return isXmlSpace(c) || c == '\v' || c == '\f'; }

// Attributes the root element keeps at most ("version" is all a property list has); the
// parser compares each with all before it, and builds a node for each.
constexpr size_t kRootAttributes = 8;

// The text of a CDATA section as character data: the same text once parsed.
std::string asCharacterData(std::string_view text) {
    bool blank = true;
    for (const char c : text) {
        blank = blank && isParserSpace(c);
    }
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (blank) {
            // White space alone would be dropped as text: spelled as references, line ends
            // read as one line feed as XML has them.
            out += c == '\r' ? "&#10;" : "&#" + std::to_string(static_cast<int>(c)) + ";";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else {
            out += c;
        }
    }
    return out;
}

// Where the declaration or tag that starts at `from` ends, past its '>': quoted text is
// passed over, and a declaration's internal subset in brackets too. Counts the '=' outside
// quotes, one an attribute. npos when it does not end.
size_t markupEnd(std::string_view text, size_t from, bool declaration, size_t* attributes) {
    int brackets = 0;
    char quote = 0;
    for (size_t j = from; j < text.size(); ++j) {
        const char c = text[j];
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '=') {
            ++*attributes;
        } else if (declaration && (c == '[' || c == ']')) {
            brackets += c == '[' ? 1 : -1;
        } else if (c == '>' && brackets <= 0) {
            return j + 1;
        }
    }
    return std::string_view::npos;
}

std::string shortened(std::string_view text) {
    return text.size() <= 40 ? std::string(text) : std::string(text.substr(0, 40)) + "...";
}

std::string tooManyValues() {
    return "more than the " + std::to_string(PlistLimits::kMaxValues) + " values a read keeps";
}

}  // namespace

PlistXmlPrepass::PlistXmlPrepass(std::string_view text, plist::DropLog* dropped) : _text(text), _dropped(dropped) {}

std::string_view PlistXmlPrepass::text() const { return _changed ? std::string_view(_out) : _text; }

bool PlistXmlPrepass::run(std::string* error) {
    // Only a document that could make more nodes than a read keeps values is held to that,
    // and rewritten whole: the parser then meets nothing but elements, text and CDATA, as
    // they were counted. Such a document is known in the first pass, which then stops.
    if (scan(false, error)) {
        return true;
    }
    if (_failed) {
        return false;
    }
    _out.clear();
    _copied = 0;
    _open.clear();
    _cutOpen = 0;
    return scan(true, error);
}

bool PlistXmlPrepass::scan(bool limited, std::string* error) {
    _limited = limited;
    _valuesLeft = PlistLimits::kMaxValues;
    _changed = _limited;
    // The nodes other than text the parser could make of the text at most: each '<' that
    // starts no end tag (elements, comments, CDATA sections, declarations, instructions).
    // Each text node lies between two of them or an end tag.
    uint64_t nodes = 0;
    auto skipPast = [this](size_t from, std::string_view end) {
        const size_t at = _text.find(end, from);
        return at == std::string_view::npos ? at : at + end.size();
    };
    size_t i = 0;
    while ((i = _text.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = _text.substr(i);
        if (!_limited && rest.size() > 1 && rest[1] != '/' && ++nodes > PlistLimits::kMaxValues) {
            return false;
        }
        size_t next = std::string_view::npos;
        bool markup = false;
        bool cdata = false;
        bool tag = false;
        size_t attributes = 0;
        if (rest.substr(0, 4) == "<!--") {
            next = skipPast(i + 4, "-->");
            markup = true;
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            next = skipPast(i + 9, "]]>");
            cdata = true;
        } else if (rest.substr(0, 2) == "<?") {
            next = skipPast(i + 2, "?>");
            markup = true;
        } else if (rest.substr(0, 2) == "<!") {
            markup = true;
            next = markupEnd(_text, i + 2, true, &attributes);
        } else {
            tag = true;
            next = markupEnd(_text, i + 1, false, &attributes);
        }
        if (next == std::string_view::npos) {
            break;  // unterminated: the parser says so
        }
        const bool kept = !_leavingOut && _cutOpen == 0;
        if (markup && _limited && kept) {
            replace(i, next, "");
        } else if (cdata && _limited && kept) {
            replace(i, next, asCharacterData(_text.substr(i + 9, next - 3 - (i + 9))));
        } else if (tag && rest[1] == '/') {
            endElement(i, next);
        } else if (tag) {
            size_t nameEnd = 1;
            while (nameEnd < next - i && !isParserSpace(rest[nameEnd]) && rest[nameEnd] != '/' && rest[nameEnd] != '>') {
                ++nameEnd;
            }
            startElement(rest.substr(1, nameEnd - 1), _text[next - 2] == '/', attributes, i, next);
        }
        if (_failed) {
            if (error != nullptr) {
                *error = tooManyValues();
            }
            return false;
        }
        i = next;
    }
    if (!_changed) {
        return true;
    }
    // What was not looked at is handed on only where it cannot hold more elements than
    // were counted: a document with fewer is the parser's to judge whole.
    size_t end = _text.size();
    if (_limited) {
        end = i == std::string_view::npos ? _text.size() : i;
        if (_cutOpen > 0) {
            end = _cutFrom;
        }
        if (_leavingOut) {
            end = _copied;
        }
    }
    if (end > _copied) {
        _out.append(_text.substr(_copied, end - _copied));
    }
    return true;
}

void PlistXmlPrepass::startElement(std::string_view name, bool empty, size_t attributes, size_t from, size_t to) {
    if (_cutOpen > 0) {
        _cutOpen += empty ? 0 : 1;
        return;
    }
    const Kind kind = _open.empty() && name == "plist" ? Kind::Root
                      : name == "dict"                 ? Kind::Dictionary
                      : name == "key"                  ? Kind::Key
                      : name == "string"               ? Kind::String
                                                       : Kind::Other;
    if (!_open.empty()) {
        Frame& parent = _open.back();
        if (_limited && !_leavingOut && parent.kind == Kind::Dictionary && parent.childrenStarted % 2 == 0) {
            parent.entryMark = mark(from);
            parent.valuesBeforeEntry = _valuesLeft;
            parent.keyText = {};
        }
        ++parent.childrenStarted;
    }
    if (_limited && !_leavingOut && kind != Kind::Root) {
        if (_valuesLeft == 0) {
            leaveOutEntry();
            if (_failed) {
                return;
            }
        } else {
            --_valuesLeft;
        }
    }
    if (_open.size() + 1 > kDeepestElement) {
        // Cut out with all it holds; one stand-in takes its place.
        _cutFrom = from;
        _cutOpen = 1;
        if (empty) {
            finishCut(to);
        }
        return;
    }
    // No element of a property list has a use for attributes but the root's version: they
    // go (on the root, past a few) before the parser builds a node for each.
    if (attributes > (kind == Kind::Root ? kRootAttributes : 0) && !_leavingOut) {
        replace(from, to, "<" + std::string(name) + (empty ? "/>" : ">"));
    }
    if (empty) {
        childDone(to);
        return;
    }
    Frame frame;
    frame.kind = kind;
    frame.keyFrom = to;
    _open.push_back(frame);
    // The parser drops text made only of white space, which would turn <string> </string>
    // into an empty string: such text is spelled as character references, which it keeps.
    const std::string_view opening = _text.substr(from, to - from);
    if (!_leavingOut && (opening == "<string>" || opening == "<key>")) {
        const std::string_view closing = opening == "<key>" ? "</key>" : "</string>";
        size_t end = to;
        while (end < _text.size() && isParserSpace(_text[end])) {
            ++end;
        }
        if (end > to && _text.substr(end, closing.size()) == closing) {
            std::string references;
            for (size_t k = to; k < end; ++k) {
                if (_text[k] == '\r') {
                    // Line ends read as a single line feed, as XML has them.
                    references += "&#10;";
                    if (k + 1 < end && _text[k + 1] == '\n') {
                        ++k;
                    }
                } else {
                    references += "&#" + std::to_string(static_cast<int>(_text[k])) + ";";
                }
            }
            replace(to, end, references);
        }
    }
}

void PlistXmlPrepass::endElement(size_t from, size_t to) {
    if (_cutOpen > 0) {
        if (--_cutOpen == 0) {
            finishCut(to);
        }
        return;
    }
    if (_open.empty()) {
        return;  // a stray end tag: the parser says so
    }
    if (_leavingOut && _open.size() - 1 == _leavingDictionary) {
        stopLeavingOut(from);  // the dictionary ends before the entry's value
    }
    const Frame frame = _open.back();
    _open.pop_back();
    if (frame.kind == Kind::Key && !_open.empty() && _open.back().kind == Kind::Dictionary) {
        _open.back().keyText = _text.substr(frame.keyFrom, from - frame.keyFrom);
    }
    childDone(to);
}

void PlistXmlPrepass::finishCut(size_t to) {
    _cutOpen = 0;
    if (!_leavingOut) {
        replace(_cutFrom, to, "<" + std::string(kCutElementName) + "/>");
    }
    childDone(to);
}

void PlistXmlPrepass::childDone(size_t to) {
    if (_open.empty()) {
        return;
    }
    Frame& parent = _open.back();
    ++parent.childrenDone;
    if (_leavingOut && _open.size() - 1 == _leavingDictionary && parent.childrenDone >= _leavingUntil) {
        stopLeavingOut(to);
    }
}

void PlistXmlPrepass::leaveOutEntry() {
    size_t at = _open.size();
    while (at > 0 && _open[at - 1].kind != Kind::Dictionary) {
        --at;
    }
    if (_dropped == nullptr || at == 0) {
        _failed = true;  // nothing may be left out, or no entry holds it
        return;
    }
    // The entry under way goes whole, from its key to the end of its value, and what it
    // took is given back for the entries after it.
    Frame& dictionary = _open[at - 1];
    _out.resize(dictionary.entryMark);
    _valuesLeft = dictionary.valuesBeforeEntry;
    _leavingOut = true;
    _leavingDictionary = at - 1;
    _leavingUntil = (dictionary.childrenStarted - 1) / 2 * 2 + 2;
}

void PlistXmlPrepass::stopLeavingOut(size_t at) {
    _leavingOut = false;
    _copied = at;
    _dropped->add("key \"" + shortened(_open[_leavingDictionary].keyText) + "\": " + tooManyValues());
}

void PlistXmlPrepass::replace(size_t from, size_t to, std::string_view with) {
    if (!_changed) {
        _out.assign(_text.substr(0, from));
        _changed = true;
    } else {
        _out.append(_text.substr(_copied, from - _copied));
    }
    _out.append(with);
    _copied = to;
}

size_t PlistXmlPrepass::mark(size_t at) {
    replace(at, at, "");
    return _out.size();
}

}  // namespace host
