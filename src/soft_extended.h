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
#include "wide.h"

// The format's exponent bias; the exponent field's all-ones value is left to
// infinities and nans.
constexpr int EXTENDED_BIAS = 16383;
constexpr unsigned EXTENDED_MAX_EXPONENT = 0x7FFF;

struct SoftExtended {
    // A nonzero exponent always comes with bit 63 set: every operation
    // returns values normalized so.
    std::uint64_t significand;   // bit 63 is the integer bit
    std::uint16_t sign_exponent; // bit 15 the sign, bits 0-14 the exponent, biased by 16383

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

    // Rounded to nearest, ties to even; SIGFPE when out of double's range.
    explicit operator double() const;
};

inline SoftExtended operator-(SoftExtended a)
{
    return {a.significand, static_cast<std::uint16_t>(a.sign_exponent ^ 0x8000u)};
}

// Exact for every operand; the inline versions below handle the common case
// (normal operands and result) and leave the rest to these.
SoftExtended soft_widen(double v);
double soft_narrow(SoftExtended a);
bool soft_less(SoftExtended a, SoftExtended b);
SoftExtended soft_add(SoftExtended a, SoftExtended b);
SoftExtended soft_mul(SoftExtended a, SoftExtended b);

// The biased exponent, and the sign bit in place (0 or 0x8000).
constexpr unsigned exponent_field(SoftExtended a)
{
    return a.sign_exponent & EXTENDED_MAX_EXPONENT;
}

constexpr unsigned sign_field(SoftExtended a)
{
    return a.sign_exponent & 0x8000u;
}

namespace soft_extended_detail {

constexpr std::uint64_t TOP = std::uint64_t{1} << 63;
constexpr unsigned BIAS = EXTENDED_BIAS;

// Whether a biased exponent is that of a normal value (not zero, denormal,
// infinite or nan).
inline bool normal(unsigned exponent)
{
    return exponent - 1 < 0x7FFE;
}

// Rounds s + rest / 2^64 to nearest, ties to even: adding 2^63 - 1 + (s & 1)
// to the rest carries in exactly the cases that round up.
inline std::uint64_t round_up(std::uint64_t s, std::uint64_t rest)
{
    std::uint64_t ignored;
    return add_carry(rest, (TOP - 1) + (s & 1), ignored) ? 1 : 0;
}

// s + rest / 2^64 rounded as round_up says; a round-up out of the top bit
// carries into the exponent. The tail of every operation.
inline std::uint64_t round_carry(std::uint64_t s, std::uint64_t rest, unsigned& exponent)
{
    const std::uint64_t up = round_up(s, rest);
    s += up;
    if (s < up) {  // wrapped around to zero
        ++exponent;
        return TOP;
    }
    return s;
}

// The product of two significands with bit 63 set, in [2^126, 2^128),
// with its top bit moved to bit 127; the exponent one up where it stood
// there already.
template <typename Exponent>
TWINFLUX_ALWAYS_INLINE U128 normalized_product(std::uint64_t a, std::uint64_t b, Exponent& exponent)
{
    const U128 p = mul_64x64(a, b);
    if ((p.hi >> 63) != 0) {
        ++exponent;
        return p;
    }
    return {p.hi << 1 | p.lo >> 63, p.lo << 1};
}

inline SoftExtended pack(std::uint64_t s, unsigned sign, unsigned exponent)
{
    return {s, static_cast<std::uint16_t>(sign | exponent)};
}

} // namespace soft_extended_detail

TWINFLUX_ALWAYS_INLINE SoftExtended::SoftExtended(double v) : significand(0), sign_exponent(0)
{
    using namespace soft_extended_detail;
    const std::uint64_t bits = bits_of(v);
    const unsigned biased = double_exponent_field(bits);
    if (biased - 1 < 0x7FE) {  // normal: 1 to 0x7FE, zero wrapping around to the top
        significand = bits << 11 | TOP;
        sign_exponent = static_cast<std::uint16_t>((bits >> 48 & 0x8000) | (biased + BIAS - DOUBLE_BIAS));
    } else {
        *this = soft_widen(v);
    }
}

