/*
 * Checks, tag by tag, whether the indentation of an entry's lines agrees with the nesting the XML
 * reads. Each start pushes a record of its line's indentation and each end pops one, so tags must
 * arrive in document order after `beginEntry`. Only a tag that begins its line is compared; one
 * further along shares the indentation noted last.
 */
#include "kumo/platform/host/store/PlistXmlLayout.h"

namespace host {

const char* PlistXmlLayout::describe(Fault fault) {
    switch (fault) {
        case Fault::NoFurtherInThanItsHolder: return "stands no further in than the element that holds it";
        case Fault::ApartFromTheLinesBesideIt: return "stands further in or out than the lines beside it";
        case Fault::EndOutOfLine: return "stands further in or out than the line it closes";
        case Fault::ApartFromItsKeyLine: return "stands further in or out than the key line it belongs to";
        case Fault::None: break;
    }
    return "";
}

PlistXmlLayout::Fault PlistXmlLayout::start(XmlStream::LinePlace place, bool container, bool* apartFromItsLines) {
    if (place.beginsLine) {
        _line = indentOf(place);
    }
    Fault fault = Fault::None;
    if (_depth == 0 && !_keyLine.any()) {
        _keyLine = _line;  // the entry's first element is its key
    } else if (_depth == 0 && place.beginsLine && !(_line == _keyLine)) {
        fault = Fault::ApartFromItsKeyLine;
    }
    if (place.beginsLine && _depth > 0) {
        Open& holder = _open[_depth - 1];
        if (holder.container && holder.line.any()) {
            if (_line.width <= holder.line.width) {
                fault = Fault::NoFurtherInThanItsHolder;
            } else if (holder.childLine.any() && !(_line == holder.childLine)) {
                // `childLine` stays as it was: with the first child at width 2, a line at 3 is
                // refused and a later one at 2 still passes.
                fault = Fault::ApartFromTheLinesBesideIt;
            } else {
                holder.childLine = _line;
            }
            *apartFromItsLines = fault != Fault::None && holder.childLine.any();
        }
    }
    if (_depth == _open.size()) {
        _open.emplace_back();
    }
    // Replacing the whole record drops the `childLine` an earlier sibling left at this depth.
    _open[_depth++] = Open{_line, {}, container};
    return fault;
}

PlistXmlLayout::Fault PlistXmlLayout::end(XmlStream::LinePlace place) {
    if (_depth == 0) {
        return Fault::None;
    }
    // Only the depth shrinks, so the reference stays valid.
    const Open& open = _open[--_depth];
    if (!place.beginsLine) {
        return Fault::None;
    }
    _line = indentOf(place);
    if (!open.container || !open.line.any() || _line == open.line) {
        return Fault::None;
    }
    // Lined up with a container that holds it: the end tags of what it holds were lost just
    // before this line, which the lines inside them, each further in, show ended here.
    for (size_t i = _depth; i > 0; --i) {
        // With dictionaries open at widths 1 and 2, an end at 1 pops the inner one and matches the
        // outer.
        if (_open[i - 1].container && _open[i - 1].line == _line) {
            return Fault::None;
        }
    }
    return Fault::EndOutOfLine;
}

}  // namespace host
