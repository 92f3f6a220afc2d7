#pragma once

#include "kumo/platform/host/PlistShared.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

/// What the XML form's reader is handed instead of the document itself, where the document
/// needs it: the XML parser builds a node for every element before anything is checked, and
/// drops text made only of white space. One pass over the tags, without parsing, makes
///  - elements nested deeper than any property list holds into one empty stand-in element
///    each (the container that held them is too deep itself, and its entry is left out);
///  - white space alone in a <string> or <key> into character references, which are kept;
///  - attributes, which no element but the root has a use for, into nothing;
///  - and, when the document could make more nodes than a read keeps values, the
///    dictionary entries past that limit left out whole and counted, comments, declarations
///    and processing instructions left out, and CDATA sections made character data, so
///    that the parser never holds more nodes than a few for each value kept.
/// The text comes back as it is (nothing copied) when nothing needs to change, as for every
/// document the writer writes.
class PlistXmlPrepass {
public:
    /// The name of the element that stands in for elements nested too deeply.
    static constexpr std::string_view kCutElementName = "cut-too-deep";

    /// With `dropped`, entries past the limit are left out and counted there; without, a
    /// document past it fails.
    PlistXmlPrepass(std::string_view text, plist::DropLog* dropped);

    /// False, with the reason in `error`, when the document holds more values than a read
    /// keeps and they cannot be left out (no salvaging, or they lie in no dictionary).
    bool run(std::string* error);
    /// The text to parse: the document itself, or its rewritten copy.
    std::string_view text() const;

private:
    enum class Kind { Root, Dictionary, Key, String, Other };
    struct Frame {
        Kind kind = Kind::Other;
        size_t childrenStarted = 0;
        size_t childrenDone = 0;
        // A dictionary's entry under way: where its key starts in the output, the values
        // that could still be kept before it, and its key's text.
        size_t entryMark = 0;
        uint64_t valuesBeforeEntry = 0;
        std::string_view keyText;
        size_t keyFrom = 0;  // of a key: where its text starts
    };

    // One pass over the tags; false, for the first pass, when the document could make more
    // nodes than that pass may hand on (`_failed` unset), or when it fails.
    bool scan(bool limited, std::string* error);
    void startElement(std::string_view name, bool empty, size_t attributes, size_t from, size_t to);
    void endElement(size_t from, size_t to);
    void childDone(size_t to);
    void leaveOutEntry();
    void stopLeavingOut(size_t at);
    void finishCut(size_t to);

    // The output: the document up to `_copied`, as it is until something first changes.
    void replace(size_t from, size_t to, std::string_view with);
    size_t mark(size_t at);

    std::string_view _text;
    plist::DropLog* _dropped;
    bool _limited = false;  // the document may hold more elements than a read keeps
    bool _changed = false;
    std::string _out;
    size_t _copied = 0;

    std::vector<Frame> _open;
    uint64_t _valuesLeft = 0;
    // Elements cut for their depth: from where, and how many are open inside.
    size_t _cutFrom = 0;
    size_t _cutOpen = 0;
    // An entry being left out: its dictionary's place in `_open`, and the children that
    // dictionary has done once the entry's value is done.
    bool _leavingOut = false;
    size_t _leavingDictionary = 0;
    size_t _leavingUntil = 0;
    bool _failed = false;
};

}  // namespace host
