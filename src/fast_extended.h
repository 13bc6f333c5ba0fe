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
#include "extended_core.h"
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
        significand = extended_core::widened_significand(bits);
        exponent = static_cast<int>(biased) + EXTENDED_MINUS_DOUBLE_BIAS;
        negative = static_cast<unsigned>(bits >> 63);
        if (TWINFLUX_UNLIKELY(!normal_double_exponent(biased))) {
            exponent = FAST_FAILED;
        }
    }

    // The value of a; failed unless a is normal.
    constexpr explicit FastExtended(SoftExtended a)
        : significand(a.significand),
          exponent(extended_core::normal_exponent(exponent_field(a)) ? static_cast<int>(exponent_field(a))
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

TWINFLUX_ALWAYS_INLINE FastExtended operator*(FastExtended a, FastExtended b)
{
    int e = a.exponent + b.exponent - EXTENDED_BIAS;
    const U128 p = extended_core::normalized_product(a.significand, b.significand, e);
    const std::uint64_t s = extended_core::round_carry(p.hi, p.lo, e);
    return {s, e, a.negative ^ b.negative};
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
    const U128 other = extended_core::aligned(b.significand, gap);
    int e = a.exponent;
    unsigned negative = a.negative;
    std::uint64_t s;
    std::uint64_t rest;
    if (a.negative == b.negative) {
        s = extended_core::add_magnitudes(a.significand, other, rest, e);
    } else {
        if (TWINFLUX_UNLIKELY(extended_core::subtract_magnitudes(a.significand, other, s, rest))) {
            s = 0 - s;  // b was the larger; with a gap of 0 nothing is below
            negative = b.negative;
        }
        if ((s >> 63) == 0) {
            if (TWINFLUX_UNLIKELY(s == 0)) {
                return {a.significand, FAST_FAILED, a.negative};  // cancelled to zero or below the first word
            }
            s = extended_core::normalized_difference(s, rest, e);
        }
    }
    s = extended_core::round_carry(s, rest, e);
    return {s, e, negative};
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
TWINFLUX_ALWAYS_INLINE FastExtended round_to_double(FastExtended a)
{
    const int biased = a.exponent - EXTENDED_MINUS_DOUBLE_BIAS;  // double's exponent field
    // Failed unless normal and too small to round up into overflow.
    const bool failed = !rounds_to_a_normal_double(biased);
    int e = a.exponent;
    const std::uint64_t s = extended_core::round_to_53(a.significand, e);
    return {s, failed ? FAST_FAILED : e, a.negative};
}

// The double that a, a value from round_to_double() that did not fail, holds.
TWINFLUX_ALWAYS_INLINE double narrow(FastExtended a)
{
    return extended_core::double_of(a.negative, a.significand, a.exponent);
}
