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

// k * 0.5 + start: the half-step point, passed on as a double.
TWINFLUX_ALWAYS_INLINE double half_step(double start, double k)
{
    return static_cast<double>(widen(k) * widen(0.5) + widen(start));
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

    const double k1x = increment(dx(X, Y, sigma));
    const double k1y = increment(dy(X, Y, Z, rho));
    const double k1z = increment(dz(X, Y, Z, beta));

    const double Xa = half_step(X, k1x);
    const double Ya = half_step(Y, k1y);
    const double Za = half_step(Z, k1z);
    const double k2x = increment(dx(Xa, Ya, sigma));
    const double k2y = increment(dy(Xa, Ya, Za, rho));
    const double k2z = increment(dz(Xa, Ya, Za, beta));

    const double Xb = half_step(X, k2x);
    const double Yb = half_step(Y, k2y);
    const double Zb = half_step(Z, k2z);
    const double k3x = increment(dx(Xb, Yb, sigma));
    const double k3y = increment(dy(Xb, Yb, Zb, rho));
    const double k3z = increment(dz(Xb, Yb, Zb, beta));

    const double Xc = static_cast<double>(widen(X) + widen(k3x));
    const double Yc = static_cast<double>(widen(Y) + widen(k3y));
    const double Zc = static_cast<double>(widen(Z) + widen(k3z));
    const double k4x = increment(dx(Xc, Yc, sigma));
    const double k4y = increment(dy(Xc, Yc, Zc, rho));
    const double k4z = increment(dz(Xc, Yc, Zc, beta));

    x[i] = combine(X, k1x, k2x, k3x, k4x);
    y[i] = combine(Y, k1y, k2y, k3y, k4y);
    z[i] = combine(Z, k1z, k2z, k3z, k4z);
}

} // namespace TWINFLUX_EXTENDED_PATH
