#include "kumo/platform/host/store/PlistXmlReader.h"

#include "kumo/platform/host/store/PlistLimits.h"
#include "kumo/platform/host/store/PlistXmlMarkup.h"
#include "kumo/platform/host/store/PlistXmlReading.h"
#include "kumo/platform/host/store/XmlStream.h"

#include <new>

namespace host {

bool PlistXmlReader::read(std::string_view text, PlistValue* out, std::string* error, plist::DropLog* dropped,
                          bool* outOfMemory) {
    bool wantOfMemory = false;
    bool read = false;
    try {
        // A salvaging read takes white space typed before the XML declaration as if it were
        // not there, the lines it took counted all the same.
        const size_t blank = dropped != nullptr ? plist::blankBeforeDeclaration(text) : 0;
        const std::string_view document = text.substr(blank);
        const uint64_t linesBefore = blank > 0 ? plist::lineAt(text, blank) - 1 : 0;
        // A document that reads whole as XML is read as the XML has it: the layout, which costs
        // a little on every element, watches only a read again of one whose XML broke.
        for (const bool watchLayout : {false, true}) {
            if (dropped != nullptr) {
                *dropped = plist::DropLog{};
                if (blank > 0) {
                    dropped->readPastDescribedBy(
                        [] { return std::string("line 1: white space before the XML declaration"); });
                }
            }
            XmlStream stream(PlistLimits::kMaxFileSize, kMostHeldByTheParser, linesBefore);
            plist::XmlReading reader(&stream, dropped, document, linesBefore, watchLayout);
            read = reader.read(out, error, &wantOfMemory);
            if (!reader.mustWatchTheLayout()) {
                break;
            }
        }
    } catch (const std::bad_alloc&) {
        wantOfMemory = true;
        read = plist::failForWantOfMemory(error);
    }
    if (outOfMemory != nullptr) {
        *outOfMemory = wantOfMemory;
    }
    return read;
}

}  // namespace host
