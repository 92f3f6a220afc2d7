// XML property lists made from a fixed seed, read by this reader and by Python's plistlib:
// XML's declarations, comments, processing instructions, CDATA, references, attributes,
// quotes and brackets in every place a document may hold them, and XML's faults in the same
// places; leaves spelled as plistlib refuses them and as it takes them; stray text between the
// entries and items of containers, and elements no property list has between a dictionary's
// entries. Where plistlib reads a document this reader reads the same value, whole, but for
// what it refuses by its own rules (an internal DTD subset, a root other than <plist> or
// <dict>) and what it skips and counts (the stray spots, which plistlib passes over
// silently); where a leaf's spelling is at fault, both refuse; where the XML is, plistlib
// refuses, a plain read refuses too, and a salvaging read keeps at most the entries of the
// top dictionary that came before the break, each as the document was made to hold it.

#include "kumo/platform/host/store/Plist.h"
#include "kumo/platform/host/store/PlistShared.h"

#include "PlistValuePrinter.h"
#include "platform/host/ScratchDirectory.h"
#include "support/HeapPeak.h"
#include "support/ReadCost.h"
#include "support/SeededRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace {

using host::Plist;
using host::PlistValue;

constexpr uint64_t kSeed = 0x6b756d6f786d6cULL;
constexpr size_t kDocuments = 4000;

using Random = kumo::test::SeededRandom;

// --- small helpers -------------------------------------------------------------------------

