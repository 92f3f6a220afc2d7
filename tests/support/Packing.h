/*
 * Turns bytes into the compressed, text-encoded form a test document embeds: what readBytes loads
 * can pass through deflated and then base64, each taking its whole input at once and returning a
 * new buffer.
 */
#pragma once
// Bytes packed the way editors write them into their files: zlib or gzip streams, then
// base64 text.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kumo::test {

using Bytes = std::vector<unsigned char>;

inline Bytes readBytes(const std::string& path) {
    // A file that cannot be opened yields an empty result, with no failed expectation.
    std::ifstream file(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/// windowBits 15 makes a zlib stream, 31 a gzip stream.
inline Bytes deflated(const Bytes& input, int windowBits = 31) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound covers the worst case for this stream's settings, so the single Z_FINISH call
    // below can end the stream without a loop.
    Bytes output(deflateBound(&stream, static_cast<uLong>(input.size())) + 64);
    stream.next_in = const_cast<unsigned char*>(input.data());
    stream.avail_in = static_cast<uInt>(input.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    output.resize(stream.total_out);
    deflateEnd(&stream);
    return output;
}

/// Standard base64 with padding, as editors write it.
inline std::string base64(const Bytes& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t b0 = bytes[i];
        // Bytes past the end count as zero: a lone 0x4D gives the triple 0x4D0000, indices 19 and
        // 16, then padding, so "TQ==".
        const std::uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const std::uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const std::uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
        out += alphabet[(triple >> 18) & 63];
        out += alphabet[(triple >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(triple >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[triple & 63] : '=';
    }
    return out;
}

}  // namespace kumo::test
