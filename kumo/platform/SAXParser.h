#pragma once

#include <cstddef>
#include <string>

namespace kumo {

class SAXDelegator;

/// Reads an XML document and hands its elements and texts, depth first in document order,
/// to a delegate as start-element, text and end-element events. Declarations, comments and
/// processing instructions produce no event. Main thread only.
class SAXParser {
public:
    SAXParser() = default;

    /// True; the document's own encoding is what counts.
    bool init(const char* encoding);

    /// The delegate (not owned) that receives the events of the next parse.
    void setDelegator(SAXDelegator* delegator) { _delegator = delegator; }
    SAXDelegator* getDelegator() const { return _delegator; }

    /// Parses the bytes (entities resolved, white space kept) and walks what was built.
    /// False, with a log line, when the document is not well-formed: the events of
    /// whatever could be read have been sent by then.
    bool parse(const char* xmlData, std::size_t dataLength);
    /// The same for a file; false, without any event, when it cannot be read.
    bool parse(const std::string& filename);

private:
    SAXDelegator* _delegator = nullptr;
};

}  // namespace kumo
