#include "kumo/platform/host/store/PlistXmlLayout.h"

namespace host {

const char* PlistXmlLayout::describe(Fault fault) {
    switch (fault) {
        case Fault::EntryLineInsideAValue:
            return "stands where the saved state's entries stand, but the XML reads it inside a value";
        case Fault::EntryLineOutsideTheEntries:
            return "stands where the saved state's entries stand, but no dictionary of the saved state holds it";
        case Fault::FurtherInReadAsAnEntry:
            return "stands further in than the saved state's entries, but the XML reads it as one of them";
        case Fault::FurtherOutReadInTheDictionary:
            return "stands further out than the saved state's entries, but the XML reads it inside their dictionary";
        case Fault::NoFurtherInThanItsHolder:
            return "stands no further in than the element that holds it";
        case Fault::ApartFromTheLinesBesideIt:
            return "stands further in or out than the lines beside it";
        case Fault::EndOutOfLine:
            return "stands further in or out than the line it closes";
        case Fault::None: break;
    }
    return "";
}

PlistXmlLayout::Start PlistXmlLayout::startElsewhere(Element element, XmlStream::LinePlace place) {
    const size_t depth = _depth;
    Start start;
    // The saved state's dictionary: the root when it is one, else the first directly in it.
    start.topDictionary = element == Element::Dict && _top == kNone && !_topEnded && depth <= 1;
    start.entryLevel = _top != kNone && depth == _top + 1;
    Indent indent;
    if (place.beginsLine && _state != State::None) {
        indent = indentOf(place);
        if (_state == State::Unknown) {
            learn(element, indent, start);
        }
        if (_state == State::LaidOut) {
            start.entryLine = indent == _entryIndent;
            if (!_topEnded) {
                start.fault = judge(indent);
            }
        }
    }
    if (start.topDictionary) {
        _top = depth;
    }
    opened(element).indent = indent;
    return start;
}

// Until the entries' indentation is known: the root's line and the dictionary's are the
// outer ones; the first line further in, in what may hold the entries, is an entry's. A key
// at the outer indentation says that the entries are not indented: no layout to judge by.
void PlistXmlLayout::learn(Element element, Indent indent, const Start& start) {
    if (_depth == 0) {
        _outerIndent = indent;
        return;
    }
    if (start.topDictionary) {
        if (indent.width > _outerIndent.width) {
            _outerIndent = indent;
        }
        return;
    }
    const Open& holder = _open[_depth - 1];
    const bool holderOuter = !holder.indent.any() || holder.indent.width <= _outerIndent.width;
    if (indent.width > _outerIndent.width && holderOuter && holder.holdsEntries) {
        _state = State::LaidOut;
        _entryIndent = indent;
    } else if (indent.width <= _outerIndent.width && element == Element::Key) {
        _state = State::None;
    }
}

PlistXmlLayout::Fault PlistXmlLayout::judge(Indent indent) {
    if (_top == kNone) {
        // No dictionary of the saved state open: its line missing, or misspelt.
        return indent.width >= _entryIndent.width ? Fault::EntryLineOutsideTheEntries : Fault::None;
    }
    const size_t inDictionary = _depth - _top;  // 1: an entry's key or value
    if (indent == _entryIndent) {
        return inDictionary == 1 ? Fault::None : Fault::EntryLineInsideAValue;
    }
    if (indent.width <= _entryIndent.width) {
        return Fault::FurtherOutReadInTheDictionary;
    }
    if (inDictionary == 1) {
        return Fault::FurtherInReadAsAnEntry;
    }
    Open& holder = _open[_depth - 1];
    if (holder.indent.any() && indent.width <= holder.indent.width) {
        return Fault::NoFurtherInThanItsHolder;
    }
    if (holder.childIndent.any() && !(indent == holder.childIndent)) {
        return Fault::ApartFromTheLinesBesideIt;
    }
    holder.childIndent = indent;
    return Fault::None;
}

void PlistXmlLayout::resumeInTheDictionary() {
    _depth = 0;
    opened(Element::Plist).indent = _outerIndent;
    Open& dictionary = opened(Element::Dict);
    dictionary.indent = _outerIndent;
    dictionary.childIndent = _entryIndent;
    _top = 1;
    _topEnded = false;
}

}  // namespace host
