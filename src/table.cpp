#include "table.h"

#include <cerrno>

namespace {

void flush(Table& table)
{
    if (table.used != 0 && table.error == 0
        && std::fwrite(table.buffer, 1, table.used, table.file) != table.used) {
        table.error = errno != 0 ? errno : EIO;
    }
    table.used = 0;
}

// Makes room for n more bytes.
char* reserve(Table& table, std::size_t n)
{
    if (sizeof table.buffer - table.used < n) {
        flush(table);
    }
    return table.buffer + table.used;
}

void append_field(Table& table, double v)
{
    char* out = format_field(reserve(table, FIELD_MAX + 1), v);
    *out++ = ' ';
    table.used = static_cast<std::size_t>(out - table.buffer);
}

} // namespace

char* format_field(char* out, double v)
{
    const int n = std::snprintf(out, FIELD_MAX + 1, "%f", v);
    return out + n;
}

bool open_table(Table& table, const char* path)
{
    table.error = 0;
    table.used = 0;
    // Binary, so that the CR LF we write reaches the file unchanged everywhere.
    table.file = std::fopen(path, "wb");
    if (table.file == nullptr) {
        return false;
    }
    // Our own buffer already batches the rows; a second one would only copy.
    std::setvbuf(table.file, nullptr, _IONBF, 0);
    return true;
}

void write_time(Table& table, double t)
{
    append_field(table, t);
}

void write_point(Table& table, double x, double y, double z)
{
    append_field(table, x);
    append_field(table, y);
    append_field(table, z);
}

void end_row(Table& table)
{
    char* out = reserve(table, 2);
    out[0] = '\r';
    out[1] = '\n';
    table.used += 2;
}

int close_table(Table& table)
{
    flush(table);
    errno = 0;
    if (std::fclose(table.file) != 0 && table.error == 0) {
        table.error = errno != 0 ? errno : EIO;
    }
    table.file = nullptr;
    return table.error;
}
