#pragma once

#include "kumo/platform/host/store/XmlStream.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

/// The second witness of a salvaging read: how the document is laid out on its lines.
///
/// A property list written as the common writers write it (the game's save among them) has
/// one element a line, the entries of its dictionary at one indentation, and each level
/// further in than the one that holds it. In such a file the lines say where each entry of
/// the saved state begins: at the next line at the entries' indentation that holds a <key>.
/// No text can forge such a line (a '<' in a text is escaped), and lines inside a comment or
/// a CDATA section are no elements.
///
/// The witness follows every element expat reports, start and end, and compares the line
/// each stands on with where the XML puts it: a line at the entries' indentation must be an
/// entry's key or value, a line further in must lie inside one, a line further out outside
/// every entry; inside a value, a line stands further in than the element holding it, at
/// the indentation of the other lines there, and a container's end lines up with its start.
/// Where the two disagree, the structure is in doubt there, and the reader leaves out the
/// entry in doubt. A document with no such layout (on one line, with no indentation, or a
/// property list holding no dictionary) is never judged.
class PlistXmlLayout {
public:
    /// How a line and the XML disagree.
    enum class Fault : uint8_t {
        None,
        EntryLineInsideAValue,         // at the entries' indentation, read inside a value
        EntryLineOutsideTheEntries,    // at the entries' indentation, read outside the dictionary
        FurtherInReadAsAnEntry,        // further in, read as an entry's key or value
        FurtherOutReadInTheDictionary, // further out, read inside the dictionary
        NoFurtherInThanItsHolder,      // inside a value, no further in than what holds it
        ApartFromTheLinesBesideIt,     // inside a value, at another indentation than its siblings
        EndOutOfLine,                  // a container's end not lined up with its start
    };
    /// What a message says of a fault, after the element's tag.
    static const char* describe(Fault fault);

    /// What the witness saw of a start tag.
    struct Start {
        Fault fault = Fault::None;
        bool entryLine = false;     // it begins a line at the entries' indentation
        bool entryLevel = false;    // the XML reads it as an entry's key or value
        bool topDictionary = false; // it is the saved state's dictionary
    };

    /// What an element is, as far as the layout cares.
    enum class Element : uint8_t { Plist, Dict, Array, Key, Leaf, Other };

    /// An indentation: its width in spaces and tabs, and how many of them are tabs. Two lines
    /// stand alike when both are the same; one stands further in when it is wider.
    struct Indent {
        int32_t width = -1;  // none: the element begins no line
        uint32_t tabs = 0;
        bool operator==(const Indent&) const = default;
        bool any() const { return width >= 0; }
    };
    static Indent indentOf(XmlStream::LinePlace place) {
        return {static_cast<int32_t>(std::min<uint32_t>(place.indent, INT32_MAX)), place.tabs};
    }

    /// Whether a start tag's place is wanted: no longer once the document shows no layout.
    bool wantsPlaces() const { return _state != State::None; }
    /// A start tag (its place only when `wantsPlaces`). An entry's key or value on its own
    /// line, where the entries stand, is the common case, seen at once.
    Start start(Element element, XmlStream::LinePlace place) {
        if (_state == State::LaidOut && _top != kNone && _depth == _top + 1 && place.beginsLine &&
            indentOf(place) == _entryIndent) {
            Open& open = opened(element);
            open.indent = _entryIndent;
            return {Fault::None, true, true, false};
        }
        return startElsewhere(element, place);
    }
    /// Whether the end tag under way closes what the witness judges: a container that began
    /// its line, while the dictionary is read by its layout. Only then is its place wanted.
    bool judgesEnd() const {
        return _state == State::LaidOut && !_topEnded && _depth > 0 && _open[_depth - 1].container &&
               _open[_depth - 1].indent.any();
    }
    /// An end tag; its place only when `judgesEnd` said so.
    Fault end(XmlStream::LinePlace place = {}) {
        if (_depth == 0) {
            return Fault::None;
        }
        const Open& open = _open[--_depth];
        if (_depth == _top) {
            _top = kNone;
            _topEnded = true;
        }
        return place.beginsLine && open.indent.any() && !(indentOf(place) == open.indent) ? Fault::EndOutOfLine
                                                                                        : Fault::None;
    }

    /// Whether the document is laid out: the entries' indentation is known.
    bool laidOut() const { return _state == State::LaidOut; }
    Indent entryIndent() const { return _entryIndent; }
    /// Whether the saved state's dictionary is open in the XML.
    bool dictionaryOpen() const { return _top != kNone; }
    /// The XML is read afresh from an entry's line, inside the saved state's dictionary: the
    /// root and the dictionary stand open as they stood in the file.
    void resumeInTheDictionary();

private:
    enum class State : uint8_t { Unknown, LaidOut, None };
    static constexpr size_t kNone = SIZE_MAX;

    struct Open {
        Indent indent;        // of its line, where it began one
        Indent childIndent;   // of the first line inside it
        bool container = false;     // <dict>, <array> or <plist>: its end is judged
        bool holdsEntries = false;  // lines inside it may set the entries' indentation
    };

    // One element more open; its record, as yet of no line. The records stay as deep as
    // the document went, so that opening one costs no allocation.
    Open& opened(Element element) {
        if (_depth == _open.size()) {
            _open.emplace_back();
        }
        Open& open = _open[_depth++];
        open = Open{};
        open.container = element == Element::Dict || element == Element::Array || element == Element::Plist;
        // Lines inside a dictionary, <plist> or an element no property list has (a <dict>
        // whose tag is misspelt) may hold the saved state's entries; never inside an array
        // or a leaf.
        open.holdsEntries = element == Element::Dict || element == Element::Plist || element == Element::Other;
        return open;
    }
    Start startElsewhere(Element element, XmlStream::LinePlace place);
    void learn(Element element, Indent indent, const Start& start);
    Fault judge(Indent indent);

    State _state = State::Unknown;
    Indent _outerIndent{0, 0};  // of the root and the saved state's dictionary
    Indent _entryIndent;
    size_t _top = kNone;  // where the saved state's dictionary stands among what is open
    bool _topEnded = false;
    std::vector<Open> _open;
    size_t _depth = 0;    // elements open
};

}  // namespace host
