#include "kumo/platform/host/store/PlistXmlReader.h"

#include "kumo/platform/host/store/PlistLimits.h"
#include "kumo/platform/host/store/PlistXmlLineRead.h"
#include "kumo/platform/host/store/PlistXmlLines.h"
#include "kumo/platform/host/store/PlistXmlMarkup.h"
#include "kumo/platform/host/store/PlistXmlReading.h"
#include "kumo/platform/host/store/PlistXmlText.h"
#include "kumo/platform/host/store/XmlStream.h"

#include <algorithm>
#include <functional>
#include <new>
#include <optional>

namespace host {

namespace {

using TopLevel = plist::XmlReading::TopLevel;

// How the start and end tags of a document add up: all of them, and those of <dict> and
// <array>, each start tag less its end tags (an empty element counts for neither); and where
// the comment, CDATA section or instruction that `at` lies in opened, if it does.
struct Tags {
    int64_t all = 0;
    int64_t dicts = 0;
    int64_t arrays = 0;
    int64_t plists = 0;
    std::optional<size_t> sectionAt;
};

Tags tagsOf(std::string_view document, size_t at) {
    Tags tags;
    plist::LineScan scan(document);
    plist::ScannedLine line;
    while (scan.next(&line)) {
        // <plist> counts for nothing: its line deleted or typed twice moves no entry.
        tags.all += static_cast<int64_t>(line.starts) - static_cast<int64_t>(line.ends) - line.plists;
        tags.dicts += line.dicts;
        tags.arrays += line.arrays;
        tags.plists += line.plists;
    }
    plist::LineScan before(document.substr(0, at));
    while (before.next(&line)) {
        tags.sectionAt = line.endsIn != plist::Section::None && line.endsIn != plist::Section::Tag
                             ? std::optional<size_t>(line.sectionAt)
                             : std::nullopt;
    }
    return tags;
}

// Markup read before the document in place of its frame's lines, and whether the document
// handed over begins a line.
struct Frame {
    std::string_view prefix;
    bool startsALine = true;
    // The line of a value that stood above the document handed over, apart from every array
    // (0: none): it may be an item moved out of any of them.
    uint64_t valueApartAbove = 0;
};

// The saved state's frame as the writers write it, read in place of lines of it that cannot be
// read as they stand.
constexpr std::string_view kTheFrame = "<plist version=\"1.0\"><dict>";

// The declaration, up to its "?>", or the document type, up to its '>' outside its quotes,
// that begins at `at` in `text`, which ends before the first entry: where it ends (past its
// last character), and whether a quote was lost in it. None where it does not end there, or is
// no part of a property list's prolog: a document type with an internal subset declares what no
// property list has, and one with markup in its quotes hides it from a reader that ends it at
// its first '>'.
struct PrologMarkup {
    size_t end = 0;
    bool quoteLost = false;
};
std::optional<PrologMarkup> prologMarkupAt(std::string_view text, size_t at) {
    constexpr size_t kNone = std::string_view::npos;
    if (text.substr(at).starts_with("<?xml")) {
        // Its pseudo-attributes hold no '<' or '>': a "?>" after one is another's, and is not
        // looked for past it.
        const size_t stop = text.find_first_of("<>", at + 1);
        const size_t end = text.substr(0, stop == kNone ? kNone : stop + 1).find("?>", at);
        if (end != kNone) {
            return PrologMarkup{end + 2, false};
        }
        // Its "?" lost, or its "?>": it never runs past its first '>', nor past its line, nor into
        // markup after it.
        const size_t lineEnd = std::min(text.find('\n', at), text.size());
        if (stop == kNone || stop > lineEnd) {
            return lineEnd == text.size() ? std::nullopt : std::optional<PrologMarkup>(PrologMarkup{lineEnd, true});
        }
        if (text[stop] == '<') {
            // A note typed right after it on its line stands beside it, whatever it holds.
            const std::optional<size_t> noteEnd = plist::noteEndAt(text.substr(0, lineEnd), stop);
            if (noteEnd && *noteEnd != kNone) {
                return PrologMarkup{*noteEnd, true};
            }
        }
        return PrologMarkup{text[stop] == '>' ? stop + 1 : stop, true};
    }
    // Its '>' outside its quotes, on its line: a quote lost there leaves the line's last '>'
    // its end, where a line follows before the first entry.
    const size_t lineEnd = std::min(text.find('\n', at), text.size());
    char quote = 0;
    bool lessThanQuoted = false;
    size_t end = at;
    for (; end < lineEnd && (quote != 0 || text[end] != '>'); ++end) {
        const char c = text[end];
        if (quote != 0 && c == '<') {
            lessThanQuoted = true;
        }
        if (quote != 0 && c == '>' && lessThanQuoted) {
            return std::nullopt;  // markup in its quotes, which a reader ending it at its first '>' reads
        }
        if (quote != 0) {
            quote = c == quote ? 0 : quote;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            return std::nullopt;
        }
    }
    if (end < lineEnd) {
        return PrologMarkup{end + 1, false};
    }
    const size_t last = text.find_last_of('>', lineEnd);
    if (quote == 0 || lineEnd == text.size() || lessThanQuoted || last == kNone || last < at ||
        !plist::trimmed(text.substr(last + 1, lineEnd - last - 1)).empty()) {
        return std::nullopt;
    }
    return PrologMarkup{last + 1, true};
}

// Where a file with no layout breaks in the lines of its frame before its first entry (a quote
// lost on the <plist> line, `&` or `<` typed on it or on the <dict> line, a prolog line moved
// below them, an end tag moved up there), lost its <dict> line, or has its <plist> and <dict>
// lines swapped: where its first key begins, where what stands before it holds nothing of an
// entry (no key, no value, no container but the saved state's <dict>, nothing a comment, a
// CDATA section or an instruction could cover), past the declaration and a document type with
// no internal subset, where the XML may break too. What stands before it is read as the
// frame's: it costs nothing, or one spot where something stands beside the frame's tags or
// was typed inside the prolog's.
struct BrokenFrame {
    size_t entries = 0;   // where the first key begins
    bool beside = false;  // something stands beside the frame's tags
};
std::optional<BrokenFrame> entriesAfterABrokenFrame(std::string_view document, size_t brokenAt) {
    constexpr size_t kNone = std::string_view::npos;
    const size_t key = document.find("<key");
    if (key == kNone) {
        return std::nullopt;
    }
    const std::string_view frame = document.substr(0, key);
    size_t plist = kNone;
    size_t dict = kNone;
    bool beside = false;
    // One walk through the frame's markup. The declaration and the document type may stand
    // anywhere in it, typed twice or moved about (one that holds a key is none); what was typed
    // inside them, where the XML broke, is one spot. The
    // <plist> and <dict> tags stand once each, in either order, a tag of them broken inside (a
    // quote lost) costing nothing; what stands beside them all is one spot. Nothing there may
    // be what an entry holds or what covers one.
    for (size_t at = 0; at < frame.size();) {
        const std::string_view rest = frame.substr(at);
        if (rest[0] != '<') {
            beside = beside || !plist::isXmlSpace(rest[0]);
            ++at;
            continue;
        }
        if (rest.starts_with("<?xml") || rest.starts_with("<!DOCTYPE")) {
            const std::optional<PrologMarkup> markup = prologMarkupAt(frame, at);
            if (!markup) {
                return std::nullopt;
            }
            beside = beside || markup->quoteLost || (brokenAt >= at && brokenAt < markup->end);
            at = markup->end;
            continue;
        }
        if (rest.starts_with("<plist") || rest.starts_with("<dict")) {
            size_t& seen = rest.starts_with("<plist") ? plist : dict;
            if (seen != kNone) {
                return std::nullopt;  // typed twice: read as the XML has it
            }
            seen = at;
            // A tag broken inside (a quote lost, `<` typed in it) runs to the next '>'.
            const size_t end = frame.find('>', at);
            const std::string_view tag = frame.substr(at + 1, end == kNone ? kNone : end - at);
            if (tag.find("<plist") != kNone || tag.find("<dict") != kNone) {
                return std::nullopt;
            }
            at = end == kNone ? frame.size() : end + 1;
            continue;
        }
        if (rest.starts_with("</")) {
            // An end tag before the first entry ends nothing there: one spot. The element it ended
            // (an array's end moved up) is read as its lines leave it.
            const size_t end = frame.find('>', at);
            beside = true;
            at = end == kNone ? frame.size() : end + 1;
            continue;
        }
        for (const std::string_view entryLike : {"<?", "<!", "<array", "<integer", "<string", "<real", "<date",
                                                 "<data", "<true", "<false"}) {
            if (rest.starts_with(entryLike)) {
                return std::nullopt;
            }
        }
        beside = true;  // a stray '<', or an element no property list has
        ++at;
    }
    if (plist == kNone || (brokenAt > key && dict != kNone && plist < dict)) {
        return std::nullopt;  // no frame, or one that stands whole: the break is the entries'
    }
    return BrokenFrame{key, beside};
}

// Where a file with no layout breaks at a line that stands above its <plist> tag beside the
// prolog (a key, a value or a container's tag moved up above it): where the <plist> tag begins,
// and the keys that line holds, each an entry whose value the rest of the file holds without
// it. What stands there besides the prolog's declaration and document type must be one element
// or one tag, and text: a comment, a CDATA section or an instruction may cover what follows,
// and keeps the file as it is.
constexpr size_t kMostBlankAfterThePlistTag = 256;
struct AboveTheFrame {
    size_t plist = 0;  // where the <plist> tag begins
    size_t keys = 0;
    uint64_t lines = 0;  // the lines before it
    // The line, counted from 1 in the document, of a value standing whole there: it may be an
    // item moved out of any array (0: none).
    uint64_t valueLine = 0;
};
std::optional<AboveTheFrame> linesAboveTheFrame(std::string_view document) {
    // The frame stands whole below them: its <plist> tag, then its <dict>.
    const size_t plist = document.find("<plist");
    const size_t tagEnd = plist == std::string_view::npos ? plist : document.find('>', plist);
    if (tagEnd == std::string_view::npos ||
        !plist::trimmed(document.substr(tagEnd + 1, kMostBlankAfterThePlistTag)).starts_with("<dict")) {
        return std::nullopt;
    }
    const std::string_view before = document.substr(0, plist);
    AboveTheFrame above{plist, 0, static_cast<uint64_t>(std::count(before.begin(), before.end(), '\n'))};
    size_t starts = 0;
    size_t ends = 0;
    size_t valueAt = std::string_view::npos;
    bool selfClosed = false;
    for (size_t at = 0; at < before.size();) {
        const std::string_view rest = before.substr(at);
        if (rest[0] != '<') {
            ++at;
            continue;
        }
        if (rest.starts_with("<?xml") || rest.starts_with("<!DOCTYPE")) {
            const std::optional<PrologMarkup> markup = prologMarkupAt(before, at);
            if (!markup) {
                return std::nullopt;
            }
            at = markup->end;
            continue;
        }
        if (rest.starts_with("<!") || rest.starts_with("<?")) {
            return std::nullopt;
        }
        (rest.starts_with("</") ? ends : starts) += 1;
        const bool key = rest.starts_with("<key>") || rest.starts_with("<key ");
        above.keys += key ? 1 : 0;
        const size_t end = before.find('>', at);
        if (!key && !rest.starts_with("</")) {
            valueAt = at;
            selfClosed = end != std::string_view::npos && end > at && before[end - 1] == '/';
        }
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        at = end + 1;
    }
    // One line moved up holds one element, or one tag of one; more is the <plist> line moved
    // down below entries, which are then no lines above it.
    if (starts + ends == 0 || starts > 1 || ends > 1) {
        return std::nullopt;  // none: the prolog's own lines, read as the frame's
    }
    if (valueAt != std::string_view::npos && (selfClosed || ends == 1)) {
        const std::string_view upTo = before.substr(0, valueAt);
        above.valueLine = 1 + static_cast<uint64_t>(std::count(upTo.begin(), upTo.end(), '\n'));
    }
    return above;
}

// The entries from `from` on, counted where no layout says which are the saved state's: each
// <key>, or each value where more values than keys stand there.
size_t entriesFrom(std::string_view document, size_t from) {
    // What a comment, a CDATA section or an instruction covers may be entries too: with no
    // layout to say, every <key> in one counts.
    plist::LineScan scan(document.substr(from));
    plist::ScannedLine line;
    size_t keys = 0;
    size_t values = 0;
    while (scan.next(&line)) {
        keys += line.keys + line.keysInSections;
        values += line.values;
    }
    // A key whose start tag broke (<key typed into, a section opened in it) still ends as one.
    size_t keyEnds = 0;
    for (size_t at = document.find("</key", from); at != std::string_view::npos; at = document.find("</key", at + 5)) {
        ++keyEnds;
    }
    return std::max({keys, values, keyEnds});
}

// The keys a comment, a CDATA section or an instruction closed right before `at` covers: with
// no layout to say, they may be entries its closer moved down past, or its opener was typed
// before.
size_t keysInTheSectionBefore(std::string_view document, size_t at) {
    size_t before = at;
    while (before > 0 && plist::isXmlSpace(document[before - 1])) {
        --before;
    }
    for (const std::string_view closer : {std::string_view("-->"), std::string_view("?>"), std::string_view("]]>")}) {
        if (!document.substr(0, before).ends_with(closer)) {
            continue;
        }
        const std::optional<size_t> opened = tagsOf(document, before - closer.size()).sectionAt;
        if (!opened || *opened >= before) {
            return 0;
        }
        const std::string_view section = document.substr(*opened, before - *opened);
        size_t keys = 0;
        size_t keyEnds = 0;
        for (size_t i = section.find("<key>"); i != std::string_view::npos; i = section.find("<key>", i + 5)) {
            ++keys;
        }
        for (size_t i = section.find("</key"); i != std::string_view::npos; i = section.find("</key", i + 5)) {
            ++keyEnds;
        }
        return std::max(keys, keyEnds);
    }
    return 0;
}

// Whether the markup starts with a value's start tag.
bool startsAValue(std::string_view markup) {
    if (!markup.starts_with('<')) {
        return false;
    }
    const std::string name(markup.substr(1, std::min(markup.find_first_of(" \t\r\n/>"), markup.size()) - 1));
    return plist::valueKind(name.c_str()) != plist::Kind::Other;
}

// Where a document read whole but a dictionary's end may have moved up, the first entry in
// doubt: where a value followed the end of the dictionary its key stood in, that entry; where
// an entry or a value stands beside the saved state's dictionary, after it ended, the first
// thing out of place inside it, as a <dict> start tag moved down past its end reads (a key
// with no value, its entries at the top), or, where nothing shows it and the first thing
// beside is an entry, the first entry holding a dictionary.
std::optional<size_t> endedEarly(const TopLevel& top) {
    size_t from = top.firstEndMovedUp;
    if (top.besideAfterTheEnd != TopLevel::kNone && top.firstAnomaly < top.besideAfterTheEnd) {
        from = std::min(from, top.firstAnomaly);
    }
    if (top.entryFirstBesideAfterTheEnd && top.firstDictionaryEntry < top.besideAfterTheEnd &&
        from == TopLevel::kNone) {
        // The saved state's end moved up above entries of its own, into a dictionary an entry
        // holds, reads alike, where nothing shows where it landed: that dictionary's end then
        // ends the saved state's, and its lines after the moved end read as entries.
        from = std::min(from, top.firstDictionaryEntry);
    }
    return from != TopLevel::kNone ? std::optional<size_t>(from) : std::nullopt;
}

// Reads `document` again up to `from`, where the first entry in doubt begins: the entries
// complete before it are kept, each as read, and every entry from there on is left out and
// counted, `where` saying why. False where none is kept: `refusal` says why then.
// `valueApart`: where the first read found a value standing where no value belongs, and a key
// with no value, none in its place (0: none).
bool keepWhatCameBefore(std::string_view document, uint64_t linesBefore, const Frame& frame, size_t from,
                        plist::XmlReading::FramesTypedTwice typedTwice, const std::string& where, bool nothingLost,
                        const std::string& refusal, std::pair<uint64_t, uint64_t> valueApart, PlistValue* out,
                        std::string* error, plist::DropLog* dropped, bool* outOfMemory) {
    XmlStream stream(PlistLimits::kMaxFileSize, PlistXmlReader::kMostHeldByTheParser, linesBefore);
    plist::XmlReading reading(&stream, dropped);
    reading.readFramesTypedTwice(typedTwice);
    reading.valueApartElsewhere(valueApart.first, valueApart.second);
    PlistValue value;
    std::string ignored;
    const bool readWhole =
        reading.read(document.substr(0, from), &value, &ignored, outOfMemory, frame.prefix, frame.startsALine);
    if (*outOfMemory) {
        return plist::failForWantOfMemory(error);
    }
    if (readWhole && value.asDictionary() != nullptr) {
        *out = std::move(value);  // the dictionary ended before the doubt
    } else if (readWhole || !reading.dictionaryAtTheEnd(out)) {
        return plist::failWith(error, refusal);
    }
    reading.leaveOutEntriesInDoubt(out->asDictionary());
    if (out->asDictionary()->empty()) {
        return plist::failWith(error, refusal);  // no entry complete before the doubt
    }
    if (nothingLost) {
        dropped->readPastDescribedBy([&] { return where + ", after the last entry, before nothing but end tags"; });
        return true;
    }
    const size_t lost = std::max<size_t>(1, entriesFrom(document, from) + keysInTheSectionBefore(document, from));
    dropped->count += lost;
    dropped->brokenCount = lost;
    dropped->broken = where + "; nothing from line " + std::to_string(linesBefore + plist::lineAt(document, from)) +
                      " on is read";
    return true;
}

// Where the XML broke in a document with no layout to say where its entries are: the entries
// complete before the first in doubt are kept, each as read, and the rest left out, each
// entry counted. In doubt are the entry the break lies in (or the comment it lies in), and
// where a container's tags do not add up (one lost or typed twice, which shows only at the
// end): where <dict> start tags are missing, the first entry holding a dictionary and the
// first thing read out of place; where <array> start tags are, the first entry holding an
// array, the first thing out of place and the last entry; where end tags are missing, the last
// entry, where it holds a dictionary that may hold what followed it. Where nothing is in doubt
// and only end tags follow the break, nothing is lost.
bool readUpToTheFirstDoubt(std::string_view document, uint64_t linesBefore, const Frame& frame,
                           const plist::XmlReading& whole, const XmlStream::Break& broken,
                           const std::string& brokenMessage, PlistValue* out, std::string* error,
                           plist::DropLog* dropped, bool* outOfMemory) {
    const std::string where = "line " + std::to_string(broken.line) + ": malformed XML: " + broken.what;
    const TopLevel& top = whole.topLevel();
    const auto inDocument = [document](size_t at) { return XmlStream::offsetInDocument(document, at); };
    const size_t brokenAt = plist::markupStartAt(document, inDocument(broken.offset));
    Tags tags = tagsOf(document, brokenAt);
    if (!frame.prefix.empty()) {
        // The frame read in place of the document's own: its <plist> and its <dict>.
        tags.all += 1;
        tags.dicts += 1;
        tags.plists += 1;
    }
    // The saved state's <plist> or <dict> line typed twice, which the tags show without an
    // end: read past, as if it were not there.
    plist::XmlReading::FramesTypedTwice typedTwice;
    if (top.plistTypedTwice && tags.plists == 1) {
        typedTwice.plists = 1;
    }
    if (top.dictTypedTwice && tags.dicts == 1) {
        typedTwice.dicts = 1;
        tags.dicts = 0;
        --tags.all;
    }
    size_t from = top.underWay != TopLevel::kNone ? inDocument(top.underWay) : brokenAt;
    if (tags.sectionAt) {
        from = std::min(from, *tags.sectionAt);  // the XML broke inside a comment or the like
    }
    const auto doubt = [&](size_t at) {
        if (at != TopLevel::kNone) {
            from = std::min(from, inDocument(at));
        }
    };
    // Where every tag has its end, none was lost or typed twice: what came before stands.
    if (tags.all != 0) {
        if (tags.dicts < 0) {
            // A <dict> start tag lost (the key before it is left with no value) or a </dict> typed
            // twice (what follows it reads outside the dictionary that held it).
            doubt(top.firstDictionaryEntry);
            doubt(top.firstAnomaly);
            doubt(top.firstKeyTypedTwice);
        }
        if (tags.arrays < 0) {
            // An <array> start tag lost: its first item reads as the value of the entry before.
            doubt(top.firstArrayEntry);
            doubt(top.firstAnomaly);
            doubt(top.lastEntry);
        }
        if (tags.dicts > 0 && top.lastEntryHoldsADictionary && !top.afterTheDictionary) {
            doubt(top.lastEntry);  // a </dict> lost: what followed it reads inside it
        }
    }
    // A dictionary's end moved up above lines of its own, which read as the entries after it.
    doubt(top.firstEndMovedUp);
    if (top.underWay == TopLevel::kNone && !top.afterTheDictionary) {
        const std::string_view rest = document.substr(brokenAt);
        if (rest.starts_with("</plist")) {
            // The saved state's </dict> lost or moved down past it: a dictionary the last entry
            // holds may have held what followed it.
            if (top.lastEntryHoldsADictionary) {
                doubt(top.lastEntry);
            }
        } else if (rest.starts_with("</") && !plist::onlyEndTags(rest)) {
            // An end tag of no element open, between entries: its start tag moved down past it,
            // perhaps from the entry before, whose value may then be its first item. Followed by
            // nothing but end tags, it is the saved state's own end, misspelt or cut.
            doubt(top.lastEntry);
        }
    }
    if (top.underWay != TopLevel::kNone) {
        // Text, then a text's end tag, right after a text value: an end tag typed among that
        // text's lines ended it short, and this is the rest of it.
        const size_t underWay = inDocument(top.underWay);
        const std::string_view rest = document.substr(brokenAt);
        const std::string_view before = plist::trimmed(document.substr(0, underWay));
        if (underWay < brokenAt && (rest.starts_with("</string>") || rest.starts_with("</data>")) &&
            document.substr(underWay, brokenAt - underWay).find('<') == std::string_view::npos &&
            (before.ends_with("</string>") || before.ends_with("</data>"))) {
            doubt(top.lastEntry);
        }
    }
    const bool nothingLost = from == brokenAt && plist::onlyEndTags(document.substr(brokenAt));
    // A value past the saved state's end may be an item moved out of any array.
    uint64_t valueApart = top.firstValueApartLine != 0 ? top.firstValueApartLine : frame.valueApartAbove;
    if (valueApart == 0 && top.plistEnded && startsAValue(document.substr(brokenAt))) {
        valueApart = broken.line;
    }
    // Read again up to where the doubt begins: what came before reads as it did.
    return keepWhatCameBefore(document, linesBefore, frame, from, typedTwice, where, nothingLost, brokenMessage,
                              {valueApart, top.firstKeyWithoutValueLine}, out, error, dropped, outOfMemory);
}

// Reads `document` (after `frame.prefix`, read in place of its frame's lines), as
// `PlistXmlReader::read` says; `begin` starts what a salvaging read says of it afresh.
bool readDocument(std::string_view document, uint64_t linesBefore, const Frame& frame,
                  const std::function<void()>& begin, PlistValue* out, std::string* error, plist::DropLog* dropped,
                  bool* wantOfMemory) {
    XmlStream stream(PlistLimits::kMaxFileSize, PlistXmlReader::kMostHeldByTheParser, linesBefore);
    plist::XmlReading whole(&stream, dropped);
    bool read = whole.read(document, out, error, wantOfMemory, frame.prefix, frame.startsALine);
    const bool broken = stream.broken().has_value();
    // After a frame read in place of the file's own, the file is not sound: no entry in doubt
    // is kept, as where anything else broke.
    // Sound but for an entry left out inside an array's item, whose value may have moved in
    // among another array's items: where a layout tells, the lines say which; else every array
    // it may have joined goes.
    const bool readADictionary =
        read && dropped != nullptr && !*wantOfMemory && out->asDictionary() != nullptr && frame.prefix.empty();
    if (frame.valueApartAbove != 0) {
        whole.valueApartElsewhere(frame.valueApartAbove, 0);
    }
    const bool itemMayHaveMoved = readADictionary && (whole.itemMayHaveMoved() || frame.valueApartAbove != 0);
    const bool laidOut = readADictionary && whole.itemMayHaveMovedByTheLines() && whole.mayHoldADictionary() &&
                         PlistXmlLineRead::entryIndent(document);
    if (!laidOut && (dropped == nullptr || *wantOfMemory || (!whole.anomalous() && frame.prefix.empty()) ||
                     !(read || broken || !whole.softRefusal().empty()))) {
        if (itemMayHaveMoved) {
            whole.leaveOutWhatAValueApartMayHaveLeft(out->asDictionary());
        }
        return read;
    }
    // The structure broke where a hand edit may have moved what follows: read again, by the
    // lines where the document is laid out, else up to the first entry in doubt.
    const std::optional<std::string_view> indent = whole.mayHoldADictionary() && frame.prefix.empty()
                                                       ? PlistXmlLineRead::entryIndent(document)
                                                       : std::nullopt;
    if (indent) {
        const std::string wholeError = error != nullptr ? *error : std::string();
        *out = PlistValue();
        whole.letGoOfTheValues();
        begin();
        PlistXmlLineRead lines(document, linesBefore, *indent, &stream, dropped);
        if (whole.dictionaryOnlyInAnArray()) {
            lines.readAsAnArray();
        }
        if (broken) {
            const XmlStream::Break& at = *stream.broken();
            lines.brokeAt(at.line, "line " + std::to_string(at.line) + ": malformed XML: " + at.what);
        }
        read = lines.read(out, error, wantOfMemory);
        if (!read && !*wantOfMemory && error != nullptr && !wholeError.empty() && error->starts_with("no entry")) {
            *error = wholeError;  // nothing to keep: the first reason the file could not be read
        }
    } else if (broken) {
        whole.letGoOfTheValues();
        const XmlStream::Break at = *stream.broken();
        const std::string brokenMessage = stream.message();
        // The first read's parser, and the text it holds, go before the second read takes its own.
        stream.release();
        const size_t brokenAt = plist::markupStartAt(document, XmlStream::offsetInDocument(document, at.offset));
        const std::optional<AboveTheFrame> above =
            frame.prefix.empty() ? linesAboveTheFrame(document) : std::nullopt;
        if (above) {
            // Lines above the <plist> line are none of the saved state's: each key among them is
            // an entry lost, or they are one spot; the file is read from that line on.
            const std::string where = "line " + std::to_string(at.line) + ": malformed XML: " + at.what;
            const auto beginBelowThem = [&] {
                begin();
                dropped->addDescribedBy([&] {
                    const uint64_t last = linesBefore + std::max<uint64_t>(above->lines, 1);
                    return where + ": " +
                           (last == linesBefore + 1 ? "line " + std::to_string(last) + " before the <plist> tag"
                                                    : "lines " + std::to_string(linesBefore + 1) + " to " +
                                                          std::to_string(last) + " above the <plist> line") +
                           ", beside the prolog, skipped" +
                           (above->keys > 0 ? ", and the " + std::to_string(above->keys) +
                                                  (above->keys == 1 ? " key" : " keys") + " in them left out"
                                            : "");
                });
                dropped->count += above->keys > 1 ? above->keys - 1 : 0;
            };
            beginBelowThem();
            const Frame below{{}, true, above->valueLine != 0 ? linesBefore + above->valueLine : 0};
            read = readDocument(document.substr(above->plist), linesBefore + above->lines, below, beginBelowThem,
                                out, error, dropped, wantOfMemory);
            if (read || *wantOfMemory) {
                return read;
            }
            *out = PlistValue();
        }
        const std::optional<BrokenFrame> broke =
            frame.prefix.empty()
                ? entriesAfterABrokenFrame(document, brokenAt)
                : std::nullopt;
        if (broke) {
            // A tag of the frame never runs past its line: the entries are read after the frame
            // as the writers write it, and the lines before them cost nothing, or one spot where
            // something stands beside its tags.
            const std::string where = "line " + std::to_string(at.line) + ": malformed XML: " + at.what;
            const size_t entries = broke->entries;
            const std::string_view before = document.substr(0, entries);
            const uint64_t lines = linesBefore + static_cast<uint64_t>(std::count(before.begin(), before.end(), '\n'));
            const auto beginAfterTheFrame = [&] {
                begin();
                const auto said = [&] {
                    return where + ": the lines before the first entry are read as the saved state's <plist> and "
                                   "<dict>" +
                           (broke->beside ? ", what stands beside their tags skipped" : "");
                };
                if (broke->beside) {
                    dropped->addDescribedBy(said);
                } else {
                    dropped->readPastDescribedBy(said);
                }
            };
            beginAfterTheFrame();
            read = readDocument(document.substr(entries), lines,
                                Frame{kTheFrame, entries == 0 || document[entries - 1] == '\n'}, beginAfterTheFrame,
                                out, error, dropped, wantOfMemory);
            if (read || *wantOfMemory) {
                return read;
            }
            // Nothing kept after that frame either (an entry stood before the <dict> tag): the
            // file is read up to its first doubt, as where its frame stands whole.
            *out = PlistValue();
        }
        begin();
        read = readUpToTheFirstDoubt(document, linesBefore, frame, whole, at, brokenMessage, out, error, dropped,
                                     wantOfMemory);
    } else if (read && out->asDictionary() != nullptr && endedEarly(whole.topLevel())) {
        // Read whole, but a dictionary's end moved up above lines of its own: with no layout to
        // say which entries after it are its lines, those go from its entry on.
        const TopLevel& top = whole.topLevel();
        const size_t from = XmlStream::offsetInDocument(document, *endedEarly(top));
        const std::string where =
            top.firstEndMovedUp != TopLevel::kNone
                ? "line " + std::to_string(top.endMovedUpLine) +
                      ": a value after the end of the <dict> its key stood in, which may have moved up"
                : "line " + std::to_string(top.besideAfterTheEndLine) +
                      ": an entry or a value beside the saved state's <dict>, whose end may have come early";
        *out = PlistValue();
        whole.letGoOfTheValues();
        stream.release();
        begin();
        read = keepWhatCameBefore(document, linesBefore, frame, from, {}, where, false, where,
                                  {top.firstValueApartLine, top.firstKeyWithoutValueLine}, out, error, dropped,
                                  wantOfMemory);
    } else if (read && out->asDictionary() != nullptr) {
        whole.leaveOutEntriesInDoubt(out->asDictionary());  // read whole, but not sound
        const size_t outOfPlace = whole.topLevel().firstValueOutOfPlace;
        if (outOfPlace != TopLevel::kNone) {
            dropped->count += keysInTheSectionBefore(document, XmlStream::offsetInDocument(document, outOfPlace));
        }
    }
    return read;
}

}  // namespace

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
        const std::function<void()> begin = [&] {
            *dropped = plist::DropLog{};
            if (blank > 0) {
                dropped->readPastDescribedBy(
                    [] { return std::string("line 1: white space before the XML declaration"); });
            }
        };
        if (dropped != nullptr) {
            begin();
        }
        read = readDocument(document, linesBefore, {}, begin, out, error, dropped, &wantOfMemory);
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
