#pragma once
// The page's explorer, also built natively for the tests.

#include <cstddef>

// The program's parameters: sigma, rho and beta as main.cpp has them.
constexpr double PROGRAM_SIGMA = 10.0;
constexpr double PROGRAM_RHO = 28.0;
constexpr double PROGRAM_BETA = 8.0 / 3.0;

// Advances count trajectories, stored as x, y, z triples, by steps
// Runge-Kutta steps each, in place, with the system's parameters given.
void explore_advance(double* xyz, std::size_t count, int steps,
                     double sigma = PROGRAM_SIGMA, double rho = PROGRAM_RHO, double beta = PROGRAM_BETA);

// The time after t, as the program's run advances it.
double explore_next_time(double t);