TWINFLUX_ALWAYS_INLINE SoftExtended::operator double() const
{
    using namespace soft_extended_detail;
    const unsigned biased = exponent_field(*this) - (BIAS - DOUBLE_BIAS);  // double's exponent field
    if (biased - 1 < 0x7FD) {  // normal, and too small to round up into overflow
        const std::uint64_t rest = significand & 0x7FF;
        std::uint64_t m = significand >> 11;  // 53 bits
        m += (rest + 0x3FF + (m & 1)) >> 11;  // nearest, ties to even
        // Adding the exponent field lets a round-up carry into the next binade.
        const std::uint64_t bits =
            (std::uint64_t{sign_field(*this)} << 48 | std::uint64_t{biased - 1} << DOUBLE_FRACTION_BITS) + m;
        return double_from_bits(bits);
    }
    return soft_narrow(*this);
}

TWINFLUX_ALWAYS_INLINE SoftExtended operator*(SoftExtended a, SoftExtended b)
{
    using namespace soft_extended_detail;
    const unsigned ea = exponent_field(a);
    const unsigned eb = exponent_field(b);
    // Within 8000 binary orders of one, both operands are normal and so is
    // the product, whatever its normalization and rounding add.
    if (ea - (BIAS - 8000) < 16001 && eb - (BIAS - 8000) < 16001) {
        unsigned e = ea + eb - BIAS;
        const U128 p = normalized_product(a.significand, b.significand, e);
        const std::uint64_t s = round_carry(p.hi, p.lo, e);
        return pack(s, sign_field(a) ^ sign_field(b), e);
    }
    return soft_mul(a, b);
}

TWINFLUX_ALWAYS_INLINE SoftExtended operator+(SoftExtended a, SoftExtended b)
{
    using namespace soft_extended_detail;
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
        // b aligned to a, exactly, in two words (the low one by two shifts,
        // so that a gap of 0 needs no test).
        const std::uint64_t b_hi = b.significand >> gap;
        const std::uint64_t b_lo = (b.significand << 1) << (63 - gap);
        unsigned e = ea;
        std::uint64_t s;
        std::uint64_t rest;
        if (sign_field(a) == sign_field(b)) {
            s = a.significand + b_hi;
            rest = b_lo;
            if (s < b_hi) {  // carried into a 65th bit
                rest = (s << 63) | (rest >> 1) | (rest & 1);
                s = (s >> 1) | TOP;
                ++e;
            }
        } else {
            rest = 0 - b_lo;
            s = a.significand - b_hi - (b_lo != 0 ? 1 : 0);
            if ((s >> 63) == 0) {
                if (s == 0) {
                    return soft_add(a, b);  // cancelled down to the second word, or to zero
                }
                const int shift = leading_zeros(s);
                s = s << shift | rest >> (64 - shift);
                rest <<= shift;
                e -= static_cast<unsigned>(shift);
            }
        }
        s = round_carry(s, rest, e);
        return pack(s, sign_field(a), e);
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
    using namespace soft_extended_detail;
    if (normal(exponent_field(a)) && normal(exponent_field(b)) && sign_field(a) == sign_field(b)) {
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
// result stays normal, else the multiplication itself.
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
// SoftExtended(static_cast<double>(a)), without the double in between.
TWINFLUX_ALWAYS_INLINE SoftExtended soft_round_to_double(SoftExtended a)
{
    using namespace soft_extended_detail;
    const unsigned biased = exponent_field(a) - (BIAS - DOUBLE_BIAS);  // double's exponent field
    if (biased - 1 < 0x7FD) {  // normal, and too small to round up into overflow
        std::uint64_t m = a.significand >> 11;  // 53 bits
        m += ((a.significand & 0x7FF) + 0x3FF + (m & 1)) >> 11;
        const unsigned carry = static_cast<unsigned>(m >> 53);  // rounded up into the next binade
        return {(m >> carry) << 11, static_cast<std::uint16_t>(a.sign_exponent + carry)};
    }
    return SoftExtended(soft_narrow(a));
}
