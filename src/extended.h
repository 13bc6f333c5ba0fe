#pragma once
// Extended: the x87 80-bit format (64-bit significand, round to nearest-even)
// that carries every intermediate of the integrator and the time update.

#include <cfloat>
#include <cstdint>

using Extended = long double;

// The exact Extended value of a double.
inline Extended widen(double v)
{
    return static_cast<Extended>(v);
}

// significand * 2^exponent, exactly (the significand has at most 64 bits).
constexpr Extended extended_scaled(std::uint64_t significand, int exponent)
{
    Extended v = static_cast<Extended>(significand);
    for (; exponent > 0; --exponent) {
        v *= 2;
    }
    for (; exponent < 0; ++exponent) {
        v /= 2;
    }
    return v;
}