std::string utf8(uint32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string base64(const std::vector<uint8_t>& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = static_cast<uint32_t>(bytes[i]) << 16 |
                           (i + 1 < bytes.size() ? static_cast<uint32_t>(bytes[i + 1]) << 8 : 0) |
                           (i + 2 < bytes.size() ? static_cast<uint32_t>(bytes[i + 2]) : 0);
        out += kAlphabet[n >> 18 & 63];
        out += kAlphabet[n >> 12 & 63];
        out += i + 1 < bytes.size() ? kAlphabet[n >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// --- the documents -------------------------------------------------------------------------

// The places a construct or a fault is put.
enum class Slot {
    BeforeDeclaration,  // before <?xml ...?>
    Prolog,             // between the declaration, the DOCTYPE and the root
    Doctype,            // between the DOCTYPE's words
    Content,            // between elements: <plist> and its value, a dictionary's items, a key and its value
    Text,               // inside <key> and <string>
    ValueText,          // inside <integer>, <real>, <date>, <data>, <true>, <false>
    StartTag,           // in a start tag, after its name or an attribute
    Attribute,          // inside an attribute's value
    AfterRoot,          // after the root element
};

const char* slotName(Slot slot) {
    switch (slot) {
        case Slot::BeforeDeclaration: return "before the XML declaration";
        case Slot::Prolog: return "in the prolog";
        case Slot::Doctype: return "inside the DOCTYPE";
        case Slot::Content: return "between elements";
        case Slot::Text: return "inside a key or string";
        case Slot::ValueText: return "inside a number, date, data or boolean";
        case Slot::StartTag: return "in a start tag";
        case Slot::Attribute: return "inside an attribute value";
        case Slot::AfterRoot: return "after the root";
    }
    return "";
}

constexpr unsigned bit(Slot slot) { return 1u << static_cast<unsigned>(slot); }

enum class Kind {
    Readable,           // well-formed, a property list both read
    Malformed,          // one fault of XML: both refuse
    EntityDeclaration,  // an internal subset declaring an entity: both refuse
    InternalSubset,     // an internal subset without entities: plistlib reads, this reader refuses
    RootNotPlist,       // plistlib reads the value under any root, this reader refuses
    StraySpots,         // stray text or elements between entries: plistlib reads silently, this reader skips and counts
    RefusedSpelling,    // a leaf spelled as plistlib refuses it: both refuse it
};

struct Fault {
    const char* text;
    const char* what;
    unsigned slots;
    bool undefinedEntity = false;
};

const Fault kFaults[] = {
    {" & ", "a bare '&'", bit(Slot::Text) | bit(Slot::ValueText) | bit(Slot::Attribute) | bit(Slot::Content)},
    {"&#0;", "a reference to U+0000",
     bit(Slot::Text) | bit(Slot::ValueText) | bit(Slot::Attribute) | bit(Slot::Content)},
    {"&#x000;", "a hexadecimal reference to U+0000", bit(Slot::Text)},
    {"&#xD800;", "a reference to a surrogate", bit(Slot::Text) | bit(Slot::Attribute)},
    {"&#57343;", "a decimal reference to a surrogate", bit(Slot::Text)},
    {"&#x110000;", "a reference past U+10FFFF", bit(Slot::Text) | bit(Slot::Attribute)},
    {"&#1;", "a reference to a control character", bit(Slot::Text) | bit(Slot::Attribute)},
    {"&#xFFFE;", "a reference to U+FFFE", bit(Slot::Text)},
    {"&#X41;", "a reference with a capital X", bit(Slot::Text)},
    {"&#65 ", "a reference without its ';'", bit(Slot::Text)},
    {"&#;", "a reference without digits", bit(Slot::Text)},
    {"&amp ", "an entity reference without its ';'", bit(Slot::Text)},
    {"&foo;", "an undefined entity",
     bit(Slot::Text) | bit(Slot::ValueText) | bit(Slot::Attribute) | bit(Slot::Content), true},
    {"]]>", "']]>' in character data", bit(Slot::Text) | bit(Slot::ValueText) | bit(Slot::Content)},
    {" < ", "a bare '<'", bit(Slot::Text) | bit(Slot::Content)},
    {"<", "'<' in an attribute value", bit(Slot::Attribute)},
    {"<x>", "an element never closed", bit(Slot::Text) | bit(Slot::Content)},
    {"</x>", "an end tag of no open element", bit(Slot::Text) | bit(Slot::ValueText) | bit(Slot::Content)},
    {"</plist>", "the root's end tag inside a value", bit(Slot::Text) | bit(Slot::ValueText)},
    {"<plist><true/></plist>", "a second top-level element", bit(Slot::AfterRoot)},
    {"<x/>", "a second top-level empty element", bit(Slot::AfterRoot)},
    {"x", "text outside the root", bit(Slot::AfterRoot) | bit(Slot::Prolog)},
    {"&#32;", "a reference outside the root", bit(Slot::AfterRoot) | bit(Slot::Prolog)},
    {"<![CDATA[ ]]>", "CDATA outside the root", bit(Slot::AfterRoot) | bit(Slot::Prolog)},
    {"<!-- a -- b -->", "'--' inside a comment",
     bit(Slot::Text) | bit(Slot::Content) | bit(Slot::Prolog) | bit(Slot::AfterRoot)},
    {"<!-- a --->", "a comment ending in '--->'", bit(Slot::Text) | bit(Slot::ValueText) | bit(Slot::Prolog)},
    // White space first: in a prolog that has no declaration, one at the very start is fine.
    {" <?xml version=\"1.0\"?>", "an XML declaration not at the start",
     bit(Slot::Text) | bit(Slot::Content) | bit(Slot::Prolog) | bit(Slot::AfterRoot)},
    {"<?XmL a?>", "a processing instruction named 'xml'", bit(Slot::Text) | bit(Slot::Content)},
    {" ", "white space before the XML declaration", bit(Slot::BeforeDeclaration)},
    {"\r\n", "a line end before the XML declaration", bit(Slot::BeforeDeclaration)},
    {"<!-- c -->", "a comment before the XML declaration", bit(Slot::BeforeDeclaration)},
    {"<?p x?>", "a processing instruction before the XML declaration", bit(Slot::BeforeDeclaration)},
    {"\x01", "a control character",
     bit(Slot::Text) | bit(Slot::ValueText) | bit(Slot::Attribute) | bit(Slot::Content)},
    {"\x0C", "a form feed", bit(Slot::Text)},
    {"<!-- c -->", "a comment inside the DOCTYPE", bit(Slot::Doctype)},
    {" [ ", "an unclosed internal subset", bit(Slot::Doctype)},
    {"<!DOCTYPE plist>", "a DOCTYPE after the root started", bit(Slot::Content) | bit(Slot::AfterRoot)},
    {"<!ENTITY e \"x\">", "an entity declaration outside the DTD", bit(Slot::Prolog) | bit(Slot::Content)},
    {" a=\"1\" a=\"2\"", "an attribute given twice", bit(Slot::StartTag)},
    {" a=1", "an unquoted attribute value", bit(Slot::StartTag)},
    {" a", "an attribute without a value", bit(Slot::StartTag)},
    {" <", "a '<' in a start tag", bit(Slot::StartTag)},
};
constexpr size_t kFaultCount = std::size(kFaults);

// Every fault in every place it fits, taken in turn.
std::vector<std::pair<size_t, Slot>> faultPlaces() {
    std::vector<std::pair<size_t, Slot>> places;
    for (size_t f = 0; f < kFaultCount; ++f) {
        for (unsigned s = 0; s <= static_cast<unsigned>(Slot::AfterRoot); ++s) {
            if ((kFaults[f].slots & (1u << s)) != 0) {
                places.emplace_back(f, static_cast<Slot>(s));
            }
        }
    }
    return places;
}

struct Document {
    Kind kind = Kind::Readable;
    std::string bytes;
    std::string about;                  // what it holds that matters, for messages
    size_t focus = std::string::npos;   // where the fault lies
    PlistValue expected;                // the value it is made to hold
    const Fault* fault = nullptr;
    Slot faultSlot = Slot::Text;        // where the fault lies
    bool externalSubset = false;        // a DOCTYPE naming an external DTD
    bool standalone = false;            // standalone="yes"
    size_t spots = 0;                   // StraySpots: how many
    const char* spelling = nullptr;     // RefusedSpelling: which
};

// DOCTYPE internal subsets: without entities, and declaring one (`usesEntity`: its "&e;"
// may stand in a text).
struct Subset {
    const char* text;
    bool usesEntity;
};
const Subset kSubsets[] = {
    {"[]", false},
    {"[ ]", false},
    {"[<!ELEMENT a ANY>]", false},
    {"[\r\n  <!ELEMENT plist (dict|array|string)>\r\n]", false},
    {"[<!-- a comment -->]", false},
    {"[<?pi data?>]", false},
    {"[<!ATTLIST plist version CDATA \"1.0\">]", false},
    {"[<!ATTLIST plist a CDATA ']'>]", false},
    {"[<!NOTATION n SYSTEM \"n\">]", false},
};
const Subset kEntitySubsets[] = {
    {"[<!ENTITY e \"x\">]", true},
    {"[ <!ENTITY % p \"x\"> ]", false},
    {"[<!ENTITY e SYSTEM \"e.xml\">]", false},
    {"[<!ELEMENT a ANY><!ENTITY e 'a &amp; b'>]", true},
    {"[<!ENTITY e \"&#60;\">]", false},
};

// Makes one document at a time into `_out`, keeping the places a fault may go.
class Maker {
public:
    explicit Maker(Random& random) : _r(random) {}

    Document make(Kind kind, const std::pair<size_t, Slot>* faultPlace) {
        _out.clear();
        _marks.clear();
        _between.clear();
        _gaps = 0;
        _entityUsable = false;
        _spelling = nullptr;
        _spellingWanted = kind == Kind::RefusedSpelling;
        Document doc;
        doc.kind = kind;
        const Slot need = faultPlace != nullptr ? faultPlace->second : Slot::Text;
        prolog(&doc, need == Slot::BeforeDeclaration, need == Slot::Doctype);
        _attributesWanted = need == Slot::Attribute;
        if (kind == Kind::RootNotPlist) {
            doc.expected = otherRoot(&doc);
        } else {
            doc.expected = plistRoot();
        }
        misc(Slot::AfterRoot);
        if (kind == Kind::RefusedSpelling) {
            if (_spelling == nullptr) {
                return Document{};  // no leaf took it this time: the caller makes another
            }
            doc.spelling = _spelling;
            doc.about = _spelling;
        }
        if (kind == Kind::StraySpots && !straySpots(&doc)) {
            return Document{};
        }
        if (faultPlace != nullptr) {
            const Fault& fault = kFaults[faultPlace->first];
            std::vector<size_t> at;
            for (const auto& [offset, slot] : _marks) {
                if (slot == faultPlace->second) {
                    at.push_back(offset);
                }
            }
            if (at.empty()) {
                return Document{};  // no such place this time: the caller makes another
            }
            doc.fault = &fault;
            doc.faultSlot = faultPlace->second;
            doc.focus = at[_r.below(at.size())];
            _out.insert(doc.focus, fault.text);
            doc.about = std::string(fault.what) + " " + slotName(faultPlace->second);
        }
        doc.bytes = _out;
        return doc;
    }

private:
    void mark(Slot slot) {
        _marks.emplace_back(_out.size(), slot);
        if (_inGap) {
            _between.push_back({_out.size(), _gaps, _inArrayGap});
        }
    }

    // Stray text in one to three gaps between the entries or items of containers, one a gap
    // (text in one gap is one run, however it lies), or an element no property list has
    // where the gap lies between a dictionary's entries (among an array's items, it would be
    // an item that cannot be read).
    bool straySpots(Document* doc) {
        static const char* const kTexts[] = {
            "x", "junk", "x y", "a&amp;b", "&#120;", "<![CDATA[x]]>", "\xC3\xA9", "0",
        };
        static const char* const kStrays[] = {
            "x",           "junk",          "x y",         "a&amp;b",      "&#120;",
            "<![CDATA[x]]>", "\xC3\xA9",      "0",           "<foo/>",       "<foo>x</foo>",
            "<foo a=\"1\"><bar>y</bar><!-- c --></foo>",     "<Key>k</Key>", "<dictionary/>",
            "<plists/>",   "<x:y/>",        "<foo>&amp;<baz/></foo>",
        };
        if (_between.empty()) {
            return false;
        }
        std::map<size_t, Between> chosen;  // by gap
        const size_t wanted = 1 + _r.below(3);
        for (size_t i = 0; i < wanted; ++i) {
            const Between& between = _between[_r.below(_between.size())];
            chosen.emplace(between.gap, between);
        }
        std::vector<Between> places;
        for (const auto& [gap, between] : chosen) {
            places.push_back(between);
        }
        // The last first, so that the others stay put.
        std::sort(places.begin(), places.end(), [](const Between& a, const Between& b) { return a.offset > b.offset; });
        std::string strays;
        std::vector<size_t> offsets;
        for (const Between& place : places) {
            const size_t offset = place.offset;
            offsets.push_back(offset);
            const char* stray = place.inArray ? _r.pick(kTexts) : _r.pick(kStrays);
            _out.insert(offset, stray);
            strays = std::string(stray) + (strays.empty() ? "" : " ") + strays;
        }
        doc->spots = offsets.size();
        doc->focus = offsets.back();
        doc->about = "stray " + strays;
        return true;
    }

    // --- around the root ---

    void prolog(Document* doc, bool declare, bool doctype) {
        if (_r.oneIn(12)) {
            _out += "\xEF\xBB\xBF";
        }
        if (declare || !_r.oneIn(4)) {
            static const char* const kDeclarations[] = {
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                "<?xml version='1.0' encoding='utf-8'?>",
                "<?xml version=\"1.0\"?>",
                "<?xml version = '1.0'  encoding = \"UTF-8\"  standalone = 'no' ?>",
                "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>",
                "<?xml\tversion=\"1.0\"\r\nencoding=\"UTF-8\"?>",
            };
            mark(Slot::BeforeDeclaration);
            const std::string declaration = _r.pick(kDeclarations);
            doc->standalone = declaration.find("standalone=\"yes\"") != std::string::npos;
            _out += declaration;
        }
        misc(Slot::Prolog);
        const bool subset = doc->kind == Kind::InternalSubset || doc->kind == Kind::EntityDeclaration;
        if (doctype || subset || !_r.oneIn(4)) {
            doc->externalSubset = this->doctype(doc);
        }
        misc(Slot::Prolog);
    }

    // True when it names an external DTD.
    bool doctype(Document* doc) {
        static const char* const kPublic[] = {"\"-//Apple//DTD PLIST 1.0//EN\"", "'-//Apple//DTD PLIST 1.0//EN'"};
        static const char* const kSystem[] = {
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\"",
            "'PropertyList-1.0.dtd'",
            "\"it's.dtd\"",
            "'say \"plist\".dtd'",
        };
        _out += "<!DOCTYPE";
        gap(true);
        _out += "plist";
        bool external = true;
        switch (_r.below(3)) {
            case 0:
                gap(true);
                _out += "PUBLIC";
                gap(true);
                _out += _r.pick(kPublic);
                gap(true);
                _out += _r.pick(kSystem);
                break;
            case 1:
                gap(true);
                _out += "SYSTEM";
                gap(true);
                _out += _r.pick(kSystem);
                break;
            default:
                external = false;
                break;
        }
        gap(false);
        if (doc->kind == Kind::InternalSubset || doc->kind == Kind::EntityDeclaration) {
            const Subset& subset =
                doc->kind == Kind::InternalSubset ? _r.pick(kSubsets) : _r.pick(kEntitySubsets);
            _out += subset.text;
            _entityUsable = subset.usesEntity;
            doc->about = std::string("the internal subset ") + subset.text;
            gap(false);
        }
        _out += ">";
        return external;
    }

    // White space between the DOCTYPE's words, where a fault may go too.
    void gap(bool needed) {
        static const char* const kGaps[] = {" ", " ", "\n", "\r\n", "\t", "  \r\n\t"};
        mark(Slot::Doctype);
        if (needed || _r.oneIn(3)) {
            _out += _r.pick(kGaps);
            mark(Slot::Doctype);
        }
    }

    // White space, comments and processing instructions: all the prolog and what follows the
    // root may hold. Between elements, white space may be spelled as references or CDATA too.
    void misc(Slot slot, bool inContainer = false, bool inArray = false) {
        _inGap = inContainer;
        _inArrayGap = inArray;
        _gaps += inContainer ? 1 : 0;
        mark(slot);
        const size_t count = _r.below(4);
        for (size_t i = 0; i < count; ++i) {
            switch (_r.below(slot == Slot::Content ? 4 : 3)) {
                case 0: whiteSpace(); break;
                case 1: comment(); break;
                case 2: instruction(); break;
                default: spelledSpace(); break;
            }
            mark(slot);
        }
        _inGap = false;
    }

    void whiteSpace() {
        static const char* const kSpaces[] = {" ", "\t", "\n", "\r\n", "\r", "  \n  ", "\r\n\t\t"};
        _out += _r.pick(kSpaces);
    }

    // White space as character data spelled otherwise, where only elements hold anything.
    void spelledSpace() {
        static const char* const kSpelled[] = {"&#32;",        "&#x20;",        "&#9;",
                                               "&#10;",        "&#xA;",         "&#13;",
                                               "&#xd;",        "<![CDATA[ ]]>", "<![CDATA[]]>",
                                               "<![CDATA[\r\n\t]]>", " &#10;\t"};
        _out += _r.pick(kSpelled);
    }

    // White space around or inside a value's text, as it lies or spelled otherwise.
    void anySpace() {
        if (_r.oneIn(3)) {
            spelledSpace();
        } else {
            whiteSpace();
        }
    }

    // White space that is there, as it lies or spelled otherwise: never empty CDATA.
    void someSpace() {
        static const char* const kSpelled[] = {"&#32;", "&#x20;", "&#9;", "&#10;", "&#13;", "<![CDATA[ ]]>",
                                               "<![CDATA[\r\n\t]]>"};
        if (_r.oneIn(2)) {
            whiteSpace();
        } else {
            _out += _r.pick(kSpelled);
        }
    }

    void comment() {
        static const char* const kPieces[] = {" note ", "<", "&", ">", "-", "'\"", "\xC3\xA9", "]]>", "<!",
                                              "&amp;", "<key>", "\r\n", "?>", "x"};
        std::string text;
        const size_t count = _r.below(4);
        for (size_t i = 0; i < count; ++i) {
            text += _r.pick(kPieces);
        }
        // A comment holds no "--" and does not end in '-'.
        for (size_t at; (at = text.find("--")) != std::string::npos;) {
            text.insert(at + 1, " ");
        }
        if (endsWith(text, "-")) {
            text += ' ';
        }
        _out += "<!--" + text + "-->";
    }

    void instruction() {
        static const char* const kTargets[] = {"p", "xml-stylesheet", "php", "a.b", "x_1", "\xC3\xA9t\xC3\xA9",
                                               "xmlfoo"};
        static const char* const kPieces[] = {"href=\"a.css\"", "<", "&", ">", "'", "?", "]]>", "\xC3\xA9",
                                              " ", "<!-- -->", "\r\n", "x"};
        std::string data;
        const size_t count = _r.below(4);
        for (size_t i = 0; i < count; ++i) {
            data += _r.pick(kPieces);
        }
        for (size_t at; (at = data.find("?>")) != std::string::npos;) {
            data.insert(at + 1, " ");
        }
        _out += std::string("<?") + _r.pick(kTargets);
        if (!data.empty() || _r.oneIn(3)) {
            _out += _r.oneIn(4) ? "\r\n" : " ";
        }
        _out += data + "?>";
    }

    // --- elements ---

    void startTag(const std::string& name, bool empty, bool version = false) {
        static const char* const kNames[] = {"id", "a", "xml:space", "data-x", "_n", "v.2"};
        static const char* const kEquals[] = {"=", " = ", "\n=\t", "\r\n= "};
        _out += "<" + name;
        mark(Slot::StartTag);
        std::vector<std::string> names;
        if (version && !_r.oneIn(3)) {
            names.emplace_back("version");
        }
        if (_attributesWanted || _r.oneIn(5)) {
            _attributesWanted = false;
            const size_t count = 1 + _r.below(2);
            for (size_t i = 0; i < count; ++i) {
                const std::string extra = _r.pick(kNames);
                if (std::find(names.begin(), names.end(), extra) == names.end()) {
                    names.push_back(extra);
                }
            }
        }
        for (const std::string& attribute : names) {
            _out += _r.oneIn(4) ? "\r\n  " : " ";
            _out += attribute;
            _out += _r.pick(kEquals);
            const char quote = _r.oneIn(2) ? '"' : '\'';
            _out += quote;
            attributeValue(attribute == "version" ? std::string_view("1.0") : std::string_view(), quote);
            _out += quote;
            mark(Slot::StartTag);
        }
        if (_r.oneIn(6)) {
            _out += _r.oneIn(2) ? " " : "\r\n";
        }
        _out += empty ? "/>" : ">";
    }

    void attributeValue(std::string_view fixed, char quote) {
        static const char* const kPieces[] = {"x",      "&amp;", "&lt;", "&gt;", "&quot;", "&apos;", "&#x3042;",
                                              "&#38;",  ">",     "]]>",  "\r\n", "\t",     " ",      "\xC3\xA9",
                                              "\xF0\x9F\x98\x80", "'", "\"", "&#13;", "--"};
        mark(Slot::Attribute);
        if (!fixed.empty()) {
            _out += fixed;
            mark(Slot::Attribute);
            return;
        }
        const size_t count = _r.below(5);
        for (size_t i = 0; i < count; ++i) {
            std::string_view piece = _r.pick(kPieces);
            if (piece.size() == 1 && piece[0] == quote) {
                piece = quote == '"' ? "&quot;" : "&apos;";
            }
            _out += piece;
            mark(Slot::Attribute);
        }
    }

    void endTag(const std::string& name) {
        static const char* const kSpaces[] = {" ", "\n", "\r\n\t"};
        _out += "</" + name;
        if (_r.oneIn(6)) {
            _out += _r.pick(kSpaces);
        }
        _out += ">";
    }

    PlistValue plistRoot() {
        startTag("plist", false, true);
        misc(Slot::Content);
        PlistValue value = this->value(0);
        misc(Slot::Content);
        endTag("plist");
        return value;
    }

    PlistValue otherRoot(Document* doc) {
        static const char* const kRoots[] = {"", "PLIST", "foo", "plists", "Plist"};
        const std::string name = _r.pick(kRoots);
        if (name.empty()) {
            doc->about = "a value as the root";
            return value(0);
        }
        doc->about = "the root <" + name + ">";
        startTag(name, false, true);
        misc(Slot::Content);
        PlistValue value = this->value(0);
        misc(Slot::Content);
        endTag(name);
        return value;
    }

    PlistValue value(int depth) {
        // The top is mostly a container, so that values lie at every depth.
        const size_t choice = depth == 0 && !_r.oneIn(4) ? 8 + _r.below(2) : _r.below(depth < 3 ? 10 : 8);
        switch (choice) {
            case 0:
            case 7: return string();
            case 1: return integer();
            case 2: return real();
            case 3: return boolean(true);
            case 4: return boolean(false);
            case 5: return date();
            case 6: return data();
            case 8: return dictionary(depth);
            default: return array(depth);
        }
    }

    PlistValue dictionary(int depth) {
        PlistValue::Dictionary entries;
        if (_r.oneIn(8)) {
            startTag("dict", true);
            return PlistValue(entries);
        }
        startTag("dict", false);
        const size_t count = _r.below(5);
        for (size_t i = 0; i < count; ++i) {
            misc(Slot::Content, true);
            // A key the dictionary holds already would be left out: it is made again.
            const size_t size = _out.size();
            const size_t marks = _marks.size();
            std::string key;
            for (int attempt = 0;; ++attempt) {
                key = this->key(attempt > 8 ? std::to_string(entries.size()) : std::string());
                if (entries.count(key) == 0) {
                    break;
                }
                _out.resize(size);
                _marks.resize(marks);
            }
            misc(Slot::Content, true);
            entries.emplace(key, value(depth + 1));
        }
        misc(Slot::Content, true);
        endTag("dict");
        return PlistValue(std::move(entries));
    }

    std::string key(const std::string& tail) {
        if (tail.empty() && _r.oneIn(16)) {
            startTag("key", true);
            return "";
        }
        startTag("key", false);
        std::string read = text();
        _out += tail;
        read += tail;
        endTag("key");
        return read;
    }

    PlistValue array(int depth) {
        PlistValue::Array items;
        if (_r.oneIn(8)) {
            startTag("array", true);
            return PlistValue(items);
        }
        startTag("array", false);
        const size_t count = _r.below(5);
        for (size_t i = 0; i < count; ++i) {
            misc(Slot::Content, true, true);
            items.push_back(value(depth + 1));
        }
        misc(Slot::Content, true, true);
        endTag("array");
        return PlistValue(std::move(items));
    }

    PlistValue string() {
        if (_r.oneIn(10)) {
            startTag("string", true);
            return PlistValue(std::string());
        }
        startTag("string", false);
        std::string read = text();
        endTag("string");
        return PlistValue(std::move(read));
    }

    PlistValue integer() {
        static const int64_t kFixed[] = {0, 1, -1, 42, INT64_MAX, INT64_MIN, 1000000, -2147483648LL, 4294967296LL};
        int64_t n = _r.pick(kFixed);
        if (_r.oneIn(2)) {
            // Any magnitude from one digit to nineteen.
            const uint64_t limit = uint64_t{1} << _r.below(63);
            n = static_cast<int64_t>(_r.next() % limit);
            n = _r.oneIn(3) ? -n : n;
        }
        startTag("integer", false);
        if (takeSpelling()) {
            // A hexadecimal integer after a sign or white space, which plistlib reads as a
            // decimal and refuses.
            char hex[32];
            std::snprintf(hex, sizeof hex, _r.oneIn(2) ? "0x%llx" : "0X%llX",
                          static_cast<unsigned long long>(n < 0 ? -(n + 1) : n));
            if (_r.oneIn(2)) {
                _spelling = "a sign before a hexadecimal integer";
                _out += _r.oneIn(2) ? "-" : "+";
                valueText(hex, false, true, false);
            } else {
                _spelling = "white space before a hexadecimal integer";
                someSpace();
                valueText(hex, false, true, false);
            }
        } else if (n >= 0 && _r.oneIn(6)) {
            // Hexadecimal from the text's first character, white space after it allowed.
            char hex[32];
            std::snprintf(hex, sizeof hex, _r.oneIn(2) ? "0x%llx" : "0X%llX", static_cast<unsigned long long>(n));
            valueText(hex, false, true, false);
        } else {
            std::string digits = std::to_string(n);
            if (_r.oneIn(8)) {
                digits.insert(n < 0 ? 1 : 0, std::string(1 + _r.below(3), '0'));
            }
            valueText(digits, true, true, false);
        }
        endTag("integer");
        return PlistValue(static_cast<long long>(n));
    }

    PlistValue real() {
        std::string digits = _r.oneIn(3) ? "-" : "";
        const size_t whole = 1 + _r.below(6);
        for (size_t i = 0; i < whole; ++i) {
            digits += static_cast<char>('0' + _r.below(10));
        }
        if (!_r.oneIn(4)) {
            digits += '.';
            const size_t fraction = 1 + _r.below(6);
            for (size_t i = 0; i < fraction; ++i) {
                digits += static_cast<char>('0' + _r.below(10));
            }
        }
        double read = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), read);
        startTag("real", false);
        valueText(digits, true, true, false);
        endTag("real");
        return PlistValue(read);
    }

    PlistValue boolean(bool truth) {
        const std::string name = truth ? "true" : "false";
        switch (_r.below(6)) {
            case 0:
            case 1: startTag(name, true); break;
            case 2:
                startTag(name, false);
                mark(Slot::ValueText);
                endTag(name);
                break;
            case 3:
                startTag(name, false);
                mark(Slot::ValueText);
                comment();
                mark(Slot::ValueText);
                endTag(name);
                break;
            case 4:
                startTag(name, false);
                mark(Slot::ValueText);
                instruction();
                mark(Slot::ValueText);
                endTag(name);
                break;
            default:
                startTag(name, false);
                anySpace();
                mark(Slot::ValueText);
                endTag(name);
                break;
        }
        return PlistValue(truth);
    }

    PlistValue date() {
        static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        const int64_t year =
            _r.oneIn(5) ? 1 + static_cast<int64_t>(_r.below(9999)) : 1900 + static_cast<int64_t>(_r.below(200));
        const int64_t month = 1 + static_cast<int64_t>(_r.below(12));
        const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
        const int64_t days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
        const int64_t day = 1 + static_cast<int64_t>(_r.below(static_cast<size_t>(days)));
        const int64_t hour = static_cast<int64_t>(_r.below(24));
        const int64_t minute = static_cast<int64_t>(_r.below(60));
        const int64_t second = static_cast<int64_t>(_r.below(60));
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", static_cast<int>(year),
                      static_cast<int>(month), static_cast<int>(day), static_cast<int>(hour),
                      static_cast<int>(minute), static_cast<int>(second));
        startTag("date", false);
        // plistlib matches a date from the text's first character: no white space before it,
        // but where a refused spelling is wanted.
        if (takeSpelling()) {
            _spelling = "white space before a date";
            someSpace();
        }
        valueText(text, false, true, false);
        endTag("date");
        const int64_t seconds = host::plist::daysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
        return PlistValue(PlistValue::Date{seconds});
    }

    PlistValue data() {
        PlistValue::Bytes bytes(_r.below(25));
        for (uint8_t& byte : bytes) {
            byte = static_cast<uint8_t>(_r.next());
        }
        if (bytes.empty() && _r.oneIn(2)) {
            startTag("data", true);
            return PlistValue(bytes);
        }
        startTag("data", false);
        std::string text = base64(bytes);
        if (bytes.size() % 3 != 0 && takeSpelling()) {
            // The last group without all of its padding, which plistlib refuses.
            _spelling = "base64 without its padding";
            text.resize(text.find('=') + _r.below(text.size() - text.find('=')));
        } else if (!bytes.empty() && bytes.size() % 3 != 1 && _r.oneIn(6)) {
            text += bytes.size() % 3 == 0 && _r.oneIn(2) ? "==" : "=";  // more '=' than needed, which both read
        }
        valueText(text, true, true, true);
        endTag("data");
        return PlistValue(std::move(bytes));
    }

    // --- character data ---

    // The text of a key or string: `_out` gets its XML, the answer is what it reads as.
    std::string text() {
        std::string read;
        mark(Slot::Text);
        const size_t count = _r.below(7);
        for (size_t i = 0; i < count; ++i) {
            segment(&read);
            mark(Slot::Text);
        }
        return read;
    }

    void segment(std::string* read) {
        static const char* const kWords[] = {"cat", "a b", "Tama 3", " ", "x", "  lead", "trail  ", "0"};
        static const char* const kSpaces[] = {"\n", "\r\n", "\r", "\t", "\r\r\n", "\n\r"};
        static const char* const kMarks[] = {"\"", "'", ">", "]", "]]", "a]b", "[x]", "a>b", "?", "-->",
                                             "--", "/>", "=", ";", "#", "]]]", "\"'\"", "?>", "}"};
        static const char* const kNonAscii[] = {"\xC3\xA9", "\xE3\x81\x82", "\xF0\x9F\x98\x80", "\xCE\xA9",
                                                "\xC2\xA0", "\xEF\xBF\xBD", "\xE2\x80\xA8", "\xC2\x85"};
        static const std::pair<const char*, const char*> kEntities[] = {
            {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}};
        switch (_r.below(13)) {
            case 0:
            case 1: characters(_r.pick(kWords), read); break;
            case 2: characters(_r.pick(kSpaces), read); break;
            case 3:
            case 4: characters(_r.pick(kMarks), read); break;
            case 5: characters(_r.pick(kNonAscii), read); break;
            case 6: {
                const auto& [reference, character] = _r.pick(kEntities);
                _out += reference;
                *read += character;
                break;
            }
            case 7:
            case 8: characterReference(read); break;
            case 9: cdata(read); break;
            case 10: comment(); break;
            case 11: instruction(); break;
            default:
                if (_entityUsable) {
                    _out += "&e;";
                } else {
                    characters("]]", read);
                }
                break;
        }
    }

    // Character data as it lies: XML reads "\r\n" and a lone '\r' as '\n'. A '>' after "]]"
    // would close a CDATA section that is not open, so it is written as "&gt;" there.
    void characters(std::string_view raw, std::string* read) {
        for (const char c : raw) {
            if (c == '>' && endsWith(_out, "]]")) {
                _out += "&gt;";
                *read += '>';
            } else if (c == '\n' && endsWith(_out, "\r")) {
                _out += c;  // the '\r' before it read as this line end already
            } else {
                _out += c;
                *read += c == '\r' ? '\n' : c;
            }
        }
    }

    void characterReference(std::string* read) {
        static constexpr uint32_t kCharacters[] = {0x41,   0x26,   0x3C,   0x3E,   0x22,    0x27,    0x5D,
                                                   0x9,    0xA,    0xD,    0x20,   0x7F,    0x85,    0xA0,
                                                   0xE9,   0x3042, 0xFFFD, 0xD7FF, 0xE000,  0x1F600, 0x10FFFF};
        const uint32_t c = _r.pick(kCharacters);
        const std::string zeros(_r.oneIn(4) ? 1 + _r.below(3) : 0, '0');
        char digits[16];
        if (_r.oneIn(2)) {
            std::snprintf(digits, sizeof digits, "%u", c);
            _out += "&#" + zeros + digits + ";";
        } else {
            std::snprintf(digits, sizeof digits, _r.oneIn(2) ? "%x" : "%X", c);
            _out += "&#x" + zeros + digits + ";";
        }
        *read += utf8(c);
    }

    void cdata(std::string* read) {
        static const char* const kPieces[] = {"a",   "<",  "&",    "&amp;",        "]",    "]]", ">",    "\"",
                                              "'",   "\r\n", "\r", "\n",           " ",    "\xC3\xA9",
                                              "<x/>", "&#65;", "<!-- no comment -->", "<![CDATA["};
        _out += "<![CDATA[";
        const size_t count = _r.below(5);
        for (size_t i = 0; i < count; ++i) {
            for (const char c : std::string_view(_r.pick(kPieces))) {
                if (c == '>' && endsWith(_out, "]]")) {
                    continue;  // "]]>" would end the section
                }
                if (c == '\n' && endsWith(_out, "\r")) {
                    _out += c;
                    continue;
                }
                _out += c;
                *read += c == '\r' ? '\n' : c;
            }
        }
        _out += "]]>";
    }

    // The text of a number, date, data or boolean: each character as itself, as a reference
    // or inside CDATA, with comments and processing instructions between them, and white
    // space where the value's reading allows it.
    void valueText(std::string_view core, bool spaceBefore, bool spaceAfter, bool spaceWithin) {
        mark(Slot::ValueText);
        if (spaceBefore && _r.oneIn(4)) {
            anySpace();
            mark(Slot::ValueText);
        }
        for (size_t i = 0; i < core.size();) {
            if (_r.oneIn(8)) {
                if (_r.oneIn(2)) {
                    comment();
                } else {
                    instruction();
                }
                mark(Slot::ValueText);
            }
            if (spaceWithin && _r.oneIn(6)) {
                anySpace();
                mark(Slot::ValueText);
            }
            switch (_r.below(8)) {
                case 0: {
                    char reference[16];
                    std::snprintf(reference, sizeof reference, _r.oneIn(2) ? "&#%d;" : "&#x%x;", core[i]);
                    _out += reference;
                    ++i;
                    break;
                }
                case 1: {
                    const size_t length = std::min(core.size() - i, 1 + _r.below(4));
                    _out += "<![CDATA[";
                    _out += core.substr(i, length);
                    _out += "]]>";
                    i += length;
                    break;
                }
                default: _out += core[i++]; break;
            }
            mark(Slot::ValueText);
        }
        if (spaceAfter && _r.oneIn(4)) {
            anySpace();
            mark(Slot::ValueText);
        }
    }

    // Whether this leaf is to be spelled as plistlib refuses it: the first leaf that can be,
    // or a later one.
    bool takeSpelling() {
        if (!_spellingWanted || !_r.oneIn(2)) {
            return false;
        }
        _spellingWanted = false;
        return true;
    }

    Random& _r;
    std::string _out;
    std::vector<std::pair<size_t, Slot>> _marks;
    // Offsets between a container's entries or items: the gap, and whether it lies in an array.
    struct Between {
        size_t offset;
        size_t gap;
        bool inArray;
    };
    std::vector<Between> _between;
    size_t _gaps = 0;
    bool _inGap = false;
    bool _inArrayGap = false;
    bool _entityUsable = false;
    bool _attributesWanted = false;
    bool _spellingWanted = false;
    const char* _spelling = nullptr;
};

