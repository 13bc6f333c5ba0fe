#pragma once
// The trajectory table: rows of seven "%f" fields, each followed by one
// space, ending in CR LF on every platform.

#include <cstddef>
#include <cstdio>

#include "format_field.h"

constexpr const char* TABLE_NAME = "Twinflux.dat";

// Rows go to the file in whole blocks of this size, each with one write():
// small, so that main's frame stays small (WASI's whole stack is 64 KiB),
// and large enough that the 122 writes of a run cost little.
constexpr std::size_t TABLE_BLOCK = 1 << 13;

// A table being written: rows collect in the buffer, which has room past the
// block for the largest write (a point), and go out a block at a time.
struct Table {
    std::FILE* file;
    int error;            // errno of the first failed write, 0 while all is well
    std::size_t used;
    char buffer[TABLE_BLOCK + 3 * (FIELD_MAX + 1)];
};

// Waits until no other run holds the table at path (a run in the same folder,
// which would otherwise rewrite the table and the pictures while this one
// draws them, and read them half written), then holds it until the process
// ends. Where it cannot (no such lock on the platform, a table that is no
// regular file, a folder that cannot be written), it goes on without.
void hold_table(const char* path);

// Creates or truncates the file at path; false (errno says why) when it cannot.
bool open_table(Table& table, const char* path);

// Appends the time field of a new row.
void write_time(Table& table, double t);

// Appends one trajectory's three coordinates.
void write_point(Table& table, double x, double y, double z);

// Ends the row.
void end_row(Table& table);

// Writes what is left and closes the file; 0, or the errno of the first failure.
int close_table(Table& table);
