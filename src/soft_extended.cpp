// SoftExtended's slow paths: every operand and result the inline common
// case in soft_extended.h leaves out (zeros, subnormals, infinities, nans,
// overflow, cancellation below the first word), unpacked, computed exactly
// and rounded once, as the x87 unit does.

#include "soft_extended.h"

#include <csignal>
#include <cstdlib>

#include "wide.h"

namespace {

// What an unmasked x87 overflow or invalid operation does: end the process.
[[noreturn]] void fault()
{
    std::raise(SIGFPE);
    std::abort();
}

// v >> n with the bits shifted out ORed into bit 0, so that rounding still
// sees that something was lost.
U128 shift_right_jam_128(U128 v, int n)
{
    if (n <= 0) {
        return v;
    }
    if (n >= 128) {
        return {0, (v.hi | v.lo) != 0 ? 1u : 0u};
    }
    const bool lost = any_bits_below_128(v, static_cast<unsigned>(n));
    U128 r = shift_right_128(v, static_cast<unsigned>(n));
    r.lo |= lost ? 1u : 0u;
    return r;
}

struct Unpacked {
    bool negative;
    int exponent;             // biased, of the significand's bit 63
    std::uint64_t significand; // normalized (bit 63 set) unless zero
};

Unpacked unpack(SoftExtended a)
{
    const bool negative = (a.sign_exponent >> 15) != 0;
    int e = static_cast<int>(exponent_field(a));
    std::uint64_t s = a.significand;
    if (e == EXTENDED_MAX_EXPONENT) {
        fault();
    }
    if (e == 0) {
        // Denormal (or zero): same scale as exponent 1, without the integer bit.
        e = 1;
    }
    if (s == 0) {
        return {negative, 0, 0};
    }
    const int shift = leading_zeros(s);
    return {negative, e - shift, s << shift};
}

// Rounds v * 2^(exponent - EXTENDED_BIAS - 127) to the format: v's bit 127
// is the integer bit unless the value lies below the normal range.
SoftExtended round_pack(bool negative, int exponent, U128 v)
{
    const std::uint16_t sign = negative ? EXTENDED_SIGN : 0;
    if (exponent < 1) {
        // Below the normal range: the denormal's scale is that of exponent 1.
        v = shift_right_jam_128(v, 1 - exponent);
        exponent = 0;
    }
    const std::uint64_t s = extended_core::round_carry(v.hi, v.lo, exponent);
    if (exponent == 0 && (s >> 63) != 0) {
        exponent = 1;  // a denormal that rounded up into the normal range
    }
    if (exponent >= EXTENDED_MAX_EXPONENT) {
        fault();
    }
    return {s, static_cast<std::uint16_t>(sign | exponent)};
}

SoftExtended add_unpacked(Unpacked a, Unpacked b)
{
    if (a.significand == 0 || b.significand == 0) {
        if (a.significand == 0 && b.significand == 0) {
            // +0 unless both are -0, rounding to nearest.
            return {0, static_cast<std::uint16_t>(a.negative && b.negative ? EXTENDED_SIGN : 0)};
        }
        const Unpacked& x = a.significand != 0 ? a : b;
        return round_pack(x.negative, x.exponent, U128{x.significand, 0});
    }
    // |a| >= |b|.
    if (a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand)) {
        const Unpacked t = a;
        a = b;
        b = t;
    }
    U128 sum{a.significand, 0};
    const U128 other = shift_right_jam_128(U128{b.significand, 0}, a.exponent - b.exponent);
    int exponent = a.exponent;
    if (a.negative == b.negative) {
        const U128 s = add_128(sum, other);
        if (less_128(s, sum)) {  // carried out of bit 127
            sum = shift_right_jam_128(s, 1);
            sum.hi |= std::uint64_t{1} << 63;
            ++exponent;
        } else {
            sum = s;
        }
    } else {
        sum = sub_128(sum, other);
        if (sum.hi == 0 && sum.lo == 0) {
            return {0, 0};  // exact cancellation gives +0
        }
        const int shift = leading_zeros_128(sum);
        sum = shift_left_128(sum, static_cast<unsigned>(shift));
        exponent -= shift;
    }
    return round_pack(a.negative, exponent, sum);
}

} // namespace

