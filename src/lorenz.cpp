#include "lorenz.h"

#include "always_inline.h"

namespace {

// The three components, inlined into the step. Their operands are widened
// where they are used, once per value: see Operand.

TWINFLUX_ALWAYS_INLINE Extended dx(Operand x, Operand y, Operand sigma)
{
    return (-widen(x) + widen(y)) * widen(sigma);
}

TWINFLUX_ALWAYS_INLINE Extended dy(Operand x, Operand y, Operand z, Operand rho)
{
    const Extended p = widen(rho) * widen(x);
    const Extended q = p - widen(y);
    const Extended r = widen(x) * widen(z);
    return q - r;
}

TWINFLUX_ALWAYS_INLINE Extended dz(Operand x, Operand y, Operand z, Operand beta)
{
    const Extended p = -widen(beta) * widen(z);
    const Extended q = widen(x) * widen(y);
    return p + q;
}

// The Extended nearest to 1/6, a hair above it (and not the double nearest
// 1/6): 0xAAAAAAAAAAAAAAAB = round(2^66 / 6), a 64-bit significand.
constexpr Extended ONE_SIXTH = extended_scaled(0xAAAAAAAAAAAAAAABu, -66);

// The run's parameters and the step, each widened once.
struct Parameters {
    Operand sigma;
    Operand rho;
    Operand beta;
    Operand h;
};

// One stage's k for each coordinate, all three from the same point: the
// unrounded derivative times h, stored as a double.
struct Increments {
    Operand x;
    Operand y;
    Operand z;
};

TWINFLUX_ALWAYS_INLINE Increments increments(Operand x, Operand y, Operand z, Parameters p)
{
    return {rounded(dx(x, y, p.sigma) * widen(p.h)), rounded(dy(x, y, z, p.rho) * widen(p.h)),
            rounded(dz(x, y, z, p.beta) * widen(p.h))};
}

// k * 0.5 + start: the half-step point, passed on as a double.
TWINFLUX_ALWAYS_INLINE Operand half_step(Operand start, Operand k)
{
    return rounded(half(k) + widen(start));
}

// start + k: the full-step point, passed on as a double.
TWINFLUX_ALWAYS_INLINE Operand full_step(Operand start, Operand k)
{
    return rounded(widen(start) + widen(k));
}

// ((2*k2 + k1) + 2*k3) + k4, times one sixth, plus the start value.
TWINFLUX_ALWAYS_INLINE double combine(Operand start, Operand k1, Operand k2, Operand k3, Operand k4)
{
    const Extended sum = ((twice(k2) + widen(k1)) + twice(k3)) + widen(k4);
    return static_cast<double>(sum * ONE_SIXTH + widen(start));
}

} // namespace

inline namespace TWINFLUX_EXTENDED_PATH {

Extended lorenz_dx(double x, double y, double /*z*/, double sigma)
{
    return dx(operand(x), operand(y), operand(sigma));
}

Extended lorenz_dy(double x, double y, double z, double rho)
{
    return dy(operand(x), operand(y), operand(z), operand(rho));
}

Extended lorenz_dz(double x, double y, double z, double beta)
{
    return dz(operand(x), operand(y), operand(z), operand(beta));
}

void rk4_step(std::size_t i, double (&x)[TRAJECTORY_COUNT], double (&y)[TRAJECTORY_COUNT],
              double (&z)[TRAJECTORY_COUNT], double sigma, double rho, double beta)
{
    const Parameters p = {operand(sigma), operand(rho), operand(beta), operand(h)};
    const Operand X = operand(x[i]);
    const Operand Y = operand(y[i]);
    const Operand Z = operand(z[i]);

    const Increments k1 = increments(X, Y, Z, p);
    const Increments k2 = increments(half_step(X, k1.x), half_step(Y, k1.y), half_step(Z, k1.z), p);
    const Increments k3 = increments(half_step(X, k2.x), half_step(Y, k2.y), half_step(Z, k2.z), p);
    const Increments k4 = increments(full_step(X, k3.x), full_step(Y, k3.y), full_step(Z, k3.z), p);

    x[i] = combine(X, k1.x, k2.x, k3.x, k4.x);
    y[i] = combine(Y, k1.y, k2.y, k3.y, k4.y);
    z[i] = combine(Z, k1.z, k2.z, k3.z, k4.z);
}

} // namespace TWINFLUX_EXTENDED_PATH
