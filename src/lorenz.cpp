#include "lorenz.h"

#include "always_inline.h"
#include "rk4_step.h"

#if !defined(TWINFLUX_HARDWARE_EXTENDED)
#include "fast_extended.h"
#endif

namespace {

// Advances slot i by one step, each operation exact in Extended.
TWINFLUX_ALWAYS_INLINE void exact_step(std::size_t i, double (&x)[TRAJECTORY_COUNT], double (&y)[TRAJECTORY_COUNT],
                                       double (&z)[TRAJECTORY_COUNT], double sigma, double rho, double beta)
{
    const Triple<Extended> next =
        step(operands<Operand>(x[i], y[i], z[i]), parameters<Operand>(sigma, rho, beta));
    x[i] = narrow(next.x);
    y[i] = narrow(next.y);
    z[i] = narrow(next.z);
}

#if !defined(TWINFLUX_HARDWARE_EXTENDED)

// The same in FastExtended; false, with slot i untouched, where it failed.
TWINFLUX_ALWAYS_INLINE bool fast_step(std::size_t i, double (&x)[TRAJECTORY_COUNT], double (&y)[TRAJECTORY_COUNT],
                                      double (&z)[TRAJECTORY_COUNT], double sigma, double rho, double beta)
{
    const Triple<FastExtended> next =
        step(operands<FastExtended>(x[i], y[i], z[i]), parameters<FastExtended>(sigma, rho, beta));
    const FastExtended nx = round_to_double(next.x);
    const FastExtended ny = round_to_double(next.y);
    const FastExtended nz = round_to_double(next.z);
    if (TWINFLUX_UNLIKELY(nx.failed() || ny.failed() || nz.failed())) {
        return false;
    }
    x[i] = narrow(nx);
    y[i] = narrow(ny);
    z[i] = narrow(nz);
    return true;
}

// exact_step out of line: the rare case here, kept apart from the common one.
TWINFLUX_NOINLINE void exact_step_apart(std::size_t i, double (&x)[TRAJECTORY_COUNT], double (&y)[TRAJECTORY_COUNT],
                                        double (&z)[TRAJECTORY_COUNT], double sigma, double rho, double beta)
{
    exact_step(i, x, y, z, sigma, rho, beta);
}

#endif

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
#if defined(TWINFLUX_HARDWARE_EXTENDED)
    exact_step(i, x, y, z, sigma, rho, beta);
#else
    // The fast form gives the same bits wherever it does not fail; in a run
    // it fails on the first step of each trajectory only, where x is zero.
    if (!fast_step(i, x, y, z, sigma, rho, beta)) {
        exact_step_apart(i, x, y, z, sigma, rho, beta);
    }
#endif
}

void rk4_step_sized(double& x, double& y, double& z, double sigma, double rho, double beta, double size)
{
#if !defined(TWINFLUX_HARDWARE_EXTENDED)
    // As rk4_step: the fast form where it holds, else the exact one.
    const Triple<FastExtended> fast = step(operands<FastExtended>(x, y, z),
                                           Parameters<FastExtended>{FastExtended(sigma), FastExtended(rho),
                                                                    FastExtended(beta), FastExtended(size)});
    const FastExtended nx = round_to_double(fast.x);
    const FastExtended ny = round_to_double(fast.y);
    const FastExtended nz = round_to_double(fast.z);
    if (!nx.failed() && !ny.failed() && !nz.failed()) {
        x = narrow(nx);
        y = narrow(ny);
        z = narrow(nz);
        return;
    }
#endif
    const Triple<Extended> next =
        step(operands<Operand>(x, y, z), Parameters<Operand>{Operand(sigma), Operand(rho), Operand(beta), Operand(size)});
    x = narrow(next.x);
    y = narrow(next.y);
    z = narrow(next.z);
}

} // namespace TWINFLUX_EXTENDED_PATH
