// The page's explorer: the program's integrator for any starts, as a
// WebAssembly module the page's worker calls. Every step is the core's
// rk4_step with the parameters asked (the program's unless others are), and the time advances as the
// program's does, so that a start of (0, 1.000001, 1) gives the table's states.

#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>

#include "explorer_module.h"
#include "extended.h"
#include "format_field.h"
#include "lorenz.h"

void explore_advance(double* xyz, std::size_t count, int steps, double sigma, double rho, double beta)
{
    // Two at a time, as the integrator holds them; an odd last one alone.
    for (std::size_t first = 0; first < count; first += TRAJECTORY_COUNT) {
        const std::size_t n = count - first < TRAJECTORY_COUNT ? count - first : TRAJECTORY_COUNT;
        double x[TRAJECTORY_COUNT] = {};
        double y[TRAJECTORY_COUNT] = {};
        double z[TRAJECTORY_COUNT] = {};
        for (std::size_t i = 0; i < n; ++i) {
            x[i] = xyz[3 * (first + i)];
            y[i] = xyz[3 * (first + i) + 1];
            z[i] = xyz[3 * (first + i) + 2];
        }
        for (int s = 0; s < steps; ++s) {
            for (std::size_t i = 0; i < n; ++i) {
                rk4_step(i, x, y, z, sigma, rho, beta);
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            xyz[3 * (first + i)] = x[i];
            xyz[3 * (first + i) + 1] = y[i];
            xyz[3 * (first + i) + 2] = z[i];
        }
    }
}

double explore_next_time(double t)
{
    return narrow(widen(h) + widen(t));
}

std::size_t explore_format_rows(const double* values, std::size_t rows, std::size_t columns, char* out)
{
    char* at = out;
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            at = format_field(at, values[r * columns + c]);
            *at++ = c + 1 < columns ? ',' : '\r';
        }
        *at++ = '\n';
    }
    return static_cast<std::size_t>(at - out);
}

namespace {

bool finite(const double* xyz)
{
    return std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]);
}

} // namespace

LyapunovEstimate explore_lyapunov(double sigma, double rho, double beta)
{
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    LyapunovEstimate e{none, none, {}, none, none};
    for (double& s : e.stretches) {
        s = none;
    }
    // Both in one array, stepped as the pairs are: the program's own steps.
    double xyz[6] = {0.0, 1.0, 1.0, 0.0, 0.0, 0.0};
    double t = 0.0;
    for (int s = 0; s < LYAPUNOV_TRANSIENT; ++s, t = explore_next_time(t)) {
        explore_advance(xyz, 1, 1, sigma, rho, beta);
        if (!finite(xyz)) {
            e.overflow = t;
            return e;
        }
    }
    xyz[3] = xyz[0];
    xyz[4] = xyz[1] + LYAPUNOV_D0;
    xyz[5] = xyz[2];
    double sum = 0.0;
    for (int k = 0; k < LYAPUNOV_STRETCHES; ++k) {
        double logs = 0.0;
        for (int n = 0; n < LYAPUNOV_INTERVALS; ++n) {
            for (int s = 0; s < LYAPUNOV_RENORM; ++s, t = explore_next_time(t)) {
                explore_advance(xyz, 2, 1, sigma, rho, beta);
                if (!finite(xyz) || !finite(xyz + 3)) {
                    e.overflow = t;
                    return e;
                }
            }
            const double dx = xyz[3] - xyz[0];
            const double dy = xyz[4] - xyz[1];
            const double dz = xyz[5] - xyz[2];
            const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            if (!(d > 0.0)) {
                // Fallen onto the first to the bit: no direction is left to follow.
                return e;
            }
            logs += std::log(d / LYAPUNOV_D0);
            const double back = LYAPUNOV_D0 / d;
            xyz[3] = xyz[0] + dx * back;
            xyz[4] = xyz[1] + dy * back;
            xyz[5] = xyz[2] + dz * back;
        }
        e.stretches[k] = logs / (LYAPUNOV_INTERVALS * LYAPUNOV_RENORM * h);
        sum += e.stretches[k];
    }
    e.exponent = sum / LYAPUNOV_STRETCHES;
    double squares = 0.0;
    for (const double s : e.stretches) {
        squares += (s - e.exponent) * (s - e.exponent);
    }
    e.spread = std::sqrt(squares / (LYAPUNOV_STRETCHES - 1) / LYAPUNOV_STRETCHES);
    const Extended fx = lorenz_dx(xyz[0], xyz[1], xyz[2], sigma);
    const Extended fy = lorenz_dy(xyz[0], xyz[1], xyz[2], rho);
    const Extended fz = lorenz_dz(xyz[0], xyz[1], xyz[2], beta);
    const double vx = narrow(fx);
    const double vy = narrow(fy);
    const double vz = narrow(fz);
    e.speed = std::sqrt(vx * vx + vy * vy + vz * vz);
    return e;
}

#if defined(__wasm__)
extern "C" {
[[clang::export_name("explore_alloc")]] double* explore_alloc_export(std::size_t count)
{
    return static_cast<double*>(std::malloc(count * sizeof(double)));
}
[[clang::export_name("explore_advance")]] void explore_advance_export(double* xyz, std::size_t count, int steps,
                                                                      double sigma, double rho, double beta)
{
    explore_advance(xyz, count, steps, sigma, rho, beta);
}
[[clang::export_name("explore_format_rows")]] std::size_t explore_format_rows_export(const double* values, std::size_t rows,
                                                                                   std::size_t columns, char* out)
{
    return explore_format_rows(values, rows, columns, out);
}
// The estimate's fields into out: the exponent, its spread, the stretches,
// the end's speed, the overflow's time, then the method's transient and
// renormalisation in steps, its intervals a stretch and its first distance
// (LYAPUNOV_STRETCHES + 8 doubles).
[[clang::export_name("explore_lyapunov")]] void explore_lyapunov_export(double sigma, double rho, double beta, double* out)
{
    const LyapunovEstimate e = explore_lyapunov(sigma, rho, beta);
    out[0] = e.exponent;
    out[1] = e.spread;
    for (int k = 0; k < LYAPUNOV_STRETCHES; ++k) {
        out[2 + k] = e.stretches[k];
    }
    out[2 + LYAPUNOV_STRETCHES] = e.speed;
    out[3 + LYAPUNOV_STRETCHES] = e.overflow;
    out[4 + LYAPUNOV_STRETCHES] = LYAPUNOV_TRANSIENT;
    out[5 + LYAPUNOV_STRETCHES] = LYAPUNOV_RENORM;
    out[6 + LYAPUNOV_STRETCHES] = LYAPUNOV_INTERVALS;
    out[7 + LYAPUNOV_STRETCHES] = LYAPUNOV_D0;
}
[[clang::export_name("explore_next_time")]] double explore_next_time_export(double t)
{
    return explore_next_time(t);
}
}
#endif
