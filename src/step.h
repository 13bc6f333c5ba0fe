#pragma once
// The run's constants, in a header of their own: the step, the integrator and
// the run read them, and the page's build reads them from here (web/).

#include <cstddef>

// How many trajectories a step advances side by side.
constexpr std::size_t TRAJECTORY_COUNT = 2;

// Step size, also the time increment of the run.
constexpr double h = 0.005;
