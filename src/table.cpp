#include "table.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "wide.h"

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

namespace {

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The decimal digits of n, without leading zeros ("0" for zero).
char* write_integer(char* out, std::uint64_t n)
{
    char digits[20];
    char* p = digits + sizeof digits;
    while (n >= 100) {
        p -= 2;
        std::memcpy(p, DIGIT_PAIRS + 2 * (n % 100), 2);
        n /= 100;
    }
    if (n >= 10) {
        p -= 2;
        std::memcpy(p, DIGIT_PAIRS + 2 * n, 2);
    } else {
        *--p = static_cast<char>('0' + n);
    }
    const std::size_t count = static_cast<std::size_t>(digits + sizeof digits - p);
    std::memcpy(out, p, count);
    return out + count;
}

// Exactly six digits of n < 10^6, with leading zeros.
char* write_micros(char* out, std::uint64_t n)
{
    std::memcpy(out, DIGIT_PAIRS + 2 * (n / 10000), 2);
    std::memcpy(out + 2, DIGIT_PAIRS + 2 * (n / 100 % 100), 2);
    std::memcpy(out + 4, DIGIT_PAIRS + 2 * (n % 100), 2);
    return out + 6;
}

} // namespace

char* format_field(char* out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = static_cast<int>(bits >> 52 & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);

    // v = m * 2^e exactly.
    const std::uint64_t m = biased == 0 ? fraction : fraction | std::uint64_t{1} << 52;
    const int e = biased == 0 ? -1074 : biased - 1075;

    // From 2^63 on the integer part outgrows 64 bits; rare enough for to_chars.
    if (biased == 0x7FF || e > 10) {
        return std::to_chars(out, out + FIELD_MAX, v, std::chars_format::fixed, 6).ptr;
    }

    std::uint64_t integer = 0;
    std::uint64_t micros = 0;
    if (e >= 0) {
        integer = m << e;
    } else if (e > -75) {
        // Split m / 2^s into its integer part and a fraction f / 2^s, then
        // round f * 10^6 / 2^s to nearest, ties to even. The parity of the
        // whole value times 10^6 is that of the micros, as 10^6 is even.
        const unsigned s = static_cast<unsigned>(-e);
        const std::uint64_t f = s < 64 ? m & ((std::uint64_t{1} << s) - 1) : m;
        integer = s < 64 ? m >> s : 0;
        const U128 scaled = mul_64x64(f, 1000000);
        micros = shift_right(scaled, s).lo;
        if (bit_at(scaled, s - 1) && (any_bits_below(scaled, s - 1) || (micros & 1) != 0)) {
            if (++micros == 1000000) {
                micros = 0;
                ++integer;
            }
        }
    }
    // Below 2^-74, v * 10^6 is under a quarter and rounds to zero.

    if (bits >> 63 != 0) {
        *out++ = '-';
    }
    out = write_integer(out, integer);
    *out++ = '.';
    return write_micros(out, micros);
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
