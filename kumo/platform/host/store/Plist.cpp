/*
 * Chooses between the XML and binary forms of a property list and hands the work to the reader or
 * writer of that form. A read goes from the file's bytes through the check of the leading magic to
 * one reader, and the value reaches the caller only once that reader has succeeded. Writing to a
 * file tries XML first and turns to binary when XML reports that binary may serve instead. Nothing
 * is kept between calls; results, reasons and salvage notes travel through the caller's pointers.
 */
#include "kumo/platform/host/store/Plist.h"

#include "kumo/platform/host/AtomicFile.h"
#include "kumo/platform/host/HostLog.h"
#include "kumo/platform/host/store/PlistBinary.h"
#include "kumo/platform/host/store/PlistShared.h"
#include "kumo/platform/host/store/PlistXml.h"
#include "kumo/platform/host/store/PlistXmlReader.h"

#include <sys/stat.h>

#include <new>

namespace host {

namespace {

// Six letters without the version digits, so "bplist01" also goes to the binary reader, which
// refuses its version, and is not parsed as XML.
constexpr std::string_view kBinaryMagic = "bplist";

using plist::failWith;

}  // namespace

// `substr` stops at the end of the bytes, so input shorter than the magic, even empty, compares
// unequal.
bool Plist::isBinary(std::string_view bytes) { return bytes.substr(0, kBinaryMagic.size()) == kBinaryMagic; }

bool Plist::parse(std::string_view text, PlistValue* out, std::string* error, Salvage* salvage) {
    if (out == nullptr) {
        return failWith(error, "nowhere to put the value");
    }
    plist::DropLog dropped;
    // A null log is what tells either reader to fail on the first bad entry instead of leaving it
    // out.
    plist::DropLog* dropping = salvage != nullptr ? &dropped : nullptr;
    PlistValue value;
    const bool binary = isBinary(text);
    bool outOfMemory = false;
    try {
        std::string message;
        if (binary && !PlistBinary::read(text, &value, &message, dropping)) {
            return failWith(error, "a damaged binary property list: " + message);
        }
        if (!binary && !PlistXmlReader::read(text, &value, error, dropping, &outOfMemory)) {
            if (salvage != nullptr) {
                salvage->outOfMemory = outOfMemory;
            }
            return false;
        }
    } catch (const std::bad_alloc&) {
        // The system's want, not the file's fault: the caller leaves the file as it is.
        if (salvage != nullptr) {
            salvage->outOfMemory = true;
        }
        return plist::failForWantOfMemory(error);
    }
    *out = std::move(value);
    // Filled in only after a successful read; the failure paths above touch nothing but
    // `outOfMemory`.
    if (salvage != nullptr) {
        salvage->binary = binary;
        salvage->droppedCount = dropped.count;
        salvage->dropped = std::move(dropped.named);
        salvage->broken = std::move(dropped.broken);
        salvage->brokenCount = dropped.brokenCount;
        salvage->readPastCount = dropped.readPastCount;
        salvage->readPast = std::move(dropped.readPast);
    }
    return true;
}

bool Plist::readFile(const std::string& path, PlistValue* out, std::string* error, Salvage* salvage) {
    std::string bytes;
    std::string why;
    if (!readRegularFile(path, kMaxFileSize, &bytes, &why)) {
        // Looked at only after the read was refused, to choose whether to log: a missing file
        // fails here without a log line.
        struct stat info {};
        if (stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            log("%s is not read: it is not a regular file", path.c_str());
        }
        return failWith(error, why);
    }
    std::string message;
    if (!parse(bytes, out, &message, salvage)) {
        return failWith(error, path + ": " + message);
    }
    return true;
}

bool Plist::xmlCanHold(const PlistValue& value) { return PlistXml::canHold(value); }

bool Plist::toWrittenForm(PlistValue* value) { return plist::toWrittenForm(value); }

bool Plist::toWrittenForm(std::string* text) { return plist::toWrittenForm(text); }

// Comparing sizes is enough: each invalid byte becomes the three bytes of U+FFFD, so one bad byte
// among ten gives 12, not 10.
bool Plist::readsBackAsItIs(std::string_view text) { return plist::writtenTextSize(text) == text.size(); }

bool Plist::write(const PlistValue& value, std::string* out, std::string* error) {
    if (out == nullptr) {
        return failWith(error, "nowhere to put the text");
    }
    return PlistXml::write(value, out, error);
}

bool Plist::writeBinary(const PlistValue& value, std::string* out, std::string* error) {
    if (out == nullptr) {
        return failWith(error, "nowhere to put the bytes");
    }
    return PlistBinary::write(value, out, error);
}

bool Plist::encode(const PlistValue& value, std::string* out, std::string* error, bool* binary) {
    if (out == nullptr) {
        return failWith(error, "nowhere to put the bytes");
    }
    // XML where it can hold the texts in a file a read takes; else the binary form, which
    // holds whatever a read keeps (see PlistLimits) in such a file.
    std::string bytes;
    bool asBinary = false;
    // When XML fails with `asBinary` still false, binary is not tried and the call fails.
    if (!PlistXml::write(value, &bytes, error, &asBinary) &&
        !(asBinary && writeBinary(value, &bytes, error))) {
        return false;
    }
    // Checked here for the binary form too, since `writeBinary` sets no such bound; exactly
    // `kMaxFileSize` bytes still passes.
    if (bytes.size() > kMaxFileSize) {
        return failWith(error, "the property list would take more than the " + std::to_string(kMaxFileSize) +
                                   " bytes a read takes");
    }
    *out = std::move(bytes);
    if (binary != nullptr) {
        *binary = asBinary;
    }
    return true;
}

bool Plist::writeFile(const std::string& path, const PlistValue& value, std::string* error) {
    std::string bytes;
    // The bytes are complete before the path is touched, so a value that cannot be encoded leaves
    // an existing file as it was.
    return encode(value, &bytes, error) && writeFileAtomically(path, bytes, error);
}

}  // namespace host
