#pragma once

// Rounds to nearest with a 64-bit significand for x87 work, and lets invalid
// operation, division by zero and overflow trap (SIGFPE), so that a fault
// ends the run instead of printing "nan" or "inf" into the table.
void set_fp_environment();
