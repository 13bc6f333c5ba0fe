#include "lorenz.h"

#include "always_inline.h"

namespace {

// The three components, inlined into the step so that it widens each
// coordinate and parameter once.

TWINFLUX_ALWAYS_INLINE Extended dx(double x, double y, double sigma)
{
    return (-widen(x) + widen(y)) * widen(sigma);
}

TWINFLUX_ALWAYS_INLINE Extended dy(double x, double y, double z, double rho)
{
    const Extended p = widen(rho) * widen(x);
    const Extended q = p - widen(y);
    const Extended r = widen(x) * widen(z);
    return q - r;
}

TWINFLUX_ALWAYS_INLINE Extended dz(double x, double y, double z, double beta)
{
    const Extended p = -widen(beta) * widen(z);
    const Extended q = widen(x) * widen(y);
    return p + q;
}

// The Extended nearest to 1/6: a hair above it, and not the double nearest 1/6.
constexpr Extended ONE_SIXTH = extended_scaled(0xAAAAAAAAAAAAAAABu, -66);

// k * h, from the unrounded derivative, stored as a double.
TWINFLUX_ALWAYS_INLINE double increment(Extended derivative)
{
    return static_cast<double>(derivative * widen(h));
}

// One stage's k for each coordinate, all three from the same point.
struct Increments {
    double x;
    double y;
    double z;
};

TWINFLUX_ALWAYS_INLINE Increments increments(double x, double y, double z, double sigma, double rho,
                                             double beta)
{
    return {increment(dx(x, y, sigma)), increment(dy(x, y, z, rho)), increment(dz(x, y, z, beta))};
}

// k * 0.5 + start: the half-step point, passed on as a double.
TWINFLUX_ALWAYS_INLINE double half_step(double start, double k)
{
    return static_cast<double>(widen(k) * widen(0.5) + widen(start));
}

// start + k: the full-step point, passed on as a double.
TWINFLUX_ALWAYS_INLINE double full_step(double start, double k)
{
    return static_cast<double>(widen(start) + widen(k));
}

// ((2*k2 + k1) + 2*k3) + k4, times one sixth, plus the start value.
TWINFLUX_ALWAYS_INLINE double combine(double start, double k1, double k2, double k3, double k4)
{
    const Extended two = widen(2.0);
    const Extended sum = ((two * widen(k2) + widen(k1)) + two * widen(k3)) + widen(k4);
    return static_cast<double>(sum * ONE_SIXTH + widen(start));
}

} // namespace

inline namespace TWINFLUX_EXTENDED_PATH {

Extended lorenz_dx(double x, double y, double /*z*/, double sigma)
{
    return dx(x, y, sigma);
}

Extended lorenz_dy(double x, double y, double z, double rho)
{
    return dy(x, y, z, rho);
}

Extended lorenz_dz(double x, double y, double z, double beta)
{
    return dz(x, y, z, beta);
}

void rk4_step(std::size_t i, double (&x)[TRAJECTORY_COUNT], double (&y)[TRAJECTORY_COUNT],
              double (&z)[TRAJECTORY_COUNT], double sigma, double rho, double beta)
{
    const double X = x[i];
    const double Y = y[i];
    const double Z = z[i];

    const Increments k1 = increments(X, Y, Z, sigma, rho, beta);
    const Increments k2 =
        increments(half_step(X, k1.x), half_step(Y, k1.y), half_step(Z, k1.z), sigma, rho, beta);
    const Increments k3 =
        increments(half_step(X, k2.x), half_step(Y, k2.y), half_step(Z, k2.z), sigma, rho, beta);
    const Increments k4 =
        increments(full_step(X, k3.x), full_step(Y, k3.y), full_step(Z, k3.z), sigma, rho, beta);

    x[i] = combine(X, k1.x, k2.x, k3.x, k4.x);
    y[i] = combine(Y, k1.y, k2.y, k3.y, k4.y);
    z[i] = combine(Z, k1.z, k2.z, k3.z, k4.z);
}

} // namespace TWINFLUX_EXTENDED_PATH
