#pragma once
// The program's run: the system's parameters and its span. The explorer
// starts from the same parameters, and the page's build reads them from
// here (web/make_page.mjs), with the step from step.h.

#include <cstdint>

// sigma, rho and beta of the Lorenz system.
constexpr double PROGRAM_SIGMA = 10.0;
constexpr double PROGRAM_RHO = 28.0;
constexpr double PROGRAM_BETA = 8.0 / 3.0;

// The end time, an integer, widened exactly for the loop's comparison: the
// run stops at the first time that is not below it.
constexpr std::int32_t T_END = 70;
