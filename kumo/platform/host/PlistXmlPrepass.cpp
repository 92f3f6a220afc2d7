#include "kumo/platform/host/PlistXmlPrepass.h"

#include "kumo/platform/host/PlistLimits.h"
#include "kumo/platform/host/PlistXmlReferences.h"

#include <algorithm>

namespace host {

namespace {

// The deepest element kept: values under <plist> at the deepest nesting a reader reads.
constexpr size_t kDeepestElement = PlistLimits::kMaxDepth + 2;

bool isXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// What the XML parser takes for white space: the C library's, with vertical tab and form
// feed besides XML's own four.
bool isParserSpace(char c) { return isXmlSpace(c) || c == '\v' || c == '\f'; }

// The most the rewritten text grows past the document: no element handed on grows by more
// than a stand-in for elements nested too deeply, in place of one at least "<a/>" long, and
// no more elements are handed on than a few for each value kept.
constexpr size_t kMostGrowth =
    (PlistLimits::kMaxValues + kDeepestElement + 16) * (PlistXmlPrepass::kCutElementName.size() + 3 - 4);

// Attributes the root element keeps at most ("version" is all a property list has); the
// parser compares each with all before it, and builds a node for each.
constexpr size_t kRootAttributes = 8;

// True when the text is white space alone, as the parser has it.
bool parserBlank(std::string_view text) {
    for (const char c : text) {
        if (!isParserSpace(c)) {
            return false;
        }
    }
    return true;
}

// The reference that spells a character of white space; a carriage return reads as the
// line feed XML makes of it.
std::string spaceReference(char c) { return "&#" + std::to_string(c == '\r' ? 10 : static_cast<int>(c)) + ";"; }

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
    // and rewritten whole: the parser then meets nothing but elements, CDATA sections and
    // text, each counted as a value or lying beside one that is. Such a document is known
    // in the first pass, which then stops.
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
    _cdataEnd = std::string::npos;
    _textBefore = false;
    return scan(true, error);
}

bool PlistXmlPrepass::scan(bool limited, std::string* error) {
    _limited = limited;
    _valuesLeft = PlistLimits::kMaxValues;
    _changed = _limited;
    if (_limited) {
        reserveOutput();
    }
    // The nodes the parser could make of the text at most: each '<' that starts no end tag
    // (elements, comments, CDATA sections, declarations, instructions), and each text
    // between two of them or an end tag that is not white space alone.
    uint64_t nodes = 0;
    auto skipPast = [this](size_t from, std::string_view end) {
        const size_t at = _text.find(end, from);
        return at == std::string_view::npos ? at : at + end.size();
    };
    size_t i = 0;
    size_t textFrom = 0;
    while ((i = _text.find('<', i)) != std::string_view::npos) {
        const std::string_view rest = _text.substr(i);
        if (!_limited && ((rest.size() > 1 && rest[1] != '/' && ++nodes > PlistLimits::kMaxValues) ||
                          (!parserBlank(_text.substr(textFrom, i - textFrom)) && ++nodes > PlistLimits::kMaxValues))) {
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
        if (_limited && kept && textFrom < i) {
            if (!parserBlank(_text.substr(textFrom, i - textFrom))) {
                if (inContainer()) {
                    containerText(textFrom, i, false);
                } else {
                    _textBefore = true;
                }
            } else if (!_open.empty() && !inContainer() && _copied <= textFrom) {
                // In a value the parser drops it, as white space alone between two tags; it
                // goes here, before it could meet other text where markup is left out.
                replace(textFrom, i, "");
            }
        }
        if (markup && _limited && kept) {
            replace(i, next, "");
        } else if (cdata && _limited && kept) {
            if (_open.empty() || _open.back().kind == Kind::Root) {
                replace(i, next, "");  // text the read passes over
            } else if (inContainer()) {
                containerText(i, next, true);
            } else {
                cdataSection(i, next);
            }
        } else if (tag && rest[1] == '/') {
            _cdataEnd = std::string::npos;
            endElement(i, next);
        } else if (tag) {
            _cdataEnd = std::string::npos;
            size_t nameEnd = 1;
            while (nameEnd < next - i && !isParserSpace(rest[nameEnd]) && rest[nameEnd] != '/' && rest[nameEnd] != '>') {
                ++nameEnd;
            }
            startElement(rest.substr(1, nameEnd - 1), _text[next - 2] == '/', attributes, i, next);
        }
        if (!markup) {
            _textBefore = false;
        }
        if (_failed) {
            if (error != nullptr) {
                *error = tooManyValues();
            }
            return false;
        }
        i = next;
        textFrom = next;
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

bool PlistXmlPrepass::inContainer() const {
    return !_open.empty() && (_open.back().kind == Kind::Root || _open.back().kind == Kind::Dictionary ||
                              _open.back().kind == Kind::Array);
}

void PlistXmlPrepass::containerText(size_t from, size_t to, bool cdata) {
    // A read of a container passes over text of white space alone, references included, and
    // fails at the first other text: only that one is handed on.
    bool blank = true;
    auto run = [&blank](std::string_view text) {
        for (const char c : text) {
            blank = blank && isXmlSpace(c);
        }
    };
    std::string_view refused;
    if (cdata) {
        run(_text.substr(from + 9, to - 3 - (from + 9)));
    } else if (!plist::decodeCharacterData(_text.substr(from, to - from), run, &refused)) {
        blank = false;
    }
    Frame& container = _open.back();
    if (blank || container.strayTextKept) {
        replace(from, to, "");
    } else {
        container.strayTextKept = true;
    }
}

void PlistXmlPrepass::cdataSection(size_t from, size_t to) {
    const std::string_view content = _text.substr(from + 9, to - 3 - (from + 9));
    // Sections with nothing kept between them (markup left out, white space the parser
    // drops) are made one, unless their joint would end the section early.
    if (_cdataEnd != std::string::npos && parserBlank(std::string_view(_out).substr(_cdataEnd)) &&
        parserBlank(_text.substr(_copied, from - _copied))) {
        const size_t tailFrom = std::max(_cdataFrom, _cdataEnd - 3 - std::min<size_t>(2, _cdataEnd - 3));
        const std::string joint = _out.substr(tailFrom, _cdataEnd - 3 - tailFrom) + std::string(content.substr(0, 2));
        if (joint.find("]]>") == std::string::npos) {
            _out.resize(_cdataEnd - 3);
            _out.append(content).append("]]>");
            _copied = to;
            _cdataEnd = _out.size();
            return;
        }
    }
    // Any other section is a node of its own, counted as a value is.
    if (_valuesLeft == 0) {
        _cdataEnd = std::string::npos;
        leaveOutEntry();
        return;
    }
    --_valuesLeft;
    replace(from, to, _text.substr(from, to - from));
    _cdataEnd = _out.size();
    _cdataFrom = _cdataEnd - 3 - content.size();
}

void PlistXmlPrepass::startElement(std::string_view name, bool empty, size_t attributes, size_t from, size_t to) {
    if (_cutOpen > 0) {
        _cutOpen += empty ? 0 : 1;
        return;
    }
    const Kind kind = _open.empty() && name == "plist" ? Kind::Root
                      : name == "dict"                 ? Kind::Dictionary
                      : name == "array"                ? Kind::Array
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
        // Text before it where no value has any (in a value), a node of its own, is counted
        // with it.
        const uint64_t nodes = _textBefore ? 2 : 1;
        if (_valuesLeft < nodes) {
            leaveOutEntry();
            if (_failed) {
                return;
            }
        } else {
            _valuesLeft -= nodes;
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
    // into an empty string.
    const std::string_view opening = _text.substr(from, to - from);
    if (!_leavingOut && (opening == "<string>" || opening == "<key>")) {
        const std::string_view closing = opening == "<key>" ? "</key>" : "</string>";
        size_t end = to;
        while (end < _text.size() && isParserSpace(_text[end])) {
            ++end;
        }
        if (end > to && _text.substr(end, closing.size()) == closing) {
            keepBlankText(to, end);
        }
    }
}

void PlistXmlPrepass::keepBlankText(size_t from, size_t to) {
    // The text starts with a reference, which the parser keeps, and the rest is kept with it.
    const bool linePair = _text[from] == '\r' && from + 1 < to && _text[from + 1] == '\n';
    replace(from, from + (linePair ? 2 : 1), spaceReference(_text[from]));
    // Line ends read as XML reads them, as they did when each character was a reference: a
    // carriage return, or one with a line feed after it, is one line feed. (The parser
    // would read a line feed and a carriage return after it as one.)
    const std::string_view text = _text.substr(0, to);
    for (size_t at = text.find('\r', _copied); at != std::string_view::npos; at = text.find('\r', _copied)) {
        replace(at, at + (at + 1 < to && text[at + 1] == '\n' ? 2 : 1), "\n");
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
        reserveOutput();
        _out.assign(_text.substr(0, from));
        _changed = true;
    } else {
        _out.append(_text.substr(_copied, from - _copied));
    }
    _out.append(with);
    _copied = to;
}

void PlistXmlPrepass::reserveOutput() {
    // Room for all it may come to at once: grown by its doubling, the copy would take up to
    // twice as much, and three times while it moves.
    _out.reserve(_text.size() + kMostGrowth);
}

size_t PlistXmlPrepass::mark(size_t at) {
    replace(at, at, "");
    return _out.size();
}


}  // namespace host
