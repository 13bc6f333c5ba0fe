// The program's parameters, the run the table is of: not the table's shape,
// and no value that holds for them alone. The build writes each in from
// src/run.h for its quoted name (make_page.mjs), as { value, text }: the
// double C++ makes of it and its text as the page writes it.
export const PROGRAM_SIGMA = '@TWINFLUX_SIGMA@';
export const PROGRAM_RHO = '@TWINFLUX_RHO@';
export const PROGRAM_BETA = '@TWINFLUX_BETA@';
