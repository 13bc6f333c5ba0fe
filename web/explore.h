#pragma once
// The page's explorer, also built natively for the tests.

#include <cstddef>

// Advances count trajectories, stored as x, y, z triples, by steps
// Runge-Kutta steps each, in place.
void explore_advance(double* xyz, std::size_t count, int steps);

// The time after t, as the program's run advances it.
double explore_next_time(double t);
