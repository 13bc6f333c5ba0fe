#pragma once
// The Lorenz vector field and one classical Runge-Kutta step of it, with every
// intermediate in Extended and rounded to double only where a value is stored.

#include <cstddef>

#include "extended.h"
#include "step.h"

inline namespace TWINFLUX_EXTENDED_PATH {

// sigma * (y - x), computed as (-x + y) * sigma. Never reads z.
Extended lorenz_dx(double x, double y, double z, double sigma);

// ((rho * x) - y) - (x * z).
Extended lorenz_dy(double x, double y, double z, double rho);

// ((-beta) * z) + (x * y).
Extended lorenz_dz(double x, double y, double z, double beta);

// Advances trajectory i (slot i of x, y, z) by one step of size h, in place.
void rk4_step(std::size_t i, double (&x)[TRAJECTORY_COUNT], double (&y)[TRAJECTORY_COUNT],
              double (&z)[TRAJECTORY_COUNT], double sigma, double rho, double beta);

// One step of (x, y, z) as rk4_step makes it, of the size given instead of h:
// the explorer's half step. Beside rk4_step, so that both share its parts.
void rk4_step_sized(double& x, double& y, double& z, double sigma, double rho, double beta, double size);

} // namespace TWINFLUX_EXTENDED_PATH
