#include "kumo/platform/LegacyUserDefaultFile.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/FileUtils.h"
#include "kumo/platform/host/AtomicFile.h"

#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <string_view>

namespace kumo {

namespace {

// Parses the file; false (logged where the file is there but unusable) otherwise.
bool load(const std::string& path, tinyxml2::XMLDocument* document) {
    FILE* probe = std::fopen(path.c_str(), "r");
    if (probe == nullptr) {
        return false;
    }
    std::fclose(probe);
    const std::string text = FileUtils::getInstance()->getStringFromFile(path);
    if (text.empty()) {
        log("can not read xml file");
        return false;
    }
    document->Parse(text.c_str(), text.size());
    if (document->Error() || document->RootElement() == nullptr) {
        log("read root node error");
        return false;
    }
    return true;
}

tinyxml2::XMLElement* elementFor(tinyxml2::XMLElement* root, const char* key) {
    for (tinyxml2::XMLElement* element = root->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        if (std::strcmp(element->Name(), key) == 0) {
            return element;
        }
    }
    return nullptr;
}

}  // namespace

LegacyUserDefaultFile::Entry LegacyUserDefaultFile::find(const std::string& path, const char* key,
                                                         std::string* text) {
    if (key == nullptr) {
        return Entry::None;
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!load(path, &document)) {
        return Entry::None;
    }
    tinyxml2::XMLElement* root = document.RootElement();
    if (root->FirstChildElement() == nullptr) {
        // Everything has moved to the defaults database.
        std::remove(path.c_str());
        return Entry::None;
    }
    tinyxml2::XMLElement* element = elementFor(root, key);
    if (element == nullptr) {
        return Entry::None;
    }
    const tinyxml2::XMLNode* value = element->FirstChild();
    if (value == nullptr) {
        return Entry::WithoutValue;
    }
    if (text != nullptr) {
        const char* raw = value->Value();
        *text = raw != nullptr ? raw : "";
    }
    return Entry::WithValue;
}

bool LegacyUserDefaultFile::remove(const std::string& path, const char* key) {
    if (key == nullptr) {
        return true;
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!load(path, &document)) {
        return true;
    }
    tinyxml2::XMLElement* element = elementFor(document.RootElement(), key);
    if (element == nullptr) {
        return true;
    }
    document.RootElement()->DeleteChild(element);
    tinyxml2::XMLPrinter printer(nullptr, false);
    document.Print(&printer);
    const std::string_view bytes(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    std::string error;
    if (!host::writeFileAtomically(path, bytes, &error)) {
        log("can not write xml file: %s", error.c_str());
        return false;
    }
    return true;
}

}  // namespace kumo
