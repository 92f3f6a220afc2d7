/*
 * Decodes Base64 text into a buffer from malloc, which the caller must release with free.
 * base64Decode checks the arguments, allocates and keeps ownership until decoding has succeeded;
 * base64DecodeInto does the work with a table built at compile time. A failure returns 0 and
 * leaves null in a non-null `out`, whereas empty input returns 0 with a buffer.
 */
#include "kumo/platform/Base64.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace kumo {

namespace {

constexpr int kNotInAlphabet = -1;

constexpr std::array<int, 256> makeDecodingTable() {
    std::array<int, 256> table{};
    for (int& entry : table) {
        entry = kNotInAlphabet;
    }
    constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) {
        table[static_cast<unsigned char>(kAlphabet[i])] = i;
    }
    return table;
}

constexpr std::array<int, 256> kDecodingTable = makeDecodingTable();

// Decodes into `output`, which holds at least inLength * 3 / 4 + 1 bytes; the number of
// bytes written goes to `outputLength`. Returns the number of errors (0 or 1).
int base64DecodeInto(const unsigned char* input, size_t inLength, unsigned char* output, size_t* outputLength) {
    uint32_t accumulator = 0;
    int pending = 0;
    size_t written = 0;
    for (size_t i = 0; i < inLength; ++i) {
        const unsigned char c = input[i];
        if (c == '=') {
            if (pending == 3) {
                output[written++] = static_cast<unsigned char>(accumulator >> 16);
                output[written++] = static_cast<unsigned char>(accumulator >> 8);
            } else if (pending == 2) {
                // Two characters leave 12 bits, already shifted up by 6, so the byte sits in bits
                // 17 to 10. In "TQ==", 19 and 16 make 78848, and 78848 >> 10 is 77, the letter M.
                output[written++] = static_cast<unsigned char>(accumulator >> 10);
            } else if (pending == 1) {
                *outputLength = written;
                // A single character carries 6 bits, too few for a byte.
                return 1;
            }
            break;
        }
        const int value = kDecodingTable[c];
        // Line breaks and other foreign bytes are skipped without counting towards the group of
        // four.
        if (value == kNotInAlphabet) {
            continue;
        }
        accumulator |= static_cast<uint32_t>(value);
        if (++pending == 4) {
            output[written++] = static_cast<unsigned char>(accumulator >> 16);
            output[written++] = static_cast<unsigned char>(accumulator >> 8);
            output[written++] = static_cast<unsigned char>(accumulator);
            accumulator = 0;
            pending = 0;
        } else {
            accumulator <<= 6;
        }
    }
    *outputLength = written;
    return 0;
}

}  // namespace

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    if (out == nullptr) {
        return 0;
    }
    *out = nullptr;
    if (in == nullptr && inLength > 0) {
        return 0;
    }
    // Four characters make at most three bytes; sized in integers, never in floats.
    const size_t capacity = static_cast<size_t>(inLength) / 4 * 3 + 3;
    // Dividing first rounds down, and the extra 3 covers a partial last group: 10 characters
    // reserve 2 * 3 + 3 = 9 bytes. It also keeps the size above zero for empty input.
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (buffer == nullptr) {
        return 0;
    }
    size_t written = 0;
    // The count must fit the int the caller gets.
    if (base64DecodeInto(in, inLength, buffer, &written) > 0 || written > static_cast<size_t>(INT32_MAX)) {
        std::free(buffer);
        return 0;
    }
    *out = buffer;
    return static_cast<int>(written);
}

}  // namespace kumo
