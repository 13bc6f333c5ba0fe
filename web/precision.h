#pragma once
// The explorer's other arithmetics: the program's start computed in IEEE
// double, in IEEE single, and in Extended at half the step, beside the
// program's own run, to show how soon each parts from it.

#include <cstddef>

enum class Variant : int {
    program = 0,  // the program's step: every intermediate in Extended, h = 0.005
    binary64 = 1, // every operation and stored value an IEEE double
    binary32 = 2, // every operation and stored value an IEEE single
    half_step = 3 // the program's Extended step with h = 0.0025
};
// Each variant's record (its flag, label, colour, and its steps a row of the
// table) is in web/shared/roles.js; precision.cpp holds these numbers to it.

// Advances one trajectory from xyz by rows of the variant's own steps,
// writing each one's x, y, z into out (3 doubles a step; a binary32 state is
// stored exactly as doubles). False for no such variant.
bool explore_variant_rows(int variant, const double* xyz, int rows, double* out, double sigma, double rho,
                          double beta);

// The step's one sixth in binary32 and binary64, for the tests.
float explore_one_sixth_binary32();
double explore_one_sixth_binary64();