std::vector<Document> makeDocuments() {
    Random random(kSeed);
    Maker maker(random);
    const std::vector<std::pair<size_t, Slot>> places = faultPlaces();
    std::vector<Document> documents;
    size_t malformed = 0;
    while (documents.size() < kDocuments) {
        const size_t roll = random.below(100);
        if (roll < 40) {
            documents.push_back(maker.make(Kind::Readable, nullptr));
        } else if (roll < 52) {
            const Kind kind = roll < 47 ? Kind::StraySpots : Kind::RefusedSpelling;
            Document doc;
            while (doc.spots == 0 && doc.spelling == nullptr) {
                doc = maker.make(kind, nullptr);
            }
            documents.push_back(std::move(doc));
        } else if (roll < 85) {
            Document doc;
            while (doc.fault == nullptr) {
                doc = maker.make(Kind::Malformed, &places[malformed % places.size()]);
            }
            ++malformed;
            documents.push_back(std::move(doc));
        } else if (roll < 92) {
            documents.push_back(maker.make(Kind::InternalSubset, nullptr));
        } else if (roll < 97) {
            documents.push_back(maker.make(Kind::RootNotPlist, nullptr));
        } else {
            documents.push_back(maker.make(Kind::EntityDeclaration, nullptr));
        }
    }
    return documents;
}

