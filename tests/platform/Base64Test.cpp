/*
 * Checks the Base64 decoder in two ways: against a table of texts with their expected bytes, and
 * by decoding what a small encoder written here produces. The decoder hands back a length and a
 * heap buffer; a helper turns these into an optional string, so that failure and an empty result
 * stay distinct.
 */
#include "kumo/platform/Base64.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

// The decoded bytes, or nothing when decoding failed (checking that no buffer came back).
std::optional<std::string> decode(const std::string& text) {
    // Starts as a non-null dummy, so finding null afterwards proves that the decoder cleared it.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const int n = kumo::base64Decode(reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<unsigned int>(text.size()), &out);
    // The pointer tells failure from success, not the length: empty text also gives length 0, but
    // with a buffer.
    if (out == nullptr) {
        EXPECT_EQ(n, 0);
        return std::nullopt;
    }
    std::string bytes(reinterpret_cast<char*>(out), static_cast<size_t>(n));
    // The buffer belongs to the caller and is released with free(), not delete.
    std::free(out);
    return bytes;
}

std::string encode(const std::string& bytes, size_t lineLength = 0) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast to unsigned char stops bytes of 0x80 and above from sign-extending over the
        // other bits. "M" is 0x4D, so v is 0x4D0000 and its top two groups of six bits are 19 and
        // 16: "TQ", then "==".
        uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        text += kAlphabet[v >> 18];
        text += kAlphabet[(v >> 12) & 63];
        text += i + 1 < bytes.size() ? kAlphabet[(v >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[v & 63] : '=';
    }
    if (lineLength == 0) {
        return text;
    }
    std::string wrapped;
    for (size_t i = 0; i < text.size(); i += lineLength) {
        wrapped += text.substr(i, lineLength) + "\r\n";
    }
    return wrapped;
}

TEST(Base64, DecodesAsTheRulesSay) {
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    };
    // One character before '=' carries six bits, less than a byte, so "T=" fails, while two carry
    // a byte and need just one '='. Without '=' an unfinished group is dropped. Characters outside
    // the alphabet are skipped, even a zero byte, which is why that row gives its length.
    const Case cases[] = {
        {"", std::string()},
        {"TWFu", std::string("Man")},
        {"TWE=", std::string("Ma")},
        {"TQ==", std::string("M")},
        {"TQ=", std::string("M")},
        {"T=", std::nullopt},
        {"TWFuT=", std::nullopt},
        {"=", std::string()},
        {"TWFuTW", std::string("Man")},          // two trailing characters dropped
        {"TWFuTWF", std::string("Man")},
        {"TWFuT", std::string("Man")},
        {" T W\nF u\r\n\tTQ==", std::string("ManM")},
        {"TQ==TWFu", std::string("M")},          // everything after '=' is ignored
        {"TWFu=!!!", std::string("Man")},
        {std::string("TW\0Fu", 5), std::string("Man")},
        {"TW\xff\x80" "Fu", std::string("Man")},
        {"-_-_", std::string()},                 // the URL alphabet is not this one
        {"////", std::string("\xff\xff\xff")},
        {"++++", std::string("\xfb\xef\xbe")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decode(c.text), c.expected) << "\"" << c.text << "\"";
    }
}

TEST(Base64, RoundTripsBytesOfEveryLengthWithAndWithoutLineBreaks) {
    // The lengths cover every remainder modulo 3, hence each form of padding. The bytes come from
    // a generator seeded with the length, so a failure repeats exactly.
    for (size_t length = 0; length < 200; ++length) {
        std::string bytes(length, '\0');
        uint32_t state = static_cast<uint32_t>(length) * 2654435761u + 1;
        for (char& b : bytes) {
            state = state * 1664525u + 1013904223u;
            b = static_cast<char>(state >> 24);
        }
        EXPECT_EQ(decode(encode(bytes)), bytes) << length;
        EXPECT_EQ(decode(encode(bytes, 76)), bytes) << length;
    }
}

TEST(Base64, RefusesMissingInputAndOutput) {
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    // A missing input must still clear the output pointer, so the caller never frees a stale one.
    EXPECT_EQ(kumo::base64Decode(nullptr, 4, &out), 0);
    EXPECT_EQ(out, nullptr);
    const unsigned char text[] = "TWFu";
    EXPECT_EQ(kumo::base64Decode(text, 4, nullptr), 0);
}

}  // namespace
