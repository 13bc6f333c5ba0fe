#include "table.h"

#include <cerrno>
#include <cstring>

#include "always_inline.h"
#include "format_field.h"

#if !defined(_WIN32) && !defined(__wasi__)
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

void hold_table([[maybe_unused]] const char* path)
{
#if !defined(_WIN32) && !defined(__wasi__)
    // Opened without truncating, so that a table another run still draws
    // stays whole; for reading, without waiting, so that a named pipe (whose
    // reader the run must not become) is only looked at. The descriptor stays
    // open, and closes at no exec: the plots' own children (a window's
    // gnuplot) do not hold it after the program.
    const int fd = open(path, O_RDONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return;
    }
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
#endif
}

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