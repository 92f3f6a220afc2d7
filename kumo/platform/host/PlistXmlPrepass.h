#pragma once

#include "kumo/platform/host/PlistShared.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

/// What the XML form's reader is handed instead of the document itself, where the document
/// needs it: the XML parser builds a node for every element and every text before anything
/// is checked, and drops text made only of white space. One pass over the tags, without
/// parsing, makes
///  - elements nested deeper than any property list holds into one empty stand-in element
///    each (the container that held them is too deep itself, and its entry is left out);
///  - the first character of white space alone in a <string> or <key> into a character
///    reference, which keeps the text (the rest stays as it is but for carriage returns,
///    made the line feeds XML reads them as);
///  - attributes, which no element but the root has a use for, into nothing;
///  - and, when the document could make more nodes (elements, text, CDATA, ...) than a read
///    keeps values, the dictionary entries past that limit left out whole and counted (a
///    CDATA section in a value counts as a value), comments, declarations and processing
///    instructions left out, CDATA sections with nothing kept between them made one, and,
///    between the elements of a container, text and CDATA its read passes over (white space,
///    references included) left out, and all but the first that fails it, so that the
///    parser never holds more nodes than a few for each value kept.
/// The rewritten text grows past the document by a few bytes for each element kept at most,
/// and is copied only once. The text comes back as it is (nothing copied) when nothing needs
/// to change, as for every document the writer writes.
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
    enum class Kind { Root, Dictionary, Array, Key, String, Other };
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
        // Of a container: text that fails its read has been handed on once already.
        bool strayTextKept = false;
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
    void keepBlankText(size_t from, size_t to);
    // The rewriting pass's text and CDATA sections.
    bool inContainer() const;
    void containerText(size_t from, size_t to, bool cdata);
    void cdataSection(size_t from, size_t to);

    // The output: the document up to `_copied`, as it is until something first changes.
    void replace(size_t from, size_t to, std::string_view with);
    void reserveOutput();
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
    // The CDATA section last handed on in a value, while nothing but markup left out or
    // white space follows it: where its text starts and where it ends in the output.
    size_t _cdataFrom = std::string::npos;
    size_t _cdataEnd = std::string::npos;
    // Text handed on in a value since the last tag or CDATA section, not white space alone.
    bool _textBefore = false;
};

}  // namespace host
