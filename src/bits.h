#pragma once
// The IEEE 754 double's bit layout, named once: sign, an 11-bit exponent
// field biased by 1023, and a 52-bit fraction.

#include <cstdint>
#include <cstring>

constexpr int DOUBLE_FRACTION_BITS = 52;
constexpr int DOUBLE_BIAS = 1023;
constexpr std::uint64_t DOUBLE_FRACTION_MASK = (std::uint64_t{1} << DOUBLE_FRACTION_BITS) - 1;

inline std::uint64_t bits_of(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

inline double double_from_bits(std::uint64_t bits)
{
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The biased exponent: 0 for zeros and subnormals, 0x7FF for infinities and nans.
inline unsigned double_exponent_field(std::uint64_t bits)
{
    return static_cast<unsigned>(bits >> DOUBLE_FRACTION_BITS & 0x7FF);
}

// Whether a biased exponent is a normal double's: 1 to 0x7FE, zero wrapping
// around to the top.
constexpr bool normal_double_exponent(unsigned biased)
{
    return biased - 1 < 0x7FE;
}

// Whether a value with this biased double exponent, before its rounding to
// 53 bits, is normal and too small to round up into overflow: 1 to 0x7FD.
constexpr bool rounds_to_a_normal_double(int biased)
{
    return static_cast<unsigned>(biased - 1) < 0x7FD;
}
