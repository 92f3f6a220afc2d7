#include "kumo/platform/SAXParser.h"

#include "kumo/foundation/Data.h"
#include "kumo/foundation/Log.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/SAXDelegator.h"

#include <tinyxml2.h>

#include <cstring>
#include <string>
#include <string_view>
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

namespace {

bool startsWith(std::string_view text, std::size_t at, std::string_view prefix) {
    return text.compare(at, prefix.size(), prefix) == 0;
}

/// The end of what starts at `at` and ends with `terminator` (just past it), or the end of
/// the text when it never ends.
std::size_t endOf(std::string_view text, std::size_t at, std::string_view terminator) {
    const std::size_t found = text.find(terminator, at);
    return found == std::string_view::npos ? text.size() : found + terminator.size();
}

/// The document without its processing instructions, which give no event: tinyxml2 takes
/// every "<?...?>" for a declaration and refuses one after the root element starts. The
/// XML declaration itself stays for tinyxml2 to judge, and so does anything in comments,
/// CDATA sections and tags. False when there is nothing to take out.
bool withoutProcessingInstructions(std::string_view text, std::string& out) {
    bool changed = false;
    std::size_t copied = 0;
    std::size_t at = text.find('<');
    while (at != std::string_view::npos) {
        std::size_t next = at + 1;
        if (startsWith(text, at, "<!--")) {
            next = endOf(text, at + 4, "-->");
        } else if (startsWith(text, at, "<![CDATA[")) {
            next = endOf(text, at + 9, "]]>");
        } else if (startsWith(text, at, "<?")) {
            const std::size_t targetEnd = text.find_first_of(" \t\r\n?", at + 2);
            const std::string_view target =
                text.substr(at + 2, (targetEnd == std::string_view::npos ? text.size() : targetEnd) - (at + 2));
            const bool declaration = target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
                                     (target[2] | 0x20) == 'l';
            const std::size_t close = text.find("?>", at + 2);
            if (!declaration && close != std::string_view::npos) {
                if (!changed) {
                    out.clear();
                    out.reserve(text.size());
                    changed = true;
                }
                out.append(text.substr(copied, at - copied));
                copied = close + 2;
            }
            next = close == std::string_view::npos ? text.size() : close + 2;
        } else {
            // A tag: a '<' or '>' inside its quoted attribute values starts nothing.
            char quote = 0;
            for (next = at + 1; next < text.size(); ++next) {
                const char c = text[next];
                if (quote != 0) {
                    quote = c == quote ? 0 : quote;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    ++next;
                    break;
                }
            }
        }
        at = text.find('<', next);
    }
    if (changed) {
        out.append(text.substr(copied));
    }
    return changed;
}

}  // namespace

bool SAXParser::init(const char* /*encoding*/) { return true; }

bool SAXParser::parse(const char* xmlData, std::size_t dataLength) {
    std::string filtered;
    if (xmlData != nullptr && withoutProcessingInstructions(std::string_view(xmlData, dataLength), filtered)) {
        xmlData = filtered.data();
        dataLength = filtered.size();
    }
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
