#include "kumo/platform/SAXParser.h"

#include "kumo/foundation/Data.h"
#include "kumo/foundation/Log.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/SAXDelegator.h"

#include <tinyxml2.h>

#include <cstring>
#include <vector>

namespace kumo {

/// Turns tinyxml2's walk of a document into the delegate's events. It lives here rather
/// than in a header of its own: its base class is tinyxml2's, which the engine's public
/// headers do not expose.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser* parser) : _parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLDocument& /*document*/) override { return true; }
    bool VisitExit(const tinyxml2::XMLDocument& /*document*/) override { return true; }

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override {
        std::vector<const char*> attributes;
        for (const tinyxml2::XMLAttribute* attribute = firstAttribute; attribute != nullptr;
             attribute = attribute->Next()) {
            attributes.push_back(attribute->Name());
            attributes.push_back(attribute->Value());
        }
        attributes.push_back(nullptr);
        if (SAXDelegator* delegator = _parser->getDelegator()) {
            delegator->startElement(_parser, element.Value(), attributes.data());
        }
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override {
        if (SAXDelegator* delegator = _parser->getDelegator()) {
            delegator->endElement(_parser, element.Value());
        }
        return true;
    }

    bool Visit(const tinyxml2::XMLDeclaration& /*declaration*/) override { return true; }

    bool Visit(const tinyxml2::XMLText& text) override {
        if (SAXDelegator* delegator = _parser->getDelegator()) {
            const char* characters = text.Value();
            delegator->textHandler(_parser, characters, static_cast<int>(std::strlen(characters)));
        }
        return true;
    }

    bool Visit(const tinyxml2::XMLComment& /*comment*/) override { return true; }
    bool Visit(const tinyxml2::XMLUnknown& /*unknown*/) override { return true; }

private:
    SAXParser* _parser;
};

bool SAXParser::init(const char* /*encoding*/) { return true; }

bool SAXParser::parse(const char* xmlData, std::size_t dataLength) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const tinyxml2::XMLError error = document.Parse(xmlData, dataLength);
    XmlSaxHander handler(this);
    document.Accept(&handler);
    if (error != tinyxml2::XML_SUCCESS) {
        log("SAXParser: the document is not well-formed XML: %s", document.ErrorStr());
        return false;
    }
    return true;
}

bool SAXParser::parse(const std::string& filename) {
    const Data data = FileUtils::getInstance()->getDataFromFile(filename);
    if (data.isNull()) {
        return false;
    }
    return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<std::size_t>(data.getSize()));
}

}  // namespace kumo
