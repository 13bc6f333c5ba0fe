#pragma once
// FastExtended: SoftExtended's format unpacked into significand, exponent and
// sign, for the software path's common case. A Runge-Kutta step is computed
// in it first, and again with SoftExtended only where some value `failed()`.
// Where none failed, every value has SoftExtended's bits.
//
// The common case: normal operands whose sums and products stay normal. A
// step makes sure of it at its edges: every double it widens and every value
// it rounds to double must be a normal double. In between it forms sums of
// products of at most three such doubles, whose exponents stay within 3,200
// of the bias, thousands of binary orders inside the format's range; so the
// operations here check only for what can happen in there: an exact
// cancellation, and operands too far apart for two words.
//
// A value that failed has an exponent near FAST_FAILED. It stays far above
// every exponent of the common case: a product takes off at most 3,200 when
// the other factor is of the common case, a sum keeps the larger exponent
// less at most 63 or fails afresh, and a step does at most three products
// and four sums between two roundings to double; the next rounding, far out
// of double's range, fails afresh.

#include <cstdint>

#include "always_inline.h"
#include "bits.h"
#include "soft_extended.h"
#include "wide.h"

constexpr int FAST_FAILED = 1 << 24;

struct FastExtended {
    std::uint64_t significand; // bit 63 set
    int exponent;              // biased by EXTENDED_BIAS
    unsigned negative;         // 0 or 1

    // The exact value of v; failed unless v is a normal double.
    explicit FastExtended(double v)
    {
        const std::uint64_t bits = bits_of(v);
        const unsigned biased = double_exponent_field(bits);
        significand = bits << 11 | soft_extended_detail::TOP;
        exponent = static_cast<int>(biased) + (EXTENDED_BIAS - static_cast<int>(DOUBLE_BIAS));
        negative = static_cast<unsigned>(bits >> 63);
        if (TWINFLUX_UNLIKELY(biased - 1 >= 0x7FE)) {  // zero wraps around to the top
            exponent = FAST_FAILED;
        }
    }

    // The value of a; failed unless a is normal.
    constexpr explicit FastExtended(SoftExtended a)
        : significand(a.significand),
          exponent(exponent_field(a) - 1 < EXTENDED_MAX_EXPONENT - 1 ? static_cast<int>(exponent_field(a))
                                                                      : FAST_FAILED),
          negative(sign_field(a) >> 15)
    {
    }

    constexpr FastExtended(std::uint64_t s, int e, unsigned n) : significand(s), exponent(e), negative(n) {}

    bool failed() const { return exponent >= FAST_FAILED / 2; }
};

inline FastExtended operator-(FastExtended a)
{
    return {a.significand, a.exponent, a.negative ^ 1};
}

namespace fast_extended_detail {

// s + rest / 2^64 rounded to nearest, ties to even; a round-up out of the
// top bit carries into the exponent.
TWINFLUX_ALWAYS_INLINE FastExtended round(std::uint64_t s, std::uint64_t rest, int exponent, unsigned negative)
{
    s += soft_extended_detail::round_up(s, rest);
    if (TWINFLUX_UNLIKELY(s == 0)) {  // wrapped around: 2^64
        return {soft_extended_detail::TOP, exponent + 1, negative};
    }
    return {s, exponent, negative};
}

} // namespace fast_extended_detail

TWINFLUX_ALWAYS_INLINE FastExtended operator*(FastExtended a, FastExtended b)
{
    int e = a.exponent + b.exponent - EXTENDED_BIAS;
    const U128 p = soft_extended_detail::normalized_product(a.significand, b.significand, e);
    return fast_extended_detail::round(p.hi, p.lo, e, a.negative ^ b.negative);
}

TWINFLUX_ALWAYS_INLINE FastExtended operator+(FastExtended a, FastExtended b)
{
    // a's exponent >= b's; between equal exponents the subtraction finds the
    // larger.
    if (a.exponent < b.exponent) {
        const FastExtended t = a;
        a = b;
        b = t;
    }
    const auto gap = static_cast<unsigned>(a.exponent - b.exponent);
    if (TWINFLUX_UNLIKELY(gap >= 64)) {
        return {a.significand, FAST_FAILED, a.negative};  // b reaches below the second word
    }
    // b aligned to a, exactly, in two words (the low one by two shifts, so
    // that a gap of 0 needs no test).
    const std::uint64_t b_hi = b.significand >> gap;
    const std::uint64_t b_lo = (b.significand << 1) << (63 - gap);
    int e = a.exponent;
    unsigned negative = a.negative;
    std::uint64_t s;
    std::uint64_t rest;
    if (a.negative == b.negative) {
        rest = b_lo;
        if (add_carry(a.significand, b_hi, s)) {  // into a 65th bit
            // The rest's bit 0 is clear (the gap is below 64): nothing is lost.
            rest = (s << 63) | (rest >> 1);
            s = (s >> 1) | soft_extended_detail::TOP;
            ++e;
        }
    } else {
        const bool below = sub_borrow(0, b_lo, rest);  // b_lo != 0
        if (TWINFLUX_UNLIKELY(sub_borrow(a.significand, b_hi + below, s))) {
            // Only with a gap of 0, so nothing below: b was the larger.
            s = 0 - s;
            negative = b.negative;
        }
        if ((s >> 63) == 0) {
            if (TWINFLUX_UNLIKELY(s == 0)) {
                return {a.significand, FAST_FAILED, a.negative};  // cancelled to zero or below the first word
            }
            const int shift = leading_zeros(s);
            s = s << shift | rest >> (64 - shift);
            rest <<= shift;
            e -= shift;
        }
    }
    return fast_extended_detail::round(s, rest, e, negative);
}

TWINFLUX_ALWAYS_INLINE FastExtended operator-(FastExtended a, FastExtended b)
{
    return a + -b;
}

// a * 0.5 and a * 2: exact exponent steps in the common case.
inline FastExtended half(FastExtended a)
{
    return {a.significand, a.exponent - 1, a.negative};
}

inline FastExtended twice(FastExtended a)
{
    return {a.significand, a.exponent + 1, a.negative};
}

inline FastExtended widen(FastExtended a)
{
    return a;
}

// The double nearest a, ties to even, kept as a FastExtended; failed unless
// that is a normal double.
TWINFLUX_ALWAYS_INLINE FastExtended rounded(FastExtended a)
{
    const int biased = a.exponent - (EXTENDED_BIAS - static_cast<int>(DOUBLE_BIAS));  // double's exponent field
    // Normal, and too small to round up into overflow.
    const bool failed = static_cast<unsigned>(biased - 1) >= 0x7FD;
    // Adding 0x3FF plus the last bit kept to the 11 bits that go carries
    // into the bits kept exactly when it rounds up.
    std::uint64_t s;
    if (TWINFLUX_UNLIKELY(add_carry(a.significand, 0x3FF + (a.significand >> 11 & 1), s))) {  // to 2^64
        return {soft_extended_detail::TOP, failed ? FAST_FAILED : a.exponent + 1, a.negative};
    }
    return {s & ~std::uint64_t{0x7FF}, failed ? FAST_FAILED : a.exponent, a.negative};
}

// The double that a, a value from rounded() that did not fail, holds.
inline double to_double(FastExtended a)
{
    const auto biased = static_cast<std::uint64_t>(a.exponent - (EXTENDED_BIAS - static_cast<int>(DOUBLE_BIAS)));
    return double_from_bits(std::uint64_t{a.negative} << 63 | biased << DOUBLE_FRACTION_BITS
                            | (a.significand >> 11 & DOUBLE_FRACTION_MASK));
}
