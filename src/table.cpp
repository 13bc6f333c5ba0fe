#include "table.h"

#include <cerrno>
#include <cstring>

#include "always_inline.h"
#include "format_field.h"

namespace {

void write_out(Table& table, std::size_t n)
{
    if (n != 0 && table.error == 0 && std::fwrite(table.buffer, 1, n, table.file) != n) {
        table.error = errno != 0 ? errno : EIO;
    }
}

// Writes the full block; what was written past it moves to the front.
TWINFLUX_NOINLINE void write_block(Table& table)
{
    write_out(table, TABLE_BLOCK);
    table.used -= TABLE_BLOCK;
    std::memmove(table.buffer, table.buffer + TABLE_BLOCK, table.used);
}

// Where the next write goes (at most a point's worth).
TWINFLUX_ALWAYS_INLINE char* reserve(Table& table)
{
    if (table.used >= TABLE_BLOCK) {
        write_block(table);
    }
    return table.buffer + table.used;
}

// Writes v and its trailing space.
TWINFLUX_ALWAYS_INLINE char* put_field(char* out, double v)
{
    out = format_field(out, v);
    *out = ' ';
    return out + 1;
}

} // namespace

bool open_table(Table& table, const char* path)
{
    table.error = 0;
    table.used = 0;
    // Binary, so that the CR LF we write reaches the file unchanged everywhere.
    table.file = std::fopen(path, "wb");
    // The table's buffer is the only one: each block goes straight to write().
    return table.file != nullptr && std::setvbuf(table.file, nullptr, _IONBF, 0) == 0;
}

void write_time(Table& table, double t)
{
    char* out = put_field(reserve(table), t);
    table.used = static_cast<std::size_t>(out - table.buffer);
}

void write_point(Table& table, double x, double y, double z)
{
    char* out = reserve(table);
    out = put_field(out, x);
    out = put_field(out, y);
    out = put_field(out, z);
    table.used = static_cast<std::size_t>(out - table.buffer);
}

void end_row(Table& table)
{
    char* out = reserve(table);
    out[0] = '\r';
    out[1] = '\n';
    table.used += 2;
}

int close_table(Table& table)
{
    write_out(table, table.used);
    table.used = 0;
    errno = 0;
    if (std::fclose(table.file) != 0 && table.error == 0) {
        table.error = errno != 0 ? errno : EIO;
    }
    table.file = nullptr;
    return table.error;
}