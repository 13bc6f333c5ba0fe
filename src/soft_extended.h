#pragma once
// SoftExtended: the x87 80-bit extended format computed with integers, for
// machines whose long double is something else. A 64-bit significand with an
// explicit integer bit, a 15-bit exponent biased by 16383, a sign; round to
// nearest, ties to even, with gradual underflow, exactly as the x87 unit does.
// Overflow raises SIGFPE, as the x87 unit does with overflow unmasked; the
// type carries finite values only, so an infinity or a nan raises it too.

#include <cstdint>

#include "always_inline.h"
#include "bits.h"
#include "extended_core.h"
#include "wide.h"

struct SoftExtended {
    // A nonzero exponent always comes with bit 63 set: every operation
    // returns values normalized so.
    std::uint64_t significand;   // bit 63 is the integer bit
    std::uint16_t sign_exponent; // bit 15 the sign, bits 0-14 the exponent, biased by EXTENDED_BIAS

    // significand * 2^exponent, exactly; the significand may have any width.
    static constexpr SoftExtended scaled(std::uint64_t significand, int exponent)
    {
        if (significand == 0) {
            return {0, 0};
        }
        int e = exponent + 63 + EXTENDED_BIAS;
        while ((significand >> 63) == 0) {
            significand <<= 1;
            --e;
        }
        return {significand, static_cast<std::uint16_t>(e)};
    }

    // The exact value of v.
    explicit SoftExtended(double v);
    constexpr SoftExtended(std::uint64_t s, std::uint16_t se) : significand(s), sign_exponent(se) {}
};

inline SoftExtended operator-(SoftExtended a)
{
    return {a.significand, static_cast<std::uint16_t>(a.sign_exponent ^ EXTENDED_SIGN)};
}

// Exact for every operand; the inline versions below handle the common case
// (normal operands and result) and leave the rest to these.
SoftExtended soft_widen(double v);
double soft_narrow(SoftExtended a);
bool soft_less(SoftExtended a, SoftExtended b);
SoftExtended soft_add(SoftExtended a, SoftExtended b);
SoftExtended soft_mul(SoftExtended a, SoftExtended b);

// The biased exponent, and the sign bit in place (0 or EXTENDED_SIGN).
constexpr unsigned exponent_field(SoftExtended a)
{
    return a.sign_exponent & static_cast<unsigned>(EXTENDED_MAX_EXPONENT);
}

constexpr unsigned sign_field(SoftExtended a)
{
    return a.sign_exponent & EXTENDED_SIGN;
}

TWINFLUX_ALWAYS_INLINE SoftExtended::SoftExtended(double v) : significand(0), sign_exponent(0)
{
    const std::uint64_t bits = bits_of(v);
    const unsigned biased = double_exponent_field(bits);
    if (normal_double_exponent(biased)) {
        significand = extended_core::widened_significand(bits);
        sign_exponent = extended_core::pack(static_cast<unsigned>(bits >> 48) & EXTENDED_SIGN,
                                            biased + EXTENDED_MINUS_DOUBLE_BIAS);
    } else {
        *this = soft_widen(v);
    }
}

// The double nearest a, ties to even; SIGFPE when out of double's range.
TWINFLUX_ALWAYS_INLINE double narrow(SoftExtended a)
{
    int exponent = static_cast<int>(exponent_field(a));
    if (rounds_to_a_normal_double(exponent - EXTENDED_MINUS_DOUBLE_BIAS)) {  // double's exponent field
        const std::uint64_t s = extended_core::round_to_53(a.significand, exponent);
        return extended_core::double_of(sign_field(a) >> 15, s, exponent);
    }
    return soft_narrow(a);
}

TWINFLUX_ALWAYS_INLINE SoftExtended operator*(SoftExtended a, SoftExtended b)
{
    const unsigned ea = exponent_field(a);
    const unsigned eb = exponent_field(b);
    // Within 8000 binary orders of one, both operands are normal and so is
    // the product, whatever its normalization and rounding add.
    constexpr unsigned LOWEST = EXTENDED_BIAS - 8000;
    if (ea - LOWEST < 16001 && eb - LOWEST < 16001) {
        unsigned e = ea + eb - EXTENDED_BIAS;
        const U128 p = extended_core::normalized_product(a.significand, b.significand, e);
        const std::uint64_t s = extended_core::round_carry(p.hi, p.lo, e);
        return {s, extended_core::pack(sign_field(a) ^ sign_field(b), e)};
    }
    return soft_mul(a, b);
}