// --- the canonical form (see plistlib_read.py) -----------------------------------------------

void appendJsonString(std::string_view text, std::string* out) {
    *out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': *out += "\\\""; break;
            case '\\': *out += "\\\\"; break;
            case '\n': *out += "\\n"; break;
            case '\r': *out += "\\r"; break;
            case '\t': *out += "\\t"; break;
            case '\b': *out += "\\b"; break;
            case '\f': *out += "\\f"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
                    *out += escaped;
                } else {
                    *out += c;
                }
        }
    }
    *out += '"';
}

void appendCanonical(const PlistValue& value, std::string* out) {
    if (const auto* dictionary = value.asDictionary()) {
        *out += "{\"d\":{";
        bool first = true;
        for (const auto& [key, item] : *dictionary) {
            *out += first ? "" : ",";
            first = false;
            appendJsonString(key, out);
            *out += ':';
            appendCanonical(item, out);
        }
        *out += "}}";
    } else if (const auto* array = value.asArray()) {
        *out += '[';
        for (size_t i = 0; i < array->size(); ++i) {
            *out += i == 0 ? "" : ",";
            appendCanonical((*array)[i], out);
        }
        *out += ']';
    } else if (const auto* text = value.asString()) {
        appendJsonString(*text, out);
    } else if (const auto* integer = value.asInteger()) {
        *out += "{\"i\":\"" + std::to_string(*integer) + "\"}";
    } else if (const auto* real = value.asReal()) {
        char digits[32];
        const auto result = std::to_chars(digits, digits + sizeof digits, *real);
        *out += "{\"r\":\"" + std::string(digits, result.ptr) + "\"}";
    } else if (const auto* truth = value.asBoolean()) {
        *out += *truth ? "true" : "false";
    } else if (const auto* date = value.asDate()) {
        *out += "{\"t\":" + std::to_string(date->secondsSinceEpoch) + "}";
    } else if (const auto* data = value.asData()) {
        *out += "{\"b\":\"";
        for (const uint8_t byte : *data) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", byte);
            *out += hex;
        }
        *out += "\"}";
    }
}