SoftExtended soft_widen(double v)
{
    const std::uint64_t bits = bits_of(v);
    const auto sign = static_cast<std::uint16_t>(bits >> 63 << 15);
    const int biased = static_cast<int>(double_exponent_field(bits));
    const std::uint64_t fraction = bits & DOUBLE_FRACTION_MASK;
    if (biased == 0x7FF) {
        fault();
    }
    if (biased == 0) {
        if (fraction == 0) {
            return {0, sign};
        }
        const int shift = leading_zeros(fraction);
        return {fraction << shift, static_cast<std::uint16_t>(sign | (63 - shift - 1074 + EXTENDED_BIAS))};
    }
    return {extended_core::widened_significand(bits),
            static_cast<std::uint16_t>(sign | (biased + EXTENDED_MINUS_DOUBLE_BIAS))};
}

double soft_narrow(SoftExtended e)
{
    const Unpacked a = unpack(e);
    std::uint64_t bits = a.negative ? std::uint64_t{1} << 63 : 0;
    if (a.significand != 0) {
        // 53 bits for a normal double, fewer below its normal range.
        const int biased = a.exponent - EXTENDED_MINUS_DOUBLE_BIAS;
        if (biased >= 0x7FF) {
            fault();
        }
        const int shift = biased >= 1 ? 11 : 11 + 1 - biased;
        std::uint64_t m = 0;
        if (shift < 64) {
            m = a.significand >> shift;
            const std::uint64_t rest = a.significand & ((std::uint64_t{1} << shift) - 1);
            const std::uint64_t half = std::uint64_t{1} << (shift - 1);
            m += (rest > half || (rest == half && (m & 1) != 0)) ? 1 : 0;
        } else if (shift == 64) {
            m = a.significand > (std::uint64_t{1} << 63) ? 1 : 0;  // an exact half goes to even 0
        }
        // Adding the field lets a round-up carry into the next binade.
        const std::uint64_t magnitude =
            biased >= 1 ? (static_cast<std::uint64_t>(biased - 1) << DOUBLE_FRACTION_BITS) + m : m;
        if ((magnitude >> 52) >= 0x7FF) {
            fault();
        }
        bits |= magnitude;
    }
    return double_from_bits(bits);
}

SoftExtended soft_add(SoftExtended a, SoftExtended b)
{
    return add_unpacked(unpack(a), unpack(b));
}

SoftExtended soft_mul(SoftExtended a, SoftExtended b)
{
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    const bool negative = x.negative != y.negative;
    if (x.significand == 0 || y.significand == 0) {
        return {0, static_cast<std::uint16_t>(negative ? EXTENDED_SIGN : 0)};
    }
    int exponent = x.exponent + y.exponent - EXTENDED_BIAS;
    const U128 p = extended_core::normalized_product(x.significand, y.significand, exponent);
    return round_pack(negative, exponent, p);
}

bool soft_less(SoftExtended a, SoftExtended b)
{
    const Unpacked x = unpack(a);
    const Unpacked y = unpack(b);
    // |p| < |q|; a zero's unpacked exponent means nothing, so zeros come first.
    auto smaller = [](const Unpacked& p, const Unpacked& q) {
        return q.significand != 0
               && (p.significand == 0 || p.exponent < q.exponent
                   || (p.exponent == q.exponent && p.significand < q.significand));
    };
    if (x.significand == 0 && y.significand == 0) {
        return false;  // -0 == +0
    }
    if (x.negative != y.negative) {
        return x.negative;
    }
    return x.negative ? smaller(y, x) : smaller(x, y);
}