TWINFLUX_ALWAYS_INLINE SoftExtended operator+(SoftExtended a, SoftExtended b)
{
    // |a| >= |b|.
    if (exponent_field(a) < exponent_field(b)
        || (exponent_field(a) == exponent_field(b) && a.significand < b.significand)) {
        const SoftExtended t = a;
        a = b;
        b = t;
    }
    const unsigned ea = exponent_field(a);
    const unsigned gap = ea - exponent_field(b);
    // With 64 <= ea <= 0x7FFC and the gap below 64, both operands are normal
    // and the result stays normal, whatever the carries and the cancellation.
    if (ea - 64 < 0x7FFC - 64 + 1 && gap < 64) {
        const U128 other = extended_core::aligned(b.significand, gap);
        unsigned e = ea;
        std::uint64_t s;
        std::uint64_t rest;
        if (sign_field(a) == sign_field(b)) {
            s = extended_core::add_magnitudes(a.significand, other, rest, e);
        } else {
            extended_core::subtract_magnitudes(a.significand, other, s, rest);  // |a| >= |b|: no borrow
            if ((s >> 63) == 0) {
                if (s == 0) {
                    return soft_add(a, b);  // cancelled down to the second word, or to zero
                }
                s = extended_core::normalized_difference(s, rest, e);
            }
        }
        s = extended_core::round_carry(s, rest, e);
        return {s, extended_core::pack(sign_field(a), e)};
    }
    return soft_add(a, b);
}

TWINFLUX_ALWAYS_INLINE SoftExtended operator-(SoftExtended a, SoftExtended b)
{
    return a + -b;
}

// a < b. Between normal values of one sign, the sign-and-exponent word and
// then the significand order the magnitudes; the rest is soft_less's.
TWINFLUX_ALWAYS_INLINE bool operator<(SoftExtended a, SoftExtended b)
{
    using extended_core::normal_exponent;
    if (normal_exponent(exponent_field(a)) && normal_exponent(exponent_field(b)) && sign_field(a) == sign_field(b)) {
        const bool negative = sign_field(a) != 0;
        const SoftExtended smaller = negative ? b : a;  // in magnitude, if a < b
        const SoftExtended larger = negative ? a : b;
        return smaller.sign_exponent < larger.sign_exponent
               || (smaller.sign_exponent == larger.sign_exponent && smaller.significand < larger.significand);
    }
    return soft_less(a, b);
}

inline bool operator>(SoftExtended a, SoftExtended b)
{
    return b < a;
}

// a * 0.5 and a * 2, exactly: an exponent one lower or higher where the
// result stays normal, else the multiplication itself (which traps on
// overflow).
TWINFLUX_ALWAYS_INLINE SoftExtended soft_half(SoftExtended a)
{
    if (exponent_field(a) - 2 < 0x7FFD) {  // exponent 2 to 0x7FFE
        return {a.significand, static_cast<std::uint16_t>(a.sign_exponent - 1)};
    }
    return a * SoftExtended(0.5);
}

TWINFLUX_ALWAYS_INLINE SoftExtended soft_twice(SoftExtended a)
{
    if (exponent_field(a) - 1 < 0x7FFD) {  // exponent 1 to 0x7FFD
        return {a.significand, static_cast<std::uint16_t>(a.sign_exponent + 1)};
    }
    return SoftExtended(2.0) * a;
}

// The double nearest a, ties to even, kept as a SoftExtended: the same as
// SoftExtended(narrow(a)), without the double in between.
TWINFLUX_ALWAYS_INLINE SoftExtended round_to_double(SoftExtended a)
{
    unsigned exponent = exponent_field(a);
    if (rounds_to_a_normal_double(static_cast<int>(exponent) - EXTENDED_MINUS_DOUBLE_BIAS)) {  // double's exponent field
        const std::uint64_t s = extended_core::round_to_53(a.significand, exponent);
        return {s, extended_core::pack(sign_field(a), exponent)};
    }
    return SoftExtended(soft_narrow(a));
}