std::string canonical(const PlistValue& value) {
    std::string out;
    appendCanonical(value, &out);
    return out;
}

// Reads the canonical JSON plistlib_read.py prints back into a value.
class CanonicalReader {
public:
    explicit CanonicalReader(std::string_view text) : _text(text) {}

    std::optional<PlistValue> read() {
        PlistValue value;
        if (!this->value(&value, 0) || _at != _text.size()) {
            return std::nullopt;
        }
        return value;
    }

private:
    bool take(char c) {
        if (_at < _text.size() && _text[_at] == c) {
            ++_at;
            return true;
        }
        return false;
    }

    bool take(std::string_view word) {
        if (_text.substr(_at, word.size()) == word) {
            _at += word.size();
            return true;
        }
        return false;
    }

    bool value(PlistValue* out, int depth) {
        if (depth > 200) {
            return false;
        }
        if (take("true")) {
            *out = PlistValue(true);
            return true;
        }
        if (take("false")) {
            *out = PlistValue(false);
            return true;
        }
        if (_at < _text.size() && _text[_at] == '"') {
            std::string text;
            if (!string(&text)) {
                return false;
            }
            *out = PlistValue(std::move(text));
            return true;
        }
        if (take('[')) {
            PlistValue::Array items;
            if (!take(']')) {
                do {
                    items.emplace_back();
                    if (!value(&items.back(), depth + 1)) {
                        return false;
                    }
                } while (take(','));
                if (!take(']')) {
                    return false;
                }
            }
            *out = PlistValue(std::move(items));
            return true;
        }
        if (!take('{')) {
            return false;
        }
        std::string tag;
        if (!string(&tag) || !take(':')) {
            return false;
        }
        if (tag == "d") {
            if (!take('{')) {
                return false;
            }
            PlistValue::Dictionary entries;
            if (!take('}')) {
                do {
                    std::string key;
                    PlistValue item;
                    if (!string(&key) || !take(':') || !value(&item, depth + 1)) {
                        return false;
                    }
                    entries.emplace(std::move(key), std::move(item));
                } while (take(','));
                if (!take('}')) {
                    return false;
                }
            }
            *out = PlistValue(std::move(entries));
        } else if (tag == "t") {
            const char* begin = _text.data() + _at;
            int64_t seconds = 0;
            const auto result = std::from_chars(begin, _text.data() + _text.size(), seconds);
            if (result.ec != std::errc()) {
                return false;
            }
            _at += static_cast<size_t>(result.ptr - begin);
            *out = PlistValue(PlistValue::Date{seconds});
        } else {
            std::string text;
            if (!string(&text)) {
                return false;
            }
            const char* end = text.data() + text.size();
            if (tag == "i") {
                long long n = 0;
                const auto result = std::from_chars(text.data(), end, n);
                if (result.ec != std::errc() || result.ptr != end) {
                    return false;  // past 64 bits: no value of ours holds it
                }
                *out = PlistValue(n);
            } else if (tag == "r") {
                double d = 0;
                const auto result = std::from_chars(text.data(), end, d);
                if (result.ec != std::errc() || result.ptr != end) {
                    return false;
                }
                *out = PlistValue(d);
            } else if (tag == "b") {
                PlistValue::Bytes bytes;
                for (size_t i = 0; i + 1 < text.size(); i += 2) {
                    bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
                }
                *out = PlistValue(std::move(bytes));
            } else {
                return false;
            }
        }
        return take('}');
    }

