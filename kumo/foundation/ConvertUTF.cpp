/*
 * Converts text between Unicode encodings, one sequence per loop pass. The converters that read
 * UTF-8 take the length from the lead byte, check that enough bytes remain, check legality and
 * only then decode; this order keeps reads inside the input. convertUTF16toUTF8 goes the other way
 * and joins surrogate pairs before encoding. A sequence is written whole or not at all, and a stop
 * leaves the input position at the start of the sequence that failed. convertUTF8ToWide chooses by
 * unit size between a checked copy and the strict conversions. No state is kept between calls.
 */
#include "kumo/foundation/ConvertUTF.h"

#include <cstring>

namespace kumo {
namespace unicode {

namespace {

constexpr char32_t kReplacementChar = 0xFFFD;
constexpr char32_t kMaxBMP = 0xFFFF;
constexpr char32_t kMaxUTF16 = 0x10FFFF;
constexpr char32_t kMaxLegalUTF32 = 0x10FFFF;
constexpr char32_t kHighSurrogateStart = 0xD800;
constexpr char32_t kHighSurrogateEnd = 0xDBFF;
constexpr char32_t kLowSurrogateStart = 0xDC00;
constexpr char32_t kLowSurrogateEnd = 0xDFFF;
constexpr int kHalfShift = 10;
// Surrogate pairs start at U+10000. Subtracting this base leaves at most 20 bits, ten for each
// half of the pair.
constexpr char32_t kHalfBase = 0x10000;
constexpr char32_t kHalfMask = 0x3FF;

// Trailing bytes that follow each lead byte.
int trailingBytesForUTF8(unsigned char lead) {
    // Continuation bytes (0x80 to 0xBF) also get 0 here; isLegalUTF8Sequence then rejects them as
    // one-byte sequences.
    if (lead < 0xC0) {
        return 0;
    }
    if (lead < 0xE0) {
        return 1;
    }
    if (lead < 0xF0) {
        return 2;
    }
    if (lead < 0xF8) {
        return 3;
    }
    // Leads from 0xF8 up give lengths of 5 or 6, which isLegalUTF8Sequence refuses.
    if (lead < 0xFC) {
        return 4;
    }
    return 5;
}

// Removes the lead and continuation marks left in a value accumulated 6 bits per byte.
constexpr char32_t kOffsetsFromUTF8[6] = {0x00000000u, 0x00003080u, 0x000E2080u,
                                          0x03C82080u, 0xFA082080u, 0x82082080u};

// Indexed by the total number of bytes in the sequence, not by the number of trailing bytes.
constexpr unsigned char kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

// Decodes the sequence at *source (already known legal and complete) and advances past it.
char32_t accumulate(const unsigned char*& source, int extraBytes) {
    char32_t ch = 0;
    // The mark bits are summed along with the payload and removed by one subtraction at the end.
    // For C3 A9: 0xC3 << 6 is 0x30C0, adding 0xA9 gives 0x3169, and minus 0x3080 leaves 0xE9.
    for (int i = 0; i < extraBytes; ++i) {
        ch += *source++;
        ch <<= 6;
    }
    ch += *source++;
    return ch - kOffsetsFromUTF8[extraBytes];
}

}  // namespace

// Reads all `length` bytes, so the caller must first know that they are there. The converters pass
// the length derived from the lead byte.
bool isLegalUTF8Sequence(const unsigned char* source, int length) {
    if (length < 1 || length > 4) {
        return false;
    }
    const unsigned char lead = source[0];
    for (int i = 1; i < length; ++i) {
        if (source[i] < 0x80 || source[i] > 0xBF) {
            return false;
        }
    }
    if (length >= 2) {
        const unsigned char second = source[1];
        switch (lead) {
        // Some leads narrow the range of the second byte. After E0 or F0 a lower value would be an
        // overlong form: E0 80 80 would spell U+0000 in three bytes.
        case 0xE0:
            if (second < 0xA0) {
                return false;
            }
            break;
        // ED followed by A0 or more would encode a surrogate, U+D800 to U+DFFF.
        case 0xED:
            if (second > 0x9F) {
                return false;
            }
            break;
        case 0xF0:
            if (second < 0x90) {
                return false;
            }
            break;
        // F4 90 would already be U+110000, past the last code point.
        case 0xF4:
            if (second > 0x8F) {
                return false;
            }
            break;
        default:
            break;
        }
    }
    // 0x80 to 0xBF cannot start a sequence, and C0 or C1 could only spell ASCII in two bytes.
    if (lead >= 0x80 && lead < 0xC2) {
        return false;
    }
    return lead <= 0xF4;
}

ConversionResult convertUTF8toUTF16(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd, ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const unsigned char* source = *sourceStart;
    char16_t* target = *targetStart;
    while (source < sourceEnd) {
        const int extraBytes = trailingBytesForUTF8(*source);
        // The sequence needs extraBytes + 1 bytes. With lead E2 and two bytes left, 2 >= 2 reports
        // a cut-off sequence. This test comes before the legality check, which would otherwise
        // read past the end.
        if (extraBytes >= sourceEnd - source) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8Sequence(source, extraBytes + 1)) {
            result = sourceIllegal;
            break;
        }
        // accumulate moves source forward, so the start is kept for the exits that must leave this
        // sequence unconsumed.
        const unsigned char* sequenceStart = source;
        const char32_t ch = accumulate(source, extraBytes);
        if (target >= targetEnd) {
            source = sequenceStart;
            result = targetExhausted;
            break;
        }
        if (ch <= kMaxBMP) {
            if (ch >= kHighSurrogateStart && ch <= kLowSurrogateEnd) {
                if (flags == strictConversion) {
                    source = sequenceStart;
                    result = sourceIllegal;
                    break;
                }
                *target++ = static_cast<char16_t>(kReplacementChar);
            } else {
                *target++ = static_cast<char16_t>(ch);
            }
        } else if (ch > kMaxUTF16) {
            if (flags == strictConversion) {
                source = sequenceStart;
                result = sourceIllegal;
                break;
            }
            *target++ = static_cast<char16_t>(kReplacementChar);
        } else {
            // A pair needs two free units. With only one left nothing is written, so the output
            // never ends in half a pair.
            if (target + 1 >= targetEnd) {
                source = sequenceStart;
                result = targetExhausted;
                break;
            }
            // For U+1F600 the value is 0xF600: the upper ten bits 0x3D give D83D and the lower ten
            // bits 0x200 give DE00.
            const char32_t value = ch - kHalfBase;
            *target++ = static_cast<char16_t>((value >> kHalfShift) + kHighSurrogateStart);
            *target++ = static_cast<char16_t>((value & kHalfMask) + kLowSurrogateStart);
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUTF16toUTF8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                    unsigned char** targetStart, unsigned char* targetEnd,
                                    ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const char16_t* source = *sourceStart;
    unsigned char* target = *targetStart;
    while (source < sourceEnd) {
        const char16_t* sequenceStart = source;
        char32_t ch = *source++;
        if (ch >= kHighSurrogateStart && ch <= kHighSurrogateEnd) {
            // A high surrogate as the last unit counts as cut off in both modes, so a caller
            // feeding chunks can supply it again with the next unit.
            if (source >= sourceEnd) {
                source = sequenceStart;
                result = sourceExhausted;
                break;
            }
            // The next unit is only looked at here and is consumed only when it completes the
            // pair. D83D DE00 gives 0xF400 + 0x200 + 0x10000, which is U+1F600. In lenient mode an
            // unpaired high surrogate stays in ch and is encoded by itself.
            const char32_t low = *source;
            if (low >= kLowSurrogateStart && low <= kLowSurrogateEnd) {
                ch = ((ch - kHighSurrogateStart) << kHalfShift) + (low - kLowSurrogateStart) + kHalfBase;
                ++source;
            } else if (flags == strictConversion) {
                source = sequenceStart;
                result = sourceIllegal;
                break;
            }
        } else if (flags == strictConversion && ch >= kLowSurrogateStart && ch <= kLowSurrogateEnd) {
            source = sequenceStart;
            result = sourceIllegal;
            break;
        }

        int bytesToWrite = 0;
        if (ch < 0x80) {
            bytesToWrite = 1;
        } else if (ch < 0x800) {
            bytesToWrite = 2;
        } else if (ch < 0x10000) {
            bytesToWrite = 3;
        } else if (ch < 0x110000) {
            bytesToWrite = 4;
        } else {
            bytesToWrite = 3;
            ch = kReplacementChar;
        }
        // The room check covers the whole sequence, and going back to sequenceStart also gives
        // back both halves of a pair.
        if (targetEnd - target < bytesToWrite) {
            source = sequenceStart;
            result = targetExhausted;
            break;
        }
        // The bytes are filled from last to first, because each step takes the lowest six bits.
        // U+20AC yields AC, then 82, and the remaining 2 joined with the mark E0 gives E2.
        target += bytesToWrite;
        unsigned char* out = target;
        for (int i = bytesToWrite; i > 1; --i) {
            *--out = static_cast<unsigned char>((ch | 0x80) & 0xBF);
            ch >>= 6;
        }
        *--out = static_cast<unsigned char>(ch | kFirstByteMark[bytesToWrite]);
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

ConversionResult convertUTF8toUTF32(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd, ConversionFlags flags) {
    ConversionResult result = conversionOK;
    const unsigned char* source = *sourceStart;
    char32_t* target = *targetStart;
    while (source < sourceEnd) {
        const int extraBytes = trailingBytesForUTF8(*source);
        if (extraBytes >= sourceEnd - source) {
            result = sourceExhausted;
            break;
        }
        if (!isLegalUTF8Sequence(source, extraBytes + 1)) {
            result = sourceIllegal;
            break;
        }
        const unsigned char* sequenceStart = source;
        const char32_t ch = accumulate(source, extraBytes);
        // Each sequence becomes exactly one unit, so one free slot is enough whatever its length.
        if (target >= targetEnd) {
            source = sequenceStart;
            result = targetExhausted;
            break;
        }
        if (ch <= kMaxLegalUTF32) {
            if (ch >= kHighSurrogateStart && ch <= kLowSurrogateEnd) {
                if (flags == strictConversion) {
                    source = sequenceStart;
                    result = sourceIllegal;
                    break;
                }
                *target++ = kReplacementChar;
            } else {
                *target++ = ch;
            }
        } else {
            // Legal sequences never decode above U+10FFFF; kept for completeness.
            result = sourceIllegal;
            *target++ = kReplacementChar;
        }
    }
    *sourceStart = source;
    *targetStart = target;
    return result;
}

// The stop position in the source is not passed back; the caller learns only the result and the
// count of units. For the 2-byte and 4-byte forms the count after a failure covers what was
// converted before it.
ConversionResult convertUTF8ToWide(std::size_t unitBytes, const unsigned char* source, std::size_t length,
                                   void* target, std::size_t targetUnits, std::size_t* unitsWritten) {
    *unitsWritten = 0;
    const unsigned char* sourceEnd = source + length;
    switch (unitBytes) {
    case 1: {
        const unsigned char* position = source;
        // The whole input is checked before anything is copied, so a failure leaves the target
        // untouched and the count at 0. Illegal input is therefore reported ahead of a target that
        // is too small.
        while (position < sourceEnd) {
            const int extraBytes = trailingBytesForUTF8(*position);
            if (extraBytes >= sourceEnd - position) {
                return sourceExhausted;
            }
            if (!isLegalUTF8Sequence(position, extraBytes + 1)) {
                return sourceIllegal;
            }
            position += extraBytes + 1;
        }
        if (length > targetUnits) {
            return targetExhausted;
        }
        // memcpy must not be given null pointers even for zero bytes, and empty input may come
        // with them.
        if (length > 0) {
            std::memcpy(target, source, length);
        }
        *unitsWritten = length;
        return conversionOK;
    }
    case 2: {
        auto* begin = static_cast<char16_t*>(target);
        char16_t* out = begin;
        const ConversionResult result =
            convertUTF8toUTF16(&source, sourceEnd, &out, begin + targetUnits, strictConversion);
        *unitsWritten = static_cast<std::size_t>(out - begin);
        return result;
    }
    case 4: {
        auto* begin = static_cast<char32_t*>(target);
        char32_t* out = begin;
        const ConversionResult result =
            convertUTF8toUTF32(&source, sourceEnd, &out, begin + targetUnits, strictConversion);
        *unitsWritten = static_cast<std::size_t>(out - begin);
        return result;
    }
    default:
        return sourceIllegal;
    }
}

}  // namespace unicode
}  // namespace kumo
