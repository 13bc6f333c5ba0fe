#pragma once
// Unsigned 128-bit values from two 64-bit halves: just the operations the
// exact formatter and the software Extended need, in portable C++.

#include <cstdint>

struct U128 {
    std::uint64_t hi;
    std::uint64_t lo;
};

// The full product a * b from four 32-bit products.
inline U128 mul_64x64_halves(std::uint64_t a, std::uint64_t b)
{
    const std::uint64_t a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32;
    const std::uint64_t b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
    const std::uint64_t ll = a_lo * b_lo, lh = a_lo * b_hi, hl = a_hi * b_lo, hh = a_hi * b_hi;
    const std::uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
    return {hh + (lh >> 32) + (hl >> 32) + (mid >> 32), (mid << 32) | (ll & 0xFFFFFFFFu)};
}

// The full product a * b. WebAssembly has 128-bit integers but no such
// multiply: each product is a call to compiler-rt's __multi3, which
// multiplies all 128 bits; the halves, inlined, make a run a tenth faster.
inline U128 mul_64x64(std::uint64_t a, std::uint64_t b)
{
#if defined(__SIZEOF_INT128__) && !defined(__wasm__)
    __extension__ typedef unsigned __int128 u128;
    const u128 p = static_cast<u128>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
#else
    return mul_64x64_halves(a, b);
#endif
}

// a + b into sum; whether it carried out of 64 bits. The builtin lets the
// compiler use the carry flag, where the comparison would cost a compare.
inline bool add_carry(std::uint64_t a, std::uint64_t b, std::uint64_t& sum)
{
#if defined(__GNUC__)
    return __builtin_add_overflow(a, b, &sum);
#else
    sum = a + b;
    return sum < a;
#endif
}

// a - b into difference; whether it borrowed.
inline bool sub_borrow(std::uint64_t a, std::uint64_t b, std::uint64_t& difference)
{
#if defined(__GNUC__)
    return __builtin_sub_overflow(a, b, &difference);
#else
    difference = a - b;
    return a < b;
#endif
}

// How many zero bits stand above v's highest set bit (64 for zero).
inline int leading_zeros(std::uint64_t v)
{
#if defined(__GNUC__)
    return v == 0 ? 64 : __builtin_clzll(v);
#else
    int n = 0;
    for (; n < 64 && (v >> 63) == 0; ++n) {
        v <<= 1;
    }
    return n;
#endif
}

// v >> n, for n < 128.
inline U128 shift_right_128(U128 v, unsigned n)
{
    if (n == 0) {
        return v;
    }
    if (n >= 64) {
        return {0, v.hi >> (n - 64)};
    }
    return {v.hi >> n, (v.lo >> n) | (v.hi << (64 - n))};
}

// v << n, for n < 128.
inline U128 shift_left_128(U128 v, unsigned n)
{
    if (n == 0) {
        return v;
    }
    if (n >= 64) {
        return {v.lo << (n - 64), 0};
    }
    return {(v.hi << n) | (v.lo >> (64 - n)), v.lo << n};
}

// Whether any of the bits below bit n of v is set, for n <= 128.
inline bool any_bits_below_128(U128 v, unsigned n)
{
    if (n == 0) {
        return false;
    }
    if (n < 64) {
        return (v.lo & ((std::uint64_t{1} << n) - 1)) != 0;
    }
    if (n == 64) {
        return v.lo != 0;
    }
    if (n < 128) {
        return v.lo != 0 || (v.hi & ((std::uint64_t{1} << (n - 64)) - 1)) != 0;
    }
    return v.lo != 0 || v.hi != 0;
}

// Bit n of v, for n < 128.
inline bool bit_at_128(U128 v, unsigned n)
{
    return ((n >= 64 ? v.hi >> (n - 64) : v.lo >> n) & 1) != 0;
}

// How many zero bits stand above v's highest set bit (128 for zero).
inline int leading_zeros_128(U128 v)
{
    return v.hi != 0 ? leading_zeros(v.hi) : 64 + leading_zeros(v.lo);
}

// a + b, modulo 2^128. The carry between the words through add_carry: as a
// comparison, GCC 12 branches on it, and the formatter's rounding carry is a
// coin toss.
inline U128 add_128(U128 a, U128 b)
{
    std::uint64_t lo;
    const bool carry = add_carry(a.lo, b.lo, lo);
    return {a.hi + b.hi + carry, lo};
}

// a - b, for a >= b.
inline U128 sub_128(U128 a, U128 b)
{
    std::uint64_t lo;
    const bool borrow = sub_borrow(a.lo, b.lo, lo);
    return {a.hi - b.hi - borrow, lo};
}

inline bool less_128(U128 a, U128 b)
{
    return a.hi < b.hi || (a.hi == b.hi && a.lo < b.lo);
}
