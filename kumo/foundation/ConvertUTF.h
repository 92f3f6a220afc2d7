#pragma once
// Strict and lenient converters between UTF-8, UTF-16 and UTF-32 code units. They work on
// caller-owned ranges, stop at the first problem and report where they stopped through the
// in/out position arguments, so a caller can tell how much was converted.

#include <cstddef>
#include <cstdint>

namespace kumo {
namespace unicode {

enum ConversionResult {
    conversionOK = 0,
    /// A sequence is cut off by the end of the input.
    sourceExhausted = 1,
    /// The output area is full.
    targetExhausted = 2,
    sourceIllegal = 3,
};

enum ConversionFlags {
    strictConversion = 0,
    /// Replaces what strict conversion rejects (where there is a replacement).
    lenientConversion = 1,
};

ConversionResult convertUTF8toUTF16(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char16_t** targetStart, char16_t* targetEnd, ConversionFlags flags);

ConversionResult convertUTF16toUTF8(const char16_t** sourceStart, const char16_t* sourceEnd,
                                    unsigned char** targetStart, unsigned char* targetEnd,
                                    ConversionFlags flags);

ConversionResult convertUTF8toUTF32(const unsigned char** sourceStart, const unsigned char* sourceEnd,
                                    char32_t** targetStart, char32_t* targetEnd, ConversionFlags flags);

/// True when the `length` bytes at `source` form one legal UTF-8 sequence.
bool isLegalUTF8Sequence(const unsigned char* source, int length);

/// Strict conversion of `length` UTF-8 bytes into `targetUnits` units of `unitBytes` bytes each
/// (1, 2 or 4). The 1-byte form checks that the whole input is legal and copies it unchanged.
/// `*unitsWritten` gets the number of units written. Any other unit size is sourceIllegal.
ConversionResult convertUTF8ToWide(std::size_t unitBytes, const unsigned char* source, std::size_t length,
                                   void* target, std::size_t targetUnits, std::size_t* unitsWritten);

}  // namespace unicode
}  // namespace kumo
