#pragma once
// Table fields: a double in the fixed form of printf("%f"), six decimals,
// computed exactly with integer arithmetic. The common case, 2^-11 <= |v| <
// 100, is inline for the table writer; the rest is format_general's.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "always_inline.h"
#include "bits.h"
#include "wide.h"

// Longest "%f" text of a finite double: "-" + 309 digits + "." + 6 decimals.
constexpr std::size_t FIELD_MAX = 317;

namespace field_detail {

inline constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// ".000" to ".999", and "000" to "999" with a spare byte: each copies as one word.
struct DigitTriples {
    char dotted[1000][4];
    char plain[1000][4];
    constexpr DigitTriples() : dotted{}, plain{}
    {
        for (int i = 0; i < 1000; ++i) {
            const char digits[3] = {static_cast<char>('0' + i / 100), static_cast<char>('0' + i / 10 % 10),
                                    static_cast<char>('0' + i % 10)};
            dotted[i][0] = '.';
            for (int k = 0; k < 3; ++k) {
                dotted[i][k + 1] = digits[k];
                plain[i][k] = digits[k];
            }
        }
    }
};
inline constexpr DigitTriples TRIPLES;

// "0" to "99" in the low bytes of a word whose top byte is their length.
struct SmallIntegers {
    std::uint32_t text[100];
    constexpr SmallIntegers() : text{}
    {
        for (std::uint32_t i = 0; i < 100; ++i) {
            const std::uint32_t tens = '0' + i / 10;
            const std::uint32_t ones = '0' + i % 10;
            text[i] = i < 10 ? (ones | 1u << 24) : (tens | ones << 8 | 2u << 24);
        }
    }
};
inline constexpr SmallIntegers SMALL_INTEGERS;

// ".", then exactly six digits of micros < 10^6. Writes one byte more, which
// the caller's next byte covers.
TWINFLUX_ALWAYS_INLINE char* write_micros(char* out, std::uint64_t micros)
{
    const std::uint32_t n = static_cast<std::uint32_t>(micros);
    const std::uint32_t high = n / 1000;
    std::memcpy(out, TRIPLES.dotted[high], 4);
    std::memcpy(out + 4, TRIPLES.plain[n - high * 1000], 4);
    return out + 7;
}

// Every value that format_field leaves to it: zero, subnormals, |v| < 2^-11,
// and integer parts of three digits or more. Cold, so that the inline fast
// path stays a leaf without register saves.
TWINFLUX_COLD char* format_general(char* out, double v);

} // namespace field_detail

// Writes v as printf("%f") would in the C locale; returns the end of the text.
// out must have room for FIELD_MAX + 1 bytes: one byte past the end may be written.
TWINFLUX_ALWAYS_INLINE char* format_field(char* out, double v)
{
    using namespace field_detail;
    const std::uint64_t bits = bits_of(v);

    // The common case, 2^-11 <= |v| < 100; first |v| < 2^52, where v = m * 2^-s
    // with 1 <= s <= 63, then an integer part below 100.
    const unsigned s = DOUBLE_BIAS + DOUBLE_FRACTION_BITS - double_exponent_field(bits);
    // One unsigned comparison for 1 <= s <= 63: s = 0 wraps around to the top.
    if (s - 1 > 62) {
        return format_general(out, v);
    }
    const std::uint64_t m = (bits & DOUBLE_FRACTION_MASK) | std::uint64_t{1} << DOUBLE_FRACTION_BITS;
    std::uint64_t integer = m >> s;
    // The fraction as a 64-bit fixed-point value, times 10^6, has the micros
    // in its high word and what is left over in its low word.
    // Adding 2^63 - 1 rounds a rest over a half up into the micros; an exact
    // half (rest now all ones) rounds up only from odd micros, to even (10^6
    // is even, so v * 10^6 has the micros' parity). That carry into the
    // micros comes about half the time: add_128 takes it without a branch.
    const U128 scaled = add_128(mul_64x64(m << (64 - s), 1000000), U128{0, (std::uint64_t{1} << 63) - 1});
    std::uint64_t micros = scaled.hi;
    micros += (scaled.lo == ~std::uint64_t{0} ? 1u : 0u) & micros;
    if (micros == 1000000) {
        micros = 0;
        ++integer;
    }
    if (integer >= 100) {
        return format_general(out, v);
    }

    *out = '-';
    out += bits >> 63;
    const std::uint32_t text = SMALL_INTEGERS.text[integer];
    const unsigned char digits[2] = {static_cast<unsigned char>(text), static_cast<unsigned char>(text >> 8)};
    std::memcpy(out, digits, 2);
    return write_micros(out + (text >> 24), micros);
}
