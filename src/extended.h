#pragma once
// Extended: the x87 80-bit format (64-bit significand, round to nearest-even)
// that carries every intermediate of the integrator and the time update.
// Where long double is that format it is long double, computed by the x87
// unit; everywhere else (or with TWINFLUX_SOFT_EXTENDED) it is SoftExtended,
// the same format computed with integers, bit for bit alike.

#include <cfloat>
#include <cstdint>

// Whether long double is the x87 format (x86 with GCC, Clang or MinGW, unless
// built with -mlong-double-64): the one test of it for the whole project.
#if LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384
#define TWINFLUX_LONG_DOUBLE_IS_X87 1
#else
#define TWINFLUX_LONG_DOUBLE_IS_X87 0
#endif

#if TWINFLUX_LONG_DOUBLE_IS_X87 && !defined(TWINFLUX_SOFT_EXTENDED)

#define TWINFLUX_HARDWARE_EXTENDED 1
#define TWINFLUX_EXTENDED_PATH x87

// The path shows in the names of what uses Extended, so that one program
// (the benchmark) can hold the integrator built both ways.
inline namespace x87 {

using Extended = long double;

// The exact Extended value of a double.
inline Extended widen(double v)
{
    return static_cast<Extended>(v);
}

// A double that an expression uses more than once, kept as the x87 unit
// likes it: as the double, which it widens for free as it loads it.
using Operand = double;

inline Operand operand(double v)
{
    return v;
}

// The double nearest v, ties to even.
inline double narrow(Extended v)
{
    return static_cast<double>(v);
}

// The same, to be used again.
inline Operand round_to_double(Extended v)
{
    return narrow(v);
}

// v * 0.5 and v * 2, exact: one multiplication each on the x87 unit.
inline Extended half(Operand v)
{
    return widen(v) * widen(0.5);
}

inline Extended twice(Operand v)
{
    return widen(2.0) * widen(v);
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

} // namespace x87

#else

#include "soft_extended.h"

#define TWINFLUX_EXTENDED_PATH soft

inline namespace soft {

using Extended = SoftExtended;

// The exact Extended value of a double.
inline Extended widen(double v)
{
    return SoftExtended(v);
}

// A double that an expression uses more than once, widened once: here a
// widening is work.
using Operand = SoftExtended;

inline Operand operand(double v)
{
    return SoftExtended(v);
}

// narrow(v) and round_to_double(v), the double nearest v (the latter kept as
// an Operand, with no double in between), are SoftExtended's own.

inline Extended widen(Operand v)
{
    return v;
}

// v * 0.5 and v * 2, exact: an exponent one lower or higher.
inline Extended half(Operand v)
{
    return soft_half(v);
}

inline Extended twice(Operand v)
{
    return soft_twice(v);
}

// significand * 2^exponent, exactly.
constexpr Extended extended_scaled(std::uint64_t significand, int exponent)
{
    return SoftExtended::scaled(significand, exponent);
}

} // namespace soft

#endif
