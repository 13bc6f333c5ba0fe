#pragma once
// The arithmetic core that SoftExtended and FastExtended share, on the words
// of the x87 80-bit format: a 64-bit significand whose bit 63 is the integer
// bit, and a 15-bit exponent biased by 16383 beside the sign bit. Rounding is
// to nearest, ties to even. The product's normalization, which the data
// decide as by a coin toss, takes no branch: the processor would guess it
// wrong half the time. The rare ways (a round-up out of the top bit) are
// branches that it guesses right.

#include <cstdint>

#include "always_inline.h"
#include "bits.h"
#include "wide.h"

constexpr int EXTENDED_BIAS = 16383;
// The exponent field's all-ones value, left to infinities and nans.
constexpr int EXTENDED_MAX_EXPONENT = 0x7FFF;
// The sign bit of the sign-and-exponent word.
constexpr unsigned EXTENDED_SIGN = 0x8000;
// A normal double's biased exponent plus this is the format's.
constexpr int EXTENDED_MINUS_DOUBLE_BIAS = EXTENDED_BIAS - DOUBLE_BIAS;

namespace extended_core {

// The significand's integer bit.
constexpr std::uint64_t TOP = std::uint64_t{1} << 63;

// Whether a biased exponent is that of a normal value (not zero, denormal,
// infinite or nan): 1 to 0x7FFE, zero wrapping around to the top.
constexpr bool normal_exponent(unsigned exponent)
{
    return exponent - 1 < EXTENDED_MAX_EXPONENT - 1;
}

// The sign-and-exponent word: sign 0 or EXTENDED_SIGN, the biased exponent below it.
constexpr std::uint16_t pack(unsigned sign, unsigned exponent)
{
    return static_cast<std::uint16_t>(sign | exponent);
}

// A normal double's significand in the format, its integer bit made explicit.
constexpr std::uint64_t widened_significand(std::uint64_t bits)
{
    return bits << 11 | TOP;
}

// 1 where s + rest / 2^64 rounds up to nearest, ties to even: adding
// 2^63 - 1 + (s & 1) to the rest carries in exactly those cases.
TWINFLUX_ALWAYS_INLINE std::uint64_t round_up(std::uint64_t s, std::uint64_t rest)
{
    std::uint64_t ignored;
    return add_carry(rest, (TOP - 1) + (s & 1), ignored) ? 1 : 0;
}

// s + rest / 2^64 rounded to nearest, ties to even; a round-up out of the
// top bit gives TOP and one more in exponent. The tail of every operation.
template <typename Exponent>
TWINFLUX_ALWAYS_INLINE std::uint64_t round_carry(std::uint64_t s, std::uint64_t rest, Exponent& exponent)
{
    std::uint64_t sum;
    if (TWINFLUX_UNLIKELY(add_carry(s, round_up(s, rest), sum))) {  // s was all ones: 2^64
        ++exponent;
        return TOP;
    }
    return sum;
}

// The product of two significands with bit 63 set, in [2^126, 2^128), with
// its top bit moved to bit 127; the exponent one up where it stood there
// already (about half the time).
template <typename Exponent>
TWINFLUX_ALWAYS_INLINE U128 normalized_product(std::uint64_t a, std::uint64_t b, Exponent& exponent)
{
    const U128 p = mul_64x64(a, b);
    const auto top = static_cast<unsigned>(p.hi >> 63);
    const unsigned shift = top ^ 1;
    exponent += static_cast<Exponent>(top);
    return {p.hi << shift | (p.lo >> 63 & shift), p.lo << shift};
}

// A significand shifted right by gap < 64 into two words, exactly: the low
// one by two shifts, so that a gap of 0 needs no test. The low word's bit 0
// is always clear.
TWINFLUX_ALWAYS_INLINE U128 aligned(std::uint64_t significand, unsigned gap)
{
    return {significand >> gap, (significand << 1) << (63 - gap)};
}

// a + b, for a with bit 63 set and b from aligned(): the sum's high word with
// bit 63 set, its low word in rest. A carry into a 65th bit moves the sum one
// place down and the exponent one up; rest's clear bit 0 loses nothing.
template <typename Exponent>
TWINFLUX_ALWAYS_INLINE std::uint64_t add_magnitudes(std::uint64_t a, U128 b, std::uint64_t& rest,
                                                    Exponent& exponent)
{
    std::uint64_t s;
    rest = b.lo;
    if (add_carry(a, b.hi, s)) {
        rest = (s << 63) | (rest >> 1);
        s = (s >> 1) | TOP;
        ++exponent;
    }
    return s;
}

// a - b, for a with bit 63 set and b from aligned(): the difference's high
// word in s (bit 63 clear after a cancellation), its low word in rest.
// True where b was the larger, which only a gap of 0 allows (nothing below).
TWINFLUX_ALWAYS_INLINE bool subtract_magnitudes(std::uint64_t a, U128 b, std::uint64_t& s, std::uint64_t& rest)
{
    const bool below = sub_borrow(0, b.lo, rest);  // b.lo != 0
    return sub_borrow(a, b.hi + below, s);
}

// s + rest / 2^64, for s != 0 with bit 63 clear after a cancellation,
// shifted up until bit 63 is set, the exponent down as far.
template <typename Exponent>
TWINFLUX_ALWAYS_INLINE std::uint64_t normalized_difference(std::uint64_t s, std::uint64_t& rest, Exponent& exponent)
{
    const int shift = leading_zeros(s);
    s = s << shift | rest >> (64 - shift);
    rest <<= shift;
    exponent -= static_cast<Exponent>(shift);
    return s;
}

// s rounded to double's 53 bits, to nearest, ties to even, its low 11 bits
// cleared; a round-up out of the top bit gives TOP and one more in exponent.
// Adding 0x3FF plus the last bit kept to the 11 bits that go carries into
// the bits kept exactly when it rounds up.
template <typename Exponent>
TWINFLUX_ALWAYS_INLINE std::uint64_t round_to_53(std::uint64_t s, Exponent& exponent)
{
    std::uint64_t sum;
    if (TWINFLUX_UNLIKELY(add_carry(s, 0x3FF + (s >> 11 & 1), sum))) {  // s's top 53 bits were all ones
        ++exponent;
        return TOP;
    }
    return sum & ~std::uint64_t{0x7FF};
}

// The double sign * s * 2^(exponent - EXTENDED_BIAS - 63), for s from
// round_to_53 and a biased exponent within double's normal range.
TWINFLUX_ALWAYS_INLINE double double_of(unsigned negative, std::uint64_t s, int exponent)
{
    const auto biased = static_cast<std::uint64_t>(exponent - EXTENDED_MINUS_DOUBLE_BIAS);
    return double_from_bits(std::uint64_t{negative} << 63 | biased << DOUBLE_FRACTION_BITS
                            | (s >> 11 & DOUBLE_FRACTION_MASK));
}

} // namespace extended_core
