// The page's explorer: the program's integrator for any starts, as a
// WebAssembly module the page's worker calls. Every step is the core's
// rk4_step with the parameters asked (the program's unless others are), and the time advances as the
// program's does, so that a start of (0, 1.000001, 1) gives the table's states.

#include <cstddef>
#include <cstdlib>

#include "explore.h"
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
[[clang::export_name("explore_next_time")]] double explore_next_time_export(double t)
{
    return explore_next_time(t);
}
}
#endif