    bool hex4(uint32_t* out) {
        if (_at + 4 > _text.size()) {
            return false;
        }
        uint32_t n = 0;
        const auto result = std::from_chars(_text.data() + _at, _text.data() + _at + 4, n, 16);
        if (result.ptr != _text.data() + _at + 4) {
            return false;
        }
        _at += 4;
        *out = n;
        return true;
    }

    bool string(std::string* out) {
        if (!take('"')) {
            return false;
        }
        while (_at < _text.size()) {
            const char c = _text[_at++];
            if (c == '"') {
                return true;
            }
            if (c != '\\') {
                *out += c;
                continue;
            }
            if (_at >= _text.size()) {
                return false;
            }
            const char escape = _text[_at++];
            switch (escape) {
                case 'n': *out += '\n'; break;
                case 'r': *out += '\r'; break;
                case 't': *out += '\t'; break;
                case 'b': *out += '\b'; break;
                case 'f': *out += '\f'; break;
                case 'u': {
                    uint32_t unit = 0;
                    if (!hex4(&unit)) {
                        return false;
                    }
                    if (unit >= 0xD800 && unit < 0xDC00) {
                        uint32_t low = 0;
                        if (!take("\\u") || !hex4(&low)) {
                            return false;
                        }
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    }
                    *out += utf8(unit);
                    break;
                }
                default: *out += escape; break;  // '"', '\\', '/'
            }
        }
        return false;
    }

    std::string_view _text;
    size_t _at = 0;
};

// --- the readings ----------------------------------------------------------------------------

struct PlistlibReading {
    bool read = false;
    bool xmlFault = false;  // refused for the XML: expat's refusal, or an entity declaration
    std::optional<PlistValue> value;
    std::string line;
};

struct OurReading {
    bool read = false;
    PlistValue value;
    std::string error;
    Plist::Salvage salvage;
    std::optional<uint64_t> held;  // in the sanitizer builds
    std::optional<bool> plainRead;  // where it matters: whether a read without salvaging reads it
};

struct Batch {
    std::vector<Document> documents;
    std::vector<PlistlibReading> plistlib;
    std::vector<OurReading> ours;
    std::optional<uint64_t> heldBySample;  // elsewhere: a child process reads a sample
    std::string failure;
};

std::string runCommand(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        output.append(buffer, n);
    }
    pclose(pipe);
    return output;
}

OurReading readWithOurs(const std::string& bytes) {
    OurReading reading;
    const auto read = [&] {
        reading.read = Plist::parse(bytes, &reading.value, &reading.error, &reading.salvage);
        return true;
    };
    if (kumo::test::heapCountedExactly()) {
        reading.held = kumo::test::heapPeakOf(read);
    } else {
        read();
    }
    return reading;
}

Batch makeBatch() {
    Batch batch;
    batch.documents = makeDocuments();
    hosttest::ScratchDirectory folder;
    for (size_t i = 0; i < batch.documents.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%05zu.plist", i);
        hosttest::writeText(folder / name, batch.documents[i].bytes);
    }
    const std::string output =
        runCommand("python3 '" KUMO_PLISTLIB_READER "' '" + folder.path() + "' 2>&1");
    std::istringstream lines(output);
    std::string line;
    for (size_t i = 0; i < batch.documents.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "%05zu ", i);
        if (!std::getline(lines, line) || line.rfind(name, 0) != 0) {
            batch.failure = "plistlib_read.py printed no line for document " + std::to_string(i) +
                            "; it printed:\n" + output.substr(0, 2000);
            return batch;
        }
        PlistlibReading reading;
        reading.line = line.substr(std::strlen(name));
        if (reading.line.rfind("ok ", 0) == 0) {
            reading.read = true;
            reading.value = CanonicalReader(std::string_view(reading.line).substr(3)).read();
        } else {
            reading.xmlFault = reading.line.rfind("refused ExpatError:", 0) == 0 ||
                               reading.line.rfind("refused InvalidFileException: XML entity declarations", 0) == 0;
        }
        batch.plistlib.push_back(std::move(reading));
    }
    for (const Document& doc : batch.documents) {
        batch.ours.push_back(readWithOurs(doc.bytes));
        if (doc.kind == Kind::RefusedSpelling || doc.kind == Kind::Malformed) {
            PlistValue value;
            batch.ours.back().plainRead = Plist::parse(doc.bytes, &value);
        }
    }
    if (!kumo::test::heapCountedExactly()) {
        // Without exact counting each figure costs a child process: a sample of them, read in one.
        batch.heldBySample = kumo::test::heapPeakOf([&] {
            for (size_t i = 0; i < batch.documents.size(); i += 40) {
                PlistValue value;
                Plist::Salvage salvage;
                Plist::parse(batch.documents[i].bytes, &value, nullptr, &salvage);
            }
            return true;
        });
    }
    return batch;
}

// --- reporting -------------------------------------------------------------------------------

