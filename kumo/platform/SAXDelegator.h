#pragma once

namespace kumo {

/// What receives the element events of a `SAXParser`. The context is the parser that is
/// running. The strings belong to the parser's document and live only during the call.
class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;

    /// `atts` lists attribute name, value, name, value... in document order and ends with
    /// a null pointer (alone for an element without attributes).
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    /// Character data (CDATA included); `len` is its length in bytes.
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

}  // namespace kumo
