#include "table.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "always_inline.h"
#include "wide.h"

namespace {

// ---- Fields: "%f" computed exactly with integer arithmetic ----

constexpr char DIGIT_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// ".000" to ".999", and "000" to "999" with a spare byte: each copies as one word.
struct DigitTriples {
    char dotted[1000][4];
    char plain[1000][4];
    constexpr DigitTriples() : dotted{}, plain{}
    {
        for (int i = 0; i < 1000; ++i) {
            const char digits[3] = {static_cast<char>('0' + i / 100), static_cast<char>('0' + i / 10 % 10),
                                    static_cast<char>('0' + i % 10)};
            dotted[i][0] = '.';
            for (int k = 0; k < 3; ++k) {
                dotted[i][k + 1] = digits[k];
                plain[i][k] = digits[k];
            }
        }
    }
};
constexpr DigitTriples TRIPLES;

// "0" to "99" in the low bytes of a word whose top byte is their length.
struct SmallIntegers {
    std::uint32_t text[100];
    constexpr SmallIntegers() : text{}
    {
        for (std::uint32_t i = 0; i < 100; ++i) {
            const std::uint32_t tens = '0' + i / 10;
            const std::uint32_t ones = '0' + i % 10;
            text[i] = i < 10 ? (ones | 1u << 24) : (tens | ones << 8 | 2u << 24);
        }
    }
};
constexpr SmallIntegers SMALL_INTEGERS;

// The decimal digits of n, without leading zeros ("0" for zero).
char* write_integer(char* out, std::uint64_t n)
{
    int count = 1;
    for (std::uint64_t rest = n / 10; rest != 0; rest /= 10) {
        ++count;
    }
    char* p = out + count;
    for (; n >= 100; n /= 100) {
        p -= 2;
        std::memcpy(p, DIGIT_PAIRS + 2 * (n % 100), 2);
    }
    if (n >= 10) {
        std::memcpy(p - 2, DIGIT_PAIRS + 2 * n, 2);
    } else {
        p[-1] = static_cast<char>('0' + n);
    }
    return out + count;
}

// ".", then exactly six digits of micros < 10^6. Writes one byte more, which
// the caller's next byte covers.
TWINFLUX_ALWAYS_INLINE char* write_micros(char* out, std::uint64_t micros)
{
    const std::uint32_t n = static_cast<std::uint32_t>(micros);
    const std::uint32_t high = n / 1000;
    std::memcpy(out, TRIPLES.dotted[high], 4);
    std::memcpy(out + 4, TRIPLES.plain[n - high * 1000], 4);
    return out + 7;
}

// Every value that format_field leaves to it: zero, subnormals, |v| < 2^-11,
// and integer parts of three digits or more.
[[gnu::noinline, gnu::cold]] char* format_general(char* out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    const unsigned biased = static_cast<unsigned>(bits >> 52 & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    const std::uint64_t m = biased == 0 ? fraction : fraction | std::uint64_t{1} << 52;
    const int s = biased == 0 ? 1074 : 1075 - static_cast<int>(biased);  // v = m * 2^-s
    if (s < -10) {
        // |v| >= 2^63, inf or nan: far outside the table's values.
        return std::to_chars(out, out + FIELD_MAX, v, std::chars_format::fixed, 6).ptr;
    }
    std::uint64_t integer = 0;
    std::uint64_t micros = 0;
    if (s <= 0) {
        integer = m << -s;
    } else if (s < 75) {
        const unsigned shift = static_cast<unsigned>(s);
        const U128 scaled = mul_64x64(m, 1000000);
        const U128 whole = shift_right(scaled, shift);  // v * 10^6, truncated, < 2^73
        const std::uint64_t high = whole.hi << 32 | whole.lo >> 32;  // split to divide in 64 bits
        const std::uint64_t high_q = high / 1000000;
        const std::uint64_t low = (high % 1000000) << 32 | (whole.lo & 0xFFFFFFFFu);
        integer = high_q << 32 | low / 1000000;
        micros = low % 1000000;
        // Ties to even: the parity of v * 10^6 is that of the micros, 10^6 being even.
        if (bit_at(scaled, shift - 1) && (any_bits_below(scaled, shift - 1) || (micros & 1) != 0)) {
            if (++micros == 1000000) {
                micros = 0;
                ++integer;
            }
        }
    }
    // From s = 75 on, v * 10^6 is under a quarter and rounds to zero.
    if (bits >> 63 != 0) {
        *out++ = '-';
    }
    return write_micros(write_integer(out, integer), micros);
}

// ---- The buffered table ----

void write_out(Table& table, std::size_t n)
{
    if (n != 0 && table.error == 0 && std::fwrite(table.buffer, 1, n, table.file) != n) {
        table.error = errno != 0 ? errno : EIO;
    }
}

// Writes the full block; what was written past it moves to the front.
[[gnu::noinline]] void write_block(Table& table)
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

TWINFLUX_ALWAYS_INLINE char* format_fast(char* out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);

    // The common case, 2^-11 <= |v| < 100; first |v| < 2^52, where v = m * 2^-s
    // with 1 <= s <= 63, then an integer part below 100.
    const unsigned s = 1075 - static_cast<unsigned>(bits >> 52 & 0x7FF);
    if (s - 1 > 62) {
        return format_general(out, v);
    }
    const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
    std::uint64_t integer = m >> s;
    // The fraction as a 64-bit fixed-point value, times 10^6, has the micros
    // in its high word and what is left over in its low word.
    // Adding 2^63 - 1 rounds a rest over a half up into the micros; an exact
    // half (rest now all ones) rounds up only from odd micros, to even (10^6
    // is even, so v * 10^6 has the micros' parity).
    const U128 scaled = add(mul_64x64(m << (64 - s), 1000000), U128{0, (std::uint64_t{1} << 63) - 1});
    std::uint64_t micros = scaled.hi;
    micros += (scaled.lo == ~std::uint64_t{0} ? 1u : 0u) & micros;
    if (micros == 1000000) {
        micros = 0;
        ++integer;
    }
    if (integer >= 100) {
        return format_general(out, v);
    }

    *out = '-';
    out += bits >> 63;
    const std::uint32_t text = SMALL_INTEGERS.text[integer];
    const unsigned char digits[2] = {static_cast<unsigned char>(text), static_cast<unsigned char>(text >> 8)};
    std::memcpy(out, digits, 2);
    return write_micros(out + (text >> 24), micros);
}

// Writes v and its trailing space.
TWINFLUX_ALWAYS_INLINE char* put_field(char* out, double v)
{
    out = format_fast(out, v);
    *out = ' ';
    return out + 1;
}

} // namespace

char* format_field(char* out, double v)
{
    return format_fast(out, v);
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
