#pragma once

#include "kumo/platform/host/store/XmlStream.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

/// How the lines of one entry of the saved state stand, judged as a salvaging read reads
/// them alone (see `PlistXmlLineRead`).
///
/// A property list written as the common writers write it (the game's save among them)
/// stands each level further in than the one that holds it: every line inside a container
/// stands further in than the line the container stands on, at the indentation of the other
/// lines there, and the container's end lines up with its start; the value's own first line
/// stands where its key line does. Where a line of an entry stands otherwise, a start or end
/// tag was lost or typed twice, or its line moved, and the XML may read the lines after it at
/// another level: the entry is left out.
class PlistXmlLayout {
public:
    /// How a line and the XML disagree.
    enum class Fault : uint8_t {
        None,
        NoFurtherInThanItsHolder,   // inside a container, no further in than the line it stands on
        ApartFromTheLinesBesideIt,  // inside a container, at another indentation than its other lines
        EndOutOfLine,               // a container's end not lined up with its start
        ApartFromItsKeyLine,        // an entry's value on a line of its own, not where its key line stands
    };
    /// What a message says of a fault, after the element's tag.
    static const char* describe(Fault fault);

    /// An indentation: its width in spaces and tabs, and how many of them are tabs. Two lines
    /// stand alike when both are the same; one stands further in when it is wider.
    struct Indent {
        int32_t width = -1;  // none
        uint32_t tabs = 0;
        bool operator==(const Indent&) const = default;
        bool any() const { return width >= 0; }
    };
    static Indent indentOf(XmlStream::LinePlace place) {
        return {static_cast<int32_t>(std::min<uint32_t>(place.indent, INT32_MAX)), place.tabs};
    }

    /// Begins the lines of one entry: what opens from here stands at the entry's level.
    void beginEntry() {
        _depth = 0;
        _line = {};
        _keyLine = {};
    }
    /// A start tag, where its markup stands on its line (`beginsLine` false: after other
    /// markup, on the line of what came before). `apartFromItsLines`: whether it begins a line
    /// inside a container whose other lines stand elsewhere, as a line moved in from afar would.
    Fault start(XmlStream::LinePlace place, bool container, bool* apartFromItsLines);
    /// The indentation of the line the markup read last stands on.
    Indent line() const { return _line; }
    /// Whether the end tag under way closes a container whose line is known: only then is
    /// its place wanted.
    bool judgesEnd() const { return _depth > 0 && _open[_depth - 1].container && _open[_depth - 1].line.any(); }
    /// An end tag; its place only when `judgesEnd` said so.
    Fault end(XmlStream::LinePlace place = {});

private:
    struct Open {
        Indent line;       // of the line it stands on
        Indent childLine;  // of the first line inside it
        bool container = false;
    };

    Indent _line;     // of the line the markup read last stands on
    Indent _keyLine;  // of the entry's key line
    // The records stay as deep as the entry went, so that opening one costs no allocation.
    std::vector<Open> _open;
    size_t _depth = 0;
};

}  // namespace host
