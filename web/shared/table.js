// The table's shape and the constants every part of the page shares: the
// program's Twinflux.dat has a row a step, the time and then x, y, z of
// both trajectories one step later.
export const TABLE_NAME = 'Twinflux.dat';
export const TABLE_SHA256 = '@TWINFLUX_TABLE_SHA256@';  // the build writes it in (make_page.mjs)
export const VERSION = '@TWINFLUX_VERSION@';  // and the version, from CMake's project()
export const COLUMNS = 7;
export const FIRST = 1;   // where trajectory 0's x, y, z start in a row
export const SECOND = 4;  // and trajectory 1's
export const PLACES = 6;  // digits after the point: the last printed is 10^-6
// The step, the end time and the rows they give, as src/step.h and src/run.h
// define them: the build writes each in for its quoted name (make_page.mjs).
export const STEP = '@TWINFLUX_STEP@';
export const T_END = '@TWINFLUX_T_END@';
export const ROWS = '@TWINFLUX_ROWS@';
export const PROGRAM_DY = 1e-6;
export const PROGRAM_Y1 = 1.000001;  // the program's second start, (0, 1.000001, 1)
export const DECADES = 15;  // the law: Δy = 10^-1 … 10^-15

// The separation: the largest difference of a coordinate between the two
// trajectories whose x, y, z stand at at and at + 3 in values.
export function separation(values, at) {
  return Math.max(Math.abs(values[at + 3] - values[at]), Math.abs(values[at + 4] - values[at + 1]),
                  Math.abs(values[at + 5] - values[at + 2]));
}
