#pragma once
// The classical Runge-Kutta step, written once for any operand type: the
// program's Extended (lorenz.cpp), and the explorer's other arithmetics
// (web/precision.cpp), each in the same order of operations.

#include "always_inline.h"
#include "extended.h"
#include "step.h"

namespace {

// The step is written once for any operand type O: the double on the x87
// path, a widened SoftExtended or FastExtended on the software path, one of
// the explorer's IEEE types. Each provides widen(O), round_to_double(),
// half(), twice() and the arithmetic.

// The three components, inlined into the step. Their operands are widened
// where they are used, once per value.

template <typename O>
TWINFLUX_ALWAYS_INLINE auto dx(O x, O y, O sigma)
{
    return (-widen(x) + widen(y)) * widen(sigma);
}

template <typename O>
TWINFLUX_ALWAYS_INLINE auto dy(O x, O y, O z, O rho)
{
    const auto p = widen(rho) * widen(x);
    const auto q = p - widen(y);
    const auto r = widen(x) * widen(z);
    return q - r;
}

template <typename O>
TWINFLUX_ALWAYS_INLINE auto dz(O x, O y, O z, O beta)
{
    const auto p = -widen(beta) * widen(z);
    const auto q = widen(x) * widen(y);
    return p + q;
}

// The Extended nearest to 1/6, a hair above it (and not the double nearest
// 1/6): 0xAAAAAAAAAAAAAAAB = round(2^66 / 6), a 64-bit significand.
constexpr Extended ONE_SIXTH = extended_scaled(0xAAAAAAAAAAAAAAABu, -66);

// The run's parameters and the step, each widened once.
template <typename O>
struct Parameters {
    O sigma;
    O rho;
    O beta;
    O h;
};

// Three coordinates: a point, or one stage's k for each coordinate.
template <typename T>
struct Triple {
    T x;
    T y;
    T z;
};

// A Triple built through a call, not braces: GCC 12 then orders the x87 work
// of a step's points more tightly (178 instructions a step, not 181, at -Os).
template <typename T>
TWINFLUX_ALWAYS_INLINE Triple<T> triple(T x, T y, T z)
{
    return {x, y, z};
}

// The parts of a step. In WebAssembly they are functions of their own: V8
// runs a function first as its baseline compiler made it and swaps in the
// optimized code once that is compiled, and a whole step in one function took
// it about 30 ms to optimize, as long as a run. Apart, each is optimized
// within a few ms and the calls cost little. Elsewhere they are inlined.
#if defined(__wasm__)
#define TWINFLUX_STEP_PART TWINFLUX_NOINLINE
#else
#define TWINFLUX_STEP_PART TWINFLUX_ALWAYS_INLINE
#endif

// The unrounded derivative times h, stored as a double: all three from the
// same point.
template <typename O>
TWINFLUX_STEP_PART Triple<O> increments(Triple<O> at, Parameters<O> p)
{
    return {round_to_double(dx(at.x, at.y, p.sigma) * widen(p.h)),
            round_to_double(dy(at.x, at.y, at.z, p.rho) * widen(p.h)),
            round_to_double(dz(at.x, at.y, at.z, p.beta) * widen(p.h))};
}

// k * 0.5 + start: the half-step point, passed on as a double.
template <typename O>
TWINFLUX_ALWAYS_INLINE O half_step(O start, O k)
{
    return round_to_double(half(k) + widen(start));
}

// start + k: the full-step point, passed on as a double.
template <typename O>
TWINFLUX_ALWAYS_INLINE O full_step(O start, O k)
{
    return round_to_double(widen(start) + widen(k));
}

// ((2*k2 + k1) + 2*k3) + k4, times one sixth, plus the start value: the new
// coordinate, before its rounding to double.
template <typename O>
TWINFLUX_ALWAYS_INLINE auto combine(O start, O k1, O k2, O k3, O k4)
{
    using E = decltype(widen(start));
    const E sum = ((twice(k2) + widen(k1)) + twice(k3)) + widen(k4);
    return sum * E(ONE_SIXTH) + widen(start);
}

// The half-step point from start and k.
template <typename O>
TWINFLUX_STEP_PART Triple<O> half_point(Triple<O> start, Triple<O> k)
{
    return triple(half_step(start.x, k.x), half_step(start.y, k.y), half_step(start.z, k.z));
}

// The full-step point from start and k.
template <typename O>
TWINFLUX_STEP_PART Triple<O> full_point(Triple<O> start, Triple<O> k)
{
    return triple(full_step(start.x, k.x), full_step(start.y, k.y), full_step(start.z, k.z));
}

// The new point from start and the four stages, before its rounding to double.
template <typename O>
TWINFLUX_STEP_PART auto combined(Triple<O> start, Triple<O> k1, Triple<O> k2, Triple<O> k3, Triple<O> k4)
{
    using E = decltype(widen(start.x));
    return Triple<E>{combine(start.x, k1.x, k2.x, k3.x, k4.x), combine(start.y, k1.y, k2.y, k3.y, k4.y),
                     combine(start.z, k1.z, k2.z, k3.z, k4.z)};
}

// One step from `start`: the new point, before its rounding to double.
template <typename O>
TWINFLUX_ALWAYS_INLINE auto step(Triple<O> start, Parameters<O> p)
{
    const Triple<O> k1 = increments(start, p);
    const Triple<O> k2 = increments(half_point(start, k1), p);
    const Triple<O> k3 = increments(half_point(start, k2), p);
    const Triple<O> k4 = increments(full_point(start, k3), p);
    return combined(start, k1, k2, k3, k4);
}

template <typename O>
TWINFLUX_ALWAYS_INLINE Triple<O> operands(double x, double y, double z)
{
    return {O(x), O(y), O(z)};
}

template <typename O>
TWINFLUX_ALWAYS_INLINE Parameters<O> parameters(double sigma, double rho, double beta)
{
    return {O(sigma), O(rho), O(beta), O(h)};
}

} // namespace