// A document on one line, escaped, cut to a window around `focus` when long.
std::string shown(const std::string& bytes, size_t focus) {
    constexpr size_t kAround = 220;
    size_t begin = 0;
    size_t end = bytes.size();
    if (bytes.size() > 2 * kAround) {
        const size_t centre = focus == std::string::npos ? 0 : focus;
        begin = centre > kAround ? centre - kAround : 0;
        end = std::min(bytes.size(), begin + 2 * kAround);
    }
    std::string out = begin > 0 ? "..." : "";
    for (size_t i = begin; i < end; ++i) {
        if (i == focus) {
            out += "\xE2\x9F\xA6";  // marks where the fault was put
        }
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (end < bytes.size()) {
        out += "...";
    }
    return out;
}

std::string cut(const std::string& text, size_t most = 400) {
    return text.size() <= most ? text : text.substr(0, most) + "...";
}

std::string describeOurs(const OurReading& ours) {
    if (!ours.read) {
        return "refused: " + ours.error;
    }
    std::string out = "read " + cut(canonical(ours.value));
    if (ours.salvage.droppedCount > 0) {
        out += "; left out " + std::to_string(ours.salvage.droppedCount) + ":";
        for (const std::string& line : ours.salvage.dropped) {
            out += " [" + line + "]";
        }
    }
    return out;
}

// An error message as a group's name: its first line, short, without its numbers (lines,
// columns, offsets), which differ from one document to the next.
std::string errorGroup(const std::string& text) {
    std::string out;
    for (const char c : text.substr(0, std::min(text.find('\n'), size_t{60}))) {
        if (c >= '0' && c <= '9') {
            if (out.empty() || out.back() != '#') {
                out += '#';
            }
        } else {
            out += c;
        }
    }
    return out;
}

// Disagreements by kind, each reported once with its shortest documents.
class Findings {
public:
    void add(const std::string& group, size_t index) { _groups[group].push_back(index); }

    void report(const Batch& batch) const {
        for (const auto& [group, indexes] : _groups) {
            std::vector<size_t> shortest = indexes;
            std::sort(shortest.begin(), shortest.end(), [&](size_t a, size_t b) {
                return batch.documents[a].bytes.size() < batch.documents[b].bytes.size();
            });
            std::ostringstream message;
            message << group << ": " << indexes.size() << " document(s) of " << batch.documents.size();
            for (size_t k = 0; k < std::min<size_t>(2, shortest.size()); ++k) {
                const size_t i = shortest[k];
                const Document& doc = batch.documents[i];
                message << "\n  document " << i;
                if (!doc.about.empty()) {
                    message << " (" << doc.about << ")";
                }
                message << ": " << shown(doc.bytes, doc.focus) << "\n    plistlib: " << cut(batch.plistlib[i].line)
                        << "\n    ours:     " << describeOurs(batch.ours[i]);
                if (doc.kind == Kind::Readable || doc.kind == Kind::InternalSubset || doc.kind == Kind::RootNotPlist ||
                    doc.kind == Kind::StraySpots) {
                    message << "\n    made as:  " << cut(canonical(doc.expected));
                }
            }
            ADD_FAILURE() << message.str();
        }
    }

private:
    std::map<std::string, std::vector<size_t>> _groups;
};

// plistlib skips an undefined entity where an external DTD could declare it: well-formed XML
// whose text no reader can know. This reader refuses it wherever a value could hold it; in
// an attribute value, from which nothing is read, both read the document alike.
bool entityUnderAnExternalDtd(const Document& doc) {
    return doc.fault != nullptr && doc.fault->undefinedEntity && doc.externalSubset && !doc.standalone;
}
bool entitySkipped(const Document& doc) { return entityUnderAnExternalDtd(doc) && doc.faultSlot != Slot::Attribute; }

// --- the checks ----------------------------------------------------------------------------

// The harness's own: plistlib reads each document as it was made to be read and refuses
// each fault, so that the checks after it stand on documents that are what they claim.
void checkTheDocumentsAreAsMade(const Batch& b, Findings* findings) {
    for (size_t i = 0; i < b.documents.size(); ++i) {
        const Document& doc = b.documents[i];
        const PlistlibReading& reference = b.plistlib[i];
        switch (doc.kind) {
            case Kind::Readable:
            case Kind::InternalSubset:
            case Kind::RootNotPlist:
            case Kind::StraySpots:
                if (!reference.read) {
                    findings->add("(harness) plistlib refuses a document made to be read", i);
                } else if (!reference.value) {
                    findings->add("(harness) plistlib's line does not read back", i);
                } else if (*reference.value != doc.expected) {
                    findings->add("(harness) plistlib reads another value than the document was made to hold", i);
                }
                break;
            case Kind::Malformed:
                if (entityUnderAnExternalDtd(doc) ? !reference.read : !reference.xmlFault) {
                    findings->add(std::string("(harness) plistlib does not refuse ") + doc.fault->what + " as XML", i);
                }
                break;
            case Kind::EntityDeclaration:
                if (!reference.xmlFault) {
                    findings->add("(harness) plistlib reads an entity declaration", i);
                }
                break;
            case Kind::RefusedSpelling:
                if (reference.read || reference.xmlFault) {
                    findings->add(std::string("(harness) plistlib does not refuse ") + doc.spelling + " as a value", i);
                }
                break;
        }
    }
}

// Where plistlib reads a document, this reader reads the same value and leaves nothing out,
// but for the documents it refuses by its own rules. Answers how many were compared.
size_t checkWhatPlistlibReadsIsRead(const Batch& b, Findings* findings) {
    size_t compared = 0;
    for (size_t i = 0; i < b.documents.size(); ++i) {
        const Document& doc = b.documents[i];
        const PlistlibReading& reference = b.plistlib[i];
        const OurReading& ours = b.ours[i];
        if (!reference.read || !reference.value || doc.kind == Kind::InternalSubset ||
            doc.kind == Kind::RootNotPlist || doc.kind == Kind::StraySpots || entitySkipped(doc)) {
            continue;
        }
        ++compared;
        if (!ours.read) {
            findings->add("refuses what plistlib reads: " + errorGroup(ours.error), i);
        } else if (ours.salvage.droppedCount != 0) {
            findings->add("leaves out entries plistlib reads", i);
        } else if (ours.value != *reference.value) {
            findings->add("reads another value than plistlib", i);
        }
    }
    return compared;
}

// Whether every entry of `read` is one `made` holds, with the same value.
bool entriesOf(const PlistValue& read, const PlistValue& made) {
    const PlistValue::Dictionary* entries = read.asDictionary();
    const PlistValue::Dictionary* all = made.asDictionary();
    if (entries == nullptr || all == nullptr) {
        return false;
    }
    for (const auto& [key, value] : *entries) {
        const auto found = all->find(key);
        if (found == all->end() || found->second != value) {
            return false;
        }
    }
    return true;
}

// Whether what a salvaging read kept is what the document was made to hold: entries of the
// top dictionary, each with the value it was made with, or the whole value.
bool keepsOnlyWhatWasMade(const PlistValue& read, const PlistValue& made) {
    return read == made || entriesOf(read, made);
}

// The same where one value that cannot be read costs the entry it lies in, at any depth:
// dictionaries keep some of their entries, arrays all their items, each as made or less.
bool keepsOnlyWhatWasMadeAtAnyDepth(const PlistValue& read, const PlistValue& made) {
    if (const PlistValue::Dictionary* entries = read.asDictionary()) {
        const PlistValue::Dictionary* all = made.asDictionary();
        return all != nullptr && std::all_of(entries->begin(), entries->end(), [all](const auto& entry) {
                   const auto found = all->find(entry.first);
                   return found != all->end() && keepsOnlyWhatWasMadeAtAnyDepth(entry.second, found->second);
               });
    }
    if (const PlistValue::Array* items = read.asArray()) {
        const PlistValue::Array* all = made.asArray();
        if (all == nullptr || all->size() != items->size()) {
            return false;
        }
        for (size_t i = 0; i < items->size(); ++i) {
            if (!keepsOnlyWhatWasMadeAtAnyDepth((*items)[i], (*all)[i])) {
                return false;
            }
        }
        return true;
    }
    return read == made;
}

// How many entries of the top dictionary the document was made with that the read does not
// keep.
size_t entriesLost(const PlistValue& read, const PlistValue& made) {
    const PlistValue::Dictionary* all = made.asDictionary();
    const PlistValue::Dictionary* kept = read.asDictionary();
    if (all == nullptr || kept == nullptr) {
        return read == made ? 0 : 1;
    }
    return static_cast<size_t>(std::count_if(all->begin(), all->end(),
                                             [kept](const auto& entry) { return kept->count(entry.first) == 0; }));
}

// Where the XML is at fault, plistlib refuses it, and so does a plain read. A salvaging read
// refuses it, or keeps entries of the top dictionary, each as the document was made to hold
// it, and counts at least as many as it left out. Or it keeps the whole value, nothing left
// out, where the fault costs nothing (white space before the XML declaration, end tags missing
// after the last entry). Answers how many were at fault, and how many read in part.
std::pair<size_t, size_t> checkXmlFaultsKeepOnlyWhatWasMade(const Batch& b, Findings* findings) {
    size_t faulty = 0;
    size_t inPart = 0;
    for (size_t i = 0; i < b.documents.size(); ++i) {
        if (b.plistlib[i].read || !b.plistlib[i].xmlFault) {
            continue;
        }
        ++faulty;
        const Document& doc = b.documents[i];
        const OurReading& ours = b.ours[i];
        if (doc.kind == Kind::Malformed && (!ours.plainRead || *ours.plainRead)) {
            findings->add("a plain read reads a document with " + doc.about, i);
        }
        if (!ours.read) {
            continue;
        }
        const bool entity = doc.fault != nullptr && doc.fault->undefinedEntity;
        if (!(entity ? keepsOnlyWhatWasMadeAtAnyDepth(ours.value, doc.expected)
                     : keepsOnlyWhatWasMade(ours.value, doc.expected))) {
            findings->add("keeps another value than the document was made to hold, with " + doc.about, i);
        } else if (ours.value != doc.expected && ours.salvage.droppedCount == 0) {
            findings->add("leaves out, unsaid, what a document with " + doc.about + " holds", i);
        } else if (ours.salvage.droppedCount < entriesLost(ours.value, doc.expected)) {
            findings->add("counts fewer than the entries it leaves out of a document with " + doc.about, i);
        } else if (ours.value != doc.expected) {
            ++inPart;
        }
    }
    return {faulty, inPart};
}

// What this reader refuses though plistlib reads it: a DOCTYPE with an internal subset, a
// root other than <plist>; and an undefined entity where a value could hold it, which
// plistlib skips where an external DTD could declare it: a plain read refuses it, and a
// salvaging read never keeps the text it stands in for, but leaves out, counted, the entry
// that holds it, or skips it as a spot where it stands between values. A salvaging read
// takes a <dict> root as the saved state it is (the <plist> around it gone), whole.
size_t checkOwnRulesRefuse(const Batch& b, Findings* findings) {
    size_t cases = 0;
    for (size_t i = 0; i < b.documents.size(); ++i) {
        const Document& doc = b.documents[i];
        const bool dictionaryRoot = doc.kind == Kind::RootNotPlist && doc.about == "a value as the root" &&
                                    doc.bytes.find("<dict") != std::string::npos &&
                                    doc.expected.asDictionary() != nullptr;
        if (dictionaryRoot) {
            if (!b.ours[i].read || b.ours[i].value != doc.expected || b.ours[i].salvage.droppedCount != 0) {
                findings->add("does not read a <dict> root whole: " + describeOurs(b.ours[i]), i);
            }
        } else if (doc.kind == Kind::InternalSubset || doc.kind == Kind::RootNotPlist) {
            ++cases;
            if (b.ours[i].read) {
                findings->add(doc.kind == Kind::InternalSubset ? "reads a DOCTYPE with an internal subset"
                                                               : "reads a root other than <plist>",
                              i);
            }
        } else if (entitySkipped(doc) && b.plistlib[i].read) {
            ++cases;
            const OurReading& ours = b.ours[i];
            if (!ours.plainRead || *ours.plainRead) {
                findings->add("a plain read reads an undefined entity: " + doc.about, i);
            } else if (ours.read && ours.salvage.droppedCount == 0) {
                findings->add("keeps, unsaid, what holds an undefined entity: " + doc.about, i);
            } else if (ours.read && b.plistlib[i].value &&
                       !keepsOnlyWhatWasMadeAtAnyDepth(ours.value, *b.plistlib[i].value)) {
                findings->add("keeps another value than plistlib around an undefined entity: " + doc.about, i);
            }
        }
    }
    return cases;
}

// Stray text and elements between entries, which plistlib passes over silently: this reader
// skips each spot alone and counts it, and reads the same value as plistlib otherwise.
size_t checkStraySpotsAreSkippedAndCounted(const Batch& b, Findings* findings) {
    size_t cases = 0;
    for (size_t i = 0; i < b.documents.size(); ++i) {
        const Document& doc = b.documents[i];
        const PlistlibReading& reference = b.plistlib[i];
        const OurReading& ours = b.ours[i];
        if (doc.kind != Kind::StraySpots || !reference.read || !reference.value) {
            continue;
        }
        ++cases;
        if (!ours.read) {
            findings->add("refuses stray spots plistlib reads past: " + errorGroup(ours.error), i);
        } else if (ours.value != *reference.value) {
            findings->add("reads another value than plistlib around stray spots", i);
        } else if (ours.salvage.droppedCount != doc.spots) {
            findings->add("counts other than each stray spot once", i);
        } else {
            for (const std::string& line : ours.salvage.dropped) {
                if (line.find(": skipped ") == std::string::npos) {
                    findings->add("names a stray spot as other than skipped", i);
                    break;
                }
            }
        }
    }
    return cases;
}

// A leaf spelled as plistlib refuses it is refused here too: a plain read refuses the
// document, a salvaging read leaves out the entry it lies in, or refuses the document where
// it lies in none.
size_t checkRefusedSpellingsAreRefused(const Batch& b, Findings* findings) {
    size_t cases = 0;
    for (size_t i = 0; i < b.documents.size(); ++i) {
        const Document& doc = b.documents[i];
        if (doc.kind != Kind::RefusedSpelling || b.plistlib[i].read) {
            continue;
        }
        ++cases;
        const OurReading& ours = b.ours[i];
        if (!ours.plainRead || *ours.plainRead) {
            findings->add(std::string("a plain read reads ") + doc.spelling, i);
        } else if (ours.read && ours.salvage.droppedCount == 0) {
            findings->add(std::string("a salvaging read keeps ") + doc.spelling, i);
        }
    }
    return cases;
}

// One test over one batch: each process that runs it pays for the documents and plistlib
// once.
TEST(PlistXmlGenerated, ReadsAsPlistlibDoesAndRefusesWhatXmlForbids) {
    const Batch b = makeBatch();
    ASSERT_TRUE(b.failure.empty()) << b.failure;

    Findings findings;
    checkTheDocumentsAreAsMade(b, &findings);
    EXPECT_GT(checkWhatPlistlibReadsIsRead(b, &findings), kDocuments / 3) << "most documents are read by both";
    const auto [faulty, readInPart] = checkXmlFaultsKeepOnlyWhatWasMade(b, &findings);
    EXPECT_GT(faulty, kDocuments / 4) << "a good share are at fault";
    EXPECT_GT(readInPart, faulty / 20) << "some are read up to their break";
    EXPECT_GT(checkOwnRulesRefuse(b, &findings), kDocuments / 20);
    EXPECT_GT(checkStraySpotsAreSkippedAndCounted(b, &findings), kDocuments / 25);
    EXPECT_GT(checkRefusedSpellingsAreRefused(b, &findings), kDocuments / 40);
    findings.report(b);

    if (!kumo::test::heapCountedExactly()) {
        ASSERT_TRUE(b.heldBySample) << "a child process reads a sample of the documents";
        EXPECT_LE(*b.heldBySample, kumo::test::kMostHeldByARead);
        return;
    }
    size_t most = 0;
    for (size_t i = 0; i < b.ours.size(); ++i) {
        ASSERT_TRUE(b.ours[i].held) << "document " << i;
        if (*b.ours[i].held > *b.ours[most].held) {
            most = i;
        }
    }
    EXPECT_LE(*b.ours[most].held, kumo::test::kMostHeldByARead)
        << "document " << most << ": " << shown(b.documents[most].bytes, std::string::npos);
}

// Spellings Python's plistlib reads by Python's own leniency (int() and float() take '_'
// between digits, digits of other scripts and white space other than ASCII; a2b_base64
// passes over characters outside base64; the date pattern takes a shorter form and whatever
// follows its 'Z'; a boolean's text is never looked at) and this reader refuses, as other
// readers do: each costs its entry alone.
TEST(PlistXmlGenerated, SpellingsOnlyPythonsLeniencyReadsCostTheirEntry) {
    const std::string spellings[] = {
        "<integer>1_000</integer>",
        "<integer>\u0661\u0662</integer>",   // Arabic-Indic digits
        "<integer>\uff11\uff12</integer>",   // full-width digits
        "<integer>\u00a012</integer>",       // a no-break space
        "<integer>12\u3000</integer>",       // an ideographic space
        "<real>1_0.5</real>",
        "<real>\u0661.5</real>",
        "<data>QUJD!</data>",
        "<data>QU*JD</data>",
        "<date>2024-05-10T11:30Z</date>",
        "<date>2024-05-10Z</date>",
        "<date>2024-05-10T11:30:15Zjunk</date>",
        "<true>x</true>",
        "<false>0</false>",
    };
    hosttest::ScratchDirectory folder;
    std::vector<std::string> documents;
    for (const std::string& spelling : spellings) {
        documents.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>a</key>" +
                            spelling + "<key>b</key><true/></dict></plist>");
        char name[32];
        std::snprintf(name, sizeof name, "%05zu.plist", documents.size() - 1);
        hosttest::writeText(folder / name, documents.back());
    }
    std::istringstream lines(runCommand("python3 '" KUMO_PLISTLIB_READER "' '" + folder.path() + "' 2>&1"));
    for (size_t i = 0; i < documents.size(); ++i) {
        SCOPED_TRACE(spellings[i]);
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line.find(" ok {\"d\":{\"a\":"), 5u) << "plistlib reads it: " << line;

        PlistValue value;
        std::string error;
        Plist::Salvage salvage;
        ASSERT_TRUE(Plist::parse(documents[i], &value, &error, &salvage)) << error;
        EXPECT_EQ(value, PlistValue(PlistValue::Dictionary{{"b", PlistValue(true)}}));
        ASSERT_EQ(salvage.dropped.size(), 1u);
        EXPECT_EQ(salvage.dropped[0].rfind("key \"a\": ", 0), 0u) << salvage.dropped[0];
        EXPECT_FALSE(Plist::parse(documents[i], &value));
    }
}

}  // namespace
