#pragma once
// Saves a player could bring that cost far more to hold than their bytes, each beside a
// game: one small array shared millions of times in the binary form, and millions of tiny
// elements in XML. The junk's key sorts before the game's, so that a reader meets it first.

#include "support/BinaryPlistWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kumo::test {

/// `piece` `times` over, doubled rather than appended piece by piece: some are tens of
/// megabytes.
inline std::string repeated(const std::string& piece, std::size_t times) {
    const std::size_t size = piece.size() * times;
    std::string out;
    out.reserve(size);
    out = times > 0 ? piece : "";
    while (!out.empty() && out.size() < size) {
        out.append(out.data(), std::min(out.size(), size - out.size()));
    }
    return out;
}

using PlistEntries = std::vector<std::pair<BinaryPlistWriter::Ref, BinaryPlistWriter::Ref>>;

/// `head`, `piece` as often as fits, then `tail`: a document of at most `size` bytes;
/// `pieces` says how often.
inline std::string filledDocument(const std::string& head, const std::string& piece, const std::string& tail,
                                  std::size_t size, std::size_t* pieces = nullptr) {
    const std::size_t count = (size - head.size() - tail.size()) / piece.size();
    if (pieces != nullptr) {
        *pieces = count;
    }
    std::string text;
    text.reserve(size);
    return text.append(head).append(repeated(piece, count)).append(tail);
}

/// "aa_shared", an array of one small array `fileSize` / 2 times (references of two bytes,
/// as a writer makes them for a save of a few hundred objects), then the game's entries as
/// `addGame` adds them; the file is a little under `fileSize` bytes.
inline std::string sharedArraySave(std::size_t fileSize,
                                   const std::function<void(BinaryPlistWriter&, PlistEntries&)>& addGame) {
    BinaryPlistWriter w;
    PlistEntries entries;
    const BinaryPlistWriter::Ref small = w.array({w.integer(1), w.boolean(true)});
    entries.emplace_back(w.ascii("aa_shared"), w.arrayOfOne(small, (fileSize - 1024) / 2));
    addGame(w, entries);
    return w.finish(w.dictionary(entries), 0, 2);
}

/// "aa_many", an array of tab-indented <true/> elements, then the game's entries (XML
/// text of keys and values inside <dict>); the document is just under `fileSize` bytes.
inline std::string manyElementsSave(std::size_t fileSize, const std::string& gameEntries) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
                       "\t<key>aa_many</key>\n\t<array>\n";
    const std::string rest = "\t</array>\n" + gameEntries + "</dict>\n</plist>\n";
    const std::string element = "\t\t<true/>\n";
    const std::size_t count = (fileSize - text.size() - rest.size()) / element.size();
    text.reserve(fileSize);
    for (std::size_t i = 0; i < count; ++i) {
        text += element;
    }
    return text + rest;
}

/// The start of an XML save, up to its top dictionary's first key.
inline const std::string kXmlSaveHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";

/// "aa_junk", a text of bytes 0xFF (none of them UTF-8), then the game's entries; the
/// document is just under `fileSize` bytes.
inline std::string notUtf8TextSave(std::size_t fileSize, const std::string& gameEntries) {
    return filledDocument(kXmlSaveHead + "<key>aa_junk</key><string>", "\xFF",
                          "</string>" + gameEntries + "</dict>\n</plist>\n", fileSize);
}

/// "aa_junk", a text filling the file, then 124,980 small entries (close to the most values
/// a read keeps) and the game's entries; the document is just under `fileSize` bytes.
inline std::string mostEntriesBesideATextSave(std::size_t fileSize, const std::string& gameEntries) {
    std::string entries;
    for (std::size_t i = 0; i < 124'980; ++i) {
        char key[32];
        std::snprintf(key, sizeof key, "k%06zu", i);
        entries += std::string("<key>") + key + "</key><string>x</string>";
    }
    return filledDocument(kXmlSaveHead + "<key>aa_junk</key><string>", "y",
                          "</string>" + entries + repeated("<!---->", 3000) + gameEntries + "</dict>\n</plist>\n",
                          fileSize);
}

}  // namespace kumo::test
