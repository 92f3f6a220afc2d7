// A document that, with each byte that is not UTF-8 read as U+FFFD, is larger than a file is
// handed to expat in pieces: each piece reads as the whole text does, and no piece of markup
// may be longer than 8 MiB.

#include "kumo/platform/host/store/Plist.h"
#include "kumo/platform/host/store/PlistShared.h"
#include "kumo/platform/host/store/XmlStream.h"

#include "PlistValuePrinter.h"
#include "support/CostlySaves.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

namespace {

using host::Plist;
using host::PlistValue;
using host::XmlStream;
using kumo::test::repeated;

constexpr size_t kEdge = XmlStream::kPieceBytes;

// Where a piece ends near an edge: never inside a valid UTF-8 sequence, and both sides read
// as the whole text does.
TEST(PlistXmlPieces, APieceEndsBeforeAnyCharacterItWouldCut) {
    struct Case {
        const char* name;
        std::string text;
        size_t edge;
        size_t cut;
    };
    const Case cases[] = {
        {"between ASCII", "abcd", 2, 2},
        {"inside a 2-byte sequence", "a\xC3\xA9" "b", 2, 1},
        {"after a 2-byte sequence", "a\xC3\xA9" "b", 3, 3},
        {"before a lead byte", "a\xC3\xA9" "b", 1, 1},
        {"after the first byte of a 3-byte sequence", "\xE3\x81\x82", 1, 0},
        {"after the second byte of a 3-byte sequence", "\xE3\x81\x82", 2, 0},
        {"inside a 4-byte sequence, one byte in", "x\xF0\x9F\x98\x80", 2, 1},
        {"inside a 4-byte sequence, three bytes in", "x\xF0\x9F\x98\x80", 4, 1},
        {"a 4-byte sequence, then a stray continuation byte at the edge", "x\xF0\x9F\x98\x80\x80", 5, 5},
        {"a stray continuation byte, then the edge", "x\xF0\x9F\x98\x80\x80y", 6, 6},
        {"among stray continuation bytes", "a\x80\x80\x80\x80", 3, 3},
        {"after a lead byte cut short", "\xE3\x81x", 1, 1},
        {"inside a sequence cut short", "\xE3\x81x", 2, 2},
        {"inside a 4-byte sequence cut short", "\xF0\x9F\x98x", 3, 3},
        {"inside an overlong form", "\xC0\xAF", 1, 1},
        {"inside a surrogate", "\xED\xA0\x80", 2, 2},
        {"at the start", "\xE3\x81\x82", 0, 0},
        {"at the end, after a whole sequence", "a\xE3\x81\x82", 4, 4},
        {"past the end", "a\xE3\x81\x82", 9, 4},
        {"at the end, after a sequence cut short", "a\xE3\x81", 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t cut = host::plist::characterCut(c.text, c.edge);
        EXPECT_EQ(cut, c.cut);
        std::string whole = c.text;
        std::string before = c.text.substr(0, cut);
        std::string after = c.text.substr(cut);
        Plist::toWrittenForm(&whole);
        Plist::toWrittenForm(&before);
        Plist::toWrittenForm(&after);
        EXPECT_EQ(before + after, whole) << "the pieces read as the whole does";
    }
}

// `head`, then 22 MiB of comments of bytes that are not UTF-8 (66 MiB once read as U+FFFD,
// in comments of 3 MiB each), then `tail`: a document read in pieces.
std::string inPieces(const std::string& head, const std::string& tail) {
    return head + repeated("<!--" + std::string(1u << 20, '\xFF') + "-->", 22) + tail;
}

// A text whose `character` lies across the piece's edge at `edge`, `offset` bytes before it,
// followed by one stray continuation byte; `at` is where the text starts in the document.
std::string textAcross(size_t at, size_t edge, size_t offset, const std::string& character) {
    return std::string(edge - offset - at, 'a') + character + "\x80";
}

std::string endOf(const std::string& text) {
    return testing::PrintToString(text.substr(text.size() - std::min<size_t>(text.size(), 16)));
}

// U+1F600 and one stray continuation byte across the first edge (which once read as five
// U+FFFD), and a 3-byte character across the second, read as a whole read of the same text
// reads them; beside them a comment of 7 MiB is read and one of 9 MiB refused.
TEST(PlistXmlPieces, APieceReadsAsTheWholeDoesAndMarkupPastEightMibIsRefused) {
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>a</key><string>";
    const std::string first = textAcross(head.size(), kEdge, 4, "\xF0\x9F\x98\x80");
    const std::string middle = "</string><key>b</key><string>";
    const std::string second = textAcross(head.size() + first.size() + middle.size(), 2 * kEdge, 2, "\xE3\x81\x82");
    const std::string start = head + first + middle + second + "</string>";
    ASSERT_EQ(start.substr(kEdge - 4, 5), "\xF0\x9F\x98\x80\x80");
    ASSERT_EQ(start.substr(2 * kEdge - 2, 4), "\xE3\x81\x82\x80");
    const std::string tail = "<key>name</key><string>Tama</string></dict></plist>";

    // What a whole read makes of the two texts.
    PlistValue whole;
    std::string error;
    ASSERT_TRUE(Plist::parse("<plist><array><string>" + first + "</string><string>" + second +
                                 "</string></array></plist>",
                             &whole, &error))
        << error;
    const std::string firstRead = *(*whole.asArray())[0].asString();
    const std::string secondRead = *(*whole.asArray())[1].asString();
    ASSERT_EQ(firstRead.substr(firstRead.size() - 7), "\xF0\x9F\x98\x80\xEF\xBF\xBD");

    for (const size_t commentMiB : {7u, 9u}) {
        SCOPED_TRACE(testing::Message() << "a comment of " << commentMiB << " MiB");
        const std::string bytes =
            inPieces(start + "<!--" + std::string(commentMiB << 20, 'x') + "-->", tail);
        ASSERT_LE(bytes.size(), Plist::kMaxFileSize);
        ASSERT_GT(host::plist::writtenTextSize(bytes), Plist::kMaxFileSize) << "read in pieces";
        PlistValue value("untouched");
        Plist::Salvage salvage;
        const bool read = Plist::parse(bytes, &value, &error, &salvage);
        if (commentMiB == 9) {
            EXPECT_FALSE(read);
            EXPECT_NE(error.find("a piece of markup longer than 8 MiB"), std::string::npos) << error;
            EXPECT_EQ(value, PlistValue("untouched"));
            continue;
        }
        ASSERT_TRUE(read) << error;
        EXPECT_EQ(salvage.droppedCount, 0u);
        ASSERT_NE(value.asDictionary(), nullptr);
        const PlistValue::Dictionary& d = *value.asDictionary();
        ASSERT_EQ(d.size(), 3u);
        EXPECT_EQ(d.at("name"), PlistValue("Tama"));
        for (const auto& [key, text] : {std::pair{"a", &firstRead}, std::pair{"b", &secondRead}}) {
            SCOPED_TRACE(key);
            const std::string* got = d.at(key).asString();
            ASSERT_NE(got, nullptr);
            // Shown by their ends, where the edge lies: the texts are a megabyte long.
            EXPECT_TRUE(*got == *text) << endOf(*got) << " read in pieces, " << endOf(*text) << " whole";
        }
    }
}

}  // namespace
