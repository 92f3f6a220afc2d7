#include "kumo/platform/LegacyUserDefaultFile.h"

#include "kumo/foundation/Log.h"
#include "kumo/platform/host/AtomicFile.h"
#include "kumo/platform/host/FailureLog.h"
#include "kumo/platform/host/store/Plist.h"

#include <sys/stat.h>
#include <tinyxml2.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string_view>
#include <unordered_map>

namespace kumo {

namespace {

// What tells one state of the file from another without reading it.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modified = 0;  // nanoseconds
    long long changed = 0;

    bool operator==(const FileStamp&) const = default;
};

bool stampOf(const std::string& path, FileStamp* out) {
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        return false;
    }
    out->device = info.st_dev;
    out->inode = info.st_ino;
    out->size = info.st_size;
    out->modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    out->changed = static_cast<long long>(info.st_ctim.tv_sec) * 1000000000LL + info.st_ctim.tv_nsec;
    return true;
}

// The file as last read: parsed once for as long as it stays as it was, so a key access
// costs one stat, not a read and a parse (and a damaged file is reported once, not at every
// access). Main thread only, as the store is.
struct Cache {
    std::string path;
    FileStamp stamp;
    bool usable = false;
    std::unique_ptr<tinyxml2::XMLDocument> document;
    // The root's child elements by name, in document order.
    std::unordered_map<std::string, std::deque<tinyxml2::XMLElement*>> elements;

    void forget() {
        path.clear();
        usable = false;
        document.reset();
        elements.clear();
    }
};

Cache& cache() {
    static Cache c;
    return c;
}

// The parsed file; null when there is none or it cannot be used (logged once per state).
Cache* load(const std::string& path) {
    Cache& c = cache();
    // What an interrupted rewrite of an earlier run left beside it goes at the first look.
    if (!path.empty()) {
        host::removeStaleTemporaryFilesOnce(path);
    }
    FileStamp stamp;
    if (!stampOf(path, &stamp)) {
        c.forget();
        return nullptr;
    }
    if (c.path == path && c.stamp == stamp) {
        return c.usable ? &c : nullptr;
    }
    c.forget();
    c.path = path;
    c.stamp = stamp;
    std::string text;
    std::string error;
    host::ReadFailure failure = host::ReadFailure::CannotAccess;
    if (!host::readRegularFile(path, host::Plist::kMaxFileSize, &text, &error, &failure)) {
        // Nothing to find, as with no file at all; the file stays as it is either way.
        if (failure == host::ReadFailure::CannotAccess) {
            log("%s: the old-format file is left as it is", error.c_str());
        } else {
            log("can not read xml file");
        }
        return nullptr;
    }
    // The text ends at its first NUL, as a C string read from it would.
    text.resize(std::strlen(text.c_str()));
    if (text.empty()) {
        log("can not read xml file");
        return nullptr;
    }
    auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    document->Parse(text.c_str(), text.size());
    if (document->Error() || document->RootElement() == nullptr) {
        log("read root node error");
        return nullptr;
    }
    for (tinyxml2::XMLElement* element = document->RootElement()->FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement()) {
        c.elements[element->Name()].push_back(element);
    }
    c.document = std::move(document);
    c.usable = true;
    return &c;
}

tinyxml2::XMLElement* elementFor(Cache* c, const char* key) {
    const auto found = c->elements.find(key);
    return found == c->elements.end() ? nullptr : found->second.front();
}

}  // namespace

LegacyUserDefaultFile::Entry LegacyUserDefaultFile::find(const std::string& path, const char* key,
                                                         std::string* text) {
    if (key == nullptr) {
        return Entry::None;
    }
    Cache* c = load(path);
    if (c == nullptr) {
        return Entry::None;
    }
    if (c->elements.empty()) {
        // Everything has moved to the defaults database.
        std::remove(path.c_str());
        cache().forget();
        return Entry::None;
    }
    tinyxml2::XMLElement* element = elementFor(c, key);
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
    Cache* c = load(path);
    if (c == nullptr) {
        return true;
    }
    const auto found = c->elements.find(key);
    if (found == c->elements.end()) {
        return true;
    }
    // Every element of the name goes: one left behind would come back as the key's value.
    for (tinyxml2::XMLElement* element : found->second) {
        c->document->RootElement()->DeleteChild(element);
    }
    c->elements.erase(found);
    tinyxml2::XMLPrinter printer(nullptr, false);
    c->document->Print(&printer);
    const std::string_view bytes(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    // A file that stays unwritable (a read-only folder) is logged once, not at every save.
    static host::FailureLog failures([](const std::string& line) { log("%s", line.c_str()); });
    std::string error;
    if (!host::writeFileAtomically(path, bytes, &error)) {
        failures.failed("can not write xml file: " + error);
        // The file still holds the entry: read it again at the next access.
        cache().forget();
        return false;
    }
    failures.succeeded("xml file written again: " + path);
    // The document read is the file now.
    if (!stampOf(path, &c->stamp)) {
        cache().forget();
    }
    return true;
}

}  // namespace kumo
